/*
 * Plays one full collection over the test heap while holding the heap lock, driven by the thread
 * areas and live headers the caller supplies. Allocation state is retired first, so that no
 * heaplet or index still claims a block. Marks are then set in the object headers, and one pass
 * over the in-use pages reads them to release, relist or refill each block. The free-object
 * indexes take chunks during that pass and are restarted only after it. The used-byte total is
 * rebuilt along the way and replaces the engine's counter at the end.
 */
#include "tests/runtime/memory/testing/SweepDriver.h"

#include <unordered_set>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/memory/rtalloc/BlockList.h"
#include "runtime/memory/rtalloc/ChunkArea.h"
#include "runtime/memory/rtalloc/PageTable.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qvm::testing {

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
using jalloc::engines::normal::FreeChunk;
using jalloc::engines::normal::FreeObjIndex;
using jalloc::engines::normal::ThreadLocalFreeObjPool;
using jalloc::engines::small::SmallEngine;
namespace tags = qkrn::jobject::tags;

constexpr uint64_t kBlockPage = 16384;

// The thread handles are untyped pointers to memory-manager areas, not to whole thread records.
jalloc::ThreadLocalMMData* mm(void* t) {
  return static_cast<jalloc::ThreadLocalMMData*>(t);
}

void mark(uint64_t header) {
  *reinterpret_cast<uint32_t*>(header) |= tags::MARKED;
}

// Every object on a finalizable chain (object addresses, header + 0x10).
void markChain(uint64_t object) {
  // The guard bounds the walk, so a chain that loops back on itself ends instead of hanging the
  // test.
  for (uint32_t guard = 0; object != 0 && guard < 100000000; ++guard) {
    mark(object - 0x10);
    object = *gc::Finalization::linkOf(object);
  }
}

// The entry is cleared as well because a free page must have an empty one, and the page counter
// has to follow each release.
void releasePage(uint64_t page) {
  *rtalloc::PageTable::entryOf(page) = 0;
  rtalloc::ChunkArea::releaseBlockPage(page);
  MemoryManager::subtractPage();
}

// Every in-use page of the block area, ascending.
std::vector<uint64_t> inUsePages() {
  std::vector<uint64_t> pages;
  rtalloc::PageChunk* head = rtalloc::ChunkArea::firstChunk();
  if (head == nullptr) return pages;
  rtalloc::PageChunk* chunk = head;
  // The chunk list may be circular or end in null; both stop the loop. The pages are copied out,
  // so the caller can release them while iterating.
  do {
    for (uint32_t i = 0; i < chunk->pageCount; ++i)
      if (chunk->isCommitted(i) && !chunk->isFree(i)) pages.push_back(chunk->pageAddress(i));
    chunk = chunk->next;
  } while (chunk != head && chunk != nullptr);
  return pages;
}

}  // namespace

SweepStats sweepHeap(const SweepDriverOptions& options) {
  SweepStats stats;
  MemoryManager::lockHeap();

  // 1. Retire.
  std::unordered_set<uint64_t> liveIndexes{reinterpret_cast<uint64_t>(FreeObjIndex::shared())};
  // Indexes still alive are collected by address, so that a block's owner can later be checked
  // without dereferencing a pointer to an index that is gone.
  for (void* t : options.threads) {
    mm(t)->heaplets.retireAll();
    ThreadLocalFreeObjPool::retirePool(&mm(t)->pool);
    if (mm(t)->pool.hasOwnIndex())
      liveIndexes.insert(reinterpret_cast<uint64_t>(mm(t)->pool.index));
  }
  SmallEngine::sharedHeaplets()->retireAll();
  ThreadLocalFreeObjPool::retireShared();

  // 2. Dead-mark what the allocator has not examined since the last sweep.
  rtalloc::BlockList listed{};
  // The local list serves only this walk; SMALL and KEY blocks with room are listed again through
  // putOnList below.
  SmallEngine::concatenateAll(&listed);
  for (uint64_t b = listed.first; b != 0; b = rtalloc::BlockList::nextBlock(b))
    HeapBlock::deadMarkUnswept(reinterpret_cast<HeapBlock*>(b));

  // 3. Mark.
  for (uint64_t h : options.liveHeaders) mark(h);
  for (void* t : options.threads) markChain(mm(t)->finalizableHead);
  markChain(gc::Finalization::allocatedHead());

  // 4 and 5. SMALL, KEY and NORMAL blocks.
  uint64_t used = 0;
  for (uint64_t page : inUsePages()) {
    auto* b = reinterpret_cast<HeapBlock*>(page);
    if (b->kind == HeapBlock::SMALL || b->kind == HeapBlock::KEY) {
      // Despite its name, isInUse yields a byte count here, and it depends on the marks set in
      // step 3.
      const uint64_t live = HeapBlock::isInUse(b->cellArea(), b);
      stats.liveBytes += live;
      b->owner = 0;
      rtalloc::PageTable::setLink(page, 0);
      // A pinned block stays even when empty: with live 0 it records (0 + 32) / 8 = 4 used units
      // and is relisted.
      if (live == 0 && !b->isPinned()) {
        releasePage(page);
        ++stats.releasedPages;
        continue;
      }
      rtalloc::PageTable::setUsedUnits(page, static_cast<uint32_t>((live + 32) / 8));
      used += live;
      // Integer form of the 90% limit: in a cell area of 16,000 bytes, 14,399 live bytes relist
      // the block and 14,400 make it dense.
      if (live * 10 < static_cast<uint64_t>(b->cellAreaLength) * 9) {
        b->cursor = b->cellArea();
        SmallEngine::putOnList(b);
        ++stats.relistedBlocks;
      } else {
        if (b->kind == HeapBlock::KEY) {
          HeapBlock::walkKeyObjects(b);
        } else {
          HeapBlock::walkSmallObjects(b);
        }
        ++stats.denseBlocks;
      }
    } else if (b->kind == HeapBlock::NORMAL) {
      jalloc::NormalSweepResult r{};
      HeapBlock::sweepNormal(&r, b);
      // The whole cell area came back free, so its chunks must not reach an index: the page itself
      // is going away.
      if (r.total == HeapBlock::CELL_AREA_MAX && !b->isPinned()) {
        releasePage(page);
        ++stats.releasedPages;
        continue;
      }
      stats.normalFreeBytes += r.total;
      stats.liveBytes += HeapBlock::CELL_AREA_MAX - r.total;
      used += HeapBlock::CELL_AREA_MAX - r.total;
      // This must come before the push below, which follows owner as a pointer to an index.
      if (!liveIndexes.count(b->owner))
        b->owner = reinterpret_cast<uint64_t>(FreeObjIndex::shared());
      if (r.chain != 0) {
        auto* first = FreeChunk::at(r.chain);
        ThreadLocalFreeObjPool::pushFree(reinterpret_cast<FreeObjIndex*>(b->owner), first,
                                         first->size());
      }
    }
  }

  // 6. LARGE.
  std::vector<void*> records;
  // The LARGE sweep takes thread records, so each area pointer is moved back by the area's offset
  // within its record.
  for (void* t : options.threads)
    records.push_back(static_cast<char*>(t) -
                      qkrn::jobject::ExportedDeclarations::ExecEnv::memoryManagerData_OFFS);
  if (options.largeSweep) {
    jalloc::LargeEngine::sweep(
        records.data(), static_cast<uint32_t>(records.size()),
        [](uint64_t header, void*) noexcept {
          return (*reinterpret_cast<uint32_t*>(header) & tags::MARKED) != 0;
        },
        nullptr);
  }

  // 7. Restart, count, give back.
  for (void* t : options.threads) ThreadLocalFreeObjPool::restartPool(&mm(t)->pool);
  ThreadLocalFreeObjPool::restartShared();
  // The sum from the page loop replaces the old counter value; LARGE objects add nothing to this
  // sum.
  MemoryManager::setUsed(used);
  rtalloc::ChunkArea::resetCursors();
  if (options.shrink)
    stats.decommittedBytes +=
        rtalloc::RuntimeAllocator::shrinkHeap(rtalloc::RuntimeAllocator::committedHeapBytes());
  if (options.shrink && options.largeSweep)
    stats.decommittedBytes += jalloc::LargeEngine::releaseMemory(~uint64_t{0} >> 20);
  MemoryManager::unlockHeap();
  return stats;
}

}  // namespace qvm::testing
