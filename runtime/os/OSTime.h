// The kernel's times: wall-clock milliseconds and microseconds, monotonic
// nanoseconds (the wall clock when no monotonic clock exists), the local date
// and time for log time stamps, the load average and the CPU time of threads.
//
// A failed gettimeofday, localtime_r or bound clock_gettime is a fatal OS
// failure; CPU-time queries answer -1 instead of failing.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstdint>

#include "runtime/os/TimeFields.h"

namespace qkrn::os {

struct OSTime {
  // gettimeofday: seconds * 1,000 + microseconds / 1,000.
  static int64_t currentTimeMillis() noexcept;
  static int64_t currentTimeMillis_gc_aware() noexcept;
  // gettimeofday: seconds * 1,000,000 + microseconds.
  static int64_t currentTimeMicros() noexcept;
  static int64_t currentTimeMicros_gc_aware() noexcept;
  // The monotonic clock in nanoseconds; without it the wall clock.
  static int64_t nanoTime() noexcept;
  static int64_t nanoTime_gc_aware() noexcept;

  // The local date and time now, from a single wall-clock reading, so that
  // the second and the millisecond belong to the same instant.
  static void localTime(LocalTimeFields* fields) noexcept;
  static void localTime_gc_aware(LocalTimeFields* fields) noexcept;
  // The local date and time of a given wall-clock reading.
  static void localTimeAt(const timeval& reading, LocalTimeFields* fields) noexcept;

  // getloadavg: the number of samples stored, or -1.
  static int32_t loadAverage(double* samples, int32_t count) noexcept;

  // Takes the clock-tick length and whether a per-thread CPU clock exists.
  // Runs once; the CPU-time queries call it themselves when needed.
  static void initCpuClock() noexcept;
  // The length of one clock tick of the statistics files, in nanoseconds.
  static int64_t tickNanos() noexcept;

  // CPU time in nanoseconds, or -1. total asks for user plus system time;
  // only the total can come from a CPU clock, user time alone always comes
  // from the thread's statistics file.
  static int64_t currentThreadCpuTime(bool total) noexcept;
  static int64_t currentThreadCpuTime_gc_aware(bool total) noexcept;
  // Another thread, named by its handle and its kernel thread id.
  static int64_t threadCpuTime(pthread_t thread, pid_t tid, bool total) noexcept;
  static int64_t threadCpuTime_gc_aware(pthread_t thread, pid_t tid, bool total) noexcept;
  // The statistics fallback on the text of a thread's stat file: user time,
  // plus system time when total, in nanoseconds; -1 when a field is missing.
  static int64_t cpuTimeFromStat(const char* statText, bool total) noexcept;
};

}  // namespace qkrn::os
