// Seeded random changes to valid and invalid class files: the reader answers
// every one with true or false (never a crash, a stray exception or a read
// outside the bytes, which the sanitizer builds catch), and one parse uses
// at most 64 bytes of request memory per input byte plus 1 MiB.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/fe_jbc/ParserTesting.h"

namespace qjit::fe_jbc {
namespace {

using namespace qjit::testing;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 15000;
#else
constexpr int kRounds = 100000;
#endif

// The seeds: the rich class and every row of the reader's tables.
const std::vector<Bytes>& seeds() {
  static const std::vector<Bytes> all = [] {
    std::vector<Bytes> v;
    ParserRequest request;
    v.push_back(richClass());
    for (const RowGroup& group : rowGroups()) {
      for (const Row& row : group.rows()) {
        ClassFileBuilder b("p/A", static_cast<uint16_t>(row.major));
        row.change(b);
        v.push_back(b.build());
      }
    }
    return v;
  }();
  return all;
}

void mutate(Bytes& bytes, std::mt19937& random) {
  static const uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0xC0, 0xE0};
  int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes && !bytes.empty(); ++i) {
    size_t at = random() % bytes.size();
    switch (random() % 6) {
      case 0:
        bytes[at] = static_cast<uint8_t>(random());
        break;
      case 1:
        bytes[at] = kInteresting[random() % sizeof kInteresting];
        break;
      case 2:
        bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(random()));
        break;
      case 3:
        bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at));
        break;
      case 4:
        bytes.resize(at);
        break;
      default: {
        // A big-endian u2 or u4 count or length set to an extreme.
        uint8_t fill = (random() & 1) ? 0xFF : 0x00;
        for (size_t k = at; k < bytes.size() && k < at + 2 + 2 * (random() & 1); ++k)
          bytes[k] = fill;
        break;
      }
    }
  }
}

class RandomMutation : public ::testing::TestWithParam<int> {};

TEST_P(RandomMutation, EveryInputIsAnsweredWithinItsMemoryBound) {
  std::mt19937 random(7 + 1000 * GetParam());
  const std::vector<Bytes>& corpus = seeds();
  int accepted = 0, rejected = 0;
  for (int round = 0; round < kRounds; ++round) {
    Bytes bytes = corpus[random() % corpus.size()];
    mutate(bytes, random);
    ParserRequest request;
    size_t before = fe::RequestArena::current().bytesInUse();
    bool ok = JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()));
    size_t used = fe::RequestArena::current().bytesInUse() - before;
    ASSERT_LE(used, 64 * bytes.size() + (1u << 20)) << "round " << round;
    if (ok) {
      ++accepted;
    } else {
      ++rejected;
      fe::Name error = JavaClassParser::lastError();
      ASSERT_TRUE(error.isNone() || !error.isEmpty()) << "round " << round;
    }
  }
  // Both answers occur: the changes neither break every file nor none.
  EXPECT_GT(accepted, kRounds / 500);
  EXPECT_GT(rejected, kRounds / 500);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomMutation, ::testing::Range(0, 4));

}  // namespace
}  // namespace qjit::fe_jbc
