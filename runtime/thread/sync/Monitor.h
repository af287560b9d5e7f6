// An inflated Java monitor: a counting recursive mutex, the list of threads
// in Object.wait (newest first), and a weak reference back to the object. Its
// number sits in the object's lock word and indexes the table of Monitors.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/thread/sync/CountingCriticalSection.h"

namespace qkrn::thread::sync {

// One waiter of Object.wait, living in the waiting thread's frame.
using Waiter = jobject::WaiterLayout;

struct Monitor : jobject::MonitorLayout {
  CountingCriticalSection* counting() noexcept {
    return static_cast<CountingCriticalSection*>(&lock);
  }
  ExecEnv* holder() const noexcept { return lock.owner; }
  uint32_t holds() const noexcept { return lock.lockCount; }

  // A monitor for the object of `ref`, not yet numbered; null (with the
  // OutOfMemoryError "Not enough memory to allocate monitor" pending on the
  // current thread) when the pool or the weak reference gives out.
  static Monitor* create(uint64_t ref) noexcept;
  static void free(Monitor* m) noexcept;
  // Releases every hold of the caller; answers how many there were.
  static uint32_t releaseAll(Monitor* m, ExecEnv* self) noexcept;
  static void reacquire(Monitor* m, ExecEnv* self, uint32_t count) noexcept;
  // False when the caller does not hold it.
  static bool exit(Monitor* m, ExecEnv* self) noexcept;
  // The object's reference, or 0 once it died or was detached.
  static uint64_t objectOf(const Monitor* m) noexcept;
  static bool isObjectDead(const Monitor* m) noexcept { return objectOf(m) == 0; }
  // The inflated lock word of a monitor number.
  static constexpr uint32_t inflatedWord(uint32_t id) noexcept {
    return (id << LOCKWORD_MONITOR_ID_SHIFT) | LOCKWORD_SHAPE;
  }
};

static_assert(sizeof(Monitor) == MONITOR_POOL_ELEMENT);

}  // namespace qkrn::thread::sync
