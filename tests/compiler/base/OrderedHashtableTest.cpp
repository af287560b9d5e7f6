// The ordered hash table against a model (a list in insertion order), and the
// threshold of extreme capacities and load factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "compiler/base/Hashtable.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using Ordered = OrderedHashtableData<IntKey, int32_t>;
using Plain = HashtableData<IntKey, int32_t>;

// Collects the keys in iteration order from either kind of table. hasNext is asked before each
// next, because an exhausted iterator returns key value 0, which looks like a real key.
template <class Table>
std::vector<int32_t> keysOf(const Table& table) {
  std::vector<int32_t> keys;
  auto it = table.newIterator(true);
  while (it.hasNext()) keys.push_back(it.next().key.value);
  return keys;
}

// Counterpart of keysOf for values. It asks for the iterator with the other flag, so both ways of
// creating one are covered.
template <class Table>
std::vector<int32_t> valuesOf(const Table& table) {
  std::vector<int32_t> values;
  auto it = table.newIterator(false);
  while (it.hasNext()) values.push_back(it.next().value);
  return values;
}

// Both tables get the same six keys. That stays below the threshold of 8, so no rehash rearranges
// the chains and both orders can be worked out by hand.
TEST(OrderedHashtable, IteratesInInsertionOrderWhereThePlainTableFollowsBuckets) {
  // Keys 22, 11, 0 share bucket 0 of 11; 5 and 16 share bucket 5; 3 is alone.
  const std::vector<int32_t> inserted = {16, 22, 3, 11, 5, 0};
  Ordered ordered;
  Plain plain;
  for (int32_t k : inserted) {
    ordered.put(IntCell::newCell(k), k * 10);
    plain.put(IntCell::newCell(k), k * 10);
  }
  EXPECT_EQ(keysOf(ordered), inserted);
  // Values are ten times their keys, so a value paired with the wrong key would show here.
  EXPECT_EQ(valuesOf(ordered), (std::vector<int32_t>{160, 220, 30, 110, 50, 0}));
  // The plain table: buckets upwards, each chain newest first.
  EXPECT_EQ(keysOf(plain), (std::vector<int32_t>{0, 11, 22, 3, 5, 16}));
  EXPECT_TRUE(ordered.isOrdered());
  EXPECT_FALSE(plain.isOrdered());
}

TEST(OrderedHashtable, ReplaceKeepsThePlaceRemoveLeavesTheOrderReinsertGoesLast) {
  // One scripted run: the operations are applied in order to a fresh table, then the remaining
  // keys are compared in iteration order.
  struct Case {
    const char* what;
    std::vector<std::pair<char, int32_t>> ops;  // 'p' put, 'r' remove
    std::vector<int32_t> keys;
  };
  // The removals cover each position in the list, since first, middle, last and only entry need
  // different links repaired. Absent key 12 falls in the same bucket as 1 (12 % 11 = 1), so the
  // chain holds an entry that must be told apart by its key.
  const Case cases[] = {
      {"replace keeps its place", {{'p', 1}, {'p', 2}, {'p', 3}, {'p', 1}}, {1, 2, 3}},
      {"remove the first", {{'p', 1}, {'p', 2}, {'p', 3}, {'r', 1}}, {2, 3}},
      {"remove a middle one", {{'p', 1}, {'p', 2}, {'p', 3}, {'r', 2}}, {1, 3}},
      {"remove the last", {{'p', 1}, {'p', 2}, {'p', 3}, {'r', 3}}, {1, 2}},
      {"remove the only one", {{'p', 7}, {'r', 7}}, {}},
      {"remove then insert again", {{'p', 1}, {'p', 2}, {'r', 1}, {'p', 1}}, {2, 1}},
      {"remove an absent key", {{'p', 1}, {'r', 12}}, {1}},
      {"empty all then refill", {{'p', 1}, {'p', 2}, {'r', 2}, {'r', 1}, {'p', 3}}, {3}},
  };
  for (const Case& c : cases) {
    Ordered table;
    for (auto [op, k] : c.ops) {
      if (op == 'p') {
        table.put(IntCell::newCell(k), k);
      } else {
        table.remove(IntCell::newCell(k));
      }
    }
    // Order and count are checked separately, because the list and the counter could disagree
    // after a removal.
    EXPECT_EQ(keysOf(table), c.keys) << c.what;
    EXPECT_EQ(table.count(), static_cast<int32_t>(c.keys.size())) << c.what;
  }
}

TEST(OrderedHashtable, GrowingKeepsTheOrderAndTheRulesOfThePlainTable) {
  Ordered table;
  std::vector<int32_t> keys;
  // The keys run 100, 89, down to 12, and all leave remainder 1 by 11. They form one chain before
  // growth and spread out over 23 buckets after it, for example 100 to 8 and 89 to 20, while the
  // insertion order must survive.
  for (int32_t i = 0; i < 9; ++i) keys.push_back(100 - i * 11);
  // Eight keys reach the threshold without passing it, so the capacity is still 11.
  for (int32_t i = 0; i < 8; ++i) table.put(IntCell::newCell(keys[static_cast<size_t>(i)]), i);
  EXPECT_EQ(table.capacity(), 11);
  int32_t mod = table.modCount();
  table.put(IntCell::newCell(keys[8]), 8);
  EXPECT_EQ(table.capacity(), 23);
  EXPECT_EQ(table.threshold(), 17);
  EXPECT_EQ(table.modCount(), mod + 2);  // the insertion and the rehash
  EXPECT_EQ(keysOf(table), keys);
  // Iteration follows the list, so only lookups show that the entries were also moved to their new
  // buckets.
  for (int32_t i = 0; i < 9; ++i)
    EXPECT_EQ(table.get(IntCell::newCell(keys[static_cast<size_t>(i)])), i);
}

TEST(OrderedHashtable, IteratorEndsAtTheListEndAndStructuralChangesBreakIt) {
  Ordered table;
  table.put(IntCell::newCell(4), 40);
  table.put(IntCell::newCell(15), 150);  // same bucket as 4
  auto it = table.newIterator(true);
  // The iterator already exists when the value is replaced, and the checks below show that it
  // still works and still starts with key 4.
  EXPECT_EQ(table.put(IntCell::newCell(4), 41), 40);  // replacement: not structural
  ASSERT_TRUE(it.hasNext());
  EXPECT_EQ(it.next().key.value, 4);
  EXPECT_EQ(it.next().key.value, 15);
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(it.next().key.value, 0);  // none
  // Asking again after running past the end neither fails nor starts over.
  EXPECT_FALSE(it.hasNext());

  Ordered empty;
  auto none = empty.newIterator(false);
  EXPECT_FALSE(none.hasNext());

  auto afterPut = table.newIterator(false);
  // 26 % 11 = 4, so this entry joins the chain of 4 and 15, and the removal of 15 below has
  // neighbours in both the chain and the list.
  table.put(IntCell::newCell(26), 260);
  EXPECT_EQ(failureOf([&] { afterPut.hasNext(); }), "assert #911 at src/u/Hashtable:409");
  auto afterRemove = table.newIterator(false);
  table.remove(IntCell::newCell(15));
  EXPECT_EQ(failureOf([&] { afterRemove.next(); }), "assert #911 at src/u/Hashtable:431");
  // Key 4 keeps its first place with its replaced value 41, and 260 follows directly once 150 is
  // gone.
  EXPECT_EQ(valuesOf(table), (std::vector<int32_t>{41, 260}));
}

TEST(OrderedHashtable, AgreesWithAModelOverRandomOperations) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 20; ++round) {
    // Starting capacities run from 1 to 13, so rounds pass through different growth steps. At
    // capacity 1 the threshold is 0.
    Ordered table(1 + static_cast<int32_t>(random() % 13));
    // A vector searched from the front is slow but obviously ordered: appending, overwriting in
    // place and erasing give the order the table has to match.
    std::vector<std::pair<int32_t, int32_t>> model;  // insertion order
    for (int step = 0; step < 1500; ++step) {
      // Keys lie in -100..99, so negative hashes occur and 1500 steps revisit the same keys often.
      int32_t key = static_cast<int32_t>(random() % 200) - 100;
      // Looked up before the table is changed, so found describes the state from which the
      // returned old value must come.
      auto found =
          std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
      switch (random() % 3) {
        case 0: {
          // Values start at 1, which keeps 0 free to mean that the key was absent.
          int32_t value = step + 1;
          int32_t old = table.put(IntCell::newCell(key), value);
          if (found == model.end()) {
            EXPECT_EQ(old, 0);
            model.emplace_back(key, value);
          } else {
            EXPECT_EQ(old, found->second);
            // Overwriting in place keeps the position, just as a replacement in the table must.
            found->second = value;
          }
          break;
        }
        case 1: {
          int32_t old = table.remove(IntCell::newCell(key));
          if (found == model.end()) {
            EXPECT_EQ(old, 0);
          } else {
            EXPECT_EQ(old, found->second);
            model.erase(found);
          }
          break;
        }
        default:
          EXPECT_EQ(table.get(IntCell::newCell(key)), found == model.end() ? 0 : found->second);
      }
    }
    // A wrong count ends the test here, before the longer comparisons of order.
    ASSERT_EQ(table.count(), static_cast<int32_t>(model.size()));
    std::vector<int32_t> keys, values;
    for (const auto& [k, v] : model) {
      keys.push_back(k);
      values.push_back(v);
    }
    EXPECT_EQ(keysOf(table), keys) << "round " << round;
    EXPECT_EQ(valuesOf(table), values) << "round " << round;
  }
}

TEST(OrderedHashtable, ThresholdIsTheProductTowardZeroAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  // Fractions are dropped: 1 * 0.75 gives 0 and 7 * 1.5 = 10.5 gives 10. Products too large for
  // int32 become INT32_MAX. That includes INT32_MAX * 1.0f, since the nearest float to INT32_MAX
  // is 2^31, one above the limit.
  struct Case {
    int32_t capacity;
    float loadFactor;
    int32_t threshold;
  };
  const Case cases[] = {
      {11, 0.75f, 8},         {23, 0.75f, 17},
      {1, 0.75f, 0},          {3, 0.5f, 1},
      {1, 1.0f, 1},           {7, 1.5f, 10},
      {1, 3.0e9f, INT32_MAX}, {100, 1.0e30f, INT32_MAX},
      {5, inf, INT32_MAX},    {INT32_MAX, 1.0f, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hashtableThreshold(c.capacity, c.loadFactor), c.threshold)
        << c.capacity << " x " << c.loadFactor;
  }
  // With a saturated threshold the single bucket holds every entry, yet iteration still follows
  // insertion.
  Ordered table(1, 3.0e9f);
  EXPECT_EQ(table.threshold(), INT32_MAX);
  table.put(IntCell::newCell(1), 1);
  table.put(IntCell::newCell(2), 2);  // never grows
  EXPECT_EQ(table.capacity(), 1);
  EXPECT_EQ(keysOf(table), (std::vector<int32_t>{1, 2}));
  // NaN compares false with everything, so a check written as "load factor <= 0" would let it
  // through; the constructor has to reject it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(failureOf([&] { Ordered t(5, nan); }), "assert at src/u/Hashtable:73");
  EXPECT_EQ(failureOf([&] { Ordered t(-1, 0.75f); }), "assert at src/u/Hashtable:73");
}

TEST(OrderedHashtable, InitEmptiesTheListToo) {
  Ordered table;
  table.put(IntCell::newCell(1), 1);
  table.put(IntCell::newCell(2), 2);
  table.init(5, 0.75f);
  EXPECT_EQ(table.count(), 0);
  EXPECT_TRUE(keysOf(table).empty());
  // If init cleared the buckets but kept the list, keys 1 and 2 would reappear in front of 3.
  table.put(IntCell::newCell(3), 3);
  EXPECT_EQ(keysOf(table), (std::vector<int32_t>{3}));
}

TEST(IntCell, InitSetsItsOnceFlag) {
  IntCell::init();
  EXPECT_TRUE(IntCell::initialised());
  // A repeated call is allowed and leaves the flag set.
  IntCell::init();
  EXPECT_TRUE(IntCell::initialised());
}

}  // namespace
}  // namespace qjit::u
