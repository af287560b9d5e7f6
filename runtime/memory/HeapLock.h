// The memory manager's heap lock: one 32-bit word, 0 when free, 1 when held,
// 2 when held and a thread may sleep on it. A thread that finds it held spins
// a while (the holder's sections are short: a refill, a block from a list),
// then marks the word 2 and sleeps on it; a release that finds 2 wakes one
// sleeper, which competes for the word again with any thread arriving then.
// Nobody is handed the lock while it sleeps, so a release never waits for a
// wake-up to finish, and many allocating threads do not form a convoy behind
// it. Not recursive. From the first attempt to take it until its release is
// over, the calling thread is in a no-suspend section (OSThread):
// Thread.suspend never leaves a thread stopped where a collection would wait
// for it.
#pragma once

#include <cstdint>

#include "runtime/common/AtomicOps.h"
#include "runtime/os/OSThread.h"

namespace qkrn::memory {

struct HeapLock {
  static constexpr uint32_t FREE = 0;
  static constexpr uint32_t HELD = 1;
  static constexpr uint32_t HELD_WITH_SLEEPERS = 2;
  // Attempts at the word before a thread sleeps on it.
  static constexpr int SPINS = 200;

  // Start-up: the lock is free.
  static void init() noexcept;

  static bool tryLock() noexcept {
    os::OSThread::enterNoSuspendSection();
    if (common::AtomicOps::cas32(&count, FREE, HELD) != 0) return true;
    os::OSThread::leaveNoSuspendSection();
    return false;
  }
  // Fast path, then the slow path; the slow path answers 1 when it found the
  // lock held.
  static void lockFast() noexcept {
    if (!tryLock()) lock();
  }
  static void unlockFast() noexcept {
    if (common::AtomicOps::cas32(&count, HELD, FREE)) {
      os::OSThread::leaveNoSuspendSection();
    } else {
      unlock();
    }
  }
  // The slow lock for threads that are GC-safe already or not managed.
  static int lock() noexcept;
  // The slow lock from managed code: polls for a safepoint while it spins
  // and sleeps GC-safe, so a collection never waits for a thread queued on
  // the heap lock.
  static int lock_gc_aware() noexcept;
  static void unlock() noexcept;

  static bool isHeld() noexcept { return __atomic_load_n(&count, __ATOMIC_ACQUIRE) != FREE; }

  static constinit inline uint32_t count = FREE;
};

}  // namespace qkrn::memory
