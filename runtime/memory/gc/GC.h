// The collector's driver: start-up, the main GC thread that runs every
// collection, the stop and restart of the world around it, one collection
// cycle (roots, marking, reference processing, finalizable objects, sweep of
// blocks and LARGE objects), the heap-range table that tells a word that
// may point into the heap, the phase timers and the verbose summary.
//
// Collections run only while the collections-enabled flag is set. Start-up
// records the permission (`allowCollections`), and `markBooted`, which
// follows the start of the GC Invoker, makes it effective, so an allocation
// failure before the Invoker runs fails at once instead of waiting for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory::gc {

struct GCThreadRecord;

// One entry of the heap-range table: a block chunk's (first = start + 1,
// last byte) or a LARGE chunk's (first = the chunk's start, even; last =
// the object's last byte).
struct HeapRange {
  uint64_t first;
  uint64_t last;

  bool isLarge() const noexcept { return (first & 1) == 0; }
  uint64_t start() const noexcept { return first & ~uint64_t{1}; }
};

// The options the collector reads, with their defaults; start-up (or a test)
// sets them before `GC::init`.
struct GCSettings {
  bool verbose = false;                     // -verbose:gc
  bool timings = false;                     // "vex.gc.timings"
  bool stat = false;                        // "vex.gc.stat"
  bool trace = false;                       // "vex.gc.trace"
  bool serialize = false;                   // "vex.gc.serialize"
  uint64_t serializeThreshold = 0x8000000;  // "vex.gc.serialize.threshold"
  bool profile = false;                     // "vex.gc.profile"
  uint64_t profileThreshold = 0;            // "vex.gc.profile.threshold"
  uint64_t profileRootThreshold = 1024;     // "vex.gc.profile.root.threshold"
  int32_t profileGraphvis = 0;              // "vex.gc.profile.graphvis"
  bool disableSoftRefs = false;             // "vex.gc.disable.softrefs"
  bool heapCheck = false;                   // "vex.gc.heap.check"
  bool disable = false;                     // "vex.gc.disable"
  bool reduceConservatism = false;          // "vex.gc.reduce.conservatism"
  bool reduceLargeConservatism = false;     // "vex.gc.reduce.large.obj.conservatism"
  bool fatalInvokeFromUnsafe = true;        // "vex.gc.fatal.invoke.gc.from.unsafe"
  bool ignoreSystemGC = false;              // "vex.ignore.system.gc"
  bool finalizerStat = false;               // "vex.gc.finalizer.stat"
  bool usedMemStat = false;                 // "vex.gc.usedmem.stat"
  bool showTotalAllocSize = false;          // "vex.show.total.alloc.size"

  static constinit GCSettings current;
};

struct GC {
  static constexpr uint32_t INITIAL_HEAP_RANGES = 0x4000;
  // Cycle modes.
  static constexpr uint32_t IDLE = 0;
  static constexpr uint32_t ORDINARY = 1;
  static constexpr uint32_t FULL = 2;

  // ---- The collections-enabled flag ----
  static bool collectionsEnabled() noexcept {
    return __atomic_load_n(&collectionsAllowed, __ATOMIC_ACQUIRE) != 0;
  }
  // Start-up records whether collections may run; the flag follows once the
  // collector is booted (at once when it already is).
  static void allowCollections(bool allowed) noexcept;
  // Clears the flag and the permission (the start entries).
  static void disableCollections() noexcept;
  static void markBooted() noexcept;
  static bool isBooted() noexcept { return __atomic_load_n(&booted, __ATOMIC_ACQUIRE) != 0; }

  // ---- Start-up ----
  // The collector's start-up: marking, the heap-range table ("Failed to
  // initialize GC" when it cannot be had), roots, stop-the-world. Repeated
  // calls do nothing.
  static void init() noexcept;
  // Whether `init` has run (termination reports the collector only then).
  static bool isInitialized() noexcept;
  // Creates and starts the main GC thread on `record`; null when it cannot
  // ("Unable to create main GC thread -- cannot create event." or the
  // thread creation's own report).
  static GCThreadRecord* createMainThread(GCThreadRecord* record) noexcept;
  static GCThreadRecord* mainThread() noexcept;
  // The calling native thread's GC record, or null.
  static GCThreadRecord* currentGCThread() noexcept;
  static bool isGCThread() noexcept { return currentGCThread() != nullptr; }

  // ---- One collection ----
  // On the main GC thread: the cycle of the current request (kind 0
  // ordinary, 1 full). Fatal before markBooted.
  static void runCycle() noexcept;
  static void collect() noexcept;
  static void stopTheWorld() noexcept;
  static void restartTheWorld() noexcept;
  static uint32_t cycleMode() noexcept { return __atomic_load_n(&mode, __ATOMIC_ACQUIRE); }
  // Collections run since start-up.
  static uint64_t collectionCount() noexcept { return collections; }
  // The heap exhaustion percentage computed at the start of the current (or
  // last) collection: (used + free after the last collection) x 100 / busy,
  // in KB; 0 for an empty heap.
  static int32_t occupancyPercent() noexcept { return occupancy; }
  static int32_t computeOccupancy(uint64_t usedBytes, uint64_t freeAfterGC,
                                  uint64_t busyBytes) noexcept;
  // Live and total bytes of the blocks gathered for this collection and of
  // its marked LARGE objects (world stopped, after marking).
  static void measureLiveHeap(uint64_t* live, uint64_t* total) noexcept;

  // ---- The heap-range table ----
  // The entry that contains address a, or null.
  static const HeapRange* findHeapRange(uint64_t a) noexcept;
  // True when the table holds n + 1 entries or could be grown to; false
  // (the table unchanged) when the memory cannot be had.
  static bool ensureHeapRangeCapacity(uint64_t n) noexcept;
  static void addHeapRange(uint64_t first, uint64_t last) noexcept;
  static void sortHeapRanges() noexcept;
  static size_t heapRangeCount() noexcept { return rangeCount; }
  static size_t heapRangeCapacity() noexcept { return rangeCapacity; }
  static const HeapRange* heapRanges() noexcept { return ranges; }
  static void clearHeapRanges() noexcept { rangeCount = 0; }

  // ---- Blocks of this collection ----
  // Calls fn for every block page gathered for marking (its page-table
  // entry markable), in chunk order.
  static void forEachActiveBlock(void (*fn)(uint64_t page, void* ctx) noexcept, void* ctx) noexcept;

  // ---- Timers and summary ----
  // At exit, with "vex.gc.timings": the phase report to "vex.timings.log"
  // (standard output when it cannot be opened).
  static void printTimings() noexcept;
  // The duration of the last collection's "Collect" phase in microseconds.
  static uint64_t lastCollectMicros() noexcept { return collectMicros; }
  // "\n[GC: %d.%03d ms]\n" and "used %d/busy %d\n" as -verbose:gc prints
  // them, into `out` (at most `size` bytes).
  static void formatVerbose(char* out, size_t size, uint64_t micros, uint64_t used,
                            uint64_t busy) noexcept;

  static constinit inline uint8_t collectionsAllowed = 0;
  static constinit inline uint8_t permission = 0;
  static constinit inline uint8_t booted = 0;
  static constinit inline uint32_t mode = IDLE;
  // This cycle records (trace, serialization or profiling); it serializes;
  // it is profiled. Tracing takes precedence, then serialization.
  static constinit inline uint8_t recording = 0;
  static constinit inline uint8_t serializing = 0;
  static constinit inline uint8_t profiling = 0;
  static constinit inline uint64_t collections = 0;
  static constinit inline uint64_t collectMicros = 0;
  static constinit inline int32_t occupancy = 0;
  static constinit inline HeapRange* ranges = nullptr;
  static constinit inline size_t rangeCount = 0;
  static constinit inline size_t rangeCapacity = 0;
};

}  // namespace qkrn::memory::gc
