/*
 * Halts the threads for a collection, lets them go again, and suspends or resumes single threads.
 * stopAll arms the GC points, counts the threads outside the safe state and waits until each has
 * reported through atGCPoint; restartAll must follow, because stopAll returns with the thread list
 * lock held. Both halves share a suspension word per thread: stopAll can wake a thread that was
 * suspended by signal, and atGCPoint then parks it on its own event until
 * ThreadSuspension::resume.
 */
#include "runtime/memory/gc/StopTheWorld.h"

#include <atomic>
#include <cstring>

#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadContext.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadList.h"

namespace qkrn::memory::gc {

namespace {

namespace decl = jobject::ExportedDeclarations;
using Layout = decl::GCPoints_ThreadLocalData;
using thread::ExecEnv;
using thread::ThreadList;

// Two os::Event objects live in place at these offsets of memoryManagerData. The offsets do not
// come from Layout, so a change to that layout must be checked against them by hand.
constexpr uint32_t kBlockEventOffset = 0x08;
constexpr uint32_t kSelfSuspensionEventOffset = 0x68;

constinit os::CriticalSection initLock{};
constinit std::atomic<bool> initialized{false};
// Gate that holds trapped threads back while the counting pass runs.
constinit os::Event pointsOnline{};
constinit os::Event threadsArrived{};
constinit os::Event worldRestarted{};
// Reports still owed to the collector in the current round. It must be stored before pointsOnline
// opens, or an early decrement would be overwritten.
constinit uint32_t pending = 0;
constinit std::atomic<bool> suspendLate{false};
constinit std::atomic<int64_t> lateTimeoutSetting{100};
constinit int64_t lateTimeout = os::Event::kInfinite;
constinit int32_t counted = 0;

constinit std::atomic<StopTheWorld::AtGCPointHook> hook{nullptr};
constinit std::atomic<int32_t> inside{0};
constinit std::atomic<uint64_t> reached{0};

uint8_t* mmData(ExecEnv* ee) noexcept {
  return ee->memoryManagerData;
}
uint8_t& safetyState(ExecEnv* ee) noexcept {
  return mmData(ee)[Layout::gcSafetyState_OFFS];
}
uint8_t& shouldSignal(ExecEnv* ee) noexcept {
  return mmData(ee)[Layout::shouldSignalToGC_OFFS];
}
// Set while the counting pass holds the thread's handler section.
uint8_t& sectionHeld(ExecEnv* ee) noexcept {
  return mmData(ee)[Layout::filler_OFFS];
}
uint8_t loadSafety(ExecEnv* ee) noexcept {
  return __atomic_load_n(&safetyState(ee), __ATOMIC_ACQUIRE);
}
uint32_t* suspension(ExecEnv* ee) noexcept {
  return reinterpret_cast<uint32_t*>(mmData(ee) + Layout::suspendData_OFFS);
}
uint32_t loadSuspension(ExecEnv* ee) noexcept {
  return __atomic_load_n(suspension(ee), __ATOMIC_ACQUIRE);
}
void storeSuspension(ExecEnv* ee, uint32_t value) noexcept {
  __atomic_store_n(suspension(ee), value, __ATOMIC_RELEASE);
}
os::Event* blockEvent(ExecEnv* ee) noexcept {
  return reinterpret_cast<os::Event*>(mmData(ee) + kBlockEventOffset);
}
os::Event* selfSuspensionEvent(ExecEnv* ee) noexcept {
  return reinterpret_cast<os::Event*>(mmData(ee) + kSelfSuspensionEventOffset);
}
os::CriticalSection& handlerSection(ExecEnv* ee) noexcept {
  return *reinterpret_cast<os::CriticalSection*>(mmData(ee) + Layout::getOutOfHandlerSection_OFFS);
}
os::OSThreadSuspendResume::SuspendData* osSuspendData(ExecEnv* ee) noexcept {
  return os::OSThread::getSuspendData(ee->osThread);
}

void fence() noexcept {
  common::AtomicOps::fence();
}

bool logOn() noexcept {
  return GCPoints::logSafePoints();
}
bool detailOn() noexcept {
  return GCPoints::logSafePoints() && GCPoints::logSafePointsDetailed();
}
void logLine(const char* text) noexcept {
  if (logOn()) os::OSConsole::printlnFromAnyState("%s", text);
}
void logThread(const ExecEnv* ee, const char* text) noexcept {
  if (logOn()) os::OSConsole::printlnFromAnyState("Thread %X %s", ee->osThreadID, text);
}
void detailThread(const ExecEnv* ee, const char* text) noexcept {
  if (detailOn()) os::OSConsole::printlnFromAnyState("Thread %X %s", ee->osThreadID, text);
}
void logRule(char c) noexcept {
  if (!logOn()) return;
  char line[34];
  std::memset(line, c, 33);
  line[33] = '\0';
  os::OSConsole::printlnFromAnyState("%s", line);
}

// One report: the thread whose decrement brings the count to zero sets
// threads-arrived.
void report(ExecEnv* ee) noexcept {
  // With three counted threads the count goes 2, 1, 0, and only the last decrement sets the event.
  // A thread must therefore report once per round, which is why callers clear shouldSignal first.
  if (common::AtomicOps::add32TestZero(&pending, -1)) {
    logThread(ee, "notifies GC");
    os::Event::set(&threadsArrived);
  }
}

void ensureInit() noexcept {
  if (!initialized.load(std::memory_order_acquire)) StopTheWorld::init();
}

// Suspends late counted threads and takes the registers of those that have
// not reported; answers the number of threads in the PROHIBITED state.
int32_t latePass() noexcept {
  int32_t prohibited = 0;
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) {
    if (ee->stackStart == 0) continue;
    // Only threads that still owe a report are stopped. The tag records that the collector did it,
    // so that restartAll knows whom to resume.
    if (!ee->testTag(EXECENV_TAG_GC_SUSPENDED) && loadSafety(ee) != GC_SAFETY_SAFE &&
        __atomic_load_n(&shouldSignal(ee), __ATOMIC_ACQUIRE) == 1) {
      os::OSThread::suspend(osSuspendData(ee));
      ee->setTag(EXECENV_TAG_GC_SUSPENDED);
    }
    // The state is loaded again because the thread may have reported or become safe before the
    // suspension took hold; its registers are then not needed.
    if (!ee->testTag(EXECENV_TAG_NO_JAVA_STACK) && loadSafety(ee) != GC_SAFETY_SAFE &&
        __atomic_load_n(&shouldSignal(ee), __ATOMIC_ACQUIRE) == 1 &&
        !ee->testTag(EXECENV_TAG_LATE_SUSPENDED)) {
      thread::ThreadContext context;
      os::OSThread::getSuspendedContext(&context, ee);
      for (int i = 0; i < 16; ++i) ee->regDump[i] = context.reg(i);
      // The stack pointer at the moment of suspension bounds the live part of the stack, as
      // regDump holds the registers a trap would have saved.
      ee->stackEnd = context.reg(REG_NUMBER_RSP);
      if (logOn()) {
        os::OSConsole::printlnFromAnyState(
            "Thread %X is suspended due to lateness, state = %d, thread state = %d, ee = %p",
            ee->osThreadID, loadSafety(ee), ee->threadState, static_cast<void*>(ee));
      }
      // The debt is cancelled: the collector has taken the registers itself, so a later arrival at
      // a GC point must not decrement pending.
      __atomic_store_n(&shouldSignal(ee), 0, __ATOMIC_RELEASE);
      ee->setTag(EXECENV_TAG_LATE_SUSPENDED);
    }
    // Such a thread may have been suspended just above, yet the stop cannot count as complete with
    // it; stopAll lets it run on until it leaves that state.
    if (loadSafety(ee) == GC_SAFETY_PROHIBITED) ++prohibited;
  }
  return prohibited;
}

}  // namespace

void StopTheWorld::init() noexcept {
  os::CriticalSectionGuard guard(initLock);
  // Several threads can pass the unlocked test in ensureInit together; those that get the lock
  // later find the work done.
  if (initialized.load(std::memory_order_relaxed)) return;
  if (os::Event::init(&pointsOnline, true) == nullptr ||
      os::Event::init(&threadsArrived, true) == nullptr ||
      os::Event::init(&worldRestarted, true) == nullptr) {
    QKRN_OUT_OF_MEMORY("%s", "Failed to initialize GC");
  }
  pending = 0;
  // The release store pairs with the acquire load in ensureInit, so a thread that sees true also
  // sees the events set up.
  initialized.store(true, std::memory_order_release);
}

void StopTheWorld::setSuspendLateThreads(bool on, int64_t timeoutMillis) noexcept {
  suspendLate.store(on, std::memory_order_relaxed);
  lateTimeoutSetting.store(timeoutMillis, std::memory_order_relaxed);
}

bool StopTheWorld::suspendsLateThreads() noexcept {
  return suspendLate.load(std::memory_order_relaxed);
}

void StopTheWorld::stopAll() noexcept {
  ensureInit();
  // The setting is read once per stop, so a change made during a stop applies to the next one.
  // With late suspension off the wait for reports has no time limit.
  lateTimeout = suspendLate.load(std::memory_order_relaxed)
                    ? lateTimeoutSetting.load(std::memory_order_relaxed)
                    : os::Event::kInfinite;
  // Held until restartAll, so the passes below all walk the same set of threads and none can join
  // or leave during the collection.
  ThreadList::lock().enter();
  // Closed before the points are armed: a thread that traps at once waits in atGCPoint until the
  // count is stored.
  os::Event::reset(&pointsOnline);
  os::Event::reset(&threadsArrived);
  logRule('v');
  logLine("GC points online");
  GCPoints::arm();

  // Counting pass. The sections taken here are all released before the
  // points open, so a trapped thread reports only after the count is set.
  int32_t count = 0;
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) {
    const uint32_t state = loadSuspension(ee);
    // This thread already sits on its own event from an earlier stop and will not report again;
    // counting it would leave the wait below without an end.
    if (state == BLOCKED_AT_GC_POINT) {
      detailThread(ee, "is in blocked state, so it is not counted");
      continue;
    }
    // A thread stopped by signal in unsafe code can never reach a GC point. It is resumed so that
    // it runs into one, where atGCPoint finds SUSPENDED_BY_OS and parks it. In the safe state it
    // can stay suspended.
    if (state == SUSPENDED_BY_OS && loadSafety(ee) != GC_SAFETY_SAFE) {
      logThread(ee, "is suspended in unsafe state, so it is resumed");
      os::OSThread::resume(osSuspendData(ee));
    }
    // A thread still on its way out of the previous stop holds this section, so entering waits for
    // it to finish before its flags are touched.
    handlerSection(ee).enter();
    sectionHeld(ee) = 1;
    if (ee->stackStart == 0) {
      detailThread(ee, "shouldn't be suspended by GC.");
    } else if (loadSafety(ee) != GC_SAFETY_SAFE) {
      if (detailOn()) {
        os::OSConsole::printlnFromAnyState("Thread %X is counted. state = %d", ee->osThreadID,
                                           ee->threadState);
      }
      // Marks the debt that atGCPoint or the late pass settles. Of five threads with one blocked,
      // one safe and three unsafe, three get the mark and count becomes 3.
      __atomic_store_n(&shouldSignal(ee), 1, __ATOMIC_RELEASE);
      ++count;
    } else {
      detailThread(ee, "is in safe state, so it is not counted.");
    }
  }
  if (logOn()) {
    os::OSConsole::printlnFromAnyState(
        "%d of threads are in unsafe state and should be scanned by GC", count);
  }
  counted = count;
  __atomic_store_n(&pending, static_cast<uint32_t>(count), __ATOMIC_RELEASE);
  fence();
  // Reset only after the counting pass has been through the handler sections: a thread leaving the
  // previous stop gives its section up after passing this event, and an earlier reset could catch
  // it there, with the pass waiting for it.
  os::Event::reset(&worldRestarted);
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) {
    // Blocked threads were skipped above and their sections not entered, so they must not be left
    // here.
    if (sectionHeld(ee) == 0) continue;
    sectionHeld(ee) = 0;
    handlerSection(ee).leave();
  }
  os::Event::set(&pointsOnline);

  // With no counted thread nobody would ever set the event, so the wait is skipped.
  if (count == 0 || os::Event::timedWait(&threadsArrived, lateTimeout) == os::Event::kSignalled) {
    logLine("There were no late threads.");
    return;
  }
  logLine("[WARNING] There were some late threads.");
  const int32_t prohibited = latePass();
  if (logOn()) os::OSConsole::printlnFromAnyState("Number of prohibited threads: %d.", prohibited);
  if (prohibited == 0) return;
  // A second round for the prohibited threads alone: with two of them pending becomes 2. Event and
  // count must be ready before the first one is resumed, since it may report at once.
  os::Event::reset(&threadsArrived);
  __atomic_store_n(&pending, static_cast<uint32_t>(prohibited), __ATOMIC_RELEASE);
  fence();
  logLine("Resuming prohibited threads.");
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) {
    if (ee->stackStart == 0 || loadSafety(ee) != GC_SAFETY_PROHIBITED) continue;
    // The late pass took this thread's report away; it must report again
    // when it leaves PROHIBITED, through the trap path, which saves the
    // registers the scan then reads.
    handlerSection(ee).enter();
    __atomic_store_n(&shouldSignal(ee), 1, __ATOMIC_RELEASE);
    handlerSection(ee).leave();
    // Without GC_SUSPENDED restartAll does not resume the thread a second time, and without
    // LATE_SUSPENDED the next pass may take its registers again.
    ee->clearTag(EXECENV_TAG_GC_SUSPENDED | EXECENV_TAG_LATE_SUSPENDED);
    os::OSThread::resume(osSuspendData(ee));
  }
  os::Event::wait(&threadsArrived);
  // Threads that have just reported carry shouldSignal 0 and are passed over; one that still owes
  // a report outside the safe state is suspended and its registers are taken.
  latePass();
}

void StopTheWorld::restartAll() noexcept {
  fence();
  // Disarmed before anyone is released, so that threads do not trap again straight away.
  GCPoints::disarm();
  logLine("GC points offline");
  logRule('^');
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) {
    // Only threads stopped by the late pass need a resume; those waiting in atGCPoint are woken by
    // worldRestarted below.
    if (!ee->testTag(EXECENV_TAG_GC_SUSPENDED)) continue;
    detailThread(ee, "is resumed.");
    ee->clearTag(EXECENV_TAG_GC_SUSPENDED | EXECENV_TAG_LATE_SUSPENDED);
    os::OSThread::resume(osSuspendData(ee));
  }
  ThreadList::lock().leave();
  os::Event::set(&worldRestarted);
  fence();
}

void StopTheWorld::atGCPoint(ExecEnv* ee, uint64_t ip) noexcept {
  reached.fetch_add(1, std::memory_order_relaxed);
  // An installed hook replaces the whole protocol: the thread neither reports nor waits, though it
  // is still counted in reached.
  if (AtGCPointHook h = hook.load(std::memory_order_acquire); h != nullptr) {
    h(ee, ip);
    return;
  }
  ensureInit();
  inside.fetch_add(1, std::memory_order_acq_rel);
  os::Event::wait(&pointsOnline);
  if (loadSuspension(ee) == SUSPENDED_BY_OS) {
    // Suspended from outside and resumed by the collector: block here until
    // Thread.resume, reporting once.
    logThread(ee, "is blocked");
    // The flag is cleared and the new state stored before the report, because the report may
    // complete the stop, and the collector must by then find the thread settled.
    __atomic_store_n(&shouldSignal(ee), 0, __ATOMIC_RELEASE);
    storeSuspension(ee, BLOCKED_AT_GC_POINT);
    os::Event::reset(blockEvent(ee));
    report(ee);
    logThread(ee, "is going to block");
    // This waits on the thread's own event instead of worldRestarted, so it stays parked when the
    // collection ends and through later ones.
    os::Event::wait(blockEvent(ee));
    logThread(ee, "resumed from blocking");
    inside.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  handlerSection(ee).enter();
  // A thread that was safe during the counting pass owes nothing and merely waits; a report from
  // it would bring the count to zero too early.
  if (__atomic_load_n(&shouldSignal(ee), __ATOMIC_ACQUIRE) == 1) {
    __atomic_store_n(&shouldSignal(ee), 0, __ATOMIC_RELEASE);
    report(ee);
  }
  logThread(ee, "is waiting for GC");
  // The section stays held during the wait, which lets the next counting pass detect a thread that
  // has not left yet.
  os::Event::wait(&worldRestarted);
  handlerSection(ee).leave();
  inside.fetch_sub(1, std::memory_order_acq_rel);
}

void StopTheWorld::enterProhibited(ExecEnv* ee) noexcept {
  __atomic_store_n(&safetyState(ee), GC_SAFETY_PROHIBITED, __ATOMIC_RELEASE);
  fence();
}

void StopTheWorld::leaveProhibited(ExecEnv* ee) noexcept {
  // The state changes before the poll, so that the thread enters the GC point as an ordinary
  // unsafe one and can settle the report that stopAll waits for in its second round.
  __atomic_store_n(&safetyState(ee), GC_SAFETY_UNSAFE, __ATOMIC_RELEASE);
  fence();
  GCPoints::poll(ee);
}

int32_t StopTheWorld::stoppedCount() noexcept {
  // Includes threads parked until ThreadSuspension::resume, so it can be nonzero with no
  // collection running.
  return inside.load(std::memory_order_acquire);
}

uint64_t StopTheWorld::gcPointCount() noexcept {
  return reached.load(std::memory_order_acquire);
}

int32_t StopTheWorld::lastCountedThreads() noexcept {
  return counted;
}

void StopTheWorld::setAtGCPointHook(AtGCPointHook h) noexcept {
  hook.store(h, std::memory_order_release);
}

uint32_t ThreadSuspension::state(const ExecEnv* target) noexcept {
  return loadSuspension(const_cast<ExecEnv*>(target));
}

namespace {

// Suspension log lines are written with the caller marked safe, so a
// collection never waits for a thread blocked on the console.
void logSuspension(const ExecEnv* target, const char* text) noexcept {
  if (!logOn()) return;
  sections::runGCSafe([&] { logThread(target, text); });
}

// Stops the thread by signal where it holds no kernel lock that a
// collection needs: a thread stopped inside one (the heap lock, taken in the
// allocator's refills) is resumed at once and stopped again after it has had
// time to leave, so a System.gc() on another thread never waits for a lock
// whose holder is suspended. Runs GC-safe.
void suspendOutsideKernelLocks(os::OSThreadSuspendResume::SuspendData* data) noexcept {
  for (uint32_t attempt = 0;; ++attempt) {
    os::OSThread::suspend(data);
    // The test comes after the suspension, because a running target could enter a section right
    // after it.
    if (!os::OSThread::inNoSuspendSection(data)) return;
    os::OSThread::resume(data);
    // A section lasts a refill, or a wait for the lock while a collection
    // holds it: yield first, then sleep.
    if (attempt < 16) {
      // Attempts 0 to 15 yield; from attempt 16 on the loop sleeps between tries.
      os::OSThread::yield();
    } else {
      os::OSThread::sleep(1);
    }
  }
}

}  // namespace

void ThreadSuspension::suspend(ExecEnv* target, os::CriticalSection* nativesLock) noexcept {
  ensureInit();
  logSuspension(target, "suspend impl entered");
  if (target != ExecEnv::current()) {
    // Suspensions do not nest: a second one is ignored, and a single resume undoes them all.
    if (loadSuspension(target) == StopTheWorld::NOT_SUSPENDED) {
      logSuspension(target, "externally suspended");
      // While the caller holds this event's lock the target cannot hold it, so the target is not
      // frozen as its owner.
      os::Event::lock_gc_aware(target->interruptEvent);
      sections::runGCSafe([&] { suspendOutsideKernelLocks(osSuspendData(target)); });
      os::Event::unlock(target->interruptEvent);
      storeSuspension(target, StopTheWorld::SUSPENDED_BY_OS);
    } else {
      logSuspension(target, "multiple suspended, ignoring");
    }
  } else {
    // Reset before nativesLock is given up: a resume that arrives from then on sets the event, and
    // the wait below returns at once instead of missing it.
    os::Event::reset(selfSuspensionEvent(target));
    if (nativesLock != nullptr) nativesLock->leave();
    logSuspension(target, "suspends itself");
    os::Event::wait_gc_aware(selfSuspensionEvent(target));
    logSuspension(target, "resumed from suspended itself");
    // The caller gets the lock back as it passed it in. The wait for it is GC-safe, so a
    // collection need not wait for this thread.
    if (nativesLock != nullptr) sections::runGCSafe([&] { nativesLock->enter(); });
  }
  logSuspension(target, "suspend impl leaving");
}

void ThreadSuspension::resume(ExecEnv* target) noexcept {
  ensureInit();
  logSuspension(target, "resume impl entered");
  if (target == ExecEnv::current()) {
    logSuspension(target, "ignores self-resume");
    return;
  }
  const uint32_t state = loadSuspension(target);
  // The state tells how the target is held: after a plain suspend by signal, but after a
  // collection in between by blockEvent, as atGCPoint has changed the state to
  // BLOCKED_AT_GC_POINT.
  if (state == StopTheWorld::SUSPENDED_BY_OS) {
    os::OSThread::resume(osSuspendData(target));
    logSuspension(target, "resumed externally by OS");
  } else if (state == StopTheWorld::BLOCKED_AT_GC_POINT) {
    os::Event::set(blockEvent(target));
    logSuspension(target, "resumed externally with event");
  }
  // Set in every state, because a thread that suspended itself still reads NOT_SUSPENDED. If
  // nobody waits, the next self-suspension resets the event first.
  os::Event::set(selfSuspensionEvent(target));
  storeSuspension(target, StopTheWorld::NOT_SUSPENDED);
  logSuspension(target, "resume impl leaving");
}

}  // namespace qkrn::memory::gc
