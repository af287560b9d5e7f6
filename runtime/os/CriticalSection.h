// The recursive mutex that guards every runtime registry, list and table.
// Runtime code never guards its own data with Java monitors.
//
// The record is shared with compiled code: 40 bytes, alignment 8, the
// platform mutex itself at offset 0. A default-constructed critical section
// is already a valid recursive mutex, so static ones need no init():
//
//   constinit CriticalSection registryLock;
//
// A failed lock or unlock is fatal ("pthread_mutex_lock() failed" and so on
// at runtime/os/CriticalSection). There is no try-lock and no timed lock; a
// thread in managed state that must block takes the lock inside a GC-safe
// region (the monitors' managed entry), never here.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <type_traits>

#include "runtime/os/OSFailure.h"

namespace qkrn::os {

struct CriticalSection {
  pthread_mutex_t mutex;

  constexpr CriticalSection() noexcept : mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Initialises the mutex in place as a recursive one.
  void init() noexcept;
  void init_gc_aware() noexcept;
  void destroy() noexcept;

  // Blocks; the owner may enter again, and each enter needs its own leave.
  void enter() noexcept {
    int rc = pthread_mutex_lock(&mutex);
    if (rc != 0) [[unlikely]]
      QKRN_OS_FAILURE(rc, "pthread_mutex_lock() failed");
  }
  void leave() noexcept {
    int rc = pthread_mutex_unlock(&mutex);
    if (rc != 0) [[unlikely]]
      QKRN_OS_FAILURE(rc, "pthread_mutex_unlock() failed");
  }
};

static_assert(std::is_standard_layout_v<CriticalSection>);
static_assert(sizeof(CriticalSection) == 40);
static_assert(alignof(CriticalSection) == 8);
static_assert(offsetof(CriticalSection, mutex) == 0);

// Holds a critical section for the lifetime of a scope.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& section) noexcept : section_(section) {
    section_.enter();
  }
  ~CriticalSectionGuard() { section_.leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace qkrn::os
