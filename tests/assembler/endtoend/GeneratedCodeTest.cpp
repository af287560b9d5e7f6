// Generated code runs: functions written through the Assembler are copied to
// an executable page, called, and compared with the same computation in C++.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/assembler/support/AsmTesting.h"
#include "tests/assembler/support/SampleFunctions.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// Owns one anonymous mapping that holds a copy of the code. Function pointers taken from it are
// valid only as long as the object lives.
class ExecutablePage {
 public:
  // The extra 4096 bytes keep the size above zero even for empty code, which mmap would refuse.
  explicit ExecutablePage(std::span<const uint8_t> code) : size_(4096 + code.size()) {
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    std::memcpy(p, code.data(), code.size());
    // The code is written first and made executable afterwards, so the mapping is never writable
    // and executable at once.
    if (mprotect(p, size_, PROT_READ | PROT_EXEC) != 0) throw std::runtime_error("mprotect failed");
    base_ = p;
  }
  ~ExecutablePage() { munmap(base_, size_); }
  template <typename F>
  F as() const {
    // Nothing checks F: it must match the signature and calling convention the generated function
    // was written for.
    return reinterpret_cast<F>(base_);
  }

 private:
  size_t size_;
  void* base_;
};

Feature::Set withShortJumps(bool on) {
  Feature::Set f = features64();
  // The set with short jumps is listed in full, so a feature added to features64() does not reach
  // it by itself.
  return on ? Feature::Set::of({Feature::FPU, Feature::AMD64, Feature::CMOV, Feature::I486,
                                Feature::SSE, Feature::SSE2, Feature::SSE3, Feature::SHORTJUMPS})
            : f;
}

// Writes one function, finishes the segment and maps it.
std::unique_ptr<ExecutablePage> build(bool shortJumps, void (*write)(Assembler&)) {
  ByteEmitter e(withShortJumps(shortJumps));
  e.setUp();
  Assembler a(&e);
  write(a);
  // Shortening jumps moves the code behind them, so it has to happen before distances are written
  // by resolveFixups.
  e.getSegment()->transformShortJumps();
  e.getSegment()->resolveFixups(true);
  EXPECT_TRUE(e.getSegment()->getFixups().empty());
  // The page copies the bytes, so it may outlive the emitter and its segment, which end here.
  return std::make_unique<ExecutablePage>(e.getSegment()->bytes());
}

class GeneratedCode : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratedCode, SumsAnInt64Array) {
  auto page = build(GetParam(), writeArraySum);
  auto sum = page->as<int64_t (*)(const int64_t*, int64_t)>();
  std::vector<int64_t> values;
  // The shifted term reaches beyond 32 bits, so an addition that loses the upper half shows up:
  // element 1 is 7919 - 3000000 + 8589934592 = 8586942511.
  for (int i = 0; i < 1000; ++i) values.push_back(i * 7919 - 3000000 + (int64_t{i} << 33));
  for (int64_t n : {0, 1, 2, 17, 1000}) {
    int64_t expected = 0;
    for (int64_t i = 0; i < n; ++i) expected += values[static_cast<size_t>(i)];
    EXPECT_EQ(sum(values.data(), n), expected) << n;
  }
}

TEST_P(GeneratedCode, ComputesFmodWithTheX87Remainder) {
  auto page = build(GetParam(), writeFmod);
  auto fmodOf = page->as<double (*)(double, double)>();
  // The result takes the sign of the dividend: -7.5 and 2 give -1.5, 5 and -3 give 2. For 1e300
  // and 3 the exponents lie almost 1000 apart, while one x87 partial remainder step removes at
  // most 63, so the loop must repeat. fmod is exact, hence the comparison without tolerance.
  for (auto [x, y] : {std::pair{7.5, 2.0}, std::pair{-7.5, 2.0}, std::pair{5.0, -3.0},
                      std::pair{1e300, 3.0}, std::pair{-1e308, 1e-5}, std::pair{0.1, 1e10}}) {
    EXPECT_EQ(fmodOf(x, y), std::fmod(x, y)) << x << " " << y;
  }
}

TEST_P(GeneratedCode, TruncatesDoublesToInt64) {
  auto page = build(GetParam(), writeTruncate);
  auto truncate = page->as<int64_t (*)(double)>();
  for (double x : {3.9, -3.9, 0.0, 9.2e18, -9.2e18}) {
    EXPECT_EQ(truncate(x), static_cast<int64_t>(x)) << x;
  }
  // Out of range and NaN give the processor's indefinite integer.
  EXPECT_EQ(truncate(1e20), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(truncate(std::nan("")), std::numeric_limits<int64_t>::min());
}

TEST_P(GeneratedCode, EvaluatesAPolynomialWithConstantsInAnAppendedSegment) {
  ByteEmitter code(withShortJumps(GetParam()));
  code.setUp();
  ByteEmitter data(Feature::Set::of({Feature::AMD64}));
  data.setUp();
  Assembler c(&code), d(&data);
  Label* c0 = d.newLabel();
  Label* c1 = d.newLabel();
  Label* c2 = d.newLabel();
  writePolynomial(c, c0, c1, c2);
  writePolynomialConstants(d, c0, c1, c2);
  Segment* s = code.getSegment();
  // Joins the constants to the code before fixups are resolved, so that the labels and the
  // instructions that refer to them lie in one segment.
  s->append(data.getSegment());
  s->transformShortJumps();
  s->resolveFixups(true);
  EXPECT_TRUE(s->getFixups().empty());
  ExecutablePage page(s->bytes());
  auto poly = page.as<double (*)(double)>();
  for (double x : {0.0, 1.0, -2.5, 1e3}) EXPECT_EQ(poly(x), kC0 + x * (kC1 + x * kC2)) << x;
}

INSTANTIATE_TEST_SUITE_P(ShortJumps, GeneratedCode, ::testing::Bool());

TEST(GeneratedCode, MovapsStoreWithByteDisplacementIsFourBytesExceptOnRsp) {
  for (GPR base :
       {GPR::RAX, GPR::RCX, GPR::RDX, GPR::RBX, GPR::RSP, GPR::RBP, GPR::RSI, GPR::RDI}) {
    // Stops at XMM7 because higher registers need a REX prefix, which would add a byte to the
    // count.
    for (int x = 0; x < 8; ++x) {
      std::string bytes = encode([&](Assembler& a) { a.movaps(M::M(base, 16), XMM::values()[x]); });
      // Each byte prints as two digits with a space between bytes, so n bytes give 3n - 1
      // characters and (size + 1) / 3 returns n. RSP as base needs a SIB byte, hence 5 instead of
      // 4.
      EXPECT_EQ((bytes.size() + 1) / 3, base == GPR::RSP ? 5u : 4u) << base.name() << " " << x;
    }
  }
}

}  // namespace
}  // namespace qkrn::assembler::testing
