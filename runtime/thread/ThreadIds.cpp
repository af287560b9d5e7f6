#include "runtime/thread/ThreadIds.h"

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::thread {

using memory::gc::sections::runGCSafe;

void ThreadIds::init() noexcept {
  lock.init();
  for (uint64_t& s : slots) s = 0;
  tail = 0;
  nextNeverUsed = 1;
}

uint32_t ThreadIds::allocate(ExecEnv* record) noexcept {
  os::CriticalSectionGuard guard(lock);
  uint32_t n;
  if (nextNeverUsed <= kMaxNumber) {
    n = nextNeverUsed++;
  } else {
    n = static_cast<uint32_t>(slots[0]);
    if (n == 0) return 0;
    slots[0] = static_cast<uint32_t>(slots[n]);
    if (n == tail) tail = 0;
  }
  slots[n] = reinterpret_cast<uint64_t>(record);
  return n;
}

uint32_t ThreadIds::allocate_gc_aware(ExecEnv* record) noexcept {
  return runGCSafe([&] { return allocate(record); });
}

void ThreadIds::release(uint32_t n) noexcept {
  if (n == 0 || n > kMaxNumber) return;
  os::CriticalSectionGuard guard(lock);
  // The whole slot is cleared: a free slot holds only its link, never a stale
  // record address.
  slots[n] = 0;
  slots[tail] = (slots[tail] & ~uint64_t{0xffffffff}) | n;
  tail = n;
}

void ThreadIds::release_gc_aware(uint32_t n) noexcept {
  runGCSafe([&] { release(n); });
}

ExecEnv* ThreadIds::get(uint32_t n) noexcept {
  if (n == 0 || n > kMaxNumber) return nullptr;
  uint64_t v = __atomic_load_n(&slots[n], __ATOMIC_ACQUIRE);
  // A free slot holds a number (its link), never an address.
  if (v < THREAD_NUMBER_SLOTS) return nullptr;
  return reinterpret_cast<ExecEnv*>(v);
}

}  // namespace qkrn::thread
