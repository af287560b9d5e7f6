// The memory policy: the memory-manager state (BOOT, GREEN, RED, YELLOW,
// OOM) with the limit that bounds heap growth in each, the answers the
// memory manager's verdicts and failure collections ask for (growth,
// budget, ratio and physical-memory checks, the allocation-failure decision
// and the state machine after it), inflation of the limit, the bookkeeping
// of every collection (clock, reasons, durations, overweight promotion to a
// full collection, thrashing) and its reports.
//
// The policy has no lock: allocating threads call it under the heap lock,
// the collector with the world stopped. Its clock and the free physical
// memory it sees can be replaced (tests drive every row of the state
// machine with them); the usage counters are the memory manager's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc::policies {

struct PoolUsage;

enum class MemoryState : uint32_t { BOOT = 0, GREEN = 1, RED = 2, OOM = 3, YELLOW = 4 };

// The policy's options. "vex.gc.ratio" and "vex.gc.bootlimit" are kept here
// too, so a value given before the policy's start-up survives it; their
// setters (`MemoryPolicy.setRatio`, `setMinimumHeapStep`) also write
// straight into the policy.
struct MemoryPolicySettings {
  int32_t ratio = 11;                       // "vex.gc.ratio"
  uint64_t bootLimit = 2097152;             // "vex.gc.bootlimit"
  bool disablePhysMemCheck = false;         // "vex.gc.disable.phys.mem.check"
  uint64_t physMemBarrier = 33554432;       // "vex.gc.phys.mem.barrier"
  uint32_t physMemCheckIntervalFactor = 3;  // "vex.gc.phys.mem.check.interval.factor"
  int32_t sysCacheCareLevel = 1;            // "vex.gc.sys.cache.care.level"
  bool disableThreshingCheck = false;       // "vex.gc.disable.threshing.check"
  bool noSwap = false;                      // "vex.gc.no.swap"

  static constinit MemoryPolicySettings current;

  // Validating setters: a value outside the range is ignored (the setting
  // keeps its value). The interval factor must be non-zero, the care level
  // 0 to 3.
  static void setPhysMemCheckIntervalFactor(int64_t value) noexcept;
  static void setSysCacheCareLevel(int64_t value) noexcept;
};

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
  static constexpr uint64_t MAX_LIMIT = 0x1FFFFFFFC000ull;
  static constexpr int32_t DEFAULT_RATIO = 11;
  static constexpr int32_t MAX_RATIO = 400;
  // Elapsed times of 48 hours or more make the ratio check due and count
  // as no mutator time.
  static constexpr int64_t LONG_PAUSE_MS = 172800000;
  static constexpr uint64_t MIN_GROWTH_BOUND = 16 * STEP;     // 32 MB
  static constexpr uint64_t NATIVE_GROWTH_LIMIT = 0x4000000;  // 64 MB
  static constexpr uint32_t REASON_SYSTEM_GC = 1;
  static constexpr uint32_t REASON_NATIVE_GROWTH = 7;

  // ---- Start-up, in this order ----
  static void resetState() noexcept;  // state := BOOT
  // overweightLevel 1, overweightStatus 0, ratio 11 (or the one given),
  // lastReason 0, lastGCEndMs now.
  static void initRatios() noexcept;
  // ratioCheckBusy, usedAfterGC, busyAfterGC 0; bootLimit 2 MB (or the one
  // given).
  static void init() noexcept;
  // The three above, in that order (the collector's start-up).
  static void startUp() noexcept;

  // ---- Option setters ----
  // "vex.gc.ratio": stored when 0 to 400, otherwise ignored.
  static void setRatio(int64_t value) noexcept;
  // "vex.gc.bootlimit": raised to 2 MB, lowered to the largest region.
  static void setMinimumHeapStep(int64_t value) noexcept;

  // ---- Answers to the allocator ----
  static MemoryState state() noexcept { return current; }
  // BOOT: the boot limit; GREEN: the heap limit (the largest region without
  // one); otherwise the inflated limit.
  static uint64_t currentLimit() noexcept;

  // Clamps a pair of figures to the heap limit (or the maximum without one):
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
  // The foreground ratio check: in GREEN with a non-zero ratio, due when
  // the mutator time since the last collection (ms) times the ratio passes
  // the smoothed mark-and-sweep time (µs), after 48 hours, or once the
  // growth bound is passed.
  static bool isRatioCheckDue() noexcept;
  // The busy growth since the last collection that makes the ratio check
  // due whatever the time: busyAfterGC, at least MIN_GROWTH_BOUND, so the
  // heap stays within about twice its live size (plus the minimum) even
  // without a heap limit, at a collection cost proportional to what is
  // allocated.
  static uint64_t growthBound() noexcept;
  static bool isGrowthBoundPassed() noexcept;
  // Whether `request` more busy bytes cross a step of factor x 2 MB of
  // growth since the last collection.
  static bool isPhysMemCheckDue(uint64_t request) noexcept;
  // In GREEN the system-cache shortfall, otherwise 0.
  static uint64_t physMemShortfall(uint64_t request) noexcept;
  // request + barrier - free physical memory when positive; 0 with the
  // check off.
  static uint64_t systemCacheShortfall(uint64_t request) noexcept;
  // Raises the inflated limit by a step for the request and enters RED;
  // false when refused ("vex.gc.no.swap", or past the heap limit).
  static bool tryInflate(uint64_t request) noexcept;

  // The allocation-failure decision for retry level `attempt` (0 to 3):
  // GIVE_UP, COLLECT_FULL, or another code for an ordinary collection.
  static int shouldCollectBeforeGrowing(uint32_t attempt, int reason, uint64_t request,
                                        bool mayInflate) noexcept;
  // After the failure collection: true when the allocation has failed for
  // good. Moves the state machine and writes its reports to the
  // out-of-memory log.
  static bool checkThrashing(int code, int reason, uint64_t request, int outcome) noexcept;

  // ---- A collection's bookkeeping, in the driver's order ----
  static void onCollectionStart(uint32_t reason, int64_t backgroundMs, bool full) noexcept;
  static void onCollectionPoolsStart(uint32_t reason) noexcept;
  // The overweight promotion: true turns the collection into a full one.
  static bool shouldPromoteToFull() noexcept;
  // True marks the request as thrashing.
  static bool detectThrashing(bool full) noexcept;
  // `sampleMicros`: the "Mark all" and "Sweep" phase times summed.
  static void onCollectionEnd(int64_t sampleMicros) noexcept;
  static void markCollectionEnd() noexcept;
  static void afterCollection(bool defragmented) noexcept;
  // Whether the last collection's mutator time was too short for its cost:
  // percent x last duration >= (mutator - background) x 100, in GREEN after
  // a limit or mapping failure only.
  static bool isOverweight(uint32_t percent) noexcept;

  // Each memory pool's peak record := its current usage.
  static void resetPeakUsage() noexcept;
  // A java.lang.management.MemoryUsage of the four figures (init, used,
  // committed, max); 0 with the exception pending. Start-up binds how our
  // class library's object is made (`memoryUsageMaker`); unbound, the
  // answer is 0 with an InternalError pending.
  static uint64_t newMemoryUsage(thread::ExecEnv* self, const PoolUsage& usage) noexcept;
  using MemoryUsageMaker = uint64_t (*)(thread::ExecEnv* self, const PoolUsage& usage) noexcept;
  static constinit inline MemoryUsageMaker memoryUsageMaker = nullptr;

  // busyAfterGC plus the growth of busy since then rounded up to 2 MB.
  static uint64_t totalMemory() noexcept;
  // Native memory allocated on behalf of Java objects; 64 MB since the last
  // collection request a collection for reason 7.
  static void accountNativeGrowth(uint64_t bytes) noexcept;
  // Adds to the count without requesting; true for the one add that takes
  // the count across the limit (its caller requests the collection).
  static bool addNativeGrowth(uint64_t bytes) noexcept;
  static uint64_t nativeGrowthBytes() noexcept;
  static void resetNativeGrowth() noexcept;

  // ---- Reports ----
  // "MM state: " and the state ("RED" followed by the inflation), "\n".
  static void printState(int fd) noexcept;
  // The reason's text ("request for %d bytes" with the size for 5).
  static void printReason(int fd, uint32_t reason, uint64_t size) noexcept;
  static void printInflation(int fd) noexcept;
  static void printOverweight(int fd) noexcept;
  // The reason's text into `out`; answers `out`.
  static const char* reasonText(char* out, uint64_t size, uint32_t reason,
                                uint64_t request) noexcept;

  // ---- Replaceable inputs ----
  // Milliseconds of a monotonic clock.
  using Clock = int64_t (*)() noexcept;
  // Free physical memory for a care level of the system cache.
  using FreePhysical = uint64_t (*)(int32_t careLevel) noexcept;
  static int64_t systemClock() noexcept;
  // Figures of the system's memory report, in bytes; `available` is
  // UINT64_MAX when the report has no estimate of it.
  struct MemInfo {
    uint64_t free = 0;
    uint64_t available = UINT64_MAX;
    uint64_t buffers = 0;
    uint64_t cached = 0;
  };
  // Free physical memory for a care level: the kernel's estimate of
  // available memory (free memory less its reserve, plus the reclaimable
  // cache), with the share of the cache (buffers and page cache) counted as
  // free by the care level: all of it at 0, half at 1, a quarter at 2, none
  // at 3. Without the estimate: free memory plus that share of the buffers.
  // Free memory alone never falls below the kernel's reserve (tens of
  // megabytes), so a barrier below it would never be reached.
  static uint64_t freePhysicalOf(const MemInfo& info, int32_t careLevel) noexcept;
  // Reads "MemFree:", "MemAvailable:", "Buffers:" and "Cached:" (kB) from
  // the text of /proc/meminfo; false when it has no well-formed MemFree.
  static bool parseMemInfo(const char* text, size_t length, MemInfo* info) noexcept;
  // freePhysicalOf over /proc/meminfo, or over sysinfo when that cannot be
  // read.
  static uint64_t systemFreePhysical(int32_t careLevel) noexcept;
  static constinit inline Clock clock = &systemClock;
  static constinit inline FreePhysical freePhysical = &systemFreePhysical;

  // ---- State ----
  static constinit inline MemoryState current = MemoryState::GREEN;
  static constinit inline uint32_t yellowCount = 0;
  static constinit inline uint64_t bootLimit = STEP;
  static constinit inline uint64_t inflatedLimit = MAX_LIMIT;
  static constinit inline uint64_t busyAtGCStart = 0;
  static constinit inline uint64_t ratioCheckBusy = 0;
  static constinit inline uint64_t usedAfterGC = 0;
  static constinit inline uint64_t busyAfterGC = 0;
  static constinit inline uint64_t freeAfterGC = 0;
  static constinit inline uint64_t usedAtGCStart = 0;
  static constinit inline uint64_t totalAllocated = 0;
  static constinit inline uint64_t totalFreed = 0;
  static constinit inline uint64_t curInflation = 0;
  static constinit inline uint64_t totalInflation = 0;
  static constinit inline int32_t ratio = DEFAULT_RATIO;
  static constinit inline int64_t gcStartMs = 0;
  static constinit inline int64_t lastGCEndMs = 0;
  static constinit inline int64_t mutatorMs = 0;
  static constinit inline int64_t backgroundGCMs = 0;
  static constinit inline int64_t lastGCMs = 0;
  static constinit inline int64_t totalGCMs = 0;
  static constinit inline int32_t smoothedMarkSweep = 0;
  static constinit inline int32_t previousSmoothedMarkSweep = 0;
  static constinit inline uint32_t gcCount = 0;
  static constinit inline uint32_t lastReason = 0;
  static constinit inline uint32_t sameReasonCount = 0;
  static constinit inline uint32_t thrashingCount = 0;
  static constinit inline uint32_t overweightLevel = 1;
  static constinit inline uint32_t overweightStatus = 0;
  static constinit inline uint32_t savedLevel = 0;
  static constinit inline uint32_t savedStatus = 0;
  static constinit inline uint64_t nativeGrowth = 0;
};

}  // namespace qkrn::memory::gc::policies
