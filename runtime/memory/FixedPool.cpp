/*
 * Carves heap pages into equal cells, with all bookkeeping in the page headers and the heap lock
 * held around each change. Allocation takes a cell from the last page with room and fetches a new
 * page only when there is none; freeing finds the page from the cell's address. Pages move between
 * the two lists exactly when they become full or stop being full.
 */
#include "runtime/memory/FixedPool.h"

#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/ChunkArea.h"

namespace qkrn::memory {

PoolPage* PoolPage::format(uint64_t page, uint64_t owner, uint32_t headerSize,
                           uint32_t cellSize) noexcept {
  auto* p = reinterpret_cast<PoolPage*>(page);
  p->link.kind = EXPLICIT;
  p->link.flags = FLAGS;
  p->link.owner = 0;
  p->link.next = nullptr;
  p->link.prev = nullptr;
  p->pool = owner;
  p->firstCell = page + ((headerSize + 7) & ~7u);
  // With 48-byte cells a later page holds (16384 - 72 - 8) / 48 = 339 cells, and the first page,
  // whose header is 144 bytes, holds 338.
  p->capacity = static_cast<int32_t>(capacityFor(headerSize, cellSize));
  p->used = 0;
  p->freeList = 0;
  p->bump = p->firstCell;
  return p;
}

// Does not check for room: on a full page the bump pointer would pass the last cell.
void* PoolPage::takeCell(uint32_t cellSize) noexcept {
  uint64_t cell = freeList;
  if (cell != 0) {
    freeList = *reinterpret_cast<uint64_t*>(cell);
  } else {
    cell = bump;
    bump += cellSize;
  }
  ++used;
  return reinterpret_cast<void*>(cell);
}

namespace {

// The heap lock: from managed code the GC-aware slow path, else the plain one.
void lockHeap(bool gcAware) noexcept {
  if (gcAware) {
    MemoryManager::lockHeap();
  } else {
    HeapLock::lockFast();
  }
}

// With the heap lock held: a fresh page (low bit cleared), or 0.
uint64_t takePage(bool gcAware) noexcept {
  const uint64_t word = gcAware ? HeapPages::takeForPool_gc_aware() : HeapPages::takeForPool();
  return word & ~uint64_t{1};
}

FixedPool* createWith(uint32_t size, bool gcAware) noexcept {
  // A cell is at least 8 bytes because a free one stores the link to the next. Size 13 becomes 16.
  const uint32_t cellSize = size == 0 ? 8 : ((size + 7) & ~7u);
  // The size test must come first: a size near the 32-bit limit wraps to a cell size of 0, by
  // which capacityFor would divide.
  if (size > PoolPage::PAGE || PoolPage::capacityFor(FixedPool::FIRST_HEADER_SIZE, cellSize) == 0)
    return nullptr;
  lockHeap(gcAware);
  const uint64_t page = takePage(gcAware);
  if (page == 0) {
    HeapLock::unlockFast();
    return nullptr;
  }
  PoolPage::format(page, page, FixedPool::FIRST_HEADER_SIZE, cellSize);
  auto* pool = reinterpret_cast<FixedPool*>(page);
  pool->cellSizeBytes = cellSize;
  pool->padding4c = 0;
  BlockListHead::init(&pool->fullPages);
  BlockListHead::init(&pool->pagesWithRoom);
  BlockListHead::append(&pool->pagesWithRoom, &pool->page.link);
  HeapLock::unlockFast();
  return pool;
}

void* allocWith(FixedPool* pool, bool gcAware) noexcept {
  lockHeap(gcAware);
  const uint32_t cellSize = pool->cellSizeBytes;
  if (BlockListHead::isEmpty(&pool->pagesWithRoom)) {
    const uint64_t page = takePage(gcAware);
    if (page == 0) {
      HeapLock::unlockFast();
      return nullptr;
    }
    PoolPage* fresh =
        PoolPage::format(page, reinterpret_cast<uint64_t>(pool), PoolPage::HEADER_SIZE, cellSize);
    BlockListHead::append(&pool->pagesWithRoom, &fresh->link);
  }
  PoolPage* page = PoolPage::fromMember(BlockListHead::last(&pool->pagesWithRoom));
  void* cell = page->takeCell(cellSize);
  // Moving the page at once keeps full pages off pagesWithRoom, so takeCell can trust any page
  // found there.
  if (page->isFull()) {
    BlockListHead::remove(&pool->pagesWithRoom, &page->link);
    BlockListHead::append(&pool->fullPages, &page->link);
  }
  MemoryManager::addPool(cellSize);
  HeapLock::unlockFast();
  return cell;
}

void freeWith(FixedPool* pool, void* cell, bool gcAware) noexcept {
  lockHeap(gcAware);
  // Pages are aligned to 16 KB, so clearing the low 14 bits finds the header: 0x10005230 gives
  // 0x10004000.
  PoolPage* page = PoolPage::of(cell);
  // Tested before used drops, while the page still counts as full and is on the full list.
  if (page->isFull()) {
    BlockListHead::remove(&pool->fullPages, &page->link);
    BlockListHead::append(&pool->pagesWithRoom, &page->link);
  }
  *static_cast<uint64_t*>(cell) = page->freeList;
  page->freeList = reinterpret_cast<uint64_t>(cell);
  --page->used;
  // An empty page leaves its list before it is released, since its links lie in the page itself.
  if (page->used == 0 && page != &pool->page) {
    BlockListHead::remove(&pool->pagesWithRoom, &page->link);
    page->link.kind = 0;
    rtalloc::ChunkArea::releaseBlockPage(reinterpret_cast<uint64_t>(page));
    MemoryManager::addBusy(-static_cast<int64_t>(PoolPage::PAGE));
  }
  MemoryManager::addPool(-static_cast<int64_t>(pool->cellSizeBytes));
  HeapLock::unlockFast();
}

}  // namespace

FixedPool* FixedPool::create(uint32_t size) noexcept {
  return createWith(size, false);
}
FixedPool* FixedPool::create_gc_aware(uint32_t size) noexcept {
  return createWith(size, true);
}
void* FixedPool::alloc(FixedPool* pool) noexcept {
  return allocWith(pool, false);
}
void* FixedPool::alloc_gc_aware(FixedPool* pool) noexcept {
  return allocWith(pool, true);
}
void FixedPool::free(FixedPool* pool, void* cell) noexcept {
  freeWith(pool, cell, false);
}
void FixedPool::free_gc_aware(FixedPool* pool, void* cell) noexcept {
  freeWith(pool, cell, true);
}

}  // namespace qkrn::memory
