// The kernel's one-bit signalling primitive: a flag guarded by a mutex, with a
// condition variable on which threads wait until the flag is set. Thread
// interrupts and parking, Object.wait, Thread.sleep, the signal dispatcher's
// hand-over, the collector's stop-the-world protocol and the start-up
// hand-shake of native threads all sleep on events.
//
// A manual-reset event stays set until reset and a set wakes every waiter; an
// auto-reset event wakes one waiter, and the waiter (or poll) that returns
// consumes the set. An event is identified by the address of its record.
//
// Every failing call is a fatal OS failure naming the call.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qkrn::os {

struct Event {
  // Results of a timed wait.
  static constexpr int32_t kSignalled = 1;
  static constexpr int32_t kTimedOut = 2;
  // The timeout that waits without limit.
  static constexpr int64_t kInfinite = -1;
  // The longest wait, in whole seconds, that a deadline may lie ahead.
  static constexpr int64_t kMaxWaitSeconds = 50'000'000;

  pthread_mutex_t mutex;     // guards the two flags; not recursive
  pthread_cond_t condition;  // bound to the monotonic clock when it is usable
  uint8_t manualReset;       // 1: stays set until reset
  uint8_t signalled;         // the event's state

  static Event* init(Event* event, bool manualReset) noexcept;
  static Event* init_gc_aware(Event* event, bool manualReset) noexcept;
  // Destroys the condition, then the mutex.
  static void destroy(Event* event) noexcept;
  static void destroy_gc_aware(Event* event) noexcept;
  static void set(Event* event) noexcept;
  static void set_gc_aware(Event* event) noexcept;
  static void reset(Event* event) noexcept;
  static void reset_gc_aware(Event* event) noexcept;
  // timedWait without limit.
  static int32_t wait(Event* event) noexcept;
  static int32_t wait_gc_aware(Event* event) noexcept;
  // Waits until the event is set (kSignalled) or the timeout in milliseconds
  // passes (kTimedOut); kInfinite waits without limit. A set that arrives as
  // the wait times out is never lost: a set flag always answers kSignalled.
  static int32_t timedWait(Event* event, int64_t timeoutMillis) noexcept;
  static int32_t timedWait_gc_aware(Event* event, int64_t timeoutMillis) noexcept;
  // Reads the flag; an auto-reset event is cleared by the read.
  static bool poll(Event* event) noexcept;
  static void lock(Event* event) noexcept;
  static void lock_gc_aware(Event* event) noexcept;
  static void unlock(Event* event) noexcept;
  static void unlock_gc_aware(Event* event) noexcept;
  // The current time on the clock that the events' conditions measure.
  static void deadline(timespec* now) noexcept;
  static void deadline_gc_aware(timespec* now) noexcept;
  // The absolute deadline of a wait of timeoutMillis (>= 0) from now.
  static timespec deadlineAfter(const timespec& now, int64_t timeoutMillis) noexcept;

  // Event slots: a caller-owned 8-byte slot holding an event made by
  // newEvent. newEvent answers null and leaves the slot alone when memory is
  // short; deleteEvent destroys and frees the event but leaves the slot.
  static Event* newEvent(Event** slot) noexcept;
  static void deleteEvent(Event** slot) noexcept;
  static Event* get(Event** slot) noexcept;
};

static_assert(std::is_standard_layout_v<Event>);
static_assert(sizeof(Event) == 96 && alignof(Event) == 8);
static_assert(offsetof(Event, mutex) == 0 && offsetof(Event, condition) == 40 &&
              offsetof(Event, manualReset) == 88 && offsetof(Event, signalled) == 89);

}  // namespace qkrn::os
