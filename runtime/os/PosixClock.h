// The monotonic clock, bound at run time. PosixClock decides once whether the
// system offers a monotonic clock; if so it binds clock_gettime and
// clock_getres by name from the real-time library, so that the kernel also
// starts where the C library lacks them, and prepares the condition-variable
// attribute with which every Event waits on that clock.
//
// Without the real-time library or a monotonic clock nothing fails: nano time
// falls back to the wall clock and events wait on the wall clock.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstddef>

namespace qkrn::os {

struct PosixClock {
  using ClockFunction = int (*)(clockid_t, timespec*);

  // Binds the clock functions and prepares the condition attribute. Runs its
  // work once; later and concurrent calls wait for that one run and return.
  static void init() noexcept;
  static void init_gc_aware() noexcept;
  // init unless it has already run; every other operation calls it first.
  static void ensureInit() noexcept;

  static bool isMonotonicAvailable() noexcept;
  // The bound clock_gettime and clock_getres, returning their results. Only
  // while the monotonic clock is available.
  static int getTime(clockid_t clock, timespec* time) noexcept;
  static int getResolution(clockid_t clock, timespec* resolution) noexcept;
  // pthread_cond_init with the monotonic attribute; its result. Only while
  // the monotonic clock is available.
  static int initCondition(pthread_cond_t* condition) noexcept;
  // Initialises the attribute (fatal when that fails) and sets its clock to
  // CLOCK_MONOTONIC; true when the clock was accepted.
  static bool initConditionAttribute() noexcept;

  // Test seam: the names under which init looks for the real-time library,
  // tried in order. Takes effect only before init has run.
  static void setLibraryNamesForTesting(const char* const* names, size_t count) noexcept;
};

}  // namespace qkrn::os
