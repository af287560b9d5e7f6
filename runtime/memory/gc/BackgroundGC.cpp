/*
 * Runs one collector-marked thread that alternates between parking for collections and polling
 * heap growth. After `init` it parks at once and stays there until the first `release`. The driver
 * must pair `parkForCollection`, which waits for `parked`, with `release`, which sets `released`;
 * `woken` starts the polling and `tick` breaks it off. `busyFlag` stays 1 from each park, or from
 * a collection the thread requests itself, until the thread runs on.
 */
#include "runtime/memory/gc/BackgroundGC.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"

namespace qkrn::memory::gc {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint32_t kStackSize = 0x40000;
#else
constexpr uint32_t kStackSize = 0x2000;
#endif

constinit os::CriticalSection initLock{};
constinit bool started = false;
constinit uint8_t busyFlag = 0;
constinit os::Event parked{};
constinit os::Event released{};
constinit os::Event woken{};
constinit os::Event tick{};
constinit GCThreadRecord record{};

void park() noexcept {
  __atomic_store_n(&busyFlag, 1, __ATOMIC_SEQ_CST);
  os::Event::set(&parked);
  os::Event::wait(&released);
  __atomic_store_n(&busyFlag, 0, __ATOMIC_SEQ_CST);
  common::AtomicOps::fence();
}

// The subtraction is unsigned, so the second test is needed when the heap has shrunk: with 3 MB
// after the last collection, 5 MB used is due, while 1 MB wraps to a huge difference and is
// refused by `used >= usedAfterGC`.
bool growthDue() noexcept {
  if (!policies::MemoryPolicy::isRatioCheckDue()) return false;
  const uint64_t used = MemoryManager::used();
  return used - policies::MemoryPolicy::usedAfterGC >= BackgroundGC::GROWTH &&
         used >= policies::MemoryPolicy::usedAfterGC;
}

[[noreturn]] void loop(void*) noexcept {
  CollectorThreads::markCurrentAsCollector(true);
  for (;;) {
    park();
    for (bool parkNext = false; !parkNext;) {
      os::Event::wait(&woken);
      if (GC::cycleMode() != GC::IDLE) break;
      for (;;) {
        if (os::Event::timedWait(&tick, BackgroundGC::TICK_MILLIS) == os::Event::kSignalled) {
          parkNext = true;
          break;
        }
        // A heap lock in use costs just one tick: the thread goes back to `timedWait`, where the
        // driver's `tick` can still reach it, instead of blocking on the lock.
        if (!growthDue() || !HeapLock::tryLock()) continue;
        // This thread requests the collection itself and cannot also stand in `park`, so it
        // announces itself as parked beforehand. Otherwise a `parkForCollection` during this
        // request would wait for `parked` without end.
        __atomic_store_n(&busyFlag, 1, __ATOMIC_SEQ_CST);
        os::Event::set(&parked);
        GCInvocation::explicitPrelockedCall(BackgroundGC::REASON);
        // The driver released this thread after the restart: consume it.
        (void)os::Event::timedWait(&released, 0);
        __atomic_store_n(&busyFlag, 0, __ATOMIC_SEQ_CST);
        common::AtomicOps::fence();
        HeapLock::unlockFast();
        break;  // back to waiting for the wake event
      }
    }
  }
}

}  // namespace

bool BackgroundGC::init() noexcept {
  os::CriticalSectionGuard guard(initLock);
  if (started) return true;
  if (os::Event::init(&parked, false) == nullptr || os::Event::init(&released, false) == nullptr ||
      os::Event::init(&woken, true) == nullptr || os::Event::init(&tick, true) == nullptr) {
    return false;
  }
  if (!GCThreadRecord::create(&record, &loop, kStackSize)) return false;
  __atomic_store_n(&record.state, GCThreadRecord::IDLE, __ATOMIC_RELEASE);
  os::OSThread::resume(os::OSThread::getSuspendData(&record.thread));
  // Set last, so a failed start leaves the wake, park and release calls without effect.
  __atomic_store_n(&started, true, __ATOMIC_RELEASE);
  return true;
}

bool BackgroundGC::isStarted() noexcept {
  return __atomic_load_n(&started, __ATOMIC_ACQUIRE);
}

void BackgroundGC::wake() noexcept {
  if (isStarted()) os::Event::set_gc_aware(&woken);
}

void BackgroundGC::parkForCollection() noexcept {
  if (!isStarted()) return;
  os::Event::set(&woken);
  os::Event::set(&tick);
  os::Event::wait(&parked);
  os::Event::reset(&woken);
  os::Event::reset(&tick);
}

void BackgroundGC::release() noexcept {
  if (isStarted()) os::Event::set(&released);
}

uint8_t BackgroundGC::busy() noexcept {
  return __atomic_load_n(&busyFlag, __ATOMIC_ACQUIRE);
}

}  // namespace qkrn::memory::gc
