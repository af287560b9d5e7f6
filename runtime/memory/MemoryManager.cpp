/*
 * Decides whether an allocation may grow the heap, asks for a collection when it may not, and
 * hands out pages for record pools and for never-freed memory. Control runs in loops keyed by an
 * attempt number: a verdict or a failed page request yields a nonzero reason, that reason goes to
 * a collect function, and its answer either repeats the loop (0) or ends it (1). The plain and
 * _gc_aware forms share their helpers and differ in which GCInvocation entry, and for HCA which
 * slow lock, they use. The page loops run with the heap lock held, which also protects the bump
 * area's end and free count.
 */
#include "runtime/memory/MemoryManager.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::memory {

using gc::policies::MemoryPolicy;

// Belongs to start-up, before other threads allocate: the lock word is set to free without looking
// for a holder, and the engines are reset without taking it.
void MemoryManager::init() noexcept {
  usedBytes = 0;
  threadUsedBytes = 0;
  common::AtomicOps::fence();
  HeapLock::init();
  jalloc::engines::small::SmallEngine::reset();
  jalloc::NormalEngine::reset();
  jalloc::LargeEngine::reset();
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

// Marks the block of the object being written to, not that of the value stored. Null has no header
// to read, so it leaves first. The mark is only ever set here, so repeated stores do no harm.
void MemoryManager::noteReferenceStore(uint64_t objectReference) noexcept {
  if (objectReference == 0) return;
  auto* h = jobject::JavaObj::headerOfReference(objectReference);
  if (h->tsWord & jobject::tags::KEY_OBJECT) {
    jalloc::HeapBlock::of(reinterpret_cast<uint64_t>(h))->outgoingRefs = 1;
  }
}

uint64_t MemoryManager::footprint() noexcept {
  return busyBytes + gc::FreeMemoryBuffer::buffered(true) + gc::FreeMemoryBuffer::buffered(false);
}

// Answers 2 on the first attempt only. A retry after a collection gets 0 even when the request is
// still over budget, so this check cannot keep a loop collecting.
int MemoryManager::budgetVerdict(uint32_t attempt, uint64_t request) noexcept {
  if (!gc::GC::collectionsEnabled()) return 0;
  if (!MemoryPolicy::isOverBudget(request)) return 0;
  return attempt == 0 && MemoryPolicy::isRatioCheckDue() ? 2 : 0;
}

// Besides giving a verdict, this may shrink the other kind's buffer. That happens only when the
// request's own kind has too little buffered: 16,384 bytes with 32,768 buffered for the same kind
// releases nothing, with 0 buffered it does.
int MemoryManager::growthStep(uint32_t attempt, uint64_t request, bool isLarge) noexcept {
  if (!gc::GC::collectionsEnabled()) return 0;
  const int reason =
      MemoryPolicy::isGrowthCheckDue(request) ? growthVerdict(attempt, request, isLarge) : 0;
  // The other kind's buffer pays only for a growth the policy allows: what it
  // gave back for a refused one would be lost to the allocations that could
  // still have used it (a small allocation after a failed big one).
  if (reason == 0 && request > gc::FreeMemoryBuffer::buffered(isLarge))
    gc::FreeMemoryBuffer::releaseForGrowth(request, isLarge);
  return reason;
}

// The checks run in a fixed order and the first that fails names the reason. The ratio check
// counts on the first attempt only, while the other two apply to retries as well. The physical
// memory check has a side effect: it tries to cover the shortfall from buffered memory and answers
// 6 only if that fails.
int MemoryManager::growthVerdict(uint32_t attempt, uint64_t request, bool) noexcept {
  if (attempt == 0 && MemoryPolicy::isRatioCheckDue()) return 3;
  if (MemoryPolicy::isPhysMemCheckDue(request)) {
    const uint64_t shortfall = MemoryPolicy::physMemShortfall(request);
    if (shortfall != 0 && !gc::FreeMemoryBuffer::release(shortfall)) return 6;
  }
  // Landing exactly on the limit is allowed. With a limit of 2,097,152 and 2,080,768 bytes busy, a
  // request for 16,384 passes; once that page is counted as busy, the next one gets 5.
  if (busyBytes + request > MemoryPolicy::currentLimit()) return 5;
  return 0;
}

namespace {

using ImplicitCall = int (*)(bool, uint64_t, uint64_t, uint32_t) noexcept;

// A collection for an allocation that failed to take a page: two attempts,
// the second a full cycle; 1 gives up.
int collectForAllocationWith(ImplicitCall call, uint32_t attempt, uint64_t size, uint64_t request,
                             int reason) noexcept {
  // Attempt 0 passes false for the full-cycle flag, attempt 1 passes true, and attempt 2 gives up
  // without collecting. A call that reports OUTCOME_NONE also gives up, as repeating the request
  // would meet the same heap.
  if (!gc::GC::collectionsEnabled() || attempt >= 2) return 1;
  return call(attempt == 1, size, request, static_cast<uint32_t>(reason)) ==
                 MemoryPolicy::OUTCOME_NONE
             ? 1
             : 0;
}

// The collection after an engine found no memory: the policy decides
// whether and how to collect, then whether to retry.
int collectAfterFailureWith(ImplicitCall call, uint32_t attempt, uint64_t size, uint64_t request,
                            int reason, bool mayInflate) noexcept {
  // Unlike the helper above, this one sets no bound on attempts itself: the policy ends the loop,
  // either before the collection with GIVE_UP or after it, when checkThrashing judges the outcome.
  if (!gc::GC::collectionsEnabled()) return 1;
  const int decision = MemoryPolicy::shouldCollectBeforeGrowing(attempt, reason, size, mayInflate);
  if (decision == MemoryPolicy::GIVE_UP) return 1;
  const int outcome =
      call(decision == MemoryPolicy::COLLECT_FULL, size, request, static_cast<uint32_t>(reason));
  return MemoryPolicy::checkThrashing(decision, reason, size, outcome) ? 1 : 0;
}

}  // namespace

// The kind of memory asked for is accepted for the callers' sake; the
// decision does not depend on it.
int MemoryManager::collectForAllocation(uint32_t attempt, uint32_t, uint64_t size, uint64_t request,
                                        int reason) noexcept {
  return collectForAllocationWith(gc::GCInvocation::implicitCall, attempt, size, request, reason);
}

int MemoryManager::collectForAllocation_gc_aware(uint32_t attempt, uint32_t, uint64_t size,
                                                 uint64_t request, int reason) noexcept {
  return collectForAllocationWith(gc::GCInvocation::implicitCall_gc_aware, attempt, size, request,
                                  reason);
}

int MemoryManager::collectAfterFailure(uint32_t attempt, uint32_t, uint64_t size, uint64_t request,
                                       int reason, bool mayInflate) noexcept {
  return collectAfterFailureWith(gc::GCInvocation::implicitCall, attempt, size, request, reason,
                                 mayInflate);
}

int MemoryManager::collectAfterFailure_gc_aware(uint32_t attempt, uint32_t, uint64_t size,
                                                uint64_t request, int reason,
                                                bool mayInflate) noexcept {
  return collectAfterFailureWith(gc::GCInvocation::implicitCall_gc_aware, attempt, size, request,
                                 reason, mayInflate);
}

int MemoryManager::largeGrowthCheck(uint64_t objectHeader, uint64_t newSize) noexcept {
  const uint64_t current =
      jobject::HeapObj::sizeOf(reinterpret_cast<jobject::HeapObj*>(objectHeader));
  // A size that is not larger counts as no growth instead of wrapping around: from 40,000 to
  // 65,536 adds 25,536, from 40,000 to 30,000 adds 0.
  const uint64_t added = newSize > current ? newSize - current : 0;
  // growthStep runs for its effect on the buffers, so its reason is dropped.
  if (budgetVerdict(0, added) == 0 && gc::GC::collectionsEnabled()) growthStep(0, added, true);
  return 0;
}

namespace {

using CollectForAllocation = int (*)(uint32_t, uint32_t, uint64_t, uint64_t, int) noexcept;

// A fresh block page for a record pool with the heap lock held, or 0 once
// the collection attempts gave up.
uint64_t takePoolPage(CollectForAllocation collect) noexcept {
  constexpr uint64_t kPage = rtalloc::ChunkArea::PAGE;
  // The verdict is worked out afresh on each pass, because a collection in between can change both
  // the busy count and the buffers.
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = 0;
    if (gc::GC::collectionsEnabled()) {
      if (MemoryPolicy::isGrowthCheckDue(kPage))
        reason = MemoryManager::growthVerdict(attempt, kPage, false);
      // A whole page already buffered for the small kind can serve the request, so the large
      // kind's buffer is left alone then.
      if (reason == 0 && gc::FreeMemoryBuffer::buffered(false) < kPage)
        gc::FreeMemoryBuffer::releaseForGrowth(kPage, false);
    }
    // The heap is asked to grow only after the policy has agreed. A refusal here is a reason like
    // any other and leads to the same collection and retry.
    if (reason == 0) reason = rtalloc::ChunkArea::tryGrowHeap();
    if (reason == 0) {
      MemoryManager::addBusy(static_cast<int64_t>(kPage));
      return rtalloc::ChunkArea::takeBlockPage();
    }
    // With collections off, the first failure returns 0. With them on, attempts 0 and 1 may
    // collect and a third failure returns 0 at the latest.
    if (collect(attempt, 0, kPage, kPage, reason) != 0) return 0;
  }
}

}  // namespace

uint64_t HeapPages::takeForPool() noexcept {
  return takePoolPage(MemoryManager::collectForAllocation);
}

uint64_t HeapPages::takeForPool_gc_aware() noexcept {
  return takePoolPage(MemoryManager::collectForAllocation_gc_aware);
}

namespace {

// The next forever page with the heap lock held; fatal when none can be had.
uint64_t takeForeverPage(CollectForAllocation collect, uint64_t size) noexcept {
  for (uint32_t attempt = 0;; ++attempt) {
    if (const uint64_t page = rtalloc::ChunkArea::nextForeverPage()) return page;
    // The lock is released before the fatal report, so the report does not run inside the heap's
    // critical section. The loop has no exit of its own after it and relies on the report not
    // returning.
    if (collect(attempt, 0, HCA::PAGE, size, 8) != 0) {
      HeapLock::unlockFast();
      errorhandling::report::FatalErrors::outOfMemory(
          "runtime/memory/HCA", 199, "OutOfMemory: failed to allocate a forever object");
    }
  }
}

// Bumps the forever area upwards with the heap lock held.
void* allocateForever(CollectForAllocation collect, uint64_t size) noexcept {
  // At least 8 bytes must stay free after the request. With 104 left, 96 bytes fit and leave 8,
  // while 104 bytes need another page. A fresh page has 16,384 free, which is just enough for the
  // largest request of 16,376.
  if (size + 8 > HCA::remaining) {
    const uint64_t page = takeForeverPage(collect, size);
    // When the new page directly follows the old one, the unused tail is kept and the object may
    // span both: 104 left becomes 16,488, and the address below is still the old end minus 104.
    // Otherwise the tail is abandoned, since one free count can describe only one contiguous run.
    HCA::remaining = page == HCA::end ? HCA::remaining + static_cast<uint32_t>(HCA::PAGE)
                                      : static_cast<uint32_t>(HCA::PAGE);
    HCA::end = page + HCA::PAGE;
  }
  // The free bytes are the last ones before end, so this is the first free address. With end at
  // 0x8000 and 16,384 free it is 0x4000; after 24 bytes the next object starts at 0x4018.
  void* result = reinterpret_cast<void*>(HCA::end - HCA::remaining);
  HCA::remaining -= static_cast<uint32_t>(size);
  return result;
}

}  // namespace

// A request above one page's worth is refused before anything changes: the
// area's free count could not cover it.
void* HCA::allocate(uint64_t size) noexcept {
  // The test precedes the rounding, which keeps roundUp8 from overflowing. The maximum is itself a
  // multiple of 8, so rounding cannot exceed it: 16,369 becomes 16,376.
  if (size > MAX_REQUEST) return nullptr;
  HeapLock::lockFast();
  void* result =
      allocateForever(MemoryManager::collectForAllocation, MemoryManager::roundUp8(size));
  HeapLock::unlockFast();
  return result;
}

void* HCA::allocate_gc_aware(uint64_t size) noexcept {
  if (size > MAX_REQUEST) return nullptr;
  MemoryManager::lockHeap();
  void* result =
      allocateForever(MemoryManager::collectForAllocation_gc_aware, MemoryManager::roundUp8(size));
  MemoryManager::unlockHeap();
  return result;
}

bool HCA::contains(uint64_t address) noexcept {
  if (end == 0) return false;
  // Only the newest page is split into used and free bytes. With end at 0x8000 and 16,360 free,
  // 0x4017 is contained and 0x4018 is not. Older pages are judged as a whole by the chunk area.
  if (address >= end - PAGE && address < end) return address < end - remaining;
  return rtalloc::ChunkArea::isForeverPage(address);
}

}  // namespace qkrn::memory
