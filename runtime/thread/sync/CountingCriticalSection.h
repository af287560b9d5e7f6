// A recursive mutex that knows its holder and how often the holder entered:
// the lock of an inflated monitor. The owner and the count are changed only
// by the thread that holds the mutex.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/CriticalSection.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct CountingCriticalSection : jobject::CountingCriticalSectionLayout {
  os::CriticalSection* mutex() noexcept { return reinterpret_cast<os::CriticalSection*>(&lock); }

  void init() noexcept;
  void destroy() noexcept;
  // Blocks; then the holder is `owner` and the count one higher.
  void enter(ExecEnv* owner) noexcept;
  // The same inside a GC-safe region of the calling thread.
  void enter_gc_aware(ExecEnv* owner) noexcept;
  // False, without unlocking, when `owner` does not hold it.
  bool exit(ExecEnv* owner) noexcept;
  uint32_t count() const noexcept { return lockCount; }
  ExecEnv* holder() const noexcept { return owner; }
};

static_assert(sizeof(CountingCriticalSection) == COUNTINGCS_SIZE);

}  // namespace qkrn::thread::sync
