// The segment at its size limit and emptied for reuse, and the emitters used
// before they are set up or after they are torn down.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <climits>
#include <functional>
#include <vector>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// A span of `size` readable bytes that take no memory until touched (the
// segment must refuse them before it copies any).
class LazyBytes {
 public:
  explicit LazyBytes(size_t size) : size_(size) {
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~LazyBytes() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  LazyBytes(const LazyBytes&) = delete;
  LazyBytes& operator=(const LazyBytes&) = delete;
  std::span<const uint8_t> span() const { return {base_, size_}; }
  bool ok() const { return base_ != nullptr; }

 private:
  size_t size_;
  uint8_t* base_;
};

TEST(SegmentLimits, WritesPastTwoGigabytesAreRefusedAndLeaveTheSegmentIntact) {
  const size_t limit = static_cast<size_t>(Segment::MAX_LENGTH);
  LazyBytes huge(limit + 2);
  ASSERT_TRUE(huge.ok());
  struct Case {
    int32_t written;  // bytes already in the segment
    size_t added;
  };
  // Just past the limit, at the limit with one byte written, and a size that
  // would wrap to a negative 32-bit count.
  for (Case c : {Case{0, limit + 1}, Case{1, limit}, Case{3, limit + 2}}) {
    Segment s;
    for (int32_t i = 0; i < c.written; ++i) s.addByte(0xAB);
    EXPECT_EQ(errorOf([&] { s.addBytes(huge.span().first(c.added)); }),
              "Segment exceeds 2147483647 bytes")
        << c.written << " + " << c.added;
    EXPECT_EQ(s.length(), c.written);
    EXPECT_EQ(s.capacity(), Segment::DEFAULT_INITIAL_CAPACITY);
    s.addByte(0xCD);
    EXPECT_EQ(s.getUByte(c.written), 0xCD);
  }
}

// Writes a little code with a label, a fixup on an outside symbol, a short
// jump and a resolved jump; answers its bytes.
std::vector<uint8_t> writeSample(ByteEmitter& e, Symbol* outside) {
  Assembler a(&e);
  Label* top = a.newBoundLabel();
  Label* out = a.newLabel();
  a.mov(GPR::RAX, M::M(GPR::RDI, 8));
  a.jcc(CC::E, out);
  a.call(outside);
  a.jmp(top);
  a.bind(out);
  a.ret(0);
  e.getSegment()->transformShortJumps();
  e.getSegment()->resolveFixups(false);
  auto b = e.getSegment()->bytes();
  return {b.begin(), b.end()};
}

Feature::Set withShortJumps() {
  return Feature::Set::of({Feature::AMD64, Feature::SSE, Feature::SSE2, Feature::SHORTJUMPS});
}

TEST(SegmentReuse, AResetSegmentWritesWhatAFreshOneWrites) {
  NamedSymbol outside("outside");
  ByteEmitter fresh(withShortJumps());
  fresh.setUp();
  const std::vector<uint8_t> expected = writeSample(fresh, &outside);
  const size_t expectedFixups = fresh.getSegment()->getFixups().size();
  ASSERT_EQ(expectedFixups, 1u);

  Segment reused(8);
  NamedSymbol start("start");
  reused.bind(&start);
  reused.setAlignment(16);
  ByteEmitter e(withShortJumps());
  e.setUp(&reused);
  for (int round = 0; round < 3; ++round) {
    reused.reset();
    EXPECT_EQ(reused.length(), 0);
    EXPECT_FALSE(reused.isBound());
    EXPECT_EQ(reused.getAlignment(), 0);
    EXPECT_TRUE(reused.labels().empty());
    EXPECT_TRUE(reused.getFixups().empty());
    EXPECT_TRUE(reused.getShortJumps().empty());
    EXPECT_EQ(writeSample(e, &outside), expected) << "round " << round;
    EXPECT_EQ(reused.getFixups().size(), expectedFixups);
    // The buffer grown in the first round is kept.
    EXPECT_GE(reused.capacity(), static_cast<int32_t>(expected.size()));
  }
  int32_t grown = reused.capacity();
  reused.reset();
  EXPECT_EQ(reused.capacity(), grown);
}

TEST(SegmentReuse, AnAppendedSegmentIsUsableAgainAfterReset) {
  Segment first, second;
  second.addDWord(0x01020304);
  Segment::Label* l = second.newBoundLabel(2);
  first.addByte(0x90);
  first.append(&second);
  EXPECT_EQ(l->segment(), &first);
  EXPECT_EQ(errorOf([&] { second.addByte(0); }), "Segment is used after it was appended");
  second.reset();
  second.addByte(0xC3);
  Segment::Label* m = second.newBoundLabel();
  EXPECT_EQ(hex(second.bytes()), "C3");
  EXPECT_EQ(second.getLabelPosition(m), 1);
  // The first segment still owns what it adopted.
  EXPECT_EQ(hex(first.bytes()), "90 04 03 02 01");
  EXPECT_EQ(first.getLabelPosition(l), 3);
  // Resetting the first drops the adopted records too.
  first.reset();
  EXPECT_TRUE(first.labels().empty());
  first.addByte(0xCC);
  EXPECT_EQ(hex(first.bytes()), "CC");
}

// The emitter keeps the segment it made across tearDown and setUp: each
// round starts empty and bound to its own symbol, writes what a fresh emitter
// writes, and its labels and fixups (more than one storage chunk of each)
// keep their addresses and positions while later ones are made.
TEST(SegmentReuse, AnEmitterSetUpAgainStartsCleanAndWritesWhatAFreshOneWrites) {
  NamedSymbol outside("outside");
  ByteEmitter fresh(withShortJumps());
  fresh.setUp();
  const std::vector<uint8_t> expected = writeSample(fresh, &outside);

  ByteEmitter e(withShortJumps());
  NamedSymbol first("first"), second("second");
  for (NamedSymbol* symbol : {&first, &second, &first}) {
    e.setUp(symbol);
    Segment& s = *e.getSegment();
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getSymbol(), symbol);
    EXPECT_EQ(s.getAlignment(), 0);
    EXPECT_TRUE(s.labels().empty());
    EXPECT_TRUE(s.getFixups().empty());
    EXPECT_TRUE(s.getShortJumps().empty());
    EXPECT_EQ(writeSample(e, &outside), expected) << symbol->toString();
    // Labels and fixups well past one chunk of record storage.
    std::vector<Label*> labels;
    Assembler a(&e);
    for (int i = 0; i < 200; ++i) {
      labels.push_back(a.newBoundLabel());
      a.call(&outside);
    }
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(e.getLabelPosition(labels[static_cast<size_t>(i)]),
                static_cast<int32_t>(expected.size()) + 5 * i);
    }
    EXPECT_EQ(s.getFixups().size(), 201u);
    EXPECT_EQ(s.getFixups().back()->sourceOffset(), static_cast<int32_t>(expected.size()) + 996);
    e.tearDown();
  }
  // A segment grown past the kept size is freed, not kept.
  e.setUp();
  for (int i = 0; i < 70000; ++i) e.db(0x90);
  e.tearDown();
  e.setUp();
  EXPECT_LT(e.getSegment()->capacity(), 70000);
  EXPECT_EQ(e.getSegment()->length(), 0);
}

TEST(EmitterSetUp, EveryWriteBeforeSetUpOrAfterTearDownIsRefused) {
  NamedSymbol outside("outside");
  const std::vector<std::pair<const char*, std::function<void(Emitter&)>>> writes = {
      {"position", [](Emitter& e) { e.getCurrentPosition(); }},
      {"label", [](Emitter& e) { e.newLabel(nullptr); }},
      {"db", [](Emitter& e) { e.db(1); }},
      {"dd", [](Emitter& e) { e.dd(1); }},
      {"dq", [](Emitter& e) { e.dq(Number(int64_t{1})); }},
      {"align", [](Emitter& e) { e.align(Width::QWORD); }},
      {"table", [](Emitter& e) { e.emit(GPI::NOP); }},
      {"mov", [](Emitter& e) { e.mov(GPR::RAX, M::M(GPR::RDI, 8)); }},
      {"cmp", [](Emitter& e) { e.cmp(Register(GPR::RAX), 1); }},
      {"push", [](Emitter& e) { e.push(GPR::RBP); }},
      {"call", [&](Emitter& e) { e.call(&outside); }},
      {"jcc", [&](Emitter& e) { e.jcc(CC::NE, &outside); }},
      {"ret", [](Emitter& e) { e.ret(0); }},
  };
  ByteEmitter neverSetUp(features64());
  ByteEmitter tornDown(features64());
  tornDown.setUp();
  tornDown.tearDown();
  TextEmitter text(features64());
  for (const auto& [name, write] : writes) {
    EXPECT_EQ(errorOf([&] { write(neverSetUp); }), "Emitter is not set up") << name;
    EXPECT_EQ(errorOf([&] { write(tornDown); }), "Emitter is not set up") << name;
    EXPECT_EQ(errorOf([&] { write(text); }), "Emitter is not set up") << "text " << name;
  }
  EXPECT_EQ(errorOf([&] { text.getText(); }), "Emitter is not set up");
  // Set up again, it writes.
  tornDown.setUp();
  tornDown.push(GPR::RBP);
  EXPECT_EQ(hex(tornDown.getSegment()->bytes()), "55");
}

}  // namespace
}  // namespace qkrn::assembler::testing
