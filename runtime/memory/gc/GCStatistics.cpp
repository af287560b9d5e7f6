/*
 * Formats the collector's measurements as text and writes them to two logs and, for the exit
 * totals, to standard output. The logs are made by initLogs, and until then the descriptor helpers
 * answer -1 and the log printers return without writing. During the sweep countSurvivor adds to
 * the shared sweep counters, which the finish record prints and clears. The phase times come from
 * GCTimers, so they are those of each period's latest run.
 */
#include "runtime/memory/gc/GCStatistics.h"

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCLog.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/GCTimers.h"
#include "runtime/memory/gc/WeakRefs.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gc {

namespace {

using policies::MemoryPolicy;

constinit GCLog statLog{};
constinit GCLog finalizerLog{};

// Whole kilobytes, rounded down: 1,536 bytes print as 1 and 1,023 bytes as 0. The result is an int
// to match the %d in the formats.
int kb(uint64_t bytes) noexcept {
  return static_cast<int>(bytes / 1024);
}

// GCTimers::micros has already limited the value to 0..2147483647, so narrowing it to int loses
// nothing. An unregistered timer table gives 0.
int micros(const GCTimers::Period& p) noexcept {
  return static_cast<int>(GCTimers::micros(&p));
}

char yesNo(const ClosureRecord& r) noexcept {
  return r.parallel != 0 ? 'y' : 'n';
}

// Used memory in both records includes the pool bytes; the busy figure printed beside it is taken
// from MemoryManager::busy() without them.
uint64_t usedWithPools() noexcept {
  return MemoryManager::used() + MemoryManager::poolBytes;
}

}  // namespace

void GCStatistics::initLogs() noexcept {
  // The null test on the file makes repeated calls harmless: a log that already exists is kept.
  // The two logs depend on separate options, so either can exist without the other.
  if (GCSettings::current.stat && statLog.file == nullptr)
    GCLog::create(&statLog, "vex.gcstat.log");
  if (GCSettings::current.finalizerStat && finalizerLog.file == nullptr) {
    GCLog::create(&finalizerLog, "vex.finalizer.stat.log");
  }
}

int32_t GCStatistics::statFd() noexcept {
  return statLog.file == nullptr ? -1 : GCLog::fileDescriptor(&statLog);
}

// Uses the GC-aware way to get the descriptor, as recordFinalizerTime does for the other log,
// whereas statFd, which serves the collection records, uses the plain one.
int32_t GCStatistics::finalizerFd() noexcept {
  return finalizerLog.file == nullptr ? -1 : GCLog::fileDescriptor_gc_aware(&finalizerLog);
}

// Each call stands for one surviving block, so busy grows by the full block size however little is
// live. A NORMAL block with 4,096 live bytes adds 4,096 to normalUsed and 16,384 to normalBusy. A
// kind that is neither NORMAL nor KEY is counted as small.
void GCStatistics::countSurvivor(uint32_t kind, uint64_t live) noexcept {
  constexpr uint64_t kBlock = 16384;
  if (kind == jalloc::HeapBlock::NORMAL) {
    sweep.normalUsed += live;
    sweep.normalBusy += kBlock;
  } else if (kind == jalloc::HeapBlock::KEY) {
    sweep.keyUsed += live;
    sweep.keyBusy += kBlock;
  } else {
    sweep.smallUsed += live;
    sweep.smallBusy += kBlock;
  }
}

void GCStatistics::printOnGCStart() noexcept {
  if (!GCSettings::current.stat) return;
  const int32_t fd = statFd();
  if (fd < 0) return;
  os::OSConsole::fprintf(fd, "\n");
  // The heap checker and the finalizer counting add work of their own to a collection, so the
  // record warns the reader before any figure appears.
  if (GCSettings::current.heapCheck || GCSettings::current.finalizerStat) {
    os::OSConsole::fprintf(
        fd, "gcstat is NOT AUTHENTIC (heap checker or a heavy counted stat enabled)\n");
  }
  MemoryPolicy::printState(fd);
  MemoryPolicy::printOverweight(fd);
  const GCRequest& request = GCInvocation::request;
  os::OSConsole::fprintf(fd, "\nGC invoked due to ");
  MemoryPolicy::printReason(fd, request.reason, request.secondSize);
  os::OSConsole::fprintf(fd, ", ");
  // The incremental work never asks for a full cycle while it is off.
  os::OSConsole::fprintf(fd, "status: %s->%s", request.kind == 0 ? "normal" : "critical",
                         GC::cycleMode() == GC::FULL ? "critical" : "normal");
  // The line ends the start record; its percentage comes from GC::occupancyPercent() and is not
  // computed from the two sizes printed after it.
  os::OSConsole::fprintf(fd, "\n Total Heap Exhaustion %d%% [used mem: %d K, busy mem: %d K]\n",
                         GC::occupancyPercent(), kb(usedWithPools()), kb(MemoryManager::busy()));
}

// Must run after the phases it reports have ended, since it reads each period's last duration, and
// after the sweep has fed the counters that printUsedMemoryByKind prints.
void GCStatistics::printOnGCFinish() noexcept {
  if (!GCSettings::current.stat) return;
  const int32_t fd = statFd();
  if (fd < 0) return;
  const GCTimers& t = GCTimers::timers;
  os::OSConsole::fprintf(fd, "\nBGC in foreground took: %d", micros(t.background));
  os::OSConsole::fprintf(fd, "\nGC took %d (exp %d):", micros(t.collect),
                         static_cast<int>(MemoryPolicy::smoothedMarkSweep));
  // The first number is the whole "GC start" period and the four in parentheses are steps inside
  // it. They need not add up to it: "InitLogs" is also a step of that period and is not printed.
  os::OSConsole::fprintf(fd, " prep(rng/unsw/igc/activeblks) %d(%d/%d/%d/%d),", micros(t.gcStart),
                         micros(t.prepareHeapRanges), micros(t.washDirtyBlocks),
                         micros(t.igcOnStart), micros(t.gatherActiveBlocks));
  os::OSConsole::fprintf(fd, " igc %d", micros(t.igcScan));
  // Module and artificial anchors are two periods shown as one sum before the slash; the stack
  // anchors follow it.
  os::OSConsole::fprintf(fd, " mark roots %d/%d,",
                         micros(t.markModules) + micros(t.markArtificialAnchors),
                         micros(t.selectStackAnchors));
  os::OSConsole::fprintf(fd, " clos %d/f%d,", micros(t.closure), micros(t.fReachables));
  // "Handle F-reachables" is nested in "Handle non-strong refs", so its time is taken out here to
  // avoid showing it twice. With 900 for the outer period and 300 for the inner one, the log shows
  // f300 and wrefs 600.
  os::OSConsole::fprintf(fd, " wrefs %d,", micros(t.nonStrongRefs) - micros(t.fReachables));
  os::OSConsole::fprintf(fd, " dfrdecsn %d,", micros(t.compactDecision));
  os::OSConsole::fprintf(fd, " swp %d/%d\n", micros(t.sweepingHeapBlocks),
                         micros(t.sweepingLarges));
  FreeMemoryBuffer::report(fd);
  os::OSConsole::fprintf(fd, "(free time %d)\n", micros(t.freeMemory));
  os::OSConsole::fprintf(fd, "Parallel closures: main %c | f %c | s %c | p %c\n",
                         yesNo(GCMarker::mainRecord), yesNo(GCMarker::fRecord),
                         yesNo(GCMarker::sRecord), yesNo(GCMarker::pRecord));
  // The defragmenter reports nothing while it is not built.
  jalloc::LargeEngine::printStatistics(fd);
  // The counters are cleared by this call alone, so with the option off they keep adding up over
  // later collections.
  if (GCSettings::current.usedMemStat) printUsedMemoryByKind(fd);
  // Committed memory is the sum of three parts: free memory the large engine still has committed,
  // the busy heap, and the runtime allocator's own committed bytes.
  const uint64_t committed = jalloc::LargeEngine::counters().freeCommitted + MemoryManager::busy() +
                             rtalloc::RuntimeAllocator::committedHeapBytes();
  const int limit = kb(MemoryPolicy::currentLimit());
  if (!GCSettings::current.finalizerStat) {
    os::OSConsole::fprintf(
        fd, "\n used mem: %d K, busy mem: %d K, committed mem: %d K, limit mem: %d K",
        kb(usedWithPools()), kb(MemoryManager::busy()), kb(committed), limit);
  } else {
    // With finalizer statistics on, the used and busy figures each carry the share that
    // Finalization recorded: its live bytes beside used, its total bytes beside busy.
    os::OSConsole::fprintf(fd,
                           "\n used mem: %d K(f-reach %d K), busy mem: %d K(f-reach %d K), "
                           "committed mem: %d K, limit mem: %d K",
                           kb(usedWithPools()), kb(Finalization::liveBytesDelta),
                           kb(MemoryManager::busy()), kb(Finalization::totalBytesDelta),
                           kb(committed), limit);
  }
  // The incremental work holds no blocks while it is off.
  os::OSConsole::fprintf(fd, "\nIGC: used %dK (key xK), busy %dK, fc thres %dK\n", 0, 0, 0);
  WeakRefs::printStatistics(fd);
  os::OSFile::sync(fd, false, nullptr);
}

void GCStatistics::recordFinalizerTime(int64_t millis) noexcept {
  if (!GCSettings::current.stat) return;
  const int32_t fd = statLog.file == nullptr ? -1 : GCLog::fileDescriptor_gc_aware(&statLog);
  if (fd < 0) return;
  // The descriptor is fetched first and the writes are done inside a GC-safe section, so a slow
  // write does not make a collection wait for this thread.
  sections::runGCSafe([&] {
    os::OSConsole::fprintf(fd, "invoking finalizers %d ms\n", static_cast<int>(millis));
    gref::GlobalReference::printStatistics(fd);
    gref::WeakGlobalReference::printStatistics(fd);
    os::OSConsole::fprintf(fd, "----------------------------------------\n");
  });
}

// Both arguments are already in kilobytes, so they are printed without going through kb().
void GCStatistics::printDefragDecision(uint64_t usedKB, uint64_t busyKB) noexcept {
  if (!GCSettings::current.stat) return;
  const int32_t fd = statFd();
  if (fd < 0) return;
  os::OSConsole::fprintf(fd, "Defrag decision relies upon: used %dK/busy %dK after Closure\n",
                         static_cast<int>(usedKB), static_cast<int>(busyKB));
}

// The seven blanks for a count of 1 are as wide as "%6d ", which keeps the type names in one
// column: a count of 12 prints four blanks, "12", a blank and the name.
void GCStatistics::printFinalizerCount(uint64_t object, int32_t count) noexcept {
  if (count == 0) return;
  const int32_t fd = finalizerFd();
  if (fd < 0) return;
  // The buffer takes its storage from the plain runtime allocator and is released by hand at the
  // end, so a return added between the two must free it as well.
  util::BStringBuffer name(&rtalloc::RuntimeAllocator::plainInstance);
  jobject::HeapObj::appendTypeName(&name,
                                   jobject::JavaObj::headerOf(reinterpret_cast<void*>(object)));
  if (count == 1) {
    os::OSConsole::fprintf(fd, "       %s\n", name.chars() == nullptr ? "" : name.chars());
  } else {
    os::OSConsole::fprintf(fd, "%6d %s\n", static_cast<int>(count),
                           name.chars() == nullptr ? "" : name.chars());
  }
  name.free();
}

// The text is passed as an argument and not as the format, so a percent sign in it is written as
// it stands.
void GCStatistics::printFinalizerLine(const char* text) noexcept {
  const int32_t fd = finalizerFd();
  if (fd < 0) return;
  os::OSConsole::fprintf(fd, "%s\n", text);
}

void GCStatistics::printUsedMemoryByKind(int fd) noexcept {
  os::OSConsole::fprintf(
      fd, "\n small used/busy: %dK/%dK, normal used/busy: %dK/%dK, key used/busy: %dK/%dK",
      kb(sweep.smallUsed), kb(sweep.smallBusy), kb(sweep.normalUsed), kb(sweep.normalBusy),
      kb(sweep.keyUsed), kb(sweep.keyBusy));
  // Clearing after the print makes the next line cover just the sweeps that follow this one.
  sweep = SweepCounters{};
}

// Megabytes are rounded down, so 1,572,864 bytes print as 1. The output goes straight to
// descriptor 1 and needs neither log.
void GCStatistics::printTotals() noexcept {
  if (!GCSettings::current.showTotalAllocSize) return;
  os::OSConsole::fprintf(
      1, "Total Java heap allocation statistics: allocated %d Mb, reclaimed %d Mb\n",
      static_cast<int>(MemoryPolicy::totalAllocated / 1048576),
      static_cast<int>(MemoryPolicy::totalFreed / 1048576));
  os::OSConsole::fprintf(
      1, "Total JIT O2 heap allocation statistics: allocated %d Mb, reclaimed %d Mb\n", 0, 0);
}

}  // namespace qkrn::memory::gc
