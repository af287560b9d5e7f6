// Seeded in-process fuzzing runs: the code arrays of the corpus's static
// methods, mutated (bit flips, random and significant bytes, inserted,
// deleted, duplicated and cut runs), compiled through the baseline bridge.
// Every input must end in code or an internal error, leave the next
// compilation clean and print nothing on standard output (CodeArrayFuzz.h).
// The same seed gives the same inputs, so a failure names an input that can
// be replayed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/compiler/codegen/fuzz/CodeArrayFuzz.h"

namespace qjit::codegen_testing {
namespace {

// Opcodes whose operands the reader must bound: switches, WIDE, NEWARRAY,
// branches (narrow and wide), jsr/ret, the shuffles, returns; and byte values
// at the edges.
constexpr uint8_t kSignificant[] = {0xaa, 0xab, 0xc4, 0xbc, 0xa7, 0xc8, 0xa8, 0xc9, 0xa9, 0x99,
                                    0xa5, 0xc6, 0x84, 0x15, 0x36, 0x59, 0x5f, 0xac, 0xb1, 0xbf,
                                    0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, 0xca, 0xcb, 0xe0, 0xba};

std::vector<uint8_t> mutate(std::mt19937_64& rng, std::vector<uint8_t> code) {
  auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  int steps = 1 + static_cast<int>(below(4));
  for (int i = 0; i < steps; ++i) {
    size_t at = below(code.size() + 1);
    switch (below(8)) {
      case 0:  // flip a bit
        if (!code.empty()) code[below(code.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 1:  // a random byte
        if (!code.empty()) code[below(code.size())] = static_cast<uint8_t>(rng());
        break;
      case 2:  // a significant byte
        if (!code.empty()) code[below(code.size())] = kSignificant[below(sizeof kSignificant)];
        break;
      case 3: {  // insert a few random bytes
        size_t n = 1 + below(6);
        for (size_t j = 0; j < n; ++j) code.insert(code.begin() + at, static_cast<uint8_t>(rng()));
        break;
      }
      case 4:  // delete a run
        code.erase(code.begin() + at, code.begin() + std::min(code.size(), at + 1 + below(6)));
        break;
      case 5:  // cut the end
        code.resize(below(code.size() + 1));
        break;
      case 6: {  // duplicate a run
        size_t from = below(code.size());
        size_t n = std::min(code.size() - from, 1 + below(12));
        std::vector<uint8_t> run(code.begin() + from, code.begin() + from + n);
        code.insert(code.begin() + at, run.begin(), run.end());
        break;
      }
      default: {  // a 16- or 32-bit big-endian value at the edge (offsets, counts)
        const uint32_t values[] = {0,          1,           0x7fff,      0x8000, 0xffff,
                                   0x7fffffff, 0x80000000u, 0xffffffffu, 0x10000};
        uint32_t v = values[below(std::size(values))];
        size_t width = below(2) ? 2 : 4;
        if (code.size() < width) break;
        size_t pos = below(code.size() - width + 1);
        for (size_t j = 0; j < width; ++j) {
          code[pos + j] = static_cast<uint8_t>(v >> (8 * (width - 1 - j)));
        }
        break;
      }
    }
  }
  return code;
}

// 10^6 inputs in five runs of 200,000 (each its own seed and test, so that
// they run side by side). Every input compiles directly; every eighth also
// through the bridge, with the recompilation after a failure and, on every
// 64th of those, the allocation failure.
class CodeArrayFuzz : public ::testing::TestWithParam<uint64_t> {};

TEST_P(CodeArrayFuzz, MutatedCodeEndsInCodeOrAnInternalErrorAndLeavesNothingBehind) {
  CodeArrayFuzzer fuzzer;
  constexpr int kInputs = 200000;
  constexpr int kBridgeEvery = 8;
  std::mt19937_64 rng(GetParam());
  ::testing::internal::CaptureStdout();
  // Each kind of fault once (its text up to the first digit), with the
  // first input that showed it.
  std::map<std::string, std::string> faultKinds;
  int faults = 0;
  for (int i = 0; i < kInputs; ++i) {
    size_t method = static_cast<size_t>(rng() % fuzzer.methodCount());
    std::string fault =
        fuzzer.run(method, mutate(rng, fuzzer.originalCode(method)), i % kBridgeEvery == 0);
    if (fault.empty()) continue;
    ++faults;
    std::string kind = fault.substr(fault.find(':') + 1);
    faultKinds.emplace(kind.substr(0, kind.find_first_of("0123456789")),
                       "input " + std::to_string(i) + ": " + fault);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::string kinds;
  for (const auto& [kind, example] : faultKinds) kinds += "\n  " + example;
  EXPECT_EQ(faults, 0) << kinds;
  const auto& t = fuzzer.tally;
  EXPECT_EQ(t.inputs, static_cast<uint64_t>(kInputs));
  EXPECT_EQ(t.compiled + t.internalErrors, static_cast<uint64_t>(kInputs));
  // The mutations reach both ends: some inputs compile, many are refused.
  EXPECT_GT(t.compiled, kInputs / 50u);
  EXPECT_GT(t.internalErrors, kInputs / 10u);
  // The bridge's checks ran on their share, after failures too.
  EXPECT_EQ(t.bridged, static_cast<uint64_t>(kInputs / kBridgeEvery));
  EXPECT_GT(t.recompiledAfterFailure, t.bridged / 10);
  EXPECT_EQ(t.outOfMemory, t.bridged / 64);
}

INSTANTIATE_TEST_SUITE_P(FiveSeeds, CodeArrayFuzz,
                         ::testing::Values(0x5eedc0deu, 0x5eedc0dfu, 0x5eedc0e0u, 0x5eedc0e1u,
                                           0x5eedc0e2u));

}  // namespace
}  // namespace qjit::codegen_testing
