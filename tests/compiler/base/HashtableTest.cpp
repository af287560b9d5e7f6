/*
 * Drives the chained hash table through its public calls and compares the results with
 * hand-computed capacities, orders and failure texts. ProbeKey supplies the hash directly, so a
 * test can decide which bucket a key lands in, and assertText turns a thrown InternalError into a
 * string to compare. The table is given pointers to keys that live in the test, so those keys must
 * stay put for as long as the table is used. Larger runs then compare the table with
 * std::unordered_map and count the owners of shared_ptr values through remove, replace, init and
 * destruction.
 */
#include "compiler/base/Hashtable.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace qjit::u {
namespace {

// A key with a chosen hash, so that buckets can be placed on purpose.
struct ProbeKey {
  // The hash plays no part in equality: two keys with the same hash but different ids collide in
  // one chain and still stay separate entries.
  int32_t hash;
  int32_t id;
  int32_t hashCode() const { return hash; }
  bool equals(const ProbeKey& other) const { return id == other.id; }
};

using ProbeTable = HashtableData<const ProbeKey*, int32_t>;

// Returns the failure's text, or "no failure" if the call returns normally, so a missing assertion
// shows up as a readable mismatch. An exception of another type is not caught here.
std::string assertText(auto&& call) {
  try {
    call();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(Hashtable, GrowsFrom11To23AtTheNinthKey) {
  ProbeTable table;  // capacity 11, load factor 0.75
  EXPECT_EQ(table.capacity(), 11);
  // 11 * 0.75 = 8.25, cut to 8. The eighth key still fits and the ninth makes the table grow to 2
  // * 11 + 1 = 23, where 23 * 0.75 = 17.25 gives 17.
  EXPECT_EQ(table.threshold(), 8);
  std::vector<ProbeKey> keys;
  // The vector is filled completely before an address is taken, because a later push_back could
  // move the keys and leave the table with dangling pointers.
  for (int i = 0; i < 9; ++i) keys.push_back({i * 7, i});
  for (int i = 0; i < 8; ++i) table.put(&keys[static_cast<size_t>(i)], i);
  EXPECT_EQ(table.capacity(), 11);
  table.put(&keys[8], 8);
  EXPECT_EQ(table.capacity(), 23);
  EXPECT_EQ(table.threshold(), 17);
  EXPECT_EQ(table.count(), 9);
  // Growth changes the bucket of most keys, for example hash 14 from 14 % 11 = 3 to 14, so every
  // key is looked up again.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(table.get(&keys[static_cast<size_t>(i)]), i);
}

TEST(Hashtable, InitRejectsEmptyCapacityAndZeroLoad) {
  EXPECT_EQ(assertText([] { ProbeTable t(0, 0.75f); }), "assert at src/u/Hashtable:73");
  EXPECT_EQ(assertText([] { ProbeTable t(5, 0.0f); }), "assert at src/u/Hashtable:73");
}

TEST(Hashtable, ReplacingKeepsIteratorsStructuralChangesBreakThem) {
  ProbeTable table;
  ProbeKey a{1, 1}, b{2, 2}, c{3, 3};
  table.put(&a, 10);
  table.put(&b, 20);
  int32_t mod = table.modCount();
  auto it = table.newIterator(false);
  EXPECT_EQ(table.put(&a, 11), 10);  // replace: old value, nothing structural
  EXPECT_EQ(table.modCount(), mod);
  EXPECT_EQ(table.count(), 2);
  EXPECT_TRUE(it.hasNext());
  table.put(&c, 30);
  // hasNext and next each check for a changed table and carry their own position in the text, so
  // both are tested.
  EXPECT_EQ(assertText([&] { it.hasNext(); }), "assert #911 at src/u/Hashtable:409");
  EXPECT_EQ(assertText([&] { it.next(); }), "assert #911 at src/u/Hashtable:431");
  auto it2 = table.newIterator(true);
  EXPECT_EQ(table.remove(&b), 20);
  EXPECT_EQ(assertText([&] { it2.next(); }), "assert #911 at src/u/Hashtable:431");
  auto it3 = table.newIterator(true);
  // Shares hash 2 with the removed b but has another id, so remove finds no entry and must leave
  // the modification count alone, or it3 would fail below.
  ProbeKey absent{2, 99};
  EXPECT_EQ(table.remove(&absent), 0);  // nothing removed, nothing changed
  EXPECT_TRUE(it3.hasNext());
  EXPECT_EQ(table.remove(nullptr), 0);
  // A null key is accepted without failure but not stored: the count stays at 2, for a and c.
  EXPECT_EQ(table.put(nullptr, 5), 0);
  EXPECT_EQ(table.count(), 2);
}

TEST(Hashtable, OneBucketIteratesNewestFirstAndNegativeHashesClearTheSign) {
  ProbeTable table;
  // Hashes 0, 11 and 22 all give bucket 0 of 11. For 0x80000005 the sign bit is cleared first,
  // leaving 5; a plain signed remainder could be negative and index outside the buckets.
  ProbeKey k1{0, 1}, k2{11, 2}, k3{22, 3}, neg{static_cast<int32_t>(0x80000005u), 4};
  table.put(&k1, 1);
  table.put(&k2, 2);
  table.put(&k3, 3);
  table.put(&neg, 4);
  EXPECT_EQ(table.bucketIndex(neg.hash), 5);
  EXPECT_EQ(table.bucketHead(5)->key, &neg);
  auto it = table.newIterator(true);
  std::vector<int32_t> order;
  while (it.hasNext()) order.push_back(it.next().key->id);
  // Bucket 0 comes first with its chain newest first (3, 2, 1), then bucket 5 with id 4.
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 4}));
  EXPECT_EQ(it.next().key, nullptr);  // exhausted
}

TEST(Hashtable, AgreesWithStdUnorderedMapOnRandomOperations) {
  // The fixed seed makes each run repeat the same operations, so a mismatch can be reproduced.
  std::mt19937 random(42);
  std::vector<ProbeKey> keys;
  for (int i = 0; i < 500; ++i) {
    // The signed remainder lies in -96..96, so 500 keys share at most 193 hashes and negative ones
    // occur too.
    keys.push_back({static_cast<int32_t>(random()) % 97, i});  // many collisions
  }
  ProbeTable table;
  std::unordered_map<int32_t, int32_t> model;
  for (int step = 0; step < 20000; ++step) {
    const ProbeKey& k = keys[random() % keys.size()];
    // Values run from 1 to 1000. Zero is kept out because put, remove and get return 0 for an
    // absent key.
    int32_t value = static_cast<int32_t>(random() % 1000) + 1;
    switch (random() % 3) {
      case 0: {
        // The model is read before it is changed, since put and remove return the value held
        // before the call.
        auto it = model.find(k.id);
        EXPECT_EQ(table.put(&k, value), it == model.end() ? 0 : it->second);
        model[k.id] = value;
        break;
      }
      case 1: {
        auto it = model.find(k.id);
        EXPECT_EQ(table.remove(&k), it == model.end() ? 0 : it->second);
        model.erase(k.id);
        break;
      }
      default: {
        auto it = model.find(k.id);
        EXPECT_EQ(table.get(&k), it == model.end() ? 0 : it->second);
      }
    }
  }
  EXPECT_EQ(table.count(), static_cast<int32_t>(model.size()));
  auto it = table.newIterator(false);
  size_t seen = 0;
  while (it.hasNext()) {
    it.next();
    ++seen;
  }
  EXPECT_EQ(seen, model.size());
}

TEST(Hashtable, EveryValueEndsOnceThroughRemoveReplaceInitAndDestruction) {
  // Values that count their owners: an entry's storage taken again after a
  // remove, or kept across init, must have ended the old value exactly once.
  auto tracked = std::make_shared<int>(0);
  std::vector<ProbeKey> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back({i % 61, i});
  {
    HashtableData<const ProbeKey*, std::shared_ptr<int>> table;
    for (const ProbeKey& k : keys) table.put(&k, tracked);
    // One owner is the local variable, the other 3000 are the table's entries.
    EXPECT_EQ(tracked.use_count(), 3001);
    for (size_t i = 0; i < keys.size(); i += 2) table.remove(&keys[i]);
    EXPECT_EQ(tracked.use_count(), 1501);
    for (size_t i = 0; i < keys.size(); i += 4) table.put(&keys[i], tracked);  // reused storage
    for (size_t i = 1; i < keys.size(); i += 4) table.put(&keys[i], nullptr);  // replaced
    EXPECT_EQ(tracked.use_count(), 1 + 750 + 750);
    // An entry whose value is null still counts: 1500 odd keys plus the 750 put back make 2250,
    // though only 1500 of them own the tracked value.
    EXPECT_EQ(table.count(), 2250);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Remainder 0 was removed and put back, 3 was never touched; 1 now holds null and 2 stayed
      // removed, so get yields null for both.
      const bool live = i % 4 == 0 || i % 4 == 3;
      EXPECT_EQ(table.get(&keys[i]) == tracked, live) << i;
    }
    table.init(11, 0.75f);
    // init must release the values of the old entries at once, not when their storage is next
    // used.
    EXPECT_EQ(tracked.use_count(), 1);
    EXPECT_EQ(table.count(), 0);
    for (const ProbeKey& k : keys) table.put(&k, tracked);  // after init, from the kept block on
    EXPECT_EQ(table.count(), 3000);
    EXPECT_EQ(tracked.use_count(), 3001);
  }
  EXPECT_EQ(tracked.use_count(), 1);
}

TEST(IntCell, EqualValuesAreEqualKeys) {
  HashtableData<IntKey, int32_t> table;
  table.put(IntCell::newCell(-3), 7);
  EXPECT_EQ(table.get(IntCell::newCell(-3)), 7);
  // The hash of an IntKey is the number itself, negative included.
  EXPECT_EQ(KeyTraits<IntKey>::hash(IntCell::newCell(-3)), -3);
  EXPECT_EQ(IntCell::newCell(4), IntCell::newCell(4));
}

}  // namespace
}  // namespace qjit::u
