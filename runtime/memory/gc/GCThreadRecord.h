// TEMPORARY SEAM until the garbage collector lands its thread records: the
// part of a collector thread's record that the auxiliary threads need (the
// OS thread, its id, its entry routine and the state word).
#pragma once

#include <cstdint>

#include "runtime/os/OSThread.h"

namespace qkrn::memory::gc {

struct GCThreadRecord {
  os::OSThread thread;
  uint32_t osThreadId;
  void (*entry)(void* record) noexcept;
  uint32_t state;
};

}  // namespace qkrn::memory::gc
