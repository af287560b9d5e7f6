#include "runtime/memory/HeapLock.h"

#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/Futex.h"

namespace qkrn::memory {

namespace {

constexpr const char* kModule = "runtime/memory/HeapLock";

void pause() noexcept {
  __builtin_ia32_pause();
}

// Spins on the word, reading before each compare-and-swap so that waiters do
// not bounce its cache line; `poll` runs between attempts. True when taken.
template <typename Poll>
bool spinFor(Poll poll) noexcept {
  for (int i = 0; i < HeapLock::SPINS; ++i) {
    if (__atomic_load_n(&HeapLock::count, __ATOMIC_RELAXED) == HeapLock::FREE &&
        common::AtomicOps::cas32(&HeapLock::count, HeapLock::FREE, HeapLock::HELD)) {
      return true;
    }
    pause();
    poll();
  }
  return false;
}

// Marks the word as having sleepers; true when that took a free lock.
bool takeMarked() noexcept {
  return __atomic_exchange_n(&HeapLock::count, HeapLock::HELD_WITH_SLEEPERS, __ATOMIC_ACQUIRE) ==
         HeapLock::FREE;
}

void sleepWhileMarked() noexcept {
  os::Futex::wait(&HeapLock::count, HeapLock::HELD_WITH_SLEEPERS, kModule, __LINE__);
}

}  // namespace

void HeapLock::init() noexcept {
  count = FREE;
  common::AtomicOps::fence();
}

int HeapLock::lock() noexcept {
  os::OSThread::enterNoSuspendSection();
  if (common::AtomicOps::cas32(&count, FREE, HELD)) return 0;
  if (spinFor([] {})) return 1;
  while (!takeMarked()) sleepWhileMarked();
  return 1;
}

int HeapLock::lock_gc_aware() noexcept {
  thread::ExecEnv* ee = gc::sections::GCSafe::currentExecEnv();
  if (ee == nullptr || gc::sections::GCSafe::isSafe(ee)) return lock();
  os::OSThread::enterNoSuspendSection();
  if (common::AtomicOps::cas32(&count, FREE, HELD)) return 0;
  // The spins poll through the full trap address: a collection that stops
  // the thread there records its registers and stack end itself.
  if (spinFor([ee] { gc::GCPoints::poll(ee); })) return 1;
  while (!takeMarked()) gc::sections::runGCSafe([] { sleepWhileMarked(); });
  return 1;
}

void HeapLock::unlock() noexcept {
  if (__atomic_exchange_n(&count, FREE, __ATOMIC_RELEASE) == HELD_WITH_SLEEPERS) {
    os::Futex::wake(&count, 1);
  }
  os::OSThread::leaveNoSuspendSection();
}

}  // namespace qkrn::memory
