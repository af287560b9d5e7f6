// The collector's phase timers: one timing table whose periods follow the
// phases of a collection ("Background GC", then "Collect" with "GC start",
// "Mark all", "Compact", "Sweep", "Free memory" and "GC finish" and their
// steps). They are registered only while "vex.gc.timings" or "vex.gc.stat"
// is on, and cost one flag test otherwise. With "vex.gc.timings" the report
// is written at exit to "vex.timings.log" (standard output when the file
// cannot be opened).
#pragma once

#include <cstdint>

#include "runtime/os/TimeRec.h"

namespace qkrn::memory::gc {

struct GCTimers {
  using Period = util::TimeRec::Period;

  util::TimeRec table;
  Period root;
  Period background, collect;
  Period gcStart, prepareHeapRanges, washDirtyBlocks, igcOnStart, gatherActiveBlocks, initLogs;
  Period markAll, igcScan, selectStackAnchors, markModules, markArtificialAnchors, closure,
      nonStrongRefs, fReachables;
  Period compact, compactDecision, lightSweep, defragSort, defragmentSmallBlocks, adjust,
      slideNormal;
  Period sweep, sweepingHeapBlocks, sweepingLarges;
  Period freeMemory, gcFinish;

  // Registers the periods when an option asks for them (once).
  static void registerIfWanted() noexcept;
  static bool on() noexcept { return registered; }
  static void start(Period* p) noexcept {
    if (registered) util::TimeRec::start(&timers.table, p);
  }
  static void end(Period* p) noexcept {
    if (registered) util::TimeRec::end(&timers.table, p);
  }
  static void switchTo(Period* from, Period* to) noexcept {
    if (registered) util::TimeRec::switchTo(&timers.table, from, to);
  }
  // The latest duration of a period in microseconds, clamped to the
  // largest i32; 0 while the timers are off.
  static int64_t micros(const Period* p) noexcept;
  // The exit report with "vex.gc.timings" on.
  static void printTimings() noexcept;

  static constinit GCTimers timers;
  static constinit inline bool registered = false;
};

}  // namespace qkrn::memory::gc
