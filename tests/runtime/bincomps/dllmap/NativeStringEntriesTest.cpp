// The map's C-string entries under a counting allocator: what each
// operation allocates and frees, the empty key, failed allocations, and the
// list's newest-first order.
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/bincomps/NativeStringEntries.h"
#include "runtime/util/CStringHashtable.h"

namespace {

using qkrn::bincomps::NativeAllocator;
using qkrn::bincomps::NativeStringListRecord;
using qkrn::bincomps::NativeStringRecord;
using qkrn::bincomps::NativeStringValue;

// Counts blocks and bytes; the allocation numbered failAt (from 1) fails.
struct Counts {
  // Counts calls, including one made to fail.
  int allocations = 0;
  int frees = 0;
  // 0 disables failure: the count is raised before the comparison, so the first call is already
  // number 1.
  int failAt = 0;
  // Blocks handed out and not yet freed; a test that ends with this non-empty has leaked.
  std::set<void*> live;
  // Sizes asked for by calls that were not made to fail. Frees do not remove them, so the counts
  // cover the whole test.
  std::multiset<std::uint64_t> sizes;
};
// At namespace scope because the allocator is three plain function pointers with no context
// argument.
Counts counts;

void* countingMalloc(std::uint64_t size) noexcept {
  if (++counts.allocations == counts.failAt) return nullptr;
  void* block = std::malloc(size);
  counts.live.insert(block);
  counts.sizes.insert(size);
  return block;
}
void* countingRealloc(void*, std::uint64_t) noexcept {
  ADD_FAILURE() << "no entry reallocates";
  return nullptr;
}
void countingFree(void* block) noexcept {
  ++counts.frees;
  EXPECT_EQ(counts.live.erase(block), 1u) << "freed a block it did not allocate";
  std::free(block);
}
constexpr NativeAllocator kCounting = {&countingMalloc, &countingRealloc, &countingFree};

class NativeStringEntries : public ::testing::Test {
 protected:
  void SetUp() override { counts = Counts{}; }
  void TearDown() override { EXPECT_TRUE(counts.live.empty()) << counts.live.size() << " leaked"; }
};

TEST_F(NativeStringEntries, ARecordOwnsACopyOfItsKeyAndFreesExactlyTwoBlocks) {
  char key[] = "com.example.Main";
  NativeStringRecord* r = NativeStringRecord::create(key, 1234, &kCounting);
  ASSERT_NE(r, nullptr);
  // The terminator is spared, so the caller's buffer stays a valid string.
  std::memset(key, 'x', sizeof key - 1);  // the caller's text may change at once
  EXPECT_STREQ(r->getText(), "com.example.Main");
  EXPECT_EQ(r->value, 1234);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_FALSE(r->isFirstMarked());
  EXPECT_FALSE(r->isSecondMarked());
  r->setSecondMark();
  EXPECT_TRUE(r->isSecondMarked());
  EXPECT_FALSE(r->isFirstMarked());
  // One block for the record and one for the key copy, which is 17 bytes: 16 characters and the
  // terminator.
  EXPECT_EQ(counts.allocations, 2);
  EXPECT_EQ(counts.sizes.count(sizeof("com.example.Main")), 1u);
  NativeStringRecord::free(r, &kCounting);
  EXPECT_EQ(counts.frees, 2);
}

TEST_F(NativeStringEntries, AnEmptyKeyGetsAOneByteCopy) {
  NativeStringRecord* r = NativeStringRecord::create("", 0, &kCounting);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->getText(), "");
  EXPECT_EQ(counts.sizes.count(1), 1u);
  NativeStringRecord::free(r, &kCounting);
  NativeStringListRecord* l = NativeStringListRecord::create("", 7, &kCounting);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->getText(), "");
  // The first key's one-byte copy still counts here although it was freed.
  EXPECT_EQ(counts.sizes.count(1), 2u);
  NativeStringListRecord::free(l, &kCounting);
  EXPECT_EQ(counts.frees, 4);
}

// With failAt 1 nothing was ever allocated; with 2 the first block exists and create must give it
// back before returning null. Each check of live comes before the next reset, which would
// otherwise forget a leaked block.
TEST_F(NativeStringEntries, AFailedAllocationKeepsNothing) {
  for (int failAt : {1, 2}) {
    counts = Counts{};
    counts.failAt = failAt;
    EXPECT_EQ(NativeStringRecord::create("a.B", 1, &kCounting), nullptr) << failAt;
    EXPECT_TRUE(counts.live.empty()) << failAt;
    counts = Counts{};
    counts.failAt = failAt;
    EXPECT_EQ(NativeStringListRecord::create("a.B", 1, &kCounting), nullptr) << failAt;
    EXPECT_TRUE(counts.live.empty()) << failAt;
  }
}

TEST_F(NativeStringEntries, ValuesComeNewestFirstAndAFailedAddLeavesTheList) {
  NativeStringListRecord* l = NativeStringListRecord::create("a.b", -5, &kCounting);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(sizeof *l, 32u);
  EXPECT_EQ(l->hash, -5);
  EXPECT_EQ(NativeStringListRecord::values(l), nullptr);
  for (std::uint64_t v : {11u, 22u, 33u})
    ASSERT_TRUE(NativeStringListRecord::addValue(l, v, &kCounting));
  EXPECT_EQ(counts.sizes.count(sizeof(NativeStringValue)), 3u);
  // Five allocations so far (entry, key copy, three nodes), so the sixth, the node for 44, fails.
  counts.failAt = counts.allocations + 1;
  EXPECT_FALSE(NativeStringListRecord::addValue(l, 44, &kCounting));
  std::vector<std::uint64_t> walked;
  for (const NativeStringValue* n = NativeStringListRecord::values(l); n != nullptr; n = n->next) {
    walked.push_back(n->value);
  }
  EXPECT_EQ(walked, (std::vector<std::uint64_t>{33, 22, 11}));
  // free takes the key copy and the entry; the nodes are the map's.
  const int before = counts.frees;
  // The values go first: they are reached through the entry, which free releases without touching
  // them. That gives three frees here, then two.
  NativeStringListRecord::freeValues(l, &kCounting);
  EXPECT_EQ(counts.frees, before + 3);
  NativeStringListRecord::free(l, &kCounting);
  EXPECT_EQ(counts.frees, before + 5);
}

// The entries are the hash table's own: found by key and hash.
TEST_F(NativeStringEntries, TheHashTableFindsThemByKey) {
  qkrn::util::CStringHashtable table{};
  ASSERT_NE(qkrn::util::CStringHashtable::initSmall(&table), nullptr);
  // The caller supplies the hash and the entry stores it as given, so any number serves, provided
  // the lookup passes the same one.
  NativeStringRecord* r = NativeStringRecord::create("libx.so", 77, &kCounting);
  NativeStringListRecord* l = NativeStringListRecord::create("x.Y", 88, &kCounting);
  ASSERT_TRUE(table.put(r->asEntry()));
  ASSERT_TRUE(table.put(l->asEntry()));
  EXPECT_EQ(NativeStringRecord::ofEntry(table.find("libx.so", 77)), r);
  EXPECT_EQ(NativeStringListRecord::ofEntry(table.find("x.Y", 88)), l);
  // The key is present under 88, so a matching text with another hash is not a match.
  EXPECT_EQ(table.find("x.Y", 77), nullptr);
  // Freeing the table leaves its entries alone; each is still live and is released by its own free
  // below.
  table.free();
  NativeStringRecord::free(r, &kCounting);
  NativeStringListRecord::free(l, &kCounting);
}

}  // namespace
