// Waiting for a thin lock that another thread holds. Every such waiter sets
// the object's flat-contention bit, so that the holder's exit takes the slow
// path and inflates the lock, and then waits on the monitor of one shared,
// static wait object for at most 128 ms at a time, until the object's word is
// free of holders or inflated. A notification wakes every back-off in the
// process; each re-checks its own object.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct Monitor;

struct FlatContention {
  static constexpr int64_t kBackOffMillis = 128;

  // Start-up: inflates the static wait object's lock.
  static bool init(ExecEnv* self) noexcept;
  // The wait object as a reference.
  static uint64_t waitObject() noexcept;
  static Monitor* waitMonitor() noexcept;

  static void lock(ExecEnv* self) noexcept;
  static void unlock(ExecEnv* self) noexcept;
  static void notifyWaiters(ExecEnv* self) noexcept;

  // Entered with the state already BLOCKED; returns when the object's word
  // is free of holders or inflated.
  static void backOff(ExecEnv* self, uint64_t ref) noexcept;
};

}  // namespace qkrn::thread::sync
