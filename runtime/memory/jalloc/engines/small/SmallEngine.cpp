// The SMALL and KEY engines.
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/memory/HeapWords.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::jalloc::engines::small {

namespace {

// Serves objects of up to 32 granules from blocks whose cells all have one size. allocateCell
// tries the calling thread's heaplet without taking the heap lock; on a miss, refillHeaplet takes
// the lock and either installs a block in that heaplet or answers a cell from the shared one.
// Blocks come from takeBlock, which tries the list of the class, then heap growth, then the
// failure path that may collect. The lists and shared heaplets are common to all threads, so after
// start-up they may change only under the heap lock or with the world stopped.
constinit rtalloc::BlockList smallLists[SmallEngine::MAX_GRANULES + 1] = {};
constinit rtalloc::BlockList keyLists[SmallEngine::MAX_GRANULES + 1] = {};
constinit Heaplets shared = {};

SmallEngineSettings defaults;
SmallEngineSettings* settings() noexcept {
  return SmallEngineSettings::current != nullptr ? SmallEngineSettings::current : &defaults;
}

bool privateBlocksEnabled() noexcept {
  return settings()->multiprocessor && !settings()->disableTlh;
}

// The refill counter step: whether the thread may now have a private block.
bool counterAllows(Heaplets* h, uint32_t granules, bool key) noexcept {
  // A setting of 0 becomes -1, so even a counter at 0 passes. With 100, counters 0 to 100 are
  // refused and 101 is the first to pass.
  const int32_t threshold =
      settings()->allocationThreshold == 0 ? -1 : settings()->allocationThreshold;
  uint32_t& c = key ? h->keyCounters[granules - 3] : h->smallCounters[granules - 3];
  const auto old = static_cast<int32_t>(c);
  // KEY counters stop once past the threshold, while SMALL ones step on every call.
  if (key) {
    if (old > threshold) return true;
    ++c;
    return false;
  }
  ++c;
  return old > threshold;
}

void oomReport(uint32_t granules, bool key) noexcept {
  const int bytes = static_cast<int>(granules * 8);
  if (key) {
    OomLog::report("Exception OutOfMemoryError: unable to allocate key object: %d bytes", bytes);
  } else {
    OomLog::report("Exception OutOfMemoryError: unable to allocate small object: %d bytes", bytes);
  }
}

}  // namespace

void SmallEngine::reset() noexcept {
  for (auto& l : smallLists) l.clear();
  for (auto& l : keyLists) l.clear();
  shared.init();
}

rtalloc::BlockList* SmallEngine::globalList(uint32_t granules, bool key) noexcept {
  return key ? &keyLists[granules] : &smallLists[granules];
}

HeapBlock* SmallEngine::takeFromList(uint32_t granules, bool key) noexcept {
  rtalloc::BlockList* list = globalList(granules, key);
  if (list->isEmpty()) return nullptr;
  auto* block = reinterpret_cast<HeapBlock*>(list->removeHead());
  block->owner = 0;
  return block;
}

// A block's owner is 1 while it is on a global list and returns to 0 when takeFromList or
// takeBlock removes it. The list follows from the block's own class and kind, so both must be set
// before the call.
void SmallEngine::putOnList(HeapBlock* block) noexcept {
  block->owner = 1;
  globalList(block->sizeClass, block->kind == HeapBlock::KEY)->insert(block->address());
}

void SmallEngine::concatenateAll(rtalloc::BlockList* out) noexcept {
  for (auto& l : smallLists) out->appendList(&l);
  for (auto& l : keyLists) out->appendList(&l);
}

bool SmallEngine::allListsEmpty() noexcept {
  for (const auto& l : smallLists)
    if (!l.isEmpty()) return false;
  for (const auto& l : keyLists)
    if (!l.isEmpty()) return false;
  return true;
}

Heaplets* SmallEngine::sharedHeaplets() noexcept {
  return &shared;
}

HeapBlock* SmallEngine::newBlock(uint32_t granules, bool key) noexcept {
  return key ? HeapBlock::newKeyBlock(granules) : HeapBlock::newSmallBlock(granules);
}

// Each round runs the budget check, the list, the growth steps and the new block, and the first
// nonzero reason goes to the failure step. A 0 from that step starts another round, list included,
// since a collection may have refilled it; anything else gives up with null.
HeapBlock* SmallEngine::takeBlock(uint32_t granules, bool key, bool sharedPath) noexcept {
  const uint64_t s = uint64_t{granules} * 8;
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = MemoryManager::budgetVerdict(attempt, s);
    if (reason == 0) {
      rtalloc::BlockList* list = globalList(granules, key);
      if (!list->isEmpty()) {
        auto* block = reinterpret_cast<HeapBlock*>(list->removeHead());
        block->owner = 0;
        return block;
      }
      reason = MemoryManager::growthStep(attempt, rtalloc::ChunkArea::PAGE, false);
    }
    if (reason == 0) {
      reason = rtalloc::ChunkArea::tryGrowHeap();
      if (reason == 0) {
        if (HeapBlock* block = newBlock(granules, key)) return block;
        reason = rtalloc::ChunkArea::GROWTH_REFUSED;
      }
    }
    if (MemoryManager::collectAfterFailure_gc_aware(attempt, 0, rtalloc::ChunkArea::PAGE, s, reason,
                                                    sharedPath) != 0) {
      oomReport(granules, key);
      return nullptr;
    }
  }
}

namespace {

uint64_t fromHeaplet(Heaplet* h, uint32_t granules, bool key) noexcept {
  const uint32_t s = granules * 8;
  if (const uint64_t cell = h->allocateFast(s)) {
    // The low bits of the answer carry the zero flag, so they are masked off to reach the cell's
    // first word; the returned value keeps them.
    if (!key) *reinterpret_cast<heapword::u32*>(cell & ~uint64_t{7}) = s;
    return key ? cell : cell;
  }
  return key ? h->allocateKeySlow(s) : h->allocateSlow(s);
}

}  // namespace

uint64_t SmallEngine::allocateShared(uint32_t granules, bool key) noexcept {
  Heaplet* h = key ? shared.keyOf(granules) : shared.smallOf(granules);
  if (const uint64_t cell = fromHeaplet(h, granules, key)) return cell;
  // A listed block need not yield a cell: a heaplet retired when its thread
  // ended lists its block even when every cell it had yet to examine is a
  // survivor and no fresh cells remain. Such a block stays out of the lists
  // (it reads as full) and the next one is taken.
  for (;;) {
    HeapBlock* block = takeBlock(granules, key, true);
    if (block == nullptr) return 0;
    h->install(block);
    if (const uint64_t cell = fromHeaplet(h, granules, key)) return cell;
  }
}

int SmallEngine::refillHeapletLocked(Heaplets* heaplets, uint32_t granules, bool key,
                                     bool forcePrivate, uint64_t* cell) noexcept {
  *cell = 0;
  // The counter is tested before forcePrivate, so it steps even when a private block is forced.
  // With private blocks disabled, forcePrivate has no effect and the shared heaplet serves.
  if (privateBlocksEnabled() && (counterAllows(heaplets, granules, key) || forcePrivate)) {
    if (HeapBlock* block = takeBlock(granules, key, false)) {
      (key ? heaplets->keyOf(granules) : heaplets->smallOf(granules))->install(block);
      return 1;
    }
    return 0;  // the failure path gave up: no cell
  }
  *cell = allocateShared(granules, key);
  return 0;
}

// An installed block need not yield a cell, so the loop goes back for another. The heaplet is the
// calling thread's own, so its cell can be taken after the unlock; a 0 with nothing installed
// means the heap is exhausted.
uint64_t SmallEngine::refillHeaplet(Heaplets* heaplets, uint32_t granules, bool key) noexcept {
  for (;;) {
    MemoryManager::lockHeap();
    uint64_t cell = 0;
    const int installed = refillHeapletLocked(heaplets, granules, key, false, &cell);
    MemoryManager::unlockHeap();
    if (!installed) return cell;
    cell =
        fromHeaplet(key ? heaplets->keyOf(granules) : heaplets->smallOf(granules), granules, key);
    if (cell != 0) return cell;
  }
}

// A miss takes the heap lock in refillHeaplet, so code that already holds it goes through
// refillHeapletLocked or allocateShared instead.
uint64_t SmallEngine::allocateCell(Heaplets* heaplets, uint32_t granules, bool key) noexcept {
  Heaplet* h = key ? heaplets->keyOf(granules) : heaplets->smallOf(granules);
  if (const uint64_t cell = fromHeaplet(h, granules, key)) return cell;
  return refillHeaplet(heaplets, granules, key);
}

}  // namespace qkrn::memory::jalloc::engines::small
