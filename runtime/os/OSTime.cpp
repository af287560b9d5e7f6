/*
 * Reads time from three kinds of source and turns it into plain integers: the wall clock, POSIX
 * clocks, and the per-thread statistics text. CPU-time queries prefer a thread's CPU clock and
 * fall back to the statistics text, whose tick counts are scaled by a tick length cached
 * process-wide. That cache fills lazily on first use, so no caller has to initialise it. The
 * GC-aware variants add no logic of their own.
 */
#include "runtime/os/OSTime.h"

#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/PosixClock.h"
#include "runtime/os/ProcStat.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

struct CpuClockState {
  // 0 until initCpuClock has run; then the tick length in nanoseconds.
  std::atomic<int64_t> tickNanos;
  // Meaningful only after tickNanos has been seen non-zero, because it is stored first.
  std::atomic<bool> threadCpuClockAvailable;
};

constinit CpuClockState cpuClock = {0, false};

timeval wallClock() noexcept {
  timeval now;
  if (gettimeofday(&now, nullptr) != 0) {
    OSFailure::reportErrno("gettimeofday() failed", QKRN_MODULE_PATH, __LINE__);
  }
  return now;
}

// Reads a CPU clock; -1 when the read fails.
int64_t readCpuClock(clockid_t clock) noexcept {
  timespec time;
  if (PosixClock::getTime(clock, &time) != 0) return -1;
  return time.tv_sec * kNanosPerSecond + time.tv_nsec;
}

// The relaxed load suffices because initCpuClock has either acquired tickNanos or stored both
// fields on this thread.
bool threadCpuClockUsable() noexcept {
  OSTime::initCpuClock();
  return cpuClock.threadCpuClockAvailable.load(std::memory_order_relaxed);
}

int64_t statisticsCpuTime(pid_t tid, bool total) noexcept {
  util::BStringBuffer buffer;
  if (ProcStat::readTaskStat(&buffer, tid) == nullptr) return -1;
  // Parsed before the buffer is released, and only the number outlives it.
  int64_t result = OSTime::cpuTimeFromStat(ProcStat::text(&buffer), total);
  ProcStat::freeBuffer(&buffer);
  return result;
}

}  // namespace

int64_t OSTime::currentTimeMillis() noexcept {
  timeval now = wallClock();
  // Integer division drops the partial millisecond: 5 s and 999,999 us give 5,999.
  return static_cast<int64_t>(now.tv_sec) * 1'000 + now.tv_usec / 1'000;
}

int64_t OSTime::currentTimeMicros() noexcept {
  timeval now = wallClock();
  return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_usec;
}

// Monotonic readings have an arbitrary origin, so only differences between two results mean
// anything. On the fallback path a change to the system clock shows up in those differences.
int64_t OSTime::nanoTime() noexcept {
  if (PosixClock::isMonotonicAvailable()) {
    timespec now;
    if (PosixClock::getTime(CLOCK_MONOTONIC, &now) != 0) {
      OSFailure::reportErrno("clock_gettime() failed", QKRN_MODULE_PATH, __LINE__);
    }
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
  }
  timeval now = wallClock();
  return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_usec * 1'000;
}

void OSTime::localTime(LocalTimeFields* fields) noexcept {
  localTimeAt(wallClock(), fields);
}

void OSTime::localTimeAt(const timeval& reading, LocalTimeFields* fields) noexcept {
  time_t seconds = reading.tv_sec;
  tm broken;
  if (localtime_r(&seconds, &broken) == nullptr) {
    OSFailure::reportErrno("localtime_r failed", QKRN_MODULE_PATH, __LINE__);
  }
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  fields->year = broken.tm_year + 1900;
  fields->month = broken.tm_mon + 1;
  fields->day = broken.tm_mday;
  fields->hour = broken.tm_hour;
  fields->minute = broken.tm_min;
  fields->second = broken.tm_sec;
  fields->millisecond = static_cast<int32_t>(reading.tv_usec / 1'000);
}

int32_t OSTime::loadAverage(double* samples, int32_t count) noexcept {
  return getloadavg(samples, count);
}

void OSTime::initCpuClock() noexcept {
  // Threads arriving together may all pass this check; each then computes and stores its own
  // result.
  if (cpuClock.tickNanos.load(std::memory_order_acquire) != 0) return;
  long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) ticksPerSecond = 100;
  bool available = false;
  clockid_t clock;
  timespec resolution;
  // The caller's own clock serves as the probe: only the yes or no is kept, never the clock id. A
  // resolution of one second or coarser counts as unavailable.
  if (PosixClock::isMonotonicAvailable() && pthread_getcpuclockid(pthread_self(), &clock) == 0 &&
      PosixClock::getResolution(clock, &resolution) == 0 && resolution.tv_sec == 0) {
    available = true;
  }
  cpuClock.threadCpuClockAvailable.store(available, std::memory_order_relaxed);
  // Must stay the last store: its release publishes the flag above to whoever acquires a non-zero
  // tick. With 100 ticks per second the value is 10,000,000.
  cpuClock.tickNanos.store(kNanosPerSecond / ticksPerSecond, std::memory_order_release);
}

int64_t OSTime::tickNanos() noexcept {
  initCpuClock();
  return cpuClock.tickNanos.load(std::memory_order_acquire);
}

int64_t OSTime::currentThreadCpuTime(bool total) noexcept {
  if (total && threadCpuClockUsable()) {
    int64_t time = readCpuClock(CLOCK_THREAD_CPUTIME_ID);
    if (time >= 0) return time;
  }
  return statisticsCpuTime(static_cast<pid_t>(syscall(SYS_gettid)), total);
}

// The handle matters only for the total and must still name a valid thread then; tid serves the
// fallback, also when the clock read fails.
int64_t OSTime::threadCpuTime(pthread_t thread, pid_t tid, bool total) noexcept {
  clockid_t clock;
  if (total && threadCpuClockUsable() && pthread_getcpuclockid(thread, &clock) == 0) {
    int64_t time = readCpuClock(clock);
    if (time >= 0) return time;
  }
  return statisticsCpuTime(tid, total);
}

// With 10 ms ticks, 250 user and 50 system ticks give 3,000,000,000 for the total and
// 2,500,000,000 for user time alone. Overflow in the sum or the product answers -1 rather than a
// wrapped value.
int64_t OSTime::cpuTimeFromStat(const char* statText, bool total) noexcept {
  int64_t ticks = ProcStat::userTime(statText);
  if (ticks < 0) return -1;
  if (total) {
    int64_t systemTicks = ProcStat::systemTime(statText);
    if (systemTicks < 0 || __builtin_add_overflow(ticks, systemTicks, &ticks)) return -1;
  }
  int64_t nanos;
  if (__builtin_mul_overflow(ticks, tickNanos(), &nanos)) return -1;
  return nanos;
}

// The GC-aware twins: the plain operation inside a GC-safe region.
using util::runGCSafe;

int64_t OSTime::currentTimeMillis_gc_aware() noexcept {
  return runGCSafe([] { return currentTimeMillis(); });
}

int64_t OSTime::currentTimeMicros_gc_aware() noexcept {
  return runGCSafe([] { return currentTimeMicros(); });
}

int64_t OSTime::nanoTime_gc_aware() noexcept {
  return runGCSafe([] { return nanoTime(); });
}

void OSTime::localTime_gc_aware(LocalTimeFields* fields) noexcept {
  // The caller's fields are written inside the region, not after it.
  runGCSafe([&] { localTime(fields); });
}

int64_t OSTime::currentThreadCpuTime_gc_aware(bool total) noexcept {
  return runGCSafe([&] { return currentThreadCpuTime(total); });
}

int64_t OSTime::threadCpuTime_gc_aware(pthread_t thread, pid_t tid, bool total) noexcept {
  return runGCSafe([&] { return threadCpuTime(thread, tid, total); });
}

}  // namespace qkrn::os
