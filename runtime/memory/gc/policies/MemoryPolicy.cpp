/*
 * Decides when the heap may grow, when a collection should come first and when an allocation has
 * to be given up. The growth checks compare current heap figures with baselines taken at the end
 * of the last collection. The collection hooks maintain those baselines and the timings, and the
 * start hooks have to run before the end hooks, which subtract what the start hooks recorded. A
 * state machine sets the limit in force: BOOT leads to GREEN, inflating the limit leads to RED,
 * the next thrashing check to YELLOW, and from there back to GREEN or, by inflating again, to RED.
 * All of this is static state.
 */
#include "runtime/memory/gc/policies/MemoryPolicy.h"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/GCMem.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSTime.h"

namespace qkrn::memory::gc::policies {

constinit MemoryPolicySettings MemoryPolicySettings::current{};

namespace {

// b - a, or 0 when a is larger.
uint64_t above(uint64_t b, uint64_t a) noexcept {
  return b > a ? b - a : 0;
}

int64_t nonNegative(int64_t v) noexcept {
  return v < 0 ? 0 : v;
}

const MemoryPolicySettings& settings() noexcept {
  return MemoryPolicySettings::current;
}

}  // namespace

void MemoryPolicySettings::setPhysMemCheckIntervalFactor(int64_t value) noexcept {
  // Zero is refused because isPhysMemCheckDue divides by this factor times STEP. A refused value
  // leaves the previous setting in force.
  if (value > 0 && value <= UINT32_MAX) {
    current.physMemCheckIntervalFactor = static_cast<uint32_t>(value);
  }
}

void MemoryPolicySettings::setSysCacheCareLevel(int64_t value) noexcept {
  const auto level = static_cast<int32_t>(value);
  if (level >= 0 && level <= 3) current.sysCacheCareLevel = level;
}

// ---- Start-up ----

void MemoryPolicy::resetState() noexcept {
  current = MemoryState::BOOT;
}

void MemoryPolicy::initRatios() noexcept {
  overweightLevel = 1;
  overweightStatus = 0;
  // The ratio is copied from the settings here, as the boot limit is in init, so a setting changed
  // directly after start-up does not reach the live value.
  ratio = settings().ratio;
  lastReason = 0;
  // Without this the first interval would be measured from whatever the field held before, not
  // from start-up.
  lastGCEndMs = clock();
}

void MemoryPolicy::init() noexcept {
  ratioCheckBusy = 0;
  usedAfterGC = 0;
  busyAfterGC = 0;
  bootLimit = settings().bootLimit;
}

void MemoryPolicy::startUp() noexcept {
  resetState();
  initRatios();
  init();
}

void MemoryPolicy::setRatio(int64_t value) noexcept {
  if (value < 0 || value > MAX_RATIO) return;
  ratio = static_cast<int32_t>(value);
  // The setting is written along with the live value, so a later startUp does not bring the old
  // ratio back.
  MemoryPolicySettings::current.ratio = ratio;
}

void MemoryPolicy::setMinimumHeapStep(int64_t value) noexcept {
  const uint64_t v = value < 0 ? 0 : static_cast<uint64_t>(value);
  // Out-of-range values are clamped, not refused: anything below STEP, negatives included, becomes
  // STEP.
  bootLimit = v < STEP ? STEP : v > MAX_LIMIT ? MAX_LIMIT : v;
  MemoryPolicySettings::current.bootLimit = bootLimit;
}

// ---- Answers ----

uint64_t MemoryPolicy::currentLimit() noexcept {
  switch (current) {
    case MemoryState::BOOT:
      // Only a failure collection leaves BOOT: while collections cannot run
      // (start-up, or "vex.gc.disable"), growth is bounded as in GREEN.
      return GC::collectionsEnabled() ? bootLimit : MemoryManager::heapLimitOrMax();
    case MemoryState::GREEN:
      return MemoryManager::heapLimitOrMax();
    default:
      // RED and YELLOW are both reached by way of tryInflate, which has set this limit.
      return inflatedLimit;
  }
}

MemoryPolicy::Limits MemoryPolicy::heapLimit(uint64_t low, uint64_t high) noexcept {
  const uint64_t limit = MemoryManager::heapLimitOrMax();
  const uint64_t h = high < limit ? high : limit;
  // The high figure is cut to the heap limit first and the low one then to the result, so low
  // never exceeds high. Under a limit of 60, (50, 80) becomes (50, 60) and (70, 80) becomes (60,
  // 60).
  return {low < h ? low : h, h};
}

bool MemoryPolicy::isGrowthCheckDue(uint64_t request) noexcept {
  const uint64_t busy = MemoryManager::busy();
  // Due when the request would bring the heap back to the size at which the last ratio-triggered
  // collection began, provided that the heap has since shrunk below it.
  if (ratioCheckBusy > busy && busy + request >= ratioCheckBusy) return true;
  if (busy + request > currentLimit()) return true;
  const uint64_t growth = above(busy, busyAfterGC);
  // Due when the request carries the growth across a multiple of STEP: from 2.9 steps, a request
  // of 0.2 steps moves the quotient from 2 to 3. Smaller requests inside one step pass without a
  // check.
  return growth > 0 && (growth + request) / STEP > growth / STEP;
}

bool MemoryPolicy::isOverBudget(uint64_t request) noexcept {
  const uint64_t grown = above(MemoryManager::used(), usedAfterGC);
  // The same step-crossing test on used bytes, without the condition that there is growth already,
  // so a request of a full STEP is over budget even right after a collection.
  return (grown + request) / STEP > grown / STEP;
}

bool MemoryPolicy::isRatioCheckDue() noexcept {
  // A ratio of 0 turns off the whole check, including the growth bound at its end.
  if (ratio == 0 || current != MemoryState::GREEN) return false;
  // A clock that ran backwards counts as no time elapsed. With a ratio of 10 and a smoothed
  // mark-sweep of 50000, the comparison below first holds at 5001 ms.
  const int64_t elapsed = nonNegative(clock() - lastGCEndMs);
  if (elapsed >= LONG_PAUSE_MS) return true;
  // Milliseconds against microseconds, as they are: the ratio is tuned to
  // that comparison.
  if (elapsed * ratio > static_cast<int64_t>(smoothedMarkSweep)) return true;
  // The comparison alone lets the heap grow by whatever the mutators
  // allocate in about ninety times a collection's duration, without bound
  // when there is no heap limit; growth past the bound is due regardless.
  return isGrowthBoundPassed();
}

uint64_t MemoryPolicy::growthBound() noexcept {
  // The heap may roughly double before the bound is passed. The minimum keeps a small heap from
  // reaching it after a few allocations.
  return busyAfterGC > MIN_GROWTH_BOUND ? busyAfterGC : MIN_GROWTH_BOUND;
}

bool MemoryPolicy::isGrowthBoundPassed() noexcept {
  return above(MemoryManager::busy(), busyAfterGC) >= growthBound();
}

bool MemoryPolicy::isPhysMemCheckDue(uint64_t request) noexcept {
  const uint64_t growth = above(MemoryManager::busy(), busyAfterGC);
  if (growth == 0) return false;
  const uint64_t step = uint64_t{settings().physMemCheckIntervalFactor} * STEP;
  return growth / step < (growth + request) / step;
}

uint64_t MemoryPolicy::physMemShortfall(uint64_t request) noexcept {
  // Answers 0 outside GREEN even when memory is short. checkThrashing therefore calls
  // systemCacheShortfall directly when it needs the real figure in YELLOW.
  return current == MemoryState::GREEN ? systemCacheShortfall(request) : 0;
}

uint64_t MemoryPolicy::systemCacheShortfall(uint64_t request) noexcept {
  if (settings().disablePhysMemCheck) return 0;
  const uint64_t needed = request + settings().physMemBarrier;
  // The barrier is a reserve to be left free on top of the request: a request of 4 MB with a
  // barrier of 100 MB and 90 MB free falls 14 MB short.
  return above(needed, freePhysical(settings().sysCacheCareLevel));
}

bool MemoryPolicy::tryInflate(uint64_t request) noexcept {
  if (settings().noSwap) return false;
  const bool green = current == MemoryState::GREEN;
  const uint64_t bound = green ? 0x600000 : 0x800000;
  const uint64_t share = MemoryManager::used() / 20;
  // The step is the request plus a twentieth of the used bytes, capped at 6 MB from GREEN and 8 MB
  // otherwise. With 200 MB used, the share of 10 MB is cut to 6 MB, so a request of 1 MB from
  // GREEN gives a step of 7 MB.
  const uint64_t step = request + (share < bound ? share : bound);
  // The first inflation starts from the heap size recorded by onCollectionPoolsStart, and later
  // ones build on the previous inflated limit. Nothing is changed until the result is known to fit
  // under the heap limit.
  const uint64_t limit = step + (green ? busyAtGCStart : inflatedLimit);
  if (limit > MemoryManager::heapLimitOrMax()) return false;
  inflatedLimit = limit;
  curInflation = step;
  totalInflation += step;
  current = MemoryState::RED;
  return true;
}

int MemoryPolicy::shouldCollectBeforeGrowing(uint32_t attempt, int reason, uint64_t request,
                                             bool mayInflate) noexcept {
  // For these two reasons the answers escalate with each attempt: collect, collect fully, inflate
  // the limit, give up. A fourth check in YELLOW skips straight to the full collection.
  if (reason == 5 || reason == 6) {
    switch (attempt) {
      case 0:
        return current == MemoryState::YELLOW && yellowCount == 4 ? COLLECT_FULL : COLLECT;
      case 1:
        return COLLECT_FULL;
      case 2:
        return mayInflate && tryInflate(request) ? COLLECT_INFLATED : GIVE_UP;
      default:
        return GIVE_UP;
    }
  }
  // The attempt number itself is the answer here, so the numeric values of the answer constants
  // matter.
  return attempt >= 2 ? GIVE_UP : static_cast<int>(attempt);
}

// Judges the outcome of a collection and moves the state machine. True means that neither the
// collection nor an inflated limit offers a way to go on.
bool MemoryPolicy::checkThrashing(int code, int reason, uint64_t request, int outcome) noexcept {
  if (outcome == OUTCOME_NONE) {
    OomLog::report("Memory has run out hopelessly");
    return true;
  }
  switch (current) {
    case MemoryState::BOOT:
      current = MemoryState::GREEN;
      return false;
    case MemoryState::GREEN:
      if (outcome == OUTCOME_ORDINARY) return false;
      // A failed request near the heap limit has no remedy here, while for low physical memory the
      // limit may still be inflated, and true is returned only if that is refused.
      if (reason == 5) {
        OomLog::report("Unbearable GC threshing near to maxmem persists");
        return true;
      }
      if (reason == 6) {
        OomLog::report("Unbearable GC threshing near to phys mem persists");
        return !tryInflate(request);
      }
      OomLog::report("Unbearable GC threshing due to lack of phys mem or address space");
      return true;
    case MemoryState::RED:
      // The first check after an inflation moves on to YELLOW and starts its count at 1. Three
      // more checks that stay short of memory bring it to 4, at which shouldCollectBeforeGrowing
      // asks for a full collection.
      yellowCount = 1;
      current = MemoryState::YELLOW;
      return false;
    case MemoryState::YELLOW:
      if (systemCacheShortfall(request) == 0) {
        current = MemoryState::GREEN;
        return false;
      }
      // Even a full collection left the system short, so the limit is inflated once more, which
      // returns the state to RED, or the request is given up.
      if (code == COLLECT_FULL) return !tryInflate(request);
      ++yellowCount;
      return false;
    case MemoryState::OOM:
      return false;
  }
  return false;
}

// ---- Collections ----

void MemoryPolicy::onCollectionStart(uint32_t reason, int64_t backgroundMs, bool full) noexcept {
  gcStartMs = clock();
  const int64_t mutator = nonNegative(gcStartMs - lastGCEndMs);
  mutatorMs = mutator >= LONG_PAUSE_MS ? 0 : mutator;
  backgroundGCMs = backgroundMs;
  // Full collections leave the run of equal reasons as it is, so one in between does not restart
  // the count that detectThrashing relies on.
  if (full) return;
  if (reason == lastReason) {
    ++sameReasonCount;
  } else {
    sameReasonCount = 1;
    lastReason = reason;
  }
}

void MemoryPolicy::onCollectionPoolsStart(uint32_t reason) noexcept {
  // Peaks are folded in before the collection frees anything, or the high point just reached would
  // be lost.
  GCMem::peakUsage();
  const uint64_t busy = MemoryManager::busy();
  const uint64_t used = MemoryManager::used();
  // Reasons 2 to 4 are the ratio checks; isGrowthCheckDue later uses this size as a threshold.
  if (reason >= 2 && reason <= 4) ratioCheckBusy = busy;
  busyAtGCStart = busy;
  usedAtGCStart = used;
  // What was used beyond the level left by the last collection is taken as allocated since then.
  totalAllocated += above(used, usedAfterGC);
}

bool MemoryPolicy::isOverweight(uint32_t percent) noexcept {
  if (current != MemoryState::GREEN) return false;
  // Counts just the collections forced by a shortage: a failed request, low physical memory, or
  // the system refusing pages or heap.
  if (lastReason != 5 && lastReason != 6 && lastReason != 8 && lastReason != 9) return false;
  // Also keeps the difference below from going negative.
  if (mutatorMs < backgroundGCMs) return false;
  // True when the mutators' own time was at most `percent` per cent of the last collection's
  // duration. With 10 per cent, a collection of 300 ms and 50 ms between collections, 20 of them
  // in background work, 10 * 300 equals 30 * 100, so it holds. A smaller percentage is therefore
  // the stricter test.
  return static_cast<int64_t>(percent) * lastGCMs >= (mutatorMs - backgroundGCMs) * 100;
}

bool MemoryPolicy::shouldPromoteToFull() noexcept {
  if (!isOverweight(100)) {
    overweightLevel = 1;
    overweightStatus = 0;
    return false;
  }
  // Saved before the update so that printOverweight shows the values this decision was based on.
  savedLevel = overweightLevel;
  savedStatus = overweightStatus;
  if (overweightStatus != 0) {
    --overweightStatus;
    return false;
  }
  // The status is the number of coming calls to let pass, and the level alternates between 1 and
  // 2. While the heap stays overweight, the answers run true, false, true, false, false, true and
  // so on, so full collections are spaced out.
  overweightStatus = overweightLevel;
  overweightLevel = overweightLevel >= 2 ? 1 : overweightLevel + 1;
  return true;
}

bool MemoryPolicy::detectThrashing(bool full) noexcept {
  if (settings().disableThreshingCheck || full) return false;
  if (!isOverweight(10)) {
    thrashingCount = 0;
    return false;
  }
  // A new reason restarts the count at 1, so three overweight collections in a row for the same
  // reason are needed. onCollectionStart must already have updated the reason count.
  thrashingCount = sameReasonCount == 1 ? 1 : thrashingCount + 1;
  return thrashingCount >= 3;
}

void MemoryPolicy::onCollectionEnd(int64_t sampleMicros) noexcept {
  ++gcCount;
  lastGCMs = nonNegative(clock() - gcStartMs);
  totalGCMs += lastGCMs;
  previousSmoothedMarkSweep = smoothedMarkSweep;
  // Clamping the sample to the 32-bit range keeps the smoothed value, which lies between old value
  // and sample, within it too.
  const int64_t sample = sampleMicros > INT32_MAX ? INT32_MAX : nonNegative(sampleMicros);
  const int64_t smoothed = smoothedMarkSweep;
  // The average moves about nine tenths of the way to the new sample: from 1000, a sample of 2000
  // gives 1900, and from 2000, a sample of 1000 gives 1100. Dividing before multiplying means that
  // a rise of less than 10 is ignored.
  smoothedMarkSweep =
      static_cast<int32_t>(sample < smoothed ? sample + (smoothed - sample) / 10
                                             : smoothed + (sample - smoothed) / 10 * 9);
}

void MemoryPolicy::markCollectionEnd() noexcept {
  // Starts the interval that onCollectionStart and isRatioCheckDue measure.
  lastGCEndMs = clock();
}

void MemoryPolicy::afterCollection(bool defragmented) noexcept {
  GCMem::igcAtLastGC = GCMem::poolUsage(GCMem::IGC_POOL);
  const uint64_t used = MemoryManager::used();
  const uint64_t busy = MemoryManager::busy();
  // These two baselines are what the growth checks subtract, so taking them before memory has been
  // released would hide later growth.
  usedAfterGC = used;
  busyAfterGC = busy;
  // Free space inside the heap is measured after a defragmenting collection; otherwise the earlier
  // figure is halved as an estimate.
  freeAfterGC = defragmented ? above(busy, used) : freeAfterGC / 2;
  totalFreed += above(usedAtGCStart, used);
}

void MemoryPolicy::resetPeakUsage() noexcept {
  GCMem::resetPeakUsage();
}

uint64_t MemoryPolicy::newMemoryUsage(thread::ExecEnv* self, const PoolUsage& usage) noexcept {
  if (memoryUsageMaker == nullptr) {
    excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::InternalError,
                                           "java.lang.management.MemoryUsage is not bound");
    // The 0 comes with the exception just thrown and is not a usable object.
    return 0;
  }
  return memoryUsageMaker(self, usage);
}

uint64_t MemoryPolicy::totalMemory() noexcept {
  const uint64_t growth = above(MemoryManager::busy(), busyAfterGC);
  // Growth is rounded up to whole steps, so a single byte of growth adds a full STEP and no growth
  // adds nothing.
  return busyAfterGC + (growth + STEP - 1) / STEP * STEP;
}

void MemoryPolicy::accountNativeGrowth(uint64_t bytes) noexcept {
  const uint64_t grown = __atomic_add_fetch(&nativeGrowth, bytes, __ATOMIC_RELAXED);
  // Each call that finds the total at or past the limit asks for a collection, until
  // resetNativeGrowth sets it back.
  if (grown >= NATIVE_GROWTH_LIMIT) GCInvocation::explicitCall_gc_aware(REASON_NATIVE_GROWTH);
}

bool MemoryPolicy::addNativeGrowth(uint64_t bytes) noexcept {
  const uint64_t grown = __atomic_add_fetch(&nativeGrowth, bytes, __ATOMIC_RELAXED);
  // True just for the call that crosses the limit. If the total stood 10 below it, adding 30
  // answers true, and the next call false because its starting point is already past. The atomic
  // addition gives concurrent callers distinct totals, so they do not both see the crossing.
  return grown >= NATIVE_GROWTH_LIMIT && grown - bytes < NATIVE_GROWTH_LIMIT;
}

uint64_t MemoryPolicy::nativeGrowthBytes() noexcept {
  return __atomic_load_n(&nativeGrowth, __ATOMIC_RELAXED);
}

void MemoryPolicy::resetNativeGrowth() noexcept {
  __atomic_store_n(&nativeGrowth, 0, __ATOMIC_RELAXED);
}

// ---- Reports ----

const char* MemoryPolicy::reasonText(char* out, uint64_t size, uint32_t reason,
                                     uint64_t request) noexcept {
  static constexpr const char* kTexts[] = {
      "BUG in memory manager",         "System.gc()",
      "foreground ratio check(used)",  "foreground ratio check(busy)",
      "background ratio check",        nullptr,
      "low available physical memory", "growth of native memory",
      "OS unable to map RAM pages",    "Alloc in OS heap failed",
  };
  if (reason == 5) {
    std::snprintf(out, size, "request for %d bytes", static_cast<int>(request));
  } else {
    // Numbers above 9 fall back to entry 0. The null entry at 5 is not reached, since that reason
    // is formatted above.
    std::snprintf(out, size, "%s", kTexts[reason <= 9 ? reason : 0]);
  }
  return out;
}

void MemoryPolicy::printReason(int fd, uint32_t reason, uint64_t size) noexcept {
  char text[64];
  os::OSConsole::fprintf(fd, "%s", reasonText(text, sizeof text, reason, size));
}

void MemoryPolicy::printInflation(int fd) noexcept {
  os::OSConsole::fprintf(fd, "(cur/total inflation = %dK/%dK)",
                         static_cast<int>(curInflation / 1024),
                         static_cast<int>(totalInflation / 1024));
}

void MemoryPolicy::printState(int fd) noexcept {
  os::OSConsole::fprintf(fd, "MM state: ");
  switch (current) {
    case MemoryState::BOOT:
      os::OSConsole::fprintf(fd, "BOOT");
      break;
    case MemoryState::GREEN:
      os::OSConsole::fprintf(fd, "GREEN");
      break;
    case MemoryState::RED:
      os::OSConsole::fprintf(fd, "RED");
      printInflation(fd);
      break;
    case MemoryState::OOM:
      os::OSConsole::fprintf(fd, "OOM!!!!!!");
      break;
    case MemoryState::YELLOW:
      os::OSConsole::fprintf(fd, "YELLOW");
      break;
  }
  os::OSConsole::fprintf(fd, "\n");
}

void MemoryPolicy::printOverweight(int fd) noexcept {
  os::OSConsole::fprintf(fd, "\nMutator/Previous GC: %dms/%dms; ", static_cast<int>(mutatorMs),
                         static_cast<int>(lastGCMs));
  os::OSConsole::fprintf(fd, "Overweight status: %d[%d]; ", static_cast<int>(savedStatus),
                         static_cast<int>(savedLevel));
  os::OSConsole::fprintf(fd, "Unbearable threshing: %d", static_cast<int>(thrashingCount));
}

// ---- Inputs ----

int64_t MemoryPolicy::systemClock() noexcept {
  return os::OSTime::nanoTime() / 1000000;
}

uint64_t MemoryPolicy::freePhysicalOf(const MemInfo& info, int32_t careLevel) noexcept {
  // Level 0 counts the cache in full, 1 half of it, 2 a quarter and 3 none. 64 is a marker that is
  // tested before shifting, since shifting a 64-bit value by 64 is undefined.
  const int shift = careLevel < 0 ? 0 : careLevel > 2 ? 64 : careLevel;
  if (info.available == UINT64_MAX) {
    // No estimate of available memory: what is free and the buffers.
    return info.free + (shift >= 64 ? 0 : info.buffers >> shift);
  }
  // The available figure counts the reclaimable cache in full and leaves out
  // the kernel's reserve, so it reaches 0 as memory runs out; the care level
  // takes back a share of the cache from it.
  const uint64_t cache = info.buffers + info.cached;
  // Capping the cache at the available figure keeps the subtraction from wrapping. With 1000
  // available and 600 of cache, level 1 gives 1000 - 600 + 300 = 700, and level 3 gives 400.
  const uint64_t counted = cache < info.available ? cache : info.available;
  return info.available - counted + (shift >= 64 ? 0 : counted >> shift);
}

bool MemoryPolicy::parseMemInfo(const char* text, size_t length, MemInfo* info) noexcept {
  *info = MemInfo{};
  struct Field {
    const char* name;
    uint64_t* value;
  };
  const Field fields[] = {{"MemFree:", &info->free},
                          {"MemAvailable:", &info->available},
                          {"Buffers:", &info->buffers},
                          {"Cached:", &info->cached}};
  bool sawFree = false;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    for (const Field& f : fields) {
      const size_t n = std::strlen(f.name);
      // Names are compared at the start of the line, so "SwapCached:" is not taken for "Cached:".
      if (end - at <= n || std::memcmp(text + at, f.name, n) != 0) continue;
      size_t i = at + n;
      while (i < end && text[i] == ' ') ++i;
      uint64_t kb = 0;
      bool digits = false;
      // Stopping at this bound keeps both the next digit and the conversion from kilobytes to
      // bytes within 64 bits; further digits are ignored.
      while (i < end && text[i] >= '0' && text[i] <= '9' && kb < (UINT64_MAX >> 14)) {
        kb = kb * 10 + static_cast<uint64_t>(text[i] - '0');
        digits = true;
        ++i;
      }
      // A known field without a number fails the whole parse, which sends systemFreePhysical to
      // its fallback.
      if (!digits) return false;
      *f.value = kb * 1024;
      if (f.value == &info->free) sawFree = true;
    }
    at = end + 1;
  }
  // Free memory is the one required field; the others keep their defaults when absent.
  return sawFree;
}

uint64_t MemoryPolicy::systemFreePhysical(int32_t careLevel) noexcept {
  char text[4096];
  ssize_t length = -1;
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    length = ::read(fd, text, sizeof text);
    ::close(fd);
  }
  MemInfo info{};
  if (length > 0 && parseMemInfo(text, static_cast<size_t>(length), &info)) {
    return freePhysicalOf(info, careLevel);
  }
  struct sysinfo record {};
  // When neither source answers, the largest value stands for unknown, which systemCacheShortfall
  // turns into no shortfall.
  if (sysinfo(&record) != 0) return UINT64_MAX;
  // The counts are in units of mem_unit bytes, and a unit of 0 is taken as single bytes so that
  // the figures do not vanish.
  const uint64_t unit = record.mem_unit == 0 ? 1 : record.mem_unit;
  info.free = uint64_t{record.freeram} * unit;
  info.buffers = uint64_t{record.bufferram} * unit;
  return freePhysicalOf(info, careLevel);
}

}  // namespace qkrn::memory::gc::policies
