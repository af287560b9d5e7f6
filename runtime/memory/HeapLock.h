// The memory manager's heap lock: a count taken from 0 to 1 by
// compare-and-swap for the holder, raised by one for each waiter; a release
// that finds waiters sets an auto-reset event that lets one through. Not
// recursive. From the first attempt to take it until its release is over,
// the calling thread is in a no-suspend section (OSThread): Thread.suspend
// never leaves a thread stopped where a collection would wait for it.
#pragma once

#include <cstdint>

#include "runtime/common/AtomicOps.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"

namespace qkrn::memory {

struct HeapLock {
  // Start-up: count 0 and the event.
  static void init() noexcept;

  static bool tryLock() noexcept {
    os::OSThread::enterNoSuspendSection();
    if (common::AtomicOps::cas32(&count, 0, 1) != 0) return true;
    os::OSThread::leaveNoSuspendSection();
    return false;
  }
  // Fast path, then the slow path; the slow path answers 1 when it waited.
  static void lockFast() noexcept {
    if (!tryLock()) lock();
  }
  static void unlockFast() noexcept {
    if (common::AtomicOps::cas32(&count, 1, 0)) {
      os::OSThread::leaveNoSuspendSection();
    } else {
      unlock();
    }
  }
  // The slow lock for threads that are GC-safe already or not managed:
  // yields once, queues by raising the count, and waits for the event when
  // the lock was held.
  static int lock() noexcept;
  // The slow lock from managed code: GC-safe while it yields, polls for a
  // safepoint after every failed compare-and-swap, and waits GC-safe, so a
  // collection never waits for a thread queued on the heap lock.
  static int lock_gc_aware() noexcept;
  static void unlock() noexcept;

 private:
  static int queue() noexcept;

 public:
  static bool isHeld() noexcept { return __atomic_load_n(&count, __ATOMIC_ACQUIRE) != 0; }

  static constinit inline uint32_t count = 0;
  static constinit inline os::Event event = {};
};

}  // namespace qkrn::memory
