/*
 * Keeps a holder and an entry count beside a recursive mutex; entering and leaving change both
 * only while the mutex is held.
 */
#include "runtime/thread/sync/CountingCriticalSection.h"

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::thread::sync {

void CountingCriticalSection::init() noexcept {
  lockCount = 0;
  filler1 = 0;
  owner = nullptr;
  mutex()->init();
}

void CountingCriticalSection::destroy() noexcept {
  mutex()->destroy();
}

void CountingCriticalSection::enter(ExecEnv* who) noexcept {
  mutex()->enter();
  ++lockCount;
  owner = who;
}

void CountingCriticalSection::enter_gc_aware(ExecEnv* who) noexcept {
  memory::gc::sections::runGCSafe([&] { mutex()->enter(); });
  ++lockCount;
  owner = who;
}

bool CountingCriticalSection::exit(ExecEnv* who) noexcept {
  if (owner != who || lockCount == 0) return false;
  // The owner is cleared before the mutex is left; afterwards the next holder may already have
  // stored itself there.
  if (--lockCount == 0) owner = nullptr;
  mutex()->leave();
  return true;
}

}  // namespace qkrn::thread::sync
