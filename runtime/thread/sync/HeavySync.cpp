/*
 * Enters and leaves an object's lock through its monitor, inflating the lock word first where
 * needed. A zero word is swapped for the word of a newly allocated monitor, while a thin word goes
 * through forceInflate. Either way the word is loaded again before entry, because another thread's
 * monitor may have won.
 */
#include "runtime/thread/sync/HeavySync.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/Synchronization.h"

namespace qkrn::thread::sync {

bool HeavySync::enterMonitor(ExecEnv* self, uint64_t ref, Monitor* m) noexcept {
  self->setBlockedState(ref);
  m->counting()->enter_gc_aware(self);
  self->setRunningState();
  return true;
}

bool HeavySync::monitorEnter(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  if (!LockWord::isInflated(w)) {
    if (w == 0) {
      Monitor* m = Monitors::allocate(self, ref);
      if (m == nullptr) return false;
      uint32_t inflated = Monitor::inflatedWord(static_cast<uint32_t>(m->monitorID));
      for (;;) {
        if (common::AtomicOps::cas32(LockWord::of(ref), 0, inflated)) break;
        w = LockWord::load(ref);
        if (w != 0) {
          // Someone else got there first; reclaim frees the unused monitor.
          memory::gref::WeakGlobalReference::clear(m->objectRef);
          break;
        }
        // Reached when the swap failed but the word reads 0 again, so the same monitor is tried
        // once more.
        self->gcPoll();
      }
    }
    // A thin word that is not free is inflated as forceInflate does it, by
    // entering the thin lock and inflating it while holding it.
    if (!LockWord::isInflated(LockWord::load(ref)) && !Synchronization::forceInflate(self, ref)) {
      return false;
    }
  }
  return enterMonitor(self, ref, Monitors::ofWord(LockWord::load(ref)));
}

bool HeavySync::monitorExit(ExecEnv* self, uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  Monitor* m = LockWord::isInflated(w) ? Monitors::ofWord(w) : nullptr;
  // A thin or free word gives no monitor, so even a caller that holds the thin lock gets the
  // exception here.
  if (m == nullptr || !Monitor::exit(m, self)) {
    excepts::StandardExceptions::throwCode(self,
                                           excepts::ExceptionCode::IllegalMonitorStateException);
    return false;
  }
  return true;
}

}  // namespace qkrn::thread::sync
