/*
 * Builds the tree of collection phases once and reads durations back from it. Registration links
 * every period to its parent and then hands the root to the table; the registered flag is what the
 * inline start, end and switchTo calls test. GCStatistics reads single periods through micros,
 * while printTimings writes the whole tree at exit.
 */
#include "runtime/memory/gc/GCTimers.h"

#include <fcntl.h>
#include <unistd.h>

#include "runtime/memory/gc/GC.h"
#include "runtime/os/OSFile.h"

namespace qkrn::memory::gc {

constinit GCTimers GCTimers::timers{};

namespace {

using util::TimeRec;

void child(GCTimers::Period* p, const char* name, GCTimers::Period* parent) noexcept {
  TimeRec::initPeriod(p, name, true, parent);
}

}  // namespace

void GCTimers::registerIfWanted() noexcept {
  // Either option is enough, because the statistics log needs the durations even when no timing
  // report is wanted.
  if (registered || (!GCSettings::current.timings && !GCSettings::current.stat)) return;
  GCTimers& t = timers;
  // The root has no parent. Below it, each period is initialised before it is named as the parent
  // of another; keep that order when adding one.
  TimeRec::initPeriod(&t.root, "GC", true);
  child(&t.background, "Background GC", &t.root);
  child(&t.collect, "Collect", &t.root);
  child(&t.gcStart, "GC start", &t.collect);
  child(&t.prepareHeapRanges, "PrepareHeapRanges", &t.gcStart);
  child(&t.washDirtyBlocks, "WashDirtyBlocks", &t.gcStart);
  child(&t.igcOnStart, "IGC onStart", &t.gcStart);
  child(&t.gatherActiveBlocks, "GatherActiveBlocks", &t.gcStart);
  child(&t.initLogs, "InitLogs", &t.gcStart);
  child(&t.markAll, "Mark all", &t.collect);
  child(&t.igcScan, "IGC scan", &t.markAll);
  child(&t.selectStackAnchors, "SelectStackAnchors", &t.markAll);
  child(&t.markModules, "MarkModules", &t.markAll);
  child(&t.markArtificialAnchors, "MarkArtificialAnchors", &t.markAll);
  child(&t.closure, "Closure", &t.markAll);
  child(&t.nonStrongRefs, "Handle non-strong refs", &t.markAll);
  child(&t.fReachables, "Handle F-reachables", &t.nonStrongRefs);
  child(&t.compact, "Compact", &t.collect);
  child(&t.compactDecision, "Compact decision", &t.compact);
  child(&t.lightSweep, "LightSweep", &t.compact);
  child(&t.defragSort, "DefragSort", &t.compact);
  child(&t.defragmentSmallBlocks, "DefragmentSmallBlocks", &t.compact);
  child(&t.adjust, "Adjust", &t.compact);
  child(&t.slideNormal, "SlideNormal", &t.compact);
  child(&t.sweep, "Sweep", &t.collect);
  child(&t.sweepingHeapBlocks, "Sweeping heap blocks", &t.sweep);
  child(&t.sweepingLarges, "Sweeping LARGEs", &t.sweep);
  child(&t.freeMemory, "Free memory", &t.collect);
  child(&t.gcFinish, "GC finish", &t.collect);
  TimeRec::initTable(&t.table, &t.root);
  // Set last, since start, end and switchTo touch the table as soon as the flag is true.
  registered = true;
}

// Clamps to 0..2147483647 so that callers can narrow to a 32-bit int: 3,000,000,000 becomes
// 2147483647 and a negative duration becomes 0.
int64_t GCTimers::micros(const Period* p) noexcept {
  if (!registered) return 0;
  return p->last > 2147483647 ? 2147483647 : p->last < 0 ? 0 : p->last;
}

void GCTimers::printTimings() noexcept {
  // The statistics option alone registers the timers but produces no report.
  if (!registered || !GCSettings::current.timings) return;
  const int fd = os::OSFile::openOutputFile("vex.timings.log", nullptr);
  timers.table.reportFd = fd >= 0 ? fd : 1;
  TimeRec::printReport(&timers.table);
  // Closes just what was opened here; the fallback, descriptor 1, is standard output and must stay
  // open.
  if (fd >= 0) ::close(fd);
}

}  // namespace qkrn::memory::gc
