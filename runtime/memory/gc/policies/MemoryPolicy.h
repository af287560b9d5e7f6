// The memory policy as the allocator sees it: the memory-manager state, the
// limit that bounds heap growth in that state, and the answers the memory
// manager's verdicts and failure collections ask for.
//
// Temporary: the policy's bookkeeping of collections (timings, ratios,
// inflation, thrashing detection, physical-memory checks) comes with the
// collector. Until then the state is GREEN and growth is bounded by the
// heap limit alone; the ratio and physical-memory checks are never due,
// inflation is refused, and the figures of the last collection stay 0.
// Tests may set another state and limits.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc::policies {

enum class MemoryState : uint32_t { BOOT = 0, GREEN = 1, RED = 2, OOM = 3, YELLOW = 4 };

struct MemoryPolicy {
  // Decisions of shouldCollectBeforeGrowing.
  static constexpr int COLLECT = 0;
  static constexpr int COLLECT_FULL = 1;
  static constexpr int COLLECT_INFLATED = 2;
  static constexpr int GIVE_UP = 4;
  // Outcomes of an implicit collection request.
  static constexpr int OUTCOME_ORDINARY = 0;
  static constexpr int OUTCOME_THRASHING = 1;
  static constexpr int OUTCOME_NONE = 2;
  static constexpr uint64_t STEP = 2097152;  // growth and budget steps of 2 MB

  static MemoryState state() noexcept { return current; }
  // The limit of heap growth in the current state: BOOT the boot limit,
  // GREEN the heap limit (the largest region without one), otherwise the
  // inflated limit.
  static uint64_t currentLimit() noexcept;

  // Clamps a pair of limits to the heap limit (or the maximum without one):
  // high' = min(high, limit), low' = min(low, high').
  struct Limits {
    uint64_t low;
    uint64_t high;
  };
  static Limits heapLimit(uint64_t low, uint64_t high) noexcept;

  // Whether taking `request` more bytes from the region needs the growth
  // verdict: it reaches the busy figure of the last ratio-check collection,
  // passes the current limit, or crosses a 2 MB step of growth since the
  // last collection.
  static bool isGrowthCheckDue(uint64_t request) noexcept;
  // Whether `request` more used bytes cross a 2 MB step since the last
  // collection.
  static bool isOverBudget(uint64_t request) noexcept;
  // The foreground ratio check (collection cost against mutator time).
  static bool isRatioCheckDue() noexcept { return ratioCheckDue; }
  // The growth step at which physical memory is checked, and the shortfall.
  static bool isPhysMemCheckDue(uint64_t) noexcept { return physMemCheckDue; }
  static uint64_t physMemShortfall(uint64_t) noexcept {
    return current == MemoryState::GREEN ? physMemShortfallBytes : 0;
  }
  static uint64_t systemCacheShortfall(uint64_t) noexcept { return 0; }
  // Raises the inflated limit by a step for the request; false when refused.
  static bool tryInflate(uint64_t) noexcept { return false; }

  // The allocation-failure decision for retry level `attempt` (0 to 3):
  // GIVE_UP, COLLECT_FULL, or another code for an ordinary collection.
  static int shouldCollectBeforeGrowing(uint32_t attempt, int reason, uint64_t request,
                                        bool mayInflate) noexcept;
  // After the failure collection: true when the allocation has failed for
  // good. Moves the state machine and writes its reports to the
  // out-of-memory log.
  static bool checkThrashing(int code, int reason, uint64_t request, int outcome) noexcept;

  static constinit inline MemoryState current = MemoryState::GREEN;
  static constinit inline uint64_t bootLimit = STEP;
  static constinit inline uint64_t inflatedLimit = 0x1FFFFFFFC000ull;
  static constinit inline uint32_t yellowCount = 0;
  // The answers of the checks above until the collector computes them.
  static constinit inline bool ratioCheckDue = false;
  static constinit inline bool physMemCheckDue = false;
  static constinit inline uint64_t physMemShortfallBytes = 0;
  // Figures of the last collection.
  static constinit inline uint64_t ratioCheckBusy = 0;
  static constinit inline uint64_t usedAfterGC = 0;
  static constinit inline uint64_t busyAfterGC = 0;
};

}  // namespace qkrn::memory::gc::policies
