#include "runtime/memory/MemoryManager.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/memory/rtalloc/ChunkArea.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::memory {

void MemoryManager::init() noexcept {
  usedBytes = 0;
  threadUsedBytes = 0;
  common::AtomicOps::fence();
  HeapLock::init();
  jalloc::engines::small::SmallEngine::reset();
  jalloc::NormalEngine::reset();
  jalloc::LargeEngine::reset();
}

int MemoryManager::growthVerdict(uint32_t, uint64_t, bool) noexcept {
  // The policy's ratio and physical-memory checks come with the collector;
  // growth is bounded by the region's own limit test.
  return 0;
}

void MemoryManager::printBlockName(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept {
  if (const char* name = jalloc::HeapBlock::kindName(block->kind)) out->append(name);
}

void MemoryManager::printBlockTags(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept {
  out->appendFormat("btags=%X", block->flags);
}

void MemoryManager::printBlockLine(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept {
  printBlockName(block, out);
  out->appendFormat(" block %zX ", reinterpret_cast<uint64_t>(block));
  printBlockTags(block, out);
  out->append(": ");
}

void MemoryManager::noteReferenceStore(uint64_t objectReference) noexcept {
  if (objectReference == 0) return;
  auto* h = jobject::JavaObj::headerOfReference(objectReference);
  if (h->tsWord & jobject::tags::KEY_OBJECT) {
    jalloc::HeapBlock::of(reinterpret_cast<uint64_t>(h))->outgoingRefs = 1;
  }
}

int MemoryManager::budgetVerdict(uint32_t, uint64_t) noexcept {
  // Only a running collector has a budget to check.
  return 0;
}

int MemoryManager::growthStep(uint32_t, uint64_t, bool) noexcept {
  return 0;
}

int MemoryManager::collectForAllocation(uint32_t, uint32_t, uint64_t, uint64_t, int) noexcept {
  // Without collections (none exist before the collector), give up at once.
  return 1;
}

int MemoryManager::collectAfterFailure(uint32_t, uint32_t, uint64_t, uint64_t, int, bool) noexcept {
  return 1;  // no collector yet: every failure gives up
}

int MemoryManager::largeGrowthCheck(uint64_t objectHeader, uint64_t newSize) noexcept {
  const uint64_t current =
      jobject::HeapObj::sizeOf(reinterpret_cast<jobject::HeapObj*>(objectHeader));
  const uint64_t added = newSize > current ? newSize - current : 0;
  if (budgetVerdict(0, added) == 0 && collectionsEnabled) growthStep(0, added, true);
  return 0;
}

uint64_t HeapPages::takeForPool() noexcept {
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = MemoryManager::collectionsEnabled
                     ? MemoryManager::growthStep(attempt, rtalloc::ChunkArea::PAGE, false)
                     : 0;
    if (reason == 0) reason = rtalloc::ChunkArea::tryGrowHeap();
    if (reason == 0) {
      MemoryManager::addBusy(static_cast<int64_t>(rtalloc::ChunkArea::PAGE));
      return rtalloc::ChunkArea::takeBlockPage();
    }
    if (MemoryManager::collectForAllocation(attempt, 0, rtalloc::ChunkArea::PAGE,
                                            rtalloc::ChunkArea::PAGE, reason) != 0)
      return 0;
  }
}

namespace {

// The next forever page with the heap lock held; fatal when none can be had.
uint64_t takeForeverPage(uint64_t size) noexcept {
  for (uint32_t attempt = 0;; ++attempt) {
    if (const uint64_t page = rtalloc::ChunkArea::nextForeverPage()) return page;
    if (MemoryManager::collectForAllocation(attempt, 0, HCA::PAGE, size, 8) != 0) {
      HeapLock::unlockFast();
      errorhandling::report::FatalErrors::outOfMemory(
          "runtime/memory/HCA", 199, "OutOfMemory: failed to allocate a forever object");
    }
  }
}

}  // namespace

void* HCA::allocate(uint64_t size) noexcept {
  if (size > MAX_REQUEST) return nullptr;
  size = (size + 7) & ~uint64_t{7};
  HeapLock::lockFast();
  if (size + 8 > remaining) {
    const uint64_t page = takeForeverPage(size);
    remaining = page == end ? remaining + static_cast<uint32_t>(PAGE) : static_cast<uint32_t>(PAGE);
    end = page + PAGE;
  }
  void* result = reinterpret_cast<void*>(end - remaining);
  remaining -= static_cast<uint32_t>(size);
  HeapLock::unlockFast();
  return result;
}

bool HCA::contains(uint64_t address) noexcept {
  if (end == 0) return false;
  if (address >= end - PAGE && address < end) return address < end - remaining;
  return rtalloc::ChunkArea::isForeverPage(address);
}

}  // namespace qkrn::memory
