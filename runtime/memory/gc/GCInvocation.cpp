#include "runtime/memory/gc/GCInvocation.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/WeakRefs.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadSettings.h"

namespace qkrn::memory::gc {

namespace {

constexpr uint32_t kInvokerStackSize = 0x10000;
// Compiled code's frames (the thread object's constructor) need more.
constexpr uint32_t kJavaInvokerStackSize = thread::ThreadSettings::kJavaSystemThreadStackSize;

constinit os::CriticalSection startLock{};
constinit bool started = false;
constinit os::Event requested{};
constinit os::Event finished{};
constinit thread::ExecEnv* invokerRecord = nullptr;

// The GC Invoker: each request runs on the main GC thread while the
// Invoker holds the reference lock's monitor, whose waiters it notifies
// when references became pending.
void invokerLoop(thread::ExecEnv* self) noexcept {
  for (;;) {
    os::Event::wait_gc_aware(&requested);
    GCInvocation::exceptionFlag = 0;
    GCThreadRecord* main = GC::mainThread();
    if (main != nullptr) {
      WeakRefs::lockPending(self);
      GCThreadRecord::runOnMainThread(main);
      WeakRefs::unlockAndNotify(self);
    } else {
      // No collector thread: the request ends as a collection that threw.
      GCInvocation::exceptionFlag = 1;
    }
    if (self->exceptionObj != 0) {
      self->exceptionObj = 0;
      GCInvocation::exceptionFlag = 1;
    }
    os::Event::set(&finished);
  }
}

}  // namespace

void GCInvocation::start() noexcept {
  os::CriticalSectionGuard guard(startLock);
  if (started) return;
  if (os::Event::init(&requested, false) == nullptr ||
      os::Event::init(&finished, true) == nullptr) {
    QKRN_RUNTIME_ERROR("Unable to create GC Invoker thread -- cannot create event.");
  }
  // The class library's reference classes are compiled by now (in a
  // process that runs Java): the collector binds their statics before the
  // Invoker can take their lock.
  WeakRefs::prepare();
  thread::ExecEnv* self = thread::ExecEnv::current();
  if (self != nullptr) WeakRefs::prepareLock(self);
  // An Invoker that runs Java code (its thread object's constructor) is
  // listed, so that a collection scans its stack.
  const bool runsJava = invokerThreadStart != nullptr;
  thread::ExecEnv* record = CollectorThreads::newKernelThreadRecord();
  // The start has run when this returns, before collections are booted:
  // while the Invoker makes its thread object, a request of its own could
  // never be served.
  if (record == nullptr ||
      !CollectorThreads::startKernelThread(record, &invokerLoop,
                                           runsJava ? kJavaInvokerStackSize : kInvokerStackSize,
                                           runsJava, invokerThreadStart)) {
    QKRN_RUNTIME_ERROR("Unable to start GC Invoker thread.");
  }
  __atomic_store_n(&invokerRecord, record, __ATOMIC_RELEASE);
  __atomic_store_n(&started, true, __ATOMIC_RELEASE);
}

thread::ExecEnv* GCInvocation::invokerThread() noexcept {
  return __atomic_load_n(&invokerRecord, __ATOMIC_ACQUIRE);
}

bool GCInvocation::isStarted() noexcept {
  return __atomic_load_n(&started, __ATOMIC_ACQUIRE);
}

os::Event* GCInvocation::requestEvent() noexcept {
  return &requested;
}

os::Event* GCInvocation::doneEvent() noexcept {
  return &finished;
}

int GCInvocation::invoke(bool full, uint64_t firstSize, uint64_t secondSize,
                         uint32_t reason) noexcept {
  if (collector != nullptr) {
    request = {static_cast<uint8_t>(full ? 1 : 0), firstSize, secondSize, reason, 0};
    ++requests;
    return collector(&request);
  }
  thread::ExecEnv* ee = thread::ExecEnv::current();
  const bool makeSafe = ee != nullptr && ee->gcSafetyState() != GC_SAFETY_SAFE;
  if (makeSafe) {
    if (GCSettings::current.fatalInvokeFromUnsafe) {
      QKRN_RUNTIME_ERROR("GC invocation from unsafe state.");
    }
    ee->enterGCSafeRegion();
  }
  request = {static_cast<uint8_t>(full ? 1 : 0), firstSize, secondSize, reason, 0};
  ++requests;
  int flag = 1;
  if (isStarted()) {
    os::Event::reset(&finished);
    os::Event::set(&requested);
    os::Event::wait(&finished);
    flag = exceptionFlag;
  }
  if (makeSafe) ee->leaveGCSafeRegion();
  return flag;
}

int GCInvocation::implicitCall(bool full, uint64_t firstSize, uint64_t secondSize,
                               uint32_t reason) noexcept {
  if (!GC::collectionsEnabled()) return 0;
  if (invoke(full, firstSize, secondSize, reason) != 0) return 2;
  return static_cast<int>(request.outcome);
}

int GCInvocation::implicitCall_gc_aware(bool full, uint64_t firstSize, uint64_t secondSize,
                                        uint32_t reason) noexcept {
  return sections::runGCSafe([&] { return implicitCall(full, firstSize, secondSize, reason); });
}

void GCInvocation::explicitPrelockedCall(uint32_t reason) noexcept {
  if (GC::collectionsEnabled()) invoke(false, 0, 0, reason);
}

void GCInvocation::explicitPrelockedCall_gc_aware(uint32_t reason) noexcept {
  sections::runGCSafe([&] { explicitPrelockedCall(reason); });
}

void GCInvocation::explicitCall(uint32_t reason) noexcept {
  if (!HeapLock::tryLock()) HeapLock::lock();
  explicitPrelockedCall(reason);
  HeapLock::unlockFast();
}

void GCInvocation::explicitCall_gc_aware(uint32_t reason) noexcept {
  if (!HeapLock::tryLock()) HeapLock::lock_gc_aware();
  explicitPrelockedCall_gc_aware(reason);
  HeapLock::unlockFast();
}

}  // namespace qkrn::memory::gc
