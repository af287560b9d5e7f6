// The inference verifier's set of touched locals: growth on demand, comparison
// across capacities and change-reporting copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "compiler/verifier/WordBitSet.h"

namespace qjit::verifier {
namespace {

WordBitSet withBits(int32_t words, std::initializer_list<int32_t> bits) {
  WordBitSet set(words);
  for (int32_t b : bits) {
    EXPECT_TRUE(set.include(b));
  }
  return set;
}

TEST(WordBitSetTest, IncludeGrowsOnlyPastTheCapacity) {
  struct Row {
    int32_t words;
    int32_t bit;
    int32_t wordsAfter;
    int32_t wordIndex;
    uint32_t wordValue;
  };
  const Row rows[] = {
      {1, 0, 1, 0, 1u},        {1, 31, 1, 0, 0x80000000u},
      {1, 32, 2, 1, 1u},        // (32 + 32) / 32 words
      {1, 100, 4, 3, 1u << 4},  // bit 100 is bit 4 of word 3
      {0, 0, 1, 0, 1u},        {3, 95, 3, 2, 0x80000000u},
  };
  for (const Row& r : rows) {
    WordBitSet set(r.words);
    ASSERT_TRUE(set.include(r.bit));
    EXPECT_EQ(set.wordCount(), r.wordsAfter) << r.bit;
    EXPECT_EQ(set.word(r.wordIndex), r.wordValue) << r.bit;
    EXPECT_TRUE(set.contains(r.bit));
    for (int32_t k = 0; k < set.wordCount(); ++k) {
      if (k != r.wordIndex) {
        EXPECT_EQ(set.word(k), 0u) << r.bit << " word " << k;
      }
    }
  }
}

TEST(WordBitSetTest, ContainsBeyondTheCapacityIsFalseAndGrows) {
  WordBitSet set(1);
  EXPECT_FALSE(set.contains(100));
  EXPECT_EQ(set.wordCount(), 4);
  EXPECT_FALSE(set.contains(-1));
  EXPECT_FALSE(set.include(-5));
  EXPECT_EQ(set.wordCount(), 4);
  EXPECT_EQ(set.word(99), 0u);  // an index past the end reads as zero
}

TEST(WordBitSetTest, SameBitsIgnoresTrailingZeroWords) {
  WordBitSet one = withBits(1, {3, 17});
  WordBitSet three = withBits(3, {3, 17});
  EXPECT_TRUE(WordBitSet::sameBits(one, three));
  EXPECT_TRUE(WordBitSet::sameBits(three, one));
  EXPECT_EQ(WordSets::minWords(one, three), 1);
  three.include(70);  // third word
  EXPECT_FALSE(WordBitSet::sameBits(one, three));
  EXPECT_FALSE(WordBitSet::sameBits(three, one));
  EXPECT_FALSE(WordBitSet::sameBits(withBits(1, {2}), withBits(1, {3})));
  EXPECT_TRUE(WordBitSet::sameBits(WordBitSet(0), WordBitSet(5)));
}

TEST(WordBitSetTest, CopyFromReportsWhetherAnyWordChanged) {
  WordBitSet target = withBits(2, {1, 40});
  EXPECT_FALSE(target.copyFrom(withBits(2, {1, 40})));
  EXPECT_TRUE(WordBitSet::sameBits(target, withBits(2, {1, 40})));
  EXPECT_TRUE(target.copyFrom(withBits(2, {1, 41})));
  EXPECT_TRUE(WordBitSet::sameBits(target, withBits(2, {1, 41})));
  // Words beyond the source's length keep their bits.
  WordBitSet wide = withBits(3, {0, 80});
  EXPECT_TRUE(wide.copyFrom(withBits(1, {5})));
  EXPECT_TRUE(WordBitSet::sameBits(wide, withBits(3, {5, 80})));
  // A shorter receiver grows to the source's length instead of writing past its end.
  WordBitSet narrow(1);
  EXPECT_TRUE(narrow.copyFrom(withBits(3, {90})));
  EXPECT_EQ(narrow.wordCount(), 3);
  EXPECT_TRUE(narrow.contains(90));
  EXPECT_FALSE(narrow.copyFrom(narrow));
}

}  // namespace
}  // namespace qjit::verifier
