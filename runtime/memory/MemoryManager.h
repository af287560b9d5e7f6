// The shared core of the allocation engines: the heap lock's static form,
// the usage counters the memory policy reads, the heap limit, and the
// verdicts and collection requests of the engines' acquisition loops. While
// collections are not enabled, every verdict is 0 and every collection
// request gives up.
#pragma once

#include <cstdint>

#include "runtime/common/AtomicOps.h"
#include "runtime/memory/HeapLock.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::memory {

namespace jalloc {
struct HeapBlock;
}

struct MemoryManager {
  static constexpr uint64_t MAX_HEAP_LIMIT = 0x1fffffffc000ull;
  static constexpr uint64_t MIN_HEAP_LIMIT = 0x200000;
  static constexpr uint64_t PAGE = 16384;

  static void init() noexcept;

  // The heap lock from managed code: fast path, else the GC-aware slow lock.
  static void lockHeap() noexcept {
    if (!HeapLock::tryLock()) HeapLock::lock_gc_aware();
  }
  static void unlockHeap() noexcept { HeapLock::unlockFast(); }

  static void resetUsed() noexcept {
    usedBytes = 0;
    threadUsedBytes = 0;
  }
  static void setUsed(uint64_t n) noexcept {
    usedBytes = n;
    threadUsedBytes = 0;
  }
  static uint64_t used() noexcept {
    return usedBytes + __atomic_load_n(&threadUsedBytes, __ATOMIC_RELAXED);
  }
  static void addUsed(int64_t n) noexcept { usedBytes += static_cast<uint64_t>(n); }
  // The lock-free counter; 64 bits wide so that it cannot wrap between
  // collections.
  static void addThreadUsed(int64_t n) noexcept {
    __atomic_fetch_add(&threadUsedBytes, static_cast<uint64_t>(n), __ATOMIC_RELAXED);
  }
  static void addPool(int64_t n) noexcept { poolBytes += static_cast<uint64_t>(n); }
  static void subtractPool(int64_t n) noexcept { poolBytes -= static_cast<uint64_t>(n); }
  static void addBusy(int64_t n) noexcept { busyBytes += static_cast<uint64_t>(n); }
  static void subtractBusy(int64_t n) noexcept { busyBytes -= static_cast<uint64_t>(n); }
  static void subtractPage() noexcept { busyBytes -= PAGE; }
  static uint64_t busy() noexcept { return busyBytes; }
  static uint64_t usedTotal() noexcept { return used() + poolBytes; }
  // busyBytes and the memory buffered for reuse.
  static uint64_t footprint() noexcept;

  // 0 stays 0 (no limit); otherwise raised to 2 MB and capped.
  static void setHeapLimit(uint64_t n) noexcept {
    heapLimit =
        n == 0 ? 0
               : (n < MIN_HEAP_LIMIT ? MIN_HEAP_LIMIT : (n > MAX_HEAP_LIMIT ? MAX_HEAP_LIMIT : n));
  }
  static void setHeapLimitRaw(uint64_t n) noexcept { heapLimit = n; }
  static uint64_t heapLimitOrMax() noexcept { return heapLimit == 0 ? MAX_HEAP_LIMIT : heapLimit; }
  static bool hasNoHeapLimit() noexcept { return heapLimit == 0; }

  // Verdicts of the acquisition loops: a GC reason, or 0.
  static int budgetVerdict(uint32_t attempt, uint64_t request) noexcept;
  static int growthStep(uint32_t attempt, uint64_t request, bool isLarge) noexcept;
  // 1: give up; 0: retry after a collection.
  static int collectForAllocation(uint32_t attempt, uint32_t kind, uint64_t size, uint64_t request,
                                  int reason) noexcept;
  static int collectAfterFailure(uint32_t attempt, uint32_t kind, uint64_t size, uint64_t request,
                                 int reason, bool mayInflate) noexcept;
  static int growthVerdict(uint32_t attempt, uint64_t request, bool isLarge) noexcept;
  static int collectForAllocation_gc_aware(uint32_t attempt, uint32_t kind, uint64_t size,
                                           uint64_t request, int reason) noexcept;
  static int collectAfterFailure_gc_aware(uint32_t attempt, uint32_t kind, uint64_t size,
                                          uint64_t request, int reason, bool mayInflate) noexcept;
  // The growth of a LARGE object to `newSize` bytes: the verdicts run for
  // the added bytes (and may give buffered memory back), but the answer is
  // always 0: a LARGE object never grows in place.
  static int largeGrowthCheck(uint64_t objectHeader, uint64_t newSize) noexcept;

  // The block line of heap dumps: the kind's name (none for an unknown kind
  // word), " block %zX ", "btags=%X", ": ".
  static void printBlockLine(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept;
  static void printBlockName(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept;
  static void printBlockTags(jalloc::HeapBlock* block, util::BStringBuffer* out) noexcept;
  // A reference stored into a key-pair object lets its block point outward.
  static void noteReferenceStore(uint64_t objectReference) noexcept;

  // Helpers of the engines.
  static constexpr uint64_t toGranules(uint64_t bytes) noexcept { return bytes / 8; }
  static constexpr uint64_t toBytes(uint64_t granules) noexcept { return granules * 8; }
  static constexpr uint64_t roundUp8(uint64_t n) noexcept { return (n + 7) & ~uint64_t{7}; }
  static constexpr uint64_t pageOffset(uint64_t a) noexcept { return a & (PAGE - 1); }
  static constexpr uint64_t pageOf(uint64_t a) noexcept { return a & ~(PAGE - 1); }
  // (16,384 - (h rounded up to 8) - 8) rounded down to 8.
  static constexpr uint64_t pageCapacity(uint64_t headerBytes) noexcept {
    return (PAGE - roundUp8(headerBytes) - 8) & ~uint64_t{7};
  }
  static constexpr uint64_t MIN_LARGE_ARRAY_REQUEST = 24;
  static constexpr uint64_t MAX_LARGE_ARRAY_REQUEST = 0x400000030ull;

  static constinit inline uint64_t usedBytes = 0;
  static constinit inline uint64_t threadUsedBytes = 0;
  static constinit inline uint64_t poolBytes = 0;
  static constinit inline uint64_t busyBytes = 0;
  static constinit inline uint64_t heapLimit = 0;
};

// Pages for the record pools.
struct HeapPages {
  // A fresh 16 KB block page (bit 0 of the word set when it is known to be
  // zero), or 0 once the collection attempts gave up. Heap lock held.
  static uint64_t takeForPool() noexcept;
  static uint64_t takeForPool_gc_aware() noexcept;
};

// Never-freed memory for runtime records, bump-allocated upwards in 16 KB
// pages of the forever-object chunks, under the heap lock.
struct HCA {
  static constexpr uint64_t PAGE = 16384;
  // The largest request one page can serve.
  static constexpr uint64_t MAX_REQUEST = PAGE - 8;

  static void init() noexcept {
    end = 0;
    remaining = 0;
  }
  // 8-byte aligned memory, or null for a request above 16 KB - 8 (the area
  // is left untouched).
  static void* allocate(uint64_t size) noexcept;
  // The same from managed code: the GC-aware lock and collection.
  static void* allocate_gc_aware(uint64_t size) noexcept;
  static bool contains(uint64_t address) noexcept;

  static constinit inline uint64_t end = 0;
  static constinit inline uint32_t remaining = 0;
};

}  // namespace qkrn::memory
