/*
 * Checks a chained hash table keyed by C strings, whose entries are supplied by the caller and
 * linked into the table. An entry is initialised with a key and a hash, put in, and found again by
 * the same pair. It holds its own copy of the key, which the caller releases. A put that meets a
 * full threshold doubles the table first, and the gc-aware put does so inside a GC-safe region.
 */
#include "runtime/util/CStringHashtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/ModifiedUtf8.h"

namespace {

using qkrn::memory::gc::sections::GCSafe;
using qkrn::memory::gc::sections::GCSafeEvent;
using qkrn::util::CStringHashtable;
using qkrn::util::CStringHashtableEntry;
using qkrn::util::CStringHashtableIterator;
using qkrn::util::ModifiedUtf8;

// Entries of one test, keyed "name<i>" with the Java string hash.
struct Entries {
  // Sized once in the constructor. The table links to the elements by address, so the vector must
  // not grow while they are in it.
  std::vector<CStringHashtableEntry> entries;
  explicit Entries(int n) : entries(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      std::string key = "java/lang/Name" + std::to_string(i);
      EXPECT_NE(CStringHashtableEntry::init(&entries[i], key.c_str(),
                                            ModifiedUtf8::javaHashCode(key.c_str())),
                nullptr);
    }
  }
  // Tests declare the Table before the Entries, so this runs before table.free(). A free() that
  // followed the chains would read destroyed entries.
  ~Entries() {
    for (auto& e : entries) CStringHashtableEntry::release(&e);
  }
};

struct Table {
  CStringHashtable table;
  explicit Table(bool small) {
    EXPECT_EQ(small ? CStringHashtable::initSmall(&table) : CStringHashtable::init(&table), &table);
  }
  ~Table() { table.free(); }
};

TEST(CStringHashtable, InitGivesEmptyTablesOfTheTwoSizes) {
  struct Case {
    bool small;
    std::int32_t capacity, threshold;
  } cases[] = {{false, 1024, 768}, {true, 64, 48}};
  for (const Case& c : cases) {
    Table t(c.small);
    EXPECT_EQ(t.table.capacity, c.capacity);
    EXPECT_EQ(t.table.threshold, c.threshold);
    // 0.75 is exact in binary, so comparing floats for equality works here.
    EXPECT_EQ(t.table.loadFactor, 0.75f);
    EXPECT_EQ(t.table.getCount(), 0);
    for (std::int32_t i = 0; i < c.capacity; ++i) ASSERT_EQ(t.table.buckets[i], nullptr);
  }
}

TEST(CStringHashtable, SmallTableTakes48EntriesThenDoublesAtThe49th) {
  Table t(true);
  Entries e(49);
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(t.table.put(&e.entries[i]));
  EXPECT_EQ(t.table.capacity, 64);
  EXPECT_EQ(t.table.getCount(), 48);
  // The count has reached the threshold of 48, so this put doubles the buckets to 128 before
  // linking; the new threshold is 128 * 0.75 = 96.
  ASSERT_TRUE(t.table.put(&e.entries[48]));
  EXPECT_EQ(t.table.capacity, 128);
  EXPECT_EQ(t.table.threshold, 96);
  EXPECT_EQ(t.table.getCount(), 49);
  // Every entry is found after the move, in the bucket of its hash.
  for (auto& entry : e.entries) {
    EXPECT_EQ(t.table.find(entry.key, entry.hash), &entry) << entry.key;
  }
}

TEST(CStringHashtable, FindComparesKeysNotOnlyHashes) {
  Table t(true);
  // "Aa" and "BB" have the same Java hash; both land in one chain.
  ASSERT_EQ(ModifiedUtf8::javaHashCode("Aa"), ModifiedUtf8::javaHashCode("BB"));
  // Both keys hash to 2112: 65 * 31 + 97 for "Aa" and 66 * 31 + 66 for "BB".
  const std::int32_t hash = ModifiedUtf8::javaHashCode("Aa");
  CStringHashtableEntry aa, bb;
  ASSERT_NE(CStringHashtableEntry::init(&aa, "Aa", hash), nullptr);
  ASSERT_NE(CStringHashtableEntry::init(&bb, "BB", hash), nullptr);
  ASSERT_TRUE(t.table.put(&aa));
  ASSERT_TRUE(t.table.put(&bb));  // now first in the chain
  EXPECT_EQ(t.table.buckets[t.table.index(hash)], &bb);
  EXPECT_EQ(t.table.find("Aa", hash), &aa);
  EXPECT_EQ(t.table.find("BB", hash), &bb);
  // The hash is passed by hand, so the search goes through the shared chain and fails on the keys
  // alone. The next line has a matching key but the wrong hash, and that fails too.
  EXPECT_EQ(t.table.find("Ab", hash), nullptr);
  EXPECT_EQ(t.table.find("Aa", hash + 1), nullptr);
  CStringHashtableEntry::release(&aa);
  CStringHashtableEntry::release(&bb);
}

TEST(CStringHashtable, EntryOwnsACopyOfItsKey) {
  char key[] = "com/example/Main";
  CStringHashtableEntry entry;
  // The hash is stored as given and not computed from the key, so any number will do here.
  ASSERT_EQ(CStringHashtableEntry::init(&entry, key, 7), &entry);
  key[0] = 'X';
  EXPECT_STREQ(entry.key, "com/example/Main");
  EXPECT_EQ(entry.hash, 7);
  EXPECT_EQ(entry.next, nullptr);
  CStringHashtableEntry::release(&entry);
  EXPECT_EQ(entry.key, nullptr);
}

TEST(CStringHashtable, IteratorVisitsEveryEntryOnceInBucketOrder) {
  // 49 entries make the small table grow once. 200 make it grow three times, at the 49th, 97th and
  // 193rd entry, so the iterator also meets moved entries.
  for (int n : {0, 1, 49, 200}) {
    Table t(true);
    Entries e(n);
    for (auto& entry : e.entries) ASSERT_TRUE(t.table.put(&entry));
    CStringHashtableIterator it;
    it.init(&t.table);
    std::set<const CStringHashtableEntry*> seen;
    // Lies below all bucket indexes, so the first comparison holds.
    std::int32_t lastBucket = -1;
    while (it.hasNext()) {
      CStringHashtableEntry* entry = it.next();
      EXPECT_TRUE(seen.insert(entry).second);
      // Equality is allowed because entries of one chain share a bucket.
      EXPECT_GE(t.table.index(entry->hash), lastBucket);
      lastBucket = t.table.index(entry->hash);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n);
    EXPECT_EQ(it.next(), nullptr);
  }
}

TEST(CStringHashtable, GrowthFailureLeavesTheEntryOutAndTheTableUnchanged) {
  // A table that cannot double (its capacity is the largest i32 power of
  // two) refuses the entry instead of overflowing the capacity.
  CStringHashtable table{nullptr, 805306368, 1 << 30, 805306368, 0.75f};
  CStringHashtableEntry entry{nullptr, 1, nullptr};
  EXPECT_FALSE(table.put(&entry));
  EXPECT_FALSE(table.put_gc_aware(&entry));
  EXPECT_EQ(table.count, 805306368);
  EXPECT_EQ(table.capacity, 1 << 30);
  EXPECT_EQ(table.buckets, nullptr);
}

// At namespace scope because the hook is a lambda without captures.
std::vector<GCSafeEvent> events;

TEST(CStringHashtable, GcAwarePutGrowsInsideOneGcSafeRegion) {
  GCSafe::setTestHook(
      [](GCSafeEvent event, qkrn::thread::ExecEnv*) noexcept { events.push_back(event); });
  Table t(true);
  Entries e(49);
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(t.table.put_gc_aware(&e.entries[i]));
  EXPECT_TRUE(events.empty());  // no growth, no region
  ASSERT_TRUE(t.table.put_gc_aware(&e.entries[48]));
  // Removed before the table is freed, so that only the puts are recorded.
  GCSafe::setTestHook(nullptr);
  EXPECT_EQ(events, (std::vector<GCSafeEvent>{GCSafeEvent::kEnter, GCSafeEvent::kLeave}));
  EXPECT_EQ(t.table.capacity, 128);
  for (auto& entry : e.entries) EXPECT_EQ(t.table.find(entry.key, entry.hash), &entry);
}

}  // namespace
