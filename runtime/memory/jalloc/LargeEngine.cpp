#include "runtime/memory/jalloc/LargeEngine.h"

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/rtalloc/ChunkArea.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"
#include "runtime/os/VirtualMemory.h"

namespace qkrn::memory::jalloc {

namespace {

constinit rtalloc::PageRunArea* area = nullptr;
constinit LargeChunk* young = nullptr;

bool ensureArea() noexcept {
  if (area != nullptr) return true;
  const rtalloc::RuntimeAllocator::Range r = rtalloc::RuntimeAllocator::largeAreaRange();
  area = rtalloc::PageRunArea::init(r.address, r.size);
  return area != nullptr;
}

// A committed run of `capacity` bytes, or 0 with the reason in `reason`.
uint64_t takeRun(uint64_t capacity, int* reason) noexcept {
  const uint64_t limit = gc::policies::MemoryPolicy::growthLimit();
  const uint64_t busy = rtalloc::ChunkArea::inUseBytes() + rtalloc::ChunkArea::largeKeptBytes +
                        rtalloc::ChunkArea::committedHeapBytes();
  if (busy + capacity > limit || busy + capacity < busy) {
    *reason = 5;
    return 0;
  }
  if (!ensureArea()) {
    *reason = 8;
    return 0;
  }
  const uint64_t run = area->allocate(capacity);
  if (run == 0) {
    *reason = 8;
    return 0;
  }
  if (!os::VirtualMemory::commitZeroed(reinterpret_cast<void*>(run), capacity)) {
    area->free(run, capacity);
    *reason = 8;
    return 0;
  }
  return run;
}

}  // namespace

void LargeEngine::reset() noexcept {
  young = nullptr;
}

LargeChunk* LargeEngine::youngList() noexcept {
  return young;
}

uint64_t LargeEngine::allocate(uint64_t bytes) noexcept {
  const uint64_t capacity = (bytes + LargeChunk::HEADERS + 8 + rtalloc::ChunkArea::PAGE - 1) &
                            ~(rtalloc::ChunkArea::PAGE - 1);
  uint64_t run = 0;
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = MemoryManager::budgetVerdict(attempt, bytes);
    if (reason == 0) reason = MemoryManager::growthStep(attempt, capacity, true);
    if (reason == 0) run = takeRun(capacity, &reason);
    if (run != 0) break;
    if (MemoryManager::collectAfterFailure(attempt, 2, capacity, bytes, reason, false) != 0) {
      OomLog::report("Exception OutOfMemoryError: unable to allocate large object: %d bytes",
                     static_cast<int>(bytes));
      return 0;
    }
  }
  rtalloc::ChunkArea::largeKeptBytes += capacity;
  MemoryManager::addBusy(static_cast<int64_t>(capacity));
  MemoryManager::addUsed(static_cast<int64_t>(bytes));
  auto* chunk = reinterpret_cast<LargeChunk*>(run);
  chunk->magic = LargeChunk::MAGIC;
  chunk->capacity = capacity;
  chunk->rangeNext = chunk->rangePrev = reinterpret_cast<uint64_t>(&chunk->rangeStart);
  chunk->state = 2;
  chunk->zeroed = 1;
  chunk->sizeOrPrev = bytes;
  chunk->next = reinterpret_cast<uint64_t>(young);
  young = chunk;
  return chunk->objectHeader() | 2;
}

}  // namespace qkrn::memory::jalloc
