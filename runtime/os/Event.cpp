/*
 * Implements a waitable flag in which set, reset, poll and timedWait touch signalled only with the
 * mutex held. A wait without limit and one with a timeout share timedWait, which sleeps on the
 * condition and decides its answer from the flag. Timeouts become absolute times through deadline
 * and deadlineAfter, on the same clock that init gives the condition. An event must pass through
 * init before use and destroy after its last use; newEvent and deleteEvent combine these steps
 * with allocation.
 */
#include "runtime/os/Event.h"

#include <sys/time.h>

#include <cerrno>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/PosixClock.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

[[noreturn]] void fail(int code, const char* call, int line) noexcept {
  OSFailure::report(code, call, QKRN_MODULE_PATH, line);
}

void checked(int result, const char* call, int line) noexcept {
  // The pthread calls return their error code and do not set errno, so the result itself is what
  // gets reported.
  if (result != 0) fail(result, call, line);
}

// A macro, so that __LINE__ is the line of the failing call and not one inside checked.
#define QKRN_EVENT_CALL(call, text) checked(call, text, __LINE__)

}  // namespace

Event* Event::init(Event* event, bool manualReset) noexcept {
  QKRN_EVENT_CALL(pthread_mutex_init(&event->mutex, nullptr), "pthread_mutex_init() failed");
  // This choice must match the one in deadline. A condition on one clock with a deadline read from
  // the other would time out at the wrong moment.
  if (PosixClock::isMonotonicAvailable()) {
    QKRN_EVENT_CALL(PosixClock::initCondition(&event->condition), "pthread_cond_init() failed");
  } else {
    QKRN_EVENT_CALL(pthread_cond_init(&event->condition, nullptr), "pthread_cond_init() failed");
  }
  event->manualReset = manualReset ? 1 : 0;
  event->signalled = 0;
  return event;
}

void Event::destroy(Event* event) noexcept {
  QKRN_EVENT_CALL(pthread_cond_destroy(&event->condition), "pthread_cond_destroy() failed");
  QKRN_EVENT_CALL(pthread_mutex_destroy(&event->mutex), "pthread_mutex_destroy() failed");
}

void Event::lock(Event* event) noexcept {
  QKRN_EVENT_CALL(pthread_mutex_lock(&event->mutex), "pthread_mutex_lock() failed");
}

void Event::unlock(Event* event) noexcept {
  QKRN_EVENT_CALL(pthread_mutex_unlock(&event->mutex), "pthread_mutex_unlock() failed");
}

void Event::set(Event* event) noexcept {
  lock(event);
  // The flag does not count: two sets before a waiter returns release only one waiter of an
  // auto-reset event.
  event->signalled = 1;
  // After a manual-reset set every waiter may go on, so all are woken. Only one waiter can consume
  // an auto-reset set, so waking more would be wasted.
  if (event->manualReset) {
    QKRN_EVENT_CALL(pthread_cond_broadcast(&event->condition), "pthread_cond_broadcast() failed");
  } else {
    QKRN_EVENT_CALL(pthread_cond_signal(&event->condition), "pthread_cond_signal() failed");
  }
  unlock(event);
}

void Event::reset(Event* event) noexcept {
  lock(event);
  event->signalled = 0;
  unlock(event);
}

bool Event::poll(Event* event) noexcept {
  lock(event);
  bool signalled = event->signalled != 0;
  // Read and clear happen under one hold of the mutex, so two pollers cannot both consume the same
  // set.
  if (!event->manualReset) event->signalled = 0;
  unlock(event);
  return signalled;
}

int32_t Event::wait(Event* event) noexcept {
  return timedWait(event, kInfinite);
}

void Event::deadline(timespec* now) noexcept {
  if (PosixClock::isMonotonicAvailable()) {
    if (PosixClock::getTime(CLOCK_MONOTONIC, now) != 0) {
      OSFailure::reportErrno("clock_gettime() failed", QKRN_MODULE_PATH, __LINE__);
    }
    return;
  }
  timeval wall;
  if (gettimeofday(&wall, nullptr) != 0) {
    OSFailure::reportErrno("gettimeofday() failed", QKRN_MODULE_PATH, __LINE__);
  }
  now->tv_sec = wall.tv_sec;
  now->tv_nsec = wall.tv_usec * 1'000;
}

timespec Event::deadlineAfter(const timespec& now, int64_t timeoutMillis) noexcept {
  // The whole seconds are capped and the rest of the milliseconds is added as nanoseconds. From 10
  // s 900,000,000 ns, a timeout of 2,250 ms gives 12 s 1,150,000,000 ns, carried to 13 s
  // 150,000,000 ns. One carry is enough, since both nanosecond parts are below one second.
  int64_t seconds = timeoutMillis / 1'000;
  if (seconds > kMaxWaitSeconds) seconds = kMaxWaitSeconds;
  timespec result;
  result.tv_sec = now.tv_sec + seconds;
  result.tv_nsec = now.tv_nsec + (timeoutMillis % 1'000) * 1'000'000;
  if (result.tv_nsec >= kNanosPerSecond) {
    result.tv_sec += 1;
    result.tv_nsec -= kNanosPerSecond;
  }
  return result;
}

int32_t Event::timedWait(Event* event, int64_t timeoutMillis) noexcept {
  lock(event);
  int result = 0;
  // An event that is already set is answered without sleeping or reading the clock.
  if (event->signalled == 0) {
    if (timeoutMillis == kInfinite) {
      while (event->signalled == 0 && result == 0) {
        // The wait releases the mutex while asleep and holds it again on return. It may also
        // return without a set, so the flag is read again each time.
        result = pthread_cond_wait(&event->condition, &event->mutex);
      }
    } else {
      timespec now;
      deadline(&now);
      timespec until = deadlineAfter(now, timeoutMillis);
      // The deadline is absolute, so going round the loop again does not lengthen the total wait.
      while (event->signalled == 0 && result == 0) {
        result = pthread_cond_timedwait(&event->condition, &event->mutex, &until);
      }
    }
  }
  // A set flag answers "signalled" whatever the wait returned: a set that
  // arrived while a timed-out waiter took the mutex back is consumed here
  // rather than lost.
  if (event->signalled != 0) {
    if (!event->manualReset) event->signalled = 0;
    unlock(event);
    return kSignalled;
  }
  unlock(event);
  // With the flag still clear, the loop can only have ended on a nonzero result, and a timeout is
  // the one expected here.
  if (result != ETIMEDOUT) fail(result, "pthread_cond_[timed]wait() failed", __LINE__);
  return kTimedOut;
}

}  // namespace qkrn::os

namespace qkrn::os {

using memory::rtalloc::RuntimeAllocator;
using util::runGCSafe;

Event* Event::newEvent(Event** slot) noexcept {
  auto* event =
      static_cast<Event*>(RuntimeAllocator::checkedMallocTable()->allocate(sizeof(Event)));
  if (event == nullptr) return nullptr;
  // Slot events are auto-reset, and the slot receives the event only once it is ready for use.
  init(event, false);
  *slot = event;
  return event;
}

void Event::deleteEvent(Event** slot) noexcept {
  // The slot still holds the old address afterwards, so it must not be used again until newEvent
  // refills it.
  destroy(*slot);
  RuntimeAllocator::checkedMallocTable()->release(*slot);
}

Event* Event::get(Event** slot) noexcept {
  return *slot;
}

// The GC-aware twins: the plain operation inside a GC-safe region.
Event* Event::init_gc_aware(Event* event, bool manualReset) noexcept {
  return runGCSafe([&] { return init(event, manualReset); });
}

void Event::destroy_gc_aware(Event* event) noexcept {
  runGCSafe([&] { destroy(event); });
}

void Event::set_gc_aware(Event* event) noexcept {
  runGCSafe([&] { set(event); });
}

void Event::reset_gc_aware(Event* event) noexcept {
  runGCSafe([&] { reset(event); });
}

int32_t Event::wait_gc_aware(Event* event) noexcept {
  return runGCSafe([&] { return wait(event); });
}

int32_t Event::timedWait_gc_aware(Event* event, int64_t timeoutMillis) noexcept {
  return runGCSafe([&] { return timedWait(event, timeoutMillis); });
}

void Event::lock_gc_aware(Event* event) noexcept {
  // The mutex stays held after the region ends, and the same thread has to unlock it.
  runGCSafe([&] { lock(event); });
}

void Event::unlock_gc_aware(Event* event) noexcept {
  runGCSafe([&] { unlock(event); });
}

void Event::deadline_gc_aware(timespec* now) noexcept {
  runGCSafe([&] { deadline(now); });
}

}  // namespace qkrn::os
