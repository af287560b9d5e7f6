#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/HeapWords.h"

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/rtalloc/ChunkArea.h"
#include "runtime/memory/rtalloc/PageTable.h"

namespace qkrn::memory::jalloc {

namespace {

constinit uint64_t current = 0;  // next free byte of the open block
constinit uint64_t currentEnd = 0;
constinit bool currentZeroed = false;

// A block for the engine, or null once the failure path gave up.
HeapBlock* takeBlock(uint64_t request) noexcept {
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = MemoryManager::budgetVerdict(attempt, request);
    if (reason == 0) reason = MemoryManager::growthStep(attempt, rtalloc::ChunkArea::PAGE, false);
    if (reason == 0) reason = rtalloc::ChunkArea::tryGrowHeap();
    if (reason == 0) {
      if (rtalloc::ChunkArea::freePageCount() != 0) {
        const uint64_t word = rtalloc::ChunkArea::takeBlockPage();
        MemoryManager::addBusy(static_cast<int64_t>(rtalloc::ChunkArea::PAGE));
        return NormalEngine::initNormal(word & ~uint64_t{1}, (word & 1) != 0, 0);
      }
      reason = rtalloc::ChunkArea::GROWTH_REFUSED;
    }
    if (MemoryManager::collectAfterFailure(attempt, 1, rtalloc::ChunkArea::PAGE, request, reason,
                                           false) != 0)
      return nullptr;
  }
}

}  // namespace

void NormalEngine::reset() noexcept {
  current = currentEnd = 0;
  currentZeroed = false;
}

HeapBlock* NormalEngine::initNormal(uint64_t page, bool zeroed, uint64_t owner) noexcept {
  auto* block = reinterpret_cast<HeapBlock*>(page);
  block->kind = HeapBlock::NORMAL;
  block->flags = zeroed ? HeapBlock::FLAG_ZEROED : 0;
  block->collectorWords[0] = block->collectorWords[1] = block->collectorWords[2] = 0;
  block->collectorCount = 0;
  block->cellAreaLength = static_cast<int32_t>(HeapBlock::CELL_AREA_MAX);
  block->farLink = 0;
  block->cursor = 0;
  block->freshStart = 0;
  block->sizeClass = 0;
  block->pinCount = 0;
  block->owner = owner;
  block->collectorPair[0] = block->collectorPair[1] = 0;
  block->age = block->savedAge = 0;
  for (uint8_t& b : block->markingMap) b = 0xff;
  block->isKeyBlock = 0;
  block->outgoingRefs = 0;
  *rtalloc::PageTable::entryOf(page) = 0x81;
  return block;
}

void NormalEngine::closeCurrent() noexcept {
  if (current != 0 && current < currentEnd) {
    *reinterpret_cast<heapword::u64*>(current) = (currentEnd - current) | FREE_TAG;
  }
  current = currentEnd = 0;
}

uint64_t NormalEngine::allocate(uint32_t granules) noexcept {
  const uint64_t bytes = uint64_t{granules} * 8;
  if (current == 0 || currentEnd - current < bytes) {
    HeapBlock* block = takeBlock(bytes);
    if (block == nullptr) {
      OomLog::report("Exception OutOfMemoryError: unable to allocate normal object: %d bytes",
                     static_cast<int>(bytes));
      return 0;
    }
    closeCurrent();
    current = block->cellArea();
    currentEnd = current + HeapBlock::CELL_AREA_MAX;
    currentZeroed = (block->flags & HeapBlock::FLAG_ZEROED) != 0;
  }
  const uint64_t chunk = current;
  current += bytes;
  *reinterpret_cast<heapword::u64*>(chunk) = bytes;
  MemoryManager::addUsed(static_cast<int64_t>(bytes));
  return chunk | (currentZeroed ? 2 : 0);
}

}  // namespace qkrn::memory::jalloc
