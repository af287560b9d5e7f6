#include "runtime/thread/sync/WaitNotify.h"

#include "runtime/os/Event.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/Synchronization.h"

namespace qkrn::thread::sync {

namespace {

constinit WaitNotify::TestHook testHook = nullptr;

void at(WaitPoint point, ExecEnv* self, int32_t result) noexcept {
  WaitNotify::TestHook hook = __atomic_load_n(&testHook, __ATOMIC_ACQUIRE);
  if (hook != nullptr) [[unlikely]]
    hook(point, self, result);
}

void unlink(Monitor* m, Waiter* w) noexcept {
  if (w->newer != nullptr) {
    w->newer->older = w->older;
  } else {
    m->waitingThreads = w->older;
  }
  if (w->older != nullptr) w->older->newer = w->newer;
  w->newer = nullptr;
  w->older = nullptr;
  w->queued = 0;
}

}  // namespace

bool WaitNotify::wait(ExecEnv* self, uint64_t ref, int64_t timeoutMillis,
                      bool recordState) noexcept {
  if (!LockWord::isInflated(LockWord::load(ref)) &&
      !Synchronization::switchToHeavySync(self, ref)) {
    return false;
  }
  Monitor* m = Monitors::ofWord(LockWord::load(ref));
  bool timed = timeoutMillis > 0;

  Waiter record{nullptr, m->waitingThreads, self, 1};
  if (record.older != nullptr) record.older->newer = &record;
  m->waitingThreads = &record;
  __atomic_store_n(&self->waiting, uint8_t{1}, __ATOMIC_RELEASE);

  if (recordState) {
    self->setWaitingState(timed ? THREAD_STATE_TIMED_WAITING : THREAD_STATE_WAITING, ref);
  }
  uint32_t count = Monitor::releaseAll(m, self);
  at(WaitPoint::kQueued, self, 0);

  int32_t result = os::Event::timedWait_gc_aware(self->interruptEvent,
                                                 timed ? timeoutMillis : os::Event::kInfinite);
  at(WaitPoint::kWoken, self, result);
  __atomic_store_n(&self->waiting, uint8_t{0}, __ATOMIC_RELEASE);

  if (recordState) self->setBlockedState(ref);
  Monitor::reacquire(m, self, count);
  if (recordState) self->setRunningState();
  at(WaitPoint::kReacquired, self, result);

  if (record.queued) {
    // Ended by the timeout or an interrupt: nobody dequeued the record.
    unlink(m, &record);
  } else if (__atomic_load_n(&self->interrupted, __ATOMIC_ACQUIRE) != 0) {
    // Picked by a notify, then interrupted: the caller will throw, so the
    // notification passes on to another waiter rather than being lost.
    notify(self, ref, false);
  }
  if (result == os::Event::kTimedOut) {
    // A notifier that picked this waiter as it timed out may have set the
    // event after all; that set belongs to no later wait. The interrupted
    // flag, not the event, tells of an interrupt.
    os::Event::reset(self->interruptEvent);
  }
  return true;
}

void WaitNotify::notify(ExecEnv* self, uint64_t ref, bool all) noexcept {
  uint32_t w = LockWord::load(ref);
  if (!LockWord::isInflated(w)) return;
  Monitor* m = Monitors::ofWord(w);
  while (Waiter* record = m->waitingThreads) {
    ExecEnv* waiter = record->thread;
    unlink(m, record);
    if (__atomic_load_n(&waiter->waiting, __ATOMIC_ACQUIRE) == 0) continue;
    os::Event::set_gc_aware(waiter->interruptEvent);
    __atomic_store_n(&waiter->waiting, uint8_t{0}, __ATOMIC_RELEASE);
    if (!all) break;
    self->gcPoll();
  }
}

void WaitNotify::setTestHook(TestHook hook) noexcept {
  __atomic_store_n(&testHook, hook, __ATOMIC_RELEASE);
}

}  // namespace qkrn::thread::sync
