// Record pools over real heap pages, the circular block lists they keep,
// the list cursor, and bump arenas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "runtime/memory/BlockListHead.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/memory/MemoryManager.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace {

using namespace qkrn::memory;

TEST(BlockListHead, CursorVisitsLastToFirstAndMayUnlinkEachVisit) {
  alignas(16) BlockListHead head;
  BlockListHead::init(&head);
  EXPECT_EQ(head.kind, 0xb10c11c1u);
  EXPECT_TRUE(BlockListHead::isEmpty(&head));
  EXPECT_EQ(BlockListHead::last(&head), &head);
  GRefBlockCursor c;
  GRefBlockCursor::init(&c, &head);
  EXPECT_FALSE(GRefBlockCursor::hasNext(&c));  // an empty list: nothing visited

  BlockListMember blocks[3] = {};
  for (auto& b : blocks) BlockListHead::append(&head, &b);
  for (auto& b : blocks) EXPECT_EQ(b.owner, reinterpret_cast<uint64_t>(&head));
  for (bool unlink : {false, true}) {
    std::vector<BlockListMember*> visited;
    GRefBlockCursor::init(&c, &head);
    while (GRefBlockCursor::hasNext(&c)) {
      GRefBlockCursor::advance(&c);
      visited.push_back(GRefBlockCursor::current(&c));
      if (unlink) GRefBlockCursor::removeCurrent(&c);
    }
    EXPECT_EQ(visited, (std::vector<BlockListMember*>{&blocks[2], &blocks[1], &blocks[0]}));
  }
  EXPECT_TRUE(BlockListHead::isEmpty(&head));
  for (auto& b : blocks) {
    EXPECT_EQ(b.owner, 0u);
    EXPECT_EQ(b.next, nullptr);
  }
  alignas(16) unsigned char page[64];
  GRefStorage::initBlockHeader(page);
  EXPECT_EQ(reinterpret_cast<BlockListMember*>(page)->kind, 0x3ea869efu);
  EXPECT_EQ(reinterpret_cast<BlockListMember*>(page)->flags, 0x20u);
}

uint32_t count(BlockListHead* head) {
  uint32_t n = 0;
  for (BlockListMember* m = head->next; m != head; m = m->next) ++n;
  return n;
}

TEST(FixedPool, PagesMoveBetweenListsAndGoBackWhenEmpty) {
  qvm::testing::ensureHeap();
  struct Case {
    uint32_t requested, cellSize, firstCapacity, capacity;
  };
  // Capacity of an h-byte header: ((16,384 - h - 8) rounded down to 8) / cell size.
  const Case cases[] = {
      {24, 24, 676, 679}, {84, 88, 184, 185}, {1, 8, 2029, 2038}, {4096, 4096, 3, 3}};
  for (const Case& c : cases) {
    FixedPool* pool = FixedPool::create(c.requested);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(FixedPool::cellSize(pool), c.cellSize);
    EXPECT_EQ(pool->page.link.kind, 0x44332211u);
    EXPECT_EQ(pool->page.link.flags, 0x20u);
    EXPECT_EQ(pool->page.pool, reinterpret_cast<uint64_t>(pool));
    EXPECT_EQ(pool->page.firstCell, reinterpret_cast<uint64_t>(pool) + 0x90);
    EXPECT_EQ(static_cast<uint32_t>(pool->page.capacity), c.firstCapacity);

    const uint64_t poolBytes = MemoryManager::poolBytes;
    std::vector<void*> cells;
    std::set<uint64_t> pages;
    // Fill the first page and one more: the first moves to fullPages.
    for (uint32_t i = 0; i < c.firstCapacity + c.capacity + 1; ++i) {
      void* cell = FixedPool::alloc(pool);
      ASSERT_NE(cell, nullptr);
      std::memset(cell, 0xcd, c.cellSize);
      cells.push_back(cell);
      pages.insert(reinterpret_cast<uint64_t>(cell) & ~uint64_t{0x3fff});
    }
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_EQ(count(&pool->fullPages), 2u);
    EXPECT_EQ(count(&pool->pagesWithRoom), 1u);
    EXPECT_EQ(MemoryManager::poolBytes - poolBytes, uint64_t{c.cellSize} * cells.size());
    // Every cell lies inside its page's cell area, none twice.
    std::set<void*> unique(cells.begin(), cells.end());
    EXPECT_EQ(unique.size(), cells.size());
    for (void* cell : cells) {
      PoolPage* page = PoolPage::of(cell);
      EXPECT_EQ(page->pool, reinterpret_cast<uint64_t>(pool));
      EXPECT_GE(reinterpret_cast<uint64_t>(cell), page->firstCell);
      EXPECT_LE(reinterpret_cast<uint64_t>(cell) + c.cellSize,
                reinterpret_cast<uint64_t>(page) + 16384 - 8);
    }
    // Freeing one cell of a full page brings it back to pagesWithRoom; the
    // freed cell is the next one handed out.
    FixedPool::free(pool, cells[0]);
    EXPECT_EQ(count(&pool->fullPages), 1u);
    EXPECT_EQ(count(&pool->pagesWithRoom), 2u);
    // Freeing every cell of the later pages gives them back; the first page
    // stays.
    const uint32_t freeBefore = rtalloc::ChunkArea::freePageCount();
    for (size_t i = 1; i < cells.size(); ++i) FixedPool::free(pool, cells[i]);
    EXPECT_EQ(rtalloc::ChunkArea::freePageCount(), freeBefore + 2);
    EXPECT_EQ(count(&pool->fullPages), 0u);
    EXPECT_EQ(count(&pool->pagesWithRoom), 1u);
    EXPECT_EQ(pool->page.used, 0u);
    EXPECT_EQ(MemoryManager::poolBytes, poolBytes);
    EXPECT_NE(FixedPool::alloc_gc_aware(pool), nullptr);
  }
  // No cell of that size fits a page.
  EXPECT_EQ(FixedPool::create(16384), nullptr);
  EXPECT_EQ(FixedPool::create(0xffffffffu), nullptr);
}

TEST(BumpArena, AllocatesAlignedUntilTheEnd) {
  alignas(16) unsigned char memory[64];
  const auto base = reinterpret_cast<uint64_t>(memory);
  BumpArena a;
  BumpArena::init(&a, base + 1, 40);  // end at base + 41
  struct Step {
    uint64_t n;
    int64_t expected;  // offset from base, -1 for 0
  };
  const Step steps[] = {{0, 8}, {5, 8}, {16, 16}, {8, 32}, {2, -1}, {1, 40}, {0, -1}};
  for (const Step& s : steps) {
    const uint64_t cursor = a.cursor;
    const uint64_t p = BumpArena::allocate(&a, s.n);
    if (s.expected < 0) {
      EXPECT_EQ(p, 0u) << s.n;
      EXPECT_EQ(a.cursor, cursor);
    } else {
      EXPECT_EQ(p, base + static_cast<uint64_t>(s.expected)) << s.n;
      EXPECT_EQ(a.cursor, p + s.n);
    }
  }
  EXPECT_EQ(BumpArena::size(&a), 40u);
  BumpArena::reset(&a);
  EXPECT_EQ(a.cursor, base + 1);
  BumpArena::Range r;
  BumpArena::takeRange(&r, &a);
  EXPECT_EQ(r.start, base + 1);
  EXPECT_EQ(r.size, 40u);
  EXPECT_EQ(a.start, 0u);
  EXPECT_EQ(a.end, 0u);
  BumpArena::initEmpty(&a);
  EXPECT_EQ(BumpArena::allocate(&a, 0), 0u);
}

}  // namespace
