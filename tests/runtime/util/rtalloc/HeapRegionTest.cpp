// The heap region, its page table and block lists, the block-page supply and
// the page-run area, checked against /proc/self/maps and mincore.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/testing/AddressSpace.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::memory::rtalloc;
using qkrn::memory::gc::policies::MemoryPolicy;
using qkrn::memory::gc::policies::MemoryState;
using qvm::testing::runInChild;

constexpr uint64_t kPage = 16384;
constexpr uint64_t k64M = 67108864;

using qvm::testing::permissionsAt;
using qvm::testing::resident;
using qvm::testing::residentPages;

// One region per test process: 64 MB areas.
void ensureRegion() {
  if (!RuntimeAllocator::heapRegionExists()) {
    RuntimeAllocator::setInitialReserveSize(k64M);
    PageTable::init();
    ASSERT_TRUE(ChunkArea::init());
  }
}

TEST(HeapReserveSize, ClampedToAtLeast64MBFromLimitOrPhysicalMemory) {
  struct Case {
    uint64_t physical;
    uint64_t limit;
    uint64_t expected;
  };
  const Case cases[] = {
      {32u << 20, 0, k64M},                                  // small machine
      {8ull << 30, 3u << 20, k64M},                          // a 3 MB limit
      {8ull << 30, 0, 8ull << 30},                           // physical memory
      {8ull << 30, (1ull << 30) + 1, (1ull << 30) + kPage},  // rounded up to 16 KB
      {1ull << 50, 0, 0x1FFFFFFFC000ull},                    // clamped to the maximum
  };
  for (const Case& c : cases) {
    auto r = runInChild([&] {
      MemorySettings::physicalMemoryForTests = c.physical;
      MemorySettings::setHeapLimit(c.limit, 1);
      _exit(RuntimeAllocator::heapReserveSize() == c.expected ? 0 : 1);
    });
    EXPECT_EQ(r.exitCode(), 0) << c.physical << " " << c.limit;
  }
  auto r = runInChild([] {
    MemorySettings::setHeapLimit(1u << 20, 1);
    const bool twoMB = MemorySettings::getHeapLimit() == 2097152;
    MemorySettings::setHeapLimit(5u << 20, 2);  // the weak source gives way
    _exit(twoMB && MemorySettings::getHeapLimit() == 2097152 ? 0 : 1);
  });
  EXPECT_EQ(r.exitCode(), 0);
}

TEST(HeapRegion, RegionSizeIsTheFixedPointOfAreasPlusPageTable) {
  EXPECT_EQ(RuntimeAllocator::regionSizeFor(k64M) - 2 * k64M, 48u * 1024);
  EXPECT_EQ(RuntimeAllocator::regionSizeFor(1ull << 30) - 2 * (1ull << 30), 528u * 1024);
}

TEST(HeapRegion, ReservedOnceWithCommittedPageTableAndMarkStack) {
  ensureRegion();
  const auto table = RuntimeAllocator::pageTableRange();
  const auto blocks = RuntimeAllocator::largeAreaRange();
  const auto markStack = RuntimeAllocator::markStackRange();
  EXPECT_EQ(table.address % kPage, 0u);
  EXPECT_EQ(table.size, 48u * 1024);
  EXPECT_EQ(permissionsAt(table.address), "rw-p");
  EXPECT_EQ(permissionsAt(table.address + table.size - 1), "rw-p");
  EXPECT_EQ(blocks.address, table.address + table.size + k64M);
  EXPECT_EQ(permissionsAt(blocks.address + kPage * 100), "---p");
  EXPECT_EQ(markStack.address % 32768, 0u);
  EXPECT_EQ(markStack.size, 32768u);
  EXPECT_EQ(permissionsAt(markStack.address), "rw-p");
  EXPECT_GE(markStack.address, blocks.address + blocks.size);
  // The block area is handed out once.
  EXPECT_EQ(RuntimeAllocator::blockAreaRange().size, 0u);

  auto r = runInChild([] { RuntimeAllocator::setInitialReserveSize(1ull << 30); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nInitial reserve size cannot be set: the heap region has been already "
                       "created\n"),
            std::string::npos)
      << r.err;
}

// A large reserve's page table (megabytes) costs no resident memory until
// its entries are written: zero-filled without stores, each page resident
// from its first store. Run in a child, whose region is made for it (in a
// fresh run of this program when this one has made its region already).
TEST(HeapRegion, PageTableAndMarkStackBecomeResidentOnlyWhereWritten) {
  if (RuntimeAllocator::heapRegionExists()) {
    auto fresh = runInChild([] {
      execl("/proc/self/exe", "objects_rtalloc_tests",
            "--gtest_filter=HeapRegion.PageTableAndMarkStackBecomeResidentOnlyWhereWritten",
            nullptr);
      _exit(127);
    });
    EXPECT_EQ(fresh.exitCode(), 0) << fresh.out << fresh.err;
    return;
  }
  auto r = runInChild([] {
    RuntimeAllocator::setInitialReserveSize(8ull << 30);
    PageTable::init();
    const auto table = RuntimeAllocator::pageTableRange();
    const auto markStack = RuntimeAllocator::markStackRange();
    if (table.size < (8ull << 30) / kPage * 2 * 4) _exit(2);
    if (permissionsAt(table.address) != "rw-p") _exit(3);
    if (permissionsAt(markStack.address) != "rw-p") _exit(3);
    for (bool page : residentPages(reinterpret_cast<void*>(table.address), table.size))
      if (page) _exit(4);
    for (bool page : residentPages(reinterpret_cast<void*>(markStack.address), markStack.size))
      if (page) _exit(4);
    // Written: that page alone becomes resident; the table reads zero.
    const uint64_t block = table.address + table.size + 300000 * kPage;
    PageTable::setSizeClass(block, 5);
    if (!resident(reinterpret_cast<uint64_t>(PageTable::entryOf(block)))) _exit(5);
    int residentCount = 0;
    for (bool page : residentPages(reinterpret_cast<void*>(table.address), table.size))
      residentCount += page ? 1 : 0;
    if (residentCount != 1) _exit(6);
    const auto* entries = reinterpret_cast<const uint32_t*>(table.address);
    for (uint64_t i = 0; i < table.size / 4; ++i) {
      if (entries + i != PageTable::entryOf(block) && entries[i] != 0) _exit(7);
    }
    _exit(PageTable::sizeClassOf(block) == 5 ? 0 : 8);
  });
  EXPECT_EQ(r.exitCode(), 0) << r.err;
}

TEST(PageTable, EntriesOutsideTheTableReadAsNoBlock) {
  ensureRegion();
  EXPECT_EQ(PageTable::entryLow(-1), 0);
  EXPECT_EQ(PageTable::entryLow(static_cast<int64_t>(PageTable::entryCount)), 0);
  EXPECT_EQ(PageTable::entryLow(static_cast<int64_t>(PageTable::entryCount) + 1000000), 0);
  EXPECT_EQ(PageTable::entryCount, 48u * 1024 / 4);
  const uint64_t somewhere = PageTable::base + 77 * kPage + 123;
  EXPECT_EQ(PageTable::pageIndexOf(somewhere), 77);
  EXPECT_EQ(PageTable::entryOf(somewhere), reinterpret_cast<uint32_t*>(PageTable::base) + 77);
}

// Block lists over blocks placed at chosen page distances in the block area.
TEST(BlockList, LinksNearBlocksThroughThePageTableAndFarOnesThroughTheHeader) {
  ensureRegion();
  const uint64_t area =
      RuntimeAllocator::pageTableRange().address + RuntimeAllocator::pageTableRange().size;
  auto pageAt = [&](int64_t i) {
    const uint64_t p = area + static_cast<uint64_t>(i) * kPage;
    // The header's far-link word must be writable: commit that page.
    mprotect(reinterpret_cast<void*>(p), kPage, PROT_READ | PROT_WRITE);
    return p;
  };
  struct Case {
    int64_t from, to;
    bool far;
  };
  const Case cases[] = {
      {1100, 2123, false},  // +1023
      {1100, 2124, true},   // +1024
      {2124, 1101, false},  // -1023
      {2124, 1100, true},   // -1024: far, although it fits the field
      {3000, 100, true},   {100, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to - c.from);
    const uint64_t a = pageAt(c.from), b = pageAt(c.to);
    PageTable::setSizeClass(a, 7);
    BlockList list{};
    list.insert(a);
    EXPECT_EQ(list.insert(b), 2u);
    EXPECT_EQ(PageTable::sizeClassOf(a), 7u);  // the link leaves the size class alone
    EXPECT_EQ(PageTable::linkOf(a) == PageTable::FAR_LINK, c.far);
    if (c.far) {
      EXPECT_EQ(qkrn::memory::jalloc::HeapBlock::of(a)->farLink, b);
    } else {
      EXPECT_EQ(PageTable::linkOf(a), c.to - c.from);
    }
    EXPECT_EQ(BlockList::nextBlock(a), b);
    EXPECT_EQ(list.removeHead(), a);
    EXPECT_EQ(list.first, b);
    EXPECT_EQ(list.removeHead(), b);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.last, 0u);
    EXPECT_EQ(list.count, 0u);
    *PageTable::entryOf(a) = 0;
    *PageTable::entryOf(b) = 0;
  }
}

TEST(BlockList, ConcatenationAndRemovalInsideAWalk) {
  ensureRegion();
  const uint64_t area =
      RuntimeAllocator::pageTableRange().address + RuntimeAllocator::pageTableRange().size;
  auto page = [&](int64_t i) { return area + static_cast<uint64_t>(i) * kPage; };
  BlockList a{}, b{}, empty{};
  a.insert(page(10));
  a.insert(page(11));
  b.insert(page(400));
  b.insert(page(12));
  a.appendList(&empty);
  EXPECT_EQ(a.count, 2u);
  a.appendList(&b);
  EXPECT_TRUE(b.isEmpty());
  EXPECT_EQ(a.count, 4u);
  EXPECT_EQ(a.last, page(12));
  BlockIterator it(&a);
  std::vector<uint64_t> kept;
  while (uint64_t blk = it.next()) {
    if (blk == page(11) || blk == page(10)) {
      it.removeCurrent();
    } else {
      kept.push_back(blk);
    }
  }
  EXPECT_EQ(kept, (std::vector<uint64_t>{page(400), page(12)}));
  EXPECT_EQ(a.first, page(400));
  EXPECT_EQ(a.count, 2u);
  BlockList c{};
  c.appendList(&a);  // into an empty list: takes the three words
  EXPECT_EQ(c.first, page(400));
  EXPECT_EQ(c.last, page(12));
  for (int i : {10, 11, 12, 400}) *PageTable::entryOf(page(i)) = 0;
}

TEST(ChunkArea, GrowthTakeReleaseAndShrink) {
  ensureRegion();
  ASSERT_EQ(ChunkArea::freePageCount(), 0u);
  ASSERT_EQ(ChunkArea::tryGrowHeap(), 0);
  ASSERT_EQ(ChunkArea::freePageCount(), 16u);
  EXPECT_EQ(ChunkArea::tryGrowHeap(), 0);  // free pages exist: no growth
  EXPECT_EQ(ChunkArea::freePageCount(), 16u);

  std::vector<uint64_t> taken;
  for (int i = 0; i < 16; ++i) taken.push_back(ChunkArea::takeBlockPage());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(taken[i] & 1, 1u) << i;  // fresh from the growth: known zero
    if (i > 0) {
      EXPECT_EQ(taken[i] & ~1ull, (taken[i - 1] & ~1ull) + kPage);
    }
    EXPECT_EQ(permissionsAt(taken[i] & ~1ull), "rw-p");
  }
  EXPECT_EQ(ChunkArea::inUseBytes(), 16 * kPage);
  EXPECT_EQ(ChunkArea::freePageCount(), 0u);
  const uint64_t page3 = taken[3] & ~1ull;
  *reinterpret_cast<uint64_t*>(page3) = 42;
  ChunkArea::releaseBlockPage(page3);
  ChunkArea::releaseBlockPage(taken[9] & ~1ull);
  EXPECT_EQ(ChunkArea::freePageCount(), 2u);
  EXPECT_EQ(ChunkArea::committedHeapBytes(), 2 * kPage);
  ChunkArea::resetCursors();
  const uint64_t again = ChunkArea::takeBlockPage();
  EXPECT_EQ(again, page3);  // given back: no zero flag
  EXPECT_EQ(ChunkArea::statistics(0), taken[0] & ~1ull);

  // Shrinking more than is free releases only the free page, highest first.
  EXPECT_TRUE(resident(taken[9] & ~1ull));
  EXPECT_EQ(ChunkArea::shrinkHeap(100 * kPage), kPage);
  EXPECT_EQ(permissionsAt(taken[9] & ~1ull), "---p");
  EXPECT_FALSE(resident(taken[9] & ~1ull));
  EXPECT_EQ(ChunkArea::freePageCount(), 0u);
  EXPECT_EQ(ChunkArea::shrinkHeap(kPage), 0u);

  // With the in-use bytes at the policy's limit, growth is refused.
  MemoryPolicy::current = MemoryState::RED;
  MemoryPolicy::inflatedLimit = ChunkArea::inUseBytes();
  EXPECT_EQ(ChunkArea::tryGrowHeap(), ChunkArea::GROWTH_REFUSED);
  EXPECT_EQ(ChunkArea::freePageCount(), 0u);
  MemoryPolicy::inflatedLimit = ChunkArea::inUseBytes() + 2 * kPage;
  EXPECT_EQ(ChunkArea::tryGrowHeap(), 0);
  MemoryPolicy::current = MemoryState::GREEN;
  // The decommitted page is the first uncommitted one; its run is one page.
  EXPECT_EQ(ChunkArea::freePageCount(), 1u);
  EXPECT_EQ(ChunkArea::takeBlockPage(), (taken[9] & ~1ull) | 1);
}

TEST(ChunkArea, ForeverPagesComeFromTheirOwnMappings) {
  ensureRegion();
  const uint64_t first = ChunkArea::nextForeverPage();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first % kPage, 0u);
  EXPECT_TRUE(ChunkArea::isForeverPage(first));
  EXPECT_FALSE(ChunkArea::isForeverPage(first + kPage));  // not handed out yet
  EXPECT_EQ(permissionsAt(first), "rw-p");
  const auto region = RuntimeAllocator::heapRegionRange();
  EXPECT_TRUE(first < region.address || first >= region.address + region.size);
  // A full 2 MB chunk continues in a new mapping.
  uint64_t last = first;
  for (int i = 0; i < 200; ++i) last = ChunkArea::nextForeverPage();
  EXPECT_NE(last, 0u);
  EXPECT_TRUE(ChunkArea::isForeverPage(last));
}

TEST(PageRunArea, SmallRunsGoForwardLargeRunsBackward) {
  ensureRegion();
  const auto large = RuntimeAllocator::largeAreaRange();
  PageRunArea* area = PageRunArea::init(large.address, large.size);
  ASSERT_NE(area, nullptr);
  const uint64_t a = area->allocate(PageRunArea::SMALL_RUN_LIMIT);  // exactly 512 KB: forward
  EXPECT_EQ(a, area->start);
  const uint64_t b = area->allocate(20000);  // rounds to 2 pages, opens the next window
  EXPECT_EQ(b, area->start + PageRunArea::SMALL_RUN_LIMIT);
  const uint64_t big = area->allocate(PageRunArea::SMALL_RUN_LIMIT + 1);  // 528 KB: backward
  EXPECT_EQ(big, area->end - 33 * kPage);
  area->free(b, 20000);
  EXPECT_EQ(area->cursor, b);  // back to the start of the free stretch
  // Fill the forward space: then the backward search fails too.
  while (area->allocate(kPage) != 0) {
  }
  EXPECT_EQ(area->cursor, area->end);
  EXPECT_EQ(area->allocate(PageRunArea::SMALL_RUN_LIMIT + 1), 0u);
}

}  // namespace
