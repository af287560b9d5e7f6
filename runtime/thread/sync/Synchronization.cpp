#include "runtime/thread/sync/Synchronization.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/HeavySync.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"

namespace qkrn::thread::sync {

namespace {

using common::AtomicOps;
using excepts::ExceptionCode;
using excepts::StandardExceptions;

enum class Thin { kAcquired, kContended, kOverflow };

bool cas(uint64_t ref, uint32_t expected, uint32_t value) noexcept {
  return AtomicOps::cas32(LockWord::of(ref), expected, value) != 0;
}

// One more hold by the current holder, unless the count is full.
Thin reenter(uint64_t ref, uint32_t w) noexcept {
  if ((w & LockWord::RCNT_MASK) == LockWord::RCNT_MASK) return Thin::kOverflow;
  // Only the holder changes RCNT; other threads' compare-and-swaps on the
  // word fail and leave it as it is.
  AtomicOps::add32(LockWord::of(ref), LockWord::RCNT_INC);
  return Thin::kAcquired;
}

// The thin steps of a monitor entry on a word that is not inflated.
Thin tryThin(ExecEnv* self, uint64_t ref, uint32_t w) noexcept {
  if (w == 0) return cas(ref, 0, self->tmaskLocked1) ? Thin::kAcquired : Thin::kContended;
  uint32_t owner = w & LockWord::OWNER_MASK;
  if (owner == self->tmaskFree) {
    if ((w & LOCKWORD_OWNER_HELD_MASK) == self->tmaskLocked1) return reenter(ref, w);
    // Reserved for this thread and held by nobody: the owner's own entry.
    if (w == self->tmaskFree) {
      return cas(ref, w, self->tmaskLocked1) ? Thin::kAcquired : Thin::kContended;
    }
    return Thin::kContended;
  }
  if (owner == 0) return Thin::kContended;
  if (cas(ref, owner, owner | self->tmaskOther)) return Thin::kAcquired;
  uint32_t now = LockWord::load(ref);
  if ((now & LOCKWORD_OTHER_OR_SHAPE) == self->tmaskOther) return reenter(ref, now);
  return Thin::kContended;
}

// Gives up one thin hold of `self` without inflating, then wakes the threads
// backing off on the object: the step when the monitor that should take the
// holds cannot be had. The pending exception (the allocation's) stays.
void releaseThinHold(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  if (w & LockWord::RCNT_MASK) {
    AtomicOps::add32(LockWord::of(ref), -static_cast<int32_t>(LockWord::RCNT_INC));
  } else if ((w & LOCKWORD_OWNER_HELD_MASK) == self->tmaskLocked1) {
    __atomic_store_n(LockWord::of(ref), self->tmaskFree, __ATOMIC_RELEASE);
  } else {
    // OTHER cleared; the reservation stays.
    AtomicOps::and32(LockWord::of(ref), ~LockWord::OTHER_MASK);
  }
  if (LockWord::isFlatContended(ref)) {
    uint64_t pending = self->exceptionObj;
    self->exceptionObj = 0;
    FlatContention::notifyWaiters(self);
    self->exceptionObj = pending;
  }
}

}  // namespace

bool Synchronization::enter(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  if (w == self->tmaskFree && cas(ref, w, self->tmaskLocked1)) return true;
  return lockSlow(self, ref);
}

bool Synchronization::exit(ExecEnv* self, uint64_t ref) noexcept {
  if (!LockWord::isFlatContended(ref) && LockWord::load(ref) == self->tmaskLocked1) {
    __atomic_store_n(LockWord::of(ref), self->tmaskFree, __ATOMIC_RELEASE);
    return true;
  }
  return unlockSlow(self, ref);
}

bool Synchronization::lockSlow(ExecEnv* self, uint64_t ref) noexcept {
  bool contended = false;
  for (;;) {
    uint32_t w = LockWord::load(ref);
    if (LockWord::isInflated(w)) return HeavySync::enterMonitor(self, ref, Monitors::ofWord(w));
    switch (tryThin(self, ref, w)) {
      case Thin::kAcquired:
        if (!contended) return true;
        // A lock that was once contended becomes a monitor while its new
        // holder holds it. Without a monitor the entry fails: the hold just
        // taken goes back before the error is raised.
        self->setRunningState();
        if (switchToHeavySync(self, ref)) return true;
        releaseThinHold(self, ref);
        return false;
      case Thin::kOverflow:
        // Four holds: they move into a monitor, and the fifth is taken there.
        if (!switchToHeavySync(self, ref)) return false;
        continue;
      case Thin::kContended:
        if (!contended) {
          self->setBlockedState(ref);
          contended = true;
        }
        FlatContention::backOff(self, ref);
        continue;
    }
  }
}

bool Synchronization::unlockSlow(ExecEnv* self, uint64_t ref) noexcept {
  for (;;) {
    uint32_t w = LockWord::load(ref);
    if (LockWord::isInflated(w)) {
      if (!LockWord::isFlatContended(ref)) LockWord::setFlatContention(ref);
      Monitor* m = Monitors::ofWord(w);
      if (m == nullptr || !Monitor::exit(m, self)) {
        StandardExceptions::throwCode(self, ExceptionCode::IllegalMonitorStateException);
        return false;
      }
      return true;
    }
    if ((w & LOCKWORD_OWNER_HELD_MASK) == self->tmaskLocked1) {
      if (LockWord::isFlatContended(ref)) {
        // The exit hands the lock over through a monitor; without one it
        // still lets go before raising the allocation's error.
        if (!switchToHeavySync(self, ref)) {
          releaseThinHold(self, ref);
          return false;
        }
        continue;
      }
      if (w & LockWord::RCNT_MASK) {
        AtomicOps::add32(LockWord::of(ref), -static_cast<int32_t>(LockWord::RCNT_INC));
      } else {
        __atomic_store_n(LockWord::of(ref), self->tmaskFree, __ATOMIC_RELEASE);
      }
      return true;
    }
    if ((w & LOCKWORD_OTHER_OR_SHAPE) == self->tmaskOther) {
      if (LockWord::isFlatContended(ref)) {
        // The exit hands the lock over through a monitor; without one it
        // still lets go before raising the allocation's error.
        if (!switchToHeavySync(self, ref)) {
          releaseThinHold(self, ref);
          return false;
        }
        continue;
      }
      if (w & LockWord::RCNT_MASK) {
        AtomicOps::add32(LockWord::of(ref), -static_cast<int32_t>(LockWord::RCNT_INC));
      } else {
        // OTHER cleared; the reservation stays.
        AtomicOps::and32(LockWord::of(ref), ~LockWord::OTHER_MASK);
      }
      return true;
    }
    StandardExceptions::throwCode(self, ExceptionCode::IllegalMonitorStateException);
    return false;
  }
}

bool Synchronization::switchToHeavySync(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  uint32_t holds = LockWord::holdCount(w);
  Monitor* m = Monitors::allocate(self, ref);
  if (m == nullptr) return false;
  for (uint32_t i = 0; i < holds; ++i) m->counting()->enter_gc_aware(self);
  __atomic_store_n(LockWord::of(ref), Monitor::inflatedWord(static_cast<uint32_t>(m->monitorID)),
                   __ATOMIC_RELEASE);
  AtomicOps::fence();
  if (!LockWord::isFlatContended(ref)) {
    LockWord::setFlatContention(ref);
  } else {
    FlatContention::notifyWaiters(self);
  }
  return true;
}

bool Synchronization::forceInflate(ExecEnv* self, uint64_t ref) noexcept {
  if (!enter(self, ref)) return false;
  if (!LockWord::isInflated(LockWord::load(ref)) && !switchToHeavySync(self, ref)) {
    releaseThinHold(self, ref);
    return false;
  }
  return exit(self, ref);
}

uint32_t Synchronization::releaseAll(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  if (!LockWord::isInflated(w)) {
    uint32_t count = LockWord::holdCount(w);
    for (uint32_t i = 0; i < count; ++i) exit(self, ref);
    return count;
  }
  return Monitor::releaseAll(Monitors::ofWord(w), self);
}

bool Synchronization::reacquire(ExecEnv* self, uint64_t ref, uint32_t count) noexcept {
  uint32_t w = LockWord::load(ref);
  if (!LockWord::isInflated(w)) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!enter(self, ref)) return false;
    }
    return true;
  }
  Monitor::reacquire(Monitors::ofWord(w), self, count);
  return true;
}

}  // namespace qkrn::thread::sync
