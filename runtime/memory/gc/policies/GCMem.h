// The usage of the collector's two memory pools, "MM Heap" (0) and "IGC
// Blocks" (1), for the management interface: four figures each (init,
// used, committed, max), a peak record per pool that keeps the largest of
// each figure, and the incremental pool's usage at the end of the last
// collection.
//
// Temporary: the incremental set is empty while collections take the
// incremental-off path, so "IGC Blocks" reports 0 used and 0 committed and
// "MM Heap" the whole heap, until the incremental work brings the set's
// size and live bytes.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc::policies {

struct PoolUsage {
  uint64_t init;
  uint64_t used;
  uint64_t committed;
  uint64_t max;
};

struct GCMem {
  static constexpr uint32_t HEAP_POOL = 0;
  static constexpr uint32_t IGC_POOL = 1;

  // The pool's current usage; another number is the fatal runtime error
  // "Unknown memory pool %d".
  static PoolUsage poolUsage(uint32_t pool) noexcept;
  // Folds both pools' current usage into their peak records.
  static void peakUsage() noexcept;
  // The pool's peak record ("Unknown memory pool %d" as above).
  static PoolUsage peak(uint32_t pool) noexcept;
  // Each pool's peak := its current usage.
  static void resetPeakUsage() noexcept;

  // The incremental set's bytes and live bytes (none while the incremental
  // work is off).
  static uint64_t igcSetSize() noexcept { return 0; }
  static uint64_t igcLiveBytes() noexcept { return 0; }

  static constinit inline PoolUsage peaks[2] = {};
  static constinit inline PoolUsage igcAtLastGC = {};
};

}  // namespace qkrn::memory::gc::policies
