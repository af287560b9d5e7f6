#include "runtime/memory/HeapLock.h"

#include <sched.h>

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::memory {

void HeapLock::init() noexcept {
  count = 0;
  os::Event::init(&event, false);
  common::AtomicOps::fence();
}

int HeapLock::lock() noexcept {
  os::OSThread::enterNoSuspendSection();
  return queue();
}

int HeapLock::queue() noexcept {
  sched_yield();
  uint32_t before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  while (!common::AtomicOps::cas32(&count, before, before + 1)) {
    before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  }
  if (before == 0) return 0;
  // The releaser's event hands the lock over: this thread now holds it.
  os::Event::wait(&event);
  return 1;
}

int HeapLock::lock_gc_aware() noexcept {
  thread::ExecEnv* ee = gc::sections::GCSafe::currentExecEnv();
  if (ee == nullptr || gc::sections::GCSafe::isSafe(ee)) return lock();
  os::OSThread::enterNoSuspendSection();
  gc::sections::runGCSafe([] { sched_yield(); });
  uint32_t before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  while (!common::AtomicOps::cas32(&count, before, before + 1)) {
    gc::sections::GCSafe::poll(ee);
    before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  }
  if (before == 0) return 0;
  os::Event::wait_gc_aware(&event);
  return 1;
}

void HeapLock::unlock() noexcept {
  uint32_t before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  while (!common::AtomicOps::cas32(&count, before, before - 1)) {
    before = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  }
  if (before != 1) os::Event::set(&event);
  os::OSThread::leaveNoSuspendSection();
}

}  // namespace qkrn::memory
