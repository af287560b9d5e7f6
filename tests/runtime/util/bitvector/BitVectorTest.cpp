/*
 * Checks a bit vector laid over raw 64-bit words, in part against a std::bitset that receives the
 * same changes. The vector does not own its storage: the Vector helper allocates it and sets the
 * size. Ranges are given as a first bit and a count, and a search that matches nothing answers -1.
 */
#include "runtime/util/BitVector.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using qkrn::util::BitVector;

constexpr int kBits = 320;  // five words

// A vector in owner-allocated storage, next to a std::bitset model.
struct Vector {
  // The empty parentheses zero the array, so all bits start clear. bytesFor() includes the header,
  // and dividing by 8 turns bytes into words.
  std::unique_ptr<std::uint64_t[]> storage{new std::uint64_t[BitVector::bytesFor(kBits) / 8]()};
  BitVector* v = reinterpret_cast<BitVector*>(storage.get());
  Vector() { v->size = kBits; }
};

// Scans bit by bit. Without last it stops at the first match; with last it goes on, so the highest
// match remains. A count of 0 gives -1.
std::int32_t modelFind(const std::bitset<kBits>& bits, int first, int count, bool set, bool last) {
  std::int32_t found = -1;
  for (int i = first; i < first + count; ++i) {
    if (bits[i] == set) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

TEST(BitVector, SetRangeOf130BitsFromBit3SetsOnlyBits3To132) {
  Vector vector;
  vector.v->setRange(3, 130);
  for (int i = 0; i < kBits; ++i) EXPECT_EQ(vector.v->testBit(i), i >= 3 && i <= 132) << i;
  // The words follow the 8-byte header.
  EXPECT_EQ(vector.storage[1], ~std::uint64_t{0} << 3);
  EXPECT_EQ(vector.storage[2], ~std::uint64_t{0});  // the whole word between the partial ones
  // Bits 128 to 132 are the low five bits of the third word, so its value is 31.
  EXPECT_EQ(vector.storage[3], (std::uint64_t{1} << 5) - 1);
  EXPECT_EQ(vector.storage[4], 0u);
}

TEST(BitVector, FindsInRangesOfClearAndFullWords) {
  Vector vector;
  // {63, 2} crosses a word edge, so its first and last clear bits, 63 and 64, lie in different
  // words. {10, 0} is empty: searches give -1 and the range counts as clear.
  struct Case {
    int first, count;
  } ranges[] = {{0, kBits}, {0, 64}, {64, 128}, {5, 1}, {63, 2}, {10, 0}};
  for (auto [first, count] : ranges) {
    EXPECT_EQ(vector.v->findFirstSet(first, count), -1) << first << "+" << count;
    EXPECT_EQ(vector.v->findLastSet(first, count), -1);
    EXPECT_TRUE(vector.v->isRangeClear(first, count));
    EXPECT_EQ(vector.v->findFirstClear(first, count), count > 0 ? first : -1);
    EXPECT_EQ(vector.v->findLastClear(first, count), count > 0 ? first + count - 1 : -1);
  }
  vector.v->setRange(0, kBits);
  EXPECT_EQ(vector.v->findFirstClear(0, kBits), -1);
  EXPECT_EQ(vector.v->findLastClear(0, kBits), -1);
  EXPECT_EQ(vector.v->findFirstSet(70, 10), 70);
  EXPECT_EQ(vector.v->findLastSet(70, 10), 79);
}

// Random operations against a std::bitset model: every query over every
// kind of range (inside one word, across words, on word edges).
TEST(BitVector, RandomOperationsFollowTheModel) {
  Vector vector;
  std::bitset<kBits> model;
  std::mt19937 random(0xb17);
  for (int step = 0; step < 20000; ++step) {
    int first = static_cast<int>(random() % kBits);
    // The count may be 0 and the range ends at bit 320 at most: from bit 319 it is 0 or 1.
    int count = static_cast<int>(random() % (kBits - first + 1));
    // Values 4 and 5 change nothing, so those steps only repeat the queries on other ranges.
    switch (random() % 6) {
      case 0:
        vector.v->setRange(first, count);
        for (int i = first; i < first + count; ++i) model.set(i);
        break;
      case 1:
        vector.v->clearRange(first, count);
        for (int i = first; i < first + count; ++i) model.reset(i);
        break;
      case 2:
        vector.v->setBit(first);
        model.set(first);
        break;
      case 3:
        vector.v->clearBit(first);
        model.reset(first);
        break;
      default:
        break;
    }
    ASSERT_EQ(vector.v->findFirstSet(first, count), modelFind(model, first, count, true, false))
        << "step " << step;
    ASSERT_EQ(vector.v->findLastSet(first, count), modelFind(model, first, count, true, true));
    ASSERT_EQ(vector.v->findFirstClear(first, count), modelFind(model, first, count, false, false));
    ASSERT_EQ(vector.v->findLastClear(first, count), modelFind(model, first, count, false, true));
    ASSERT_EQ(vector.v->isRangeClear(first, count),
              modelFind(model, first, count, true, false) < 0);
    ASSERT_EQ(vector.v->testBit(first), model[first]);
  }
  EXPECT_EQ(vector.v->size, kBits);  // the size belongs to the owner
}

}  // namespace
