// Thread-local allocation: one heaplet per SMALL and per KEY size class
// (3 to 33 granules), each owning the rest of one block, and per-class refill
// counters. The layout is part of the thread record that compiled code reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::jalloc {

struct HeapBlock;

struct Heaplet {
  static constexpr uint64_t EXHAUSTED = 0x3fff;
  uint64_t cursor;  // next cell; bit 0: below low (survivors); bit 1: zero memory
  uint32_t low;     // page offset of the fresh-area start
  uint32_t high;    // page offset of the end of the cell area

  bool isExhausted() const noexcept { return cursor == EXHAUSTED; }
  void reset() noexcept {
    cursor = EXHAUSTED;
    low = 0;
    high = 0;
  }
  // Takes over the rest of a block.
  void install(HeapBlock* block) noexcept;
  // The SMALL slow step: reclaims unmarked cells below low, bumps above it.
  // A cell (with the zero flag in bits 0-1, plus 4) or 0.
  uint64_t allocateSlow(uint32_t cellBytes) noexcept;
  uint64_t allocateKeySlow(uint32_t cellBytes) noexcept;
  // The fast path: a bump below high with bit 0 clear, else 0.
  uint64_t allocateFast(uint32_t cellBytes) noexcept {
    const uint64_t c = cursor;
    if ((c & 1) == 0 && (c & 0x3fff) < high) {
      cursor = c + cellBytes;
      return c;
    }
    return 0;
  }
  // Gives the block back: to the global list of its class when survivors
  // remain below low, else it records the free tail in the block.
  void retire() noexcept;
};

struct Heaplets {
  static constexpr uint32_t CLASSES = 31;
  static constexpr uint32_t MIN_GRANULES = 3;
  Heaplet small[CLASSES];
  Heaplet key[CLASSES];
  uint32_t smallCounters[CLASSES];
  uint32_t keyCounters[CLASSES];

  void init() noexcept;
  void resetAll() noexcept;
  // Before a collection: counters halved, every heaplet retired.
  void retireAll() noexcept;
  Heaplet* smallOf(uint32_t granules) noexcept { return &small[granules - MIN_GRANULES]; }
  Heaplet* keyOf(uint32_t granules) noexcept { return &key[granules - MIN_GRANULES]; }
};

namespace decl = jobject::ExportedDeclarations;
static_assert(sizeof(Heaplet) == decl::Heaplet::SIZE);
static_assert(offsetof(Heaplets, key) == decl::ThreadLocalMMData::keyHeaplets_OFFS -
                                             decl::ThreadLocalMMData::smallHeaplets_OFFS);
static_assert(offsetof(Heaplets, smallCounters) ==
              decl::ThreadLocalMMData::smallRefillCounters_OFFS -
                  decl::ThreadLocalMMData::smallHeaplets_OFFS);
static_assert(offsetof(Heaplets, keyCounters) == decl::ThreadLocalMMData::keyRefillCounters_OFFS -
                                                     decl::ThreadLocalMMData::smallHeaplets_OFFS);

// The memory-manager area of a thread record.
struct ThreadLocalMMData {
  uint8_t gcPointsTLD[0x108];
  Heaplets heaplets;
  engines::normal::ThreadLocalFreeObjPool pool;
  uint64_t tll[5];
  uint64_t finalizableHead;
  uint64_t finalizableTail;

  static ThreadLocalMMData* of(thread::ExecEnv* ee) noexcept {
    return reinterpret_cast<ThreadLocalMMData*>(reinterpret_cast<char*>(ee) +
                                                decl::ExecEnv::memoryManagerData_OFFS);
  }
  void init() noexcept;
  // The same for a thread that is not GC-safe: ends with a safepoint poll.
  void init_gc_aware() noexcept;
  // Thread exit, with the heap lock held by the caller: every heaplet
  // retired, the free-object pool released, the large-object cache cleared,
  // the finalizable list handed to the global list.
  void release() noexcept;
};
static_assert(offsetof(ThreadLocalMMData, heaplets) == decl::ThreadLocalMMData::smallHeaplets_OFFS);
static_assert(offsetof(ThreadLocalMMData, pool) ==
              decl::ThreadLocalMMData::threadLocalFreeObjPool_OFFS);
static_assert(offsetof(ThreadLocalMMData, tll) == decl::ThreadLocalMMData::tll_OFFS);
static_assert(offsetof(ThreadLocalMMData, finalizableHead) ==
              decl::ThreadLocalMMData::finalizableRegistry_OFFS);
static_assert(sizeof(ThreadLocalMMData) == decl::ThreadLocalMMData::SIZE);

}  // namespace qkrn::memory::jalloc
