/*
 * Checks a list of pointers kept in chunks of doubling size, so that growth adds a chunk and does
 * not move entries. The tests fill it across chunk edges, compare remembered element addresses,
 * and read it back through an iterator. A list needs init() before use.
 */
#include "runtime/util/SegmentedList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace {

using qkrn::memory::gc::sections::GCSafe;
using qkrn::memory::gc::sections::GCSafeEvent;
using qkrn::memory::rtalloc::RuntimeAllocator;
using qkrn::util::SegmentedList;
using qkrn::util::SegmentedListIterator;

// Gives distinct values that are not null: entry 0 is 8, entry 1 is 16.
void* entry(std::uintptr_t i) {
  return reinterpret_cast<void*>(i * 8 + 8);
}

// The chunks belong to the owner, which releases them.
struct List {
  SegmentedList list;
  List() { list.init(); }
  ~List() {
    // An empty list has currentChunk -1, so nothing is released; otherwise the current chunk is
    // included.
    for (int k = 0; k <= list.currentChunk; ++k) {
      RuntimeAllocator::checkedMallocTable()->release(list.chunks[k]);
    }
  }
};

int regions = 0;

TEST(SegmentedList, ChunksDoubleAndEntriesNeverMove) {
  GCSafe::setTestHook([](GCSafeEvent event, qkrn::thread::ExecEnv*) noexcept {
    if (event == GCSafeEvent::kEnter) ++regions;
  });
  List l;
  EXPECT_EQ(l.list.currentChunk, -1);
  EXPECT_EQ(l.list.count, 0);
  // The chunks are full at 16, 16 + 32 = 48 and 48 + 64 = 112 entries; one more entry opens the
  // next chunk with used back at 1.
  struct Step {
    int entries;  // added so far
    int chunk, capacity, used;
  } steps[] = {{1, 0, 16, 1},  {16, 0, 16, 16},  {17, 1, 32, 1},  {48, 1, 32, 32},
               {49, 2, 64, 1}, {112, 2, 64, 64}, {113, 3, 128, 1}};
  int added = 0;
  std::vector<void**> addresses;
  for (const Step& s : steps) {
    for (; added < s.entries; ++added) {
      ASSERT_TRUE(l.list.add(entry(added)));
      addresses.push_back(&l.list.element(l.list.currentChunk, l.list.used - 1));
    }
    EXPECT_EQ(l.list.currentChunk, s.chunk) << s.entries;
    EXPECT_EQ(l.list.currentCapacity, s.capacity) << s.entries;
    EXPECT_EQ(l.list.used, s.used) << s.entries;
    EXPECT_EQ(l.list.count, s.entries);
    EXPECT_EQ(regions, s.chunk + 1);  // one GC-safe allocation per chunk
  }
  // The hook is global and must be removed, or lists in later tests would go on counting.
  GCSafe::setTestHook(nullptr);
  for (int i = 0; i < added; ++i) EXPECT_EQ(*addresses[i], entry(i)) << i;
  EXPECT_EQ(l.list.chunkSize(0), 16);
  EXPECT_EQ(l.list.chunkSize(3), 128);
  // 16 doubled 27 times is 2^31, one more than an int32 holds.
  EXPECT_EQ(l.list.chunkSize(27), std::int64_t{1} << 31);
}

TEST(SegmentedList, IteratorReturnsEntriesInInsertionOrder) {
  for (int n : {0, 1, 16, 17, 48, 49, 300}) {
    List l;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(l.list.add(entry(i)));
    SegmentedListIterator it;
    it.init(&l.list);
    std::vector<void*> seen;
    while (it.hasNext()) seen.push_back(it.next());
    ASSERT_EQ(static_cast<int>(seen.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen[i], entry(i)) << n << " at " << i;
  }
}

TEST(SegmentedList, IteratorStopsAtTheCountWhenItWasMade) {
  List l;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(l.list.add(entry(i)));
  SegmentedListIterator it;
  it.init(&l.list);
  // Entries 20 to 39 go into the same chunk as entry 19, so the iterator has to stop by its
  // remembered count and not at a chunk's end.
  for (int i = 20; i < 40; ++i) ASSERT_TRUE(l.list.add(entry(i)));
  int returned = 0;
  while (it.hasNext()) EXPECT_EQ(it.next(), entry(returned++));
  EXPECT_EQ(returned, 20);
}

}  // namespace
