/*
 * Carries out thread control requests by changing the target's ExecEnv or Thread object and then
 * setting the events it may be waiting on. interrupt0 sets a flag and wakes interruptEvent, the
 * same event that sleep waits on between its two looks at the interrupt state. stop0 leaves a
 * throwable in the Thread object and a tag in the record, and suspend0 leaves a thread with that
 * tag alone. A target without a record is passed over, except that stop0 can still mark it
 * stillborn.
 */
#include "runtime/natives/java/lang/ThreadNatives.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/CoreTypeDescs.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using thread::ExecEnv;
using thread::JavaThread;

// Null when the thread has no record. For a thread other than the caller the pointer is good only
// as long as the threads lock is held, so the natives below use it inside the guard's scope and do
// not keep it.
ExecEnv* recordOf(uint64_t threadObject) noexcept {
  return reinterpret_cast<ExecEnv*>(JavaThreadObjects::eetop(threadObject));
}

// Milliseconds from 2^32 up wait without limit.
constexpr int64_t kUnlimitedFrom = int64_t{1} << 32;

}  // namespace

uint64_t ThreadNatives::currentThread(ExecEnv* env) noexcept {
  return env->getThreadObject();
}

void ThreadNatives::yield(ExecEnv*) noexcept {
  os::OSThread::yield_gc_aware();
}

void ThreadNatives::sleep(ExecEnv* env, int64_t millis) noexcept {
  if (millis == 0) {
    os::OSThread::yield_gc_aware();
    return;
  }
  if (millis < 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "timeout value is negative");
    return;
  }
  // A false answer ends the call before the state or the wait count has been touched.
  if (!JavaThread::checkInterrupted(env)) return;
  // The state is TIMED_WAITING for both branches below, so a sleep that waits without limit still
  // shows as a timed one. It has to go back to RUNNABLE once the wait is over.
  env->threadState = THREAD_STATE_TIMED_WAITING;
  env->waitedCount += 1;
  // 4294967295 ms, about 49.7 days, is the longest sleep that gets a timed wait; 4294967296 ms
  // takes the untimed one.
  if (millis >= kUnlimitedFrom) {
    os::Event::wait_gc_aware(env->interruptEvent);
  } else {
    os::Event::timedWait_gc_aware(env->interruptEvent, millis);
  }
  env->threadState = THREAD_STATE_RUNNABLE;
  env->lockObj = 0;
  // The wait's result is not looked at, so a timeout and a set event arrive here alike. This check
  // finds an interrupt that came during the wait; its answer is not needed, as nothing follows.
  JavaThread::checkInterrupted(env);
}

void ThreadNatives::start0(ExecEnv* env, uint64_t self) noexcept {
  // A record already linked to the object means the thread has been started, so a second start is
  // refused.
  if (JavaThreadObjects::eetop(self) != 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalThreadStateException);
    return;
  }
  JavaThread::start(env, self);
}

uint8_t ThreadNatives::isAlive(ExecEnv*, uint64_t self) noexcept {
  // No lock is needed, because the value is only compared with zero and never followed. The
  // acquire load pairs with the release store in ThreadObjects::setEETop.
  return __atomic_load_n(&JavaThreadObjects::eetop(self), __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
}

bool ThreadNatives::isInterruptedEnv(ExecEnv* target, bool clear) noexcept {
  // The flag is read once and that reading is the answer, so a caller that clears it still learns
  // that it was set.
  const bool set = __atomic_load_n(&target->interrupted, __ATOMIC_ACQUIRE) != 0;
  if (set && clear) JavaThread::clearInterrupted(target);
  return set;
}

uint8_t ThreadNatives::isInterrupted(ExecEnv* env, uint64_t self, uint8_t clear) noexcept {
  // The calling thread cannot end while it runs this, so its own record is used without the
  // threads lock.
  if (self == env->getThreadObject()) return isInterruptedEnv(env, clear != 0) ? 1 : 0;
  JavaThread::LockGuard guard(JavaThread::threadsLock());
  ExecEnv* target = recordOf(self);
  return target != nullptr && isInterruptedEnv(target, clear != 0) ? 1 : 0;
}

void ThreadNatives::interrupt0(ExecEnv* env, uint64_t self) noexcept {
  JavaThread::LockGuard guard(JavaThread::threadsLock());
  ExecEnv* target = recordOf(self);
  if (target == nullptr) return;
  // The flag before the events, so that a woken sleeper sees it.
  JavaThread::setInterrupted(target);
  // A thread that interrupts itself is not waiting on its events, so the flag alone is enough.
  if (target == env) return;
  __atomic_store_n(&target->waiting, uint8_t{0}, __ATOMIC_RELEASE);
  os::Event::set(target->interruptEvent);
  // A record may be without a parkEvent, while interruptEvent is taken to be there.
  if (target->parkEvent != nullptr) os::Event::set(target->parkEvent);
}

void ThreadNatives::stop0(ExecEnv* env, uint64_t self, uint64_t throwable) noexcept {
  if (throwable == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  const auto* throwableType = reinterpret_cast<const typedesc::TypeDesc*>(
      typedesc::CoreTypeDescs::get(typedesc::CoreClass::Throwable));
  if (throwableType != nullptr &&
      !typechecks::TypeChecks::isNullOrInstance(throwable, throwableType)) {
    StandardExceptions::throwCode(env, ExceptionCode::ClassCastException);
    return;
  }
  // The raise waits until the guard's block below has ended, so that the threads lock is released
  // before the exception is thrown.
  bool raiseNow = false;
  {
    JavaThread::LockGuard guard(JavaThread::threadsLock());
    ExecEnv* target = recordOf(self);
    if (target == nullptr) {
      // Without a record the thread is either not started or already over. Only status 0, not
      // started, is marked stillborn; a thread that has ended (status 5) is left as it is.
      if (JavaThreadObjects::threadStatus(self) == 0) JavaThreadObjects::stillborn(self) = 1;
    } else if (target == env) {
      raiseNow = true;
    } else {
      // The throwable is stored before the tag, so that a thread that sees the tag also finds the
      // throwable. The event comes last and wakes a target that is sleeping.
      JavaThreadObjects::throwableFromStop(self) = throwable;
      __atomic_or_fetch(&target->tags, uint32_t{EXECENV_TAG_STOP_PENDING}, __ATOMIC_SEQ_CST);
      os::Event::set(target->interruptEvent);
    }
  }
  if (raiseNow) StandardExceptions::raise(env, throwable, nullptr);
}

void ThreadNatives::suspend0(ExecEnv*, uint64_t self) noexcept {
  os::CriticalSection& lock = JavaThread::threadsLock();
  JavaThread::LockGuard guard(lock);
  ExecEnv* target = recordOf(self);
  // A suspended thread would not get on to its pending stop, so the stop takes precedence and the
  // request is dropped.
  if (target == nullptr || target->testTag(EXECENV_TAG_STOP_PENDING)) return;
  memory::gc::ThreadSuspension::suspend(target, &lock);
}

void ThreadNatives::resume0(ExecEnv*, uint64_t self) noexcept {
  JavaThread::LockGuard guard(JavaThread::threadsLock());
  ExecEnv* target = recordOf(self);
  if (target != nullptr) memory::gc::ThreadSuspension::resume(target);
}

void ThreadNatives::setPriority0(ExecEnv*, uint64_t, int32_t) noexcept {
  // The priority lives in the Thread object only; taking the lock orders
  // the call after a start or exit in progress.
  JavaThread::LockGuard guard(JavaThread::threadsLock());
}

uint8_t ThreadNatives::holdsLock(ExecEnv* env, uint64_t object) noexcept {
  if (object == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  return thread::sync::LockWord::holdsLock(env, object) ? 1 : 0;
}

int32_t ThreadNatives::countStackFrames(ExecEnv*, uint64_t) noexcept {
  return 0;
}

// The object is passed on and not its record, so that threads without a record get an answer too.
int32_t ThreadNatives::getState0(ExecEnv*, uint64_t self) noexcept {
  return JavaThread::getThreadStatus(self);
}

uint64_t ThreadNatives::getThreads(ExecEnv* env) noexcept {
  return thread::ThreadList::toThreadArray(env);
}

void ThreadNatives::setNativeName(ExecEnv*, uint64_t, uint64_t) noexcept {}

void ThreadNatives::registerNatives(ExecEnv*) noexcept {}

}  // namespace qkrn::natives::lang
