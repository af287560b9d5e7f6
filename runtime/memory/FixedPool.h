// Pools of fixed-size records (inflated monitors, hash-table nodes, class
// objects) in 16 KB heap pages instead of the C heap. A pool keeps its pages
// on two lists, pages with room and full pages, and gives a page back to the
// heap when its last cell is freed; the first page, which holds the pool
// descriptor, is kept for the life of the process. Cells carry no header.
// Every operation runs under the heap lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/memory/BlockListHead.h"

namespace qkrn::memory {

// The header of every pool page: the block-list member words, then the
// page's own fields.
struct PoolPage {
  static constexpr uint32_t EXPLICIT = 0x44332211u;
  static constexpr uint32_t FLAGS = 0x20;
  static constexpr uint32_t HEADER_SIZE = 0x48;
  static constexpr uint64_t PAGE = 16384;

  BlockListMember link;
  uint64_t pool;       // the owning pool
  uint64_t firstCell;  // page + header size rounded up to 8
  int32_t capacity;
  uint32_t used;
  uint64_t freeList;  // free cells linked through their first word
  uint64_t bump;      // the next never-used cell

  // ((16,384 - (h rounded up to 8) - 8) rounded down to 8) / cell size.
  static uint32_t capacityFor(uint32_t headerSize, uint32_t cellSize) noexcept {
    const uint32_t h = (headerSize + 7) & ~7u;
    return ((static_cast<uint32_t>(PAGE) - h - 8) & ~7u) / cellSize;
  }
  static PoolPage* of(const void* cell) noexcept {
    return reinterpret_cast<PoolPage*>(reinterpret_cast<uint64_t>(cell) & ~(PAGE - 1));
  }
  bool isFull() const noexcept { return used == static_cast<uint32_t>(capacity); }
  // Formats the page for a pool; the list words are cleared.
  static PoolPage* format(uint64_t page, uint64_t owner, uint32_t headerSize,
                          uint32_t cellSize) noexcept;
  // A cell, from the free list first, else the bump pointer (the page must
  // have room).
  void* takeCell(uint32_t cellSize) noexcept;
  static PoolPage* fromMember(BlockListMember* m) noexcept {
    return reinterpret_cast<PoolPage*>(m);
  }
};
static_assert(sizeof(PoolPage) == PoolPage::HEADER_SIZE);
static_assert(offsetof(PoolPage, pool) == 32);
static_assert(offsetof(PoolPage, capacity) == 48);
static_assert(offsetof(PoolPage, freeList) == 56);

// The pool descriptor follows the page fields of the pool's first page; the
// pool's address is its first page's address.
struct FixedPool {
  static constexpr uint32_t FIRST_HEADER_SIZE = 0x90;

  PoolPage page;
  uint32_t cellSizeBytes;
  uint32_t padding4c;
  BlockListHead fullPages;
  BlockListHead pagesWithRoom;

  // A pool of cells of `size` bytes (rounded up to 8), or null when no page
  // can be had or no cell of that size fits a page.
  static FixedPool* create(uint32_t size) noexcept;
  static FixedPool* create_gc_aware(uint32_t size) noexcept;
  // A cell, or null when no page can be had.
  static void* alloc(FixedPool* pool) noexcept;
  static void* alloc_gc_aware(FixedPool* pool) noexcept;
  static void free(FixedPool* pool, void* cell) noexcept;
  static void free_gc_aware(FixedPool* pool, void* cell) noexcept;
  static uint32_t cellSize(const FixedPool* pool) noexcept { return pool->cellSizeBytes; }
};
static_assert(offsetof(FixedPool, cellSizeBytes) == 0x48);
static_assert(offsetof(FixedPool, fullPages) == 0x50);
static_assert(sizeof(FixedPool) == FixedPool::FIRST_HEADER_SIZE);

// A range of memory with a cursor; the collector keeps its tables of root
// ranges in such arenas. No lock: one thread uses an arena at a time.
struct BumpArena {
  uint64_t start;
  uint64_t end;
  uint64_t cursor;

  struct Range {
    uint64_t start;
    uint64_t size;
  };

  static BumpArena* init(BumpArena* a, uint64_t from, uint64_t size) noexcept {
    a->start = a->cursor = from;
    a->end = from + size;
    return a;
  }
  static void initEmpty(BumpArena* a) noexcept { a->start = a->end = a->cursor = 0; }
  static BumpArena* initFromRange(BumpArena* a, uint64_t from, uint64_t to) noexcept {
    return init(a, from, to - from);
  }
  static void reset(BumpArena* a) noexcept { a->cursor = a->start; }
  // The cursor rounded up to 8 when n more bytes fit, else 0 (unchanged).
  static uint64_t allocate(BumpArena* a, uint64_t n) noexcept {
    const uint64_t p = (a->cursor + 7) & ~uint64_t{7};
    if (p < a->cursor || p > a->end || n > a->end - p) return 0;
    a->cursor = p + n;
    return p;
  }
  static uint64_t size(const BumpArena* a) noexcept { return a->end - a->start; }
  static void takeRange(Range* out, BumpArena* a) noexcept {
    out->start = a->start;
    out->size = a->end - a->start;
    a->start = 0;
    a->end = 0;
  }
};

}  // namespace qkrn::memory
