// A list of blocks chained through the page table, held by one head word and
// guarded by a critical section of its own, for lists that threads pop
// without the heap lock. A failed lock or unlock is an operating-system
// failure.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"

namespace qkrn::memory::jalloc {

struct LockedBlockList {
  uint64_t head;
  os::CriticalSection lock;

  static void init(LockedBlockList* list, uint64_t firstBlock) noexcept;
  // The head block, replaced by the next block of its page-table chain; 0
  // when the list is empty.
  static uint64_t pop(LockedBlockList* list) noexcept;
};

}  // namespace qkrn::memory::jalloc
