// The GC-point data at the start of a thread's memory-manager area: the
// GC-safety state and the two trap addresses compiled code and the runtime
// read at their safepoint polls.
//
// Until safepoints exist both trap addresses point into one page that stays
// readable, so every poll passes.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct GCPoints {
  static void initThreadLocalData(void* data) noexcept;
  static void initThreadLocalData_gc_aware(void* data) noexcept { initThreadLocalData(data); }
  static void destroyThreadLocalData(void* data) noexcept;
  // The page the trap addresses point into.
  static uint64_t trapPage() noexcept;
  // The runtime's safepoint poll for the thread record `ee` (null: none): a
  // read through its trap address, which stops the thread while a
  // collection has the trap armed.
  static void poll(const void* ee) noexcept;
};

}  // namespace qkrn::memory::gc
