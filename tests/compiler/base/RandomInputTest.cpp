// Seeded random inputs for the readers of outside text: every input either
// succeeds or fails with the compiler's own failure, never anything else.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/base/Utf8Stream.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

// A million inputs each; a quarter of that under the sanitizers, which run
// the same paths some ten times slower. Each kind of input is spread over
// shards with seeds of their own, so that every test stays short and the
// shards can run side by side.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kInputs = 250000;
#else
constexpr int kInputs = 1000000;
#endif
constexpr int kShards = 8;
constexpr int kRounds = kInputs / kShards;

class RandomInput : public ::testing::TestWithParam<int> {};

TEST_P(RandomInput, Utf8StreamDecodesOrFailsWithAnAssertion) {
  std::mt19937 random(11 + 100 * GetParam());
  int decoded = 0, failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    size_t length = random() % 8;
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) {
      // Bias toward the interesting lead and continuation bytes.
      uint32_t r = random();
      b = static_cast<uint8_t>((r & 0x300) == 0 ? 0x80 | (r & 0x7F) : r);
    }
    Utf8Stream s;
    s.open(fe::Text{bytes.data(), static_cast<int32_t>(length)}, 0, static_cast<int32_t>(length));
    try {
      while (!s.atEnd()) {
        int32_t c = s.next();
        ASSERT_GE(c, -32768);
        ASSERT_LE(c, 32767);
      }
      ++decoded;
    } catch (const InternalError& e) {
      ASSERT_EQ(std::string(e.what()).rfind("assert at src/u/Utf8Stream:", 0), 0u) << e.what();
      ++failed;
    }
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(failed, 0);
}

TEST_P(RandomInput, FormatAppendsOrTraps) {
  testing::RequestScope request;
  std::mt19937 random(5 + 100 * GetParam());
  const char alphabet[] = "%%%\\\\SdsgxntraA";
  std::vector<FormatArg> pool = {fe::NameTable::intern("nm"), int32_t{-9}, fe::Text::of("by"), 2.5};
  int formatted = 0, trapped = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string format;
    size_t length = random() % 7;
    for (size_t i = 0; i < length; ++i) format += alphabet[random() % (sizeof alphabet - 1)];
    std::vector<FormatArg> args;
    size_t count = random() % 4;
    for (size_t i = 0; i < count; ++i) args.push_back(pool[random() % pool.size()]);
    fe::TextBuffer buffer;
    try {
      ErrorUtil::format(buffer, format, args);
      ++formatted;
    } catch (const Trap&) {
      ++trapped;
    }
  }
  EXPECT_GT(formatted, 0);
  EXPECT_GT(trapped, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomInput, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qjit::u
