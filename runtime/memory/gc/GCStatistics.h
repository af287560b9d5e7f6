// The collector's statistics: a record at the start and at the end of every
// collection on "vex.gcstat.log" ("vex.gc.stat"), the finalizer threads'
// times and global-reference counters on the same log, the finalization
// lines on "vex.finalizer.stat.log" ("vex.gc.finalizer.stat"), the used and
// busy bytes each kind of block kept through the last sweeps (printed and
// cleared with "vex.gc.usedmem.stat"), and the allocation totals at exit
// ("vex.show.total.alloc.size"). With every option off nothing is written.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

// Bytes of the blocks that survived the sweeps since the counters were last
// cleared: live bytes (used) and 16,384 per block (busy), by kind.
struct SweepCounters {
  uint64_t smallUsed, smallBusy;
  uint64_t normalUsed, normalBusy;
  uint64_t keyUsed, keyBusy;
};

struct GCStatistics {
  // Collector start-up: the logs the options ask for (opened on first use).
  static void initLogs() noexcept;

  // The block sweep: a surviving block of `kind` (HeapBlock's kinds) with
  // `live` bytes.
  static void countSurvivor(uint32_t kind, uint64_t live) noexcept;

  // The driver's records, world stopped (only with "vex.gc.stat").
  static void printOnGCStart() noexcept;
  static void printOnGCFinish() noexcept;
  // A finalizer thread after a batch: its time, the global-reference
  // counters and a rule (only with "vex.gc.stat").
  static void recordFinalizerTime(int64_t millis) noexcept;
  // The defragmenter's decision inputs (only with "vex.gc.stat").
  static void printDefragDecision(uint64_t usedKB, uint64_t busyKB) noexcept;
  // "vex.finalizer.stat.log": nothing for a count of 0, seven blanks for 1,
  // "%6d " otherwise, then the object's type name and a newline.
  static void printFinalizerCount(uint64_t object, int32_t count) noexcept;
  static void printFinalizerLine(const char* text) noexcept;
  // The per-kind line, then the six counters cleared.
  static void printUsedMemoryByKind(int fd) noexcept;
  // At exit, to standard output (only with "vex.show.total.alloc.size").
  static void printTotals() noexcept;

  // The log descriptors with the header written (-1 without the log).
  static int32_t statFd() noexcept;
  static int32_t finalizerFd() noexcept;

  static constinit inline SweepCounters sweep{};
};

}  // namespace qkrn::memory::gc
