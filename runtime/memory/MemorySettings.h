// Settings of the memory manager that the option code fills: the heap limit
// with the source of its value, and the physical memory the reserve falls
// back to.
#pragma once

#include <cstdint>

#include "runtime/memory/MemoryManager.h"

namespace qkrn::memory::rtalloc {

struct MemorySettings {
  static constexpr uint64_t MAX_SIZE = MemoryManager::MAX_HEAP_LIMIT;
  // The source whose value gives way to any other.
  static constexpr uint32_t WEAK_SOURCE = 2;

  // "vex.gc.heaplimit": 0 = no limit; a non-zero value is clamped to
  // [2 MB, 0x1FFFFFFFC000]. A value from the weak source is ignored once a
  // value from another source is stored.
  // The limit itself is the memory manager's.
  static void setHeapLimit(uint64_t value, uint32_t source) noexcept {
    if (source == WEAK_SOURCE && heapLimitSource != 0 && heapLimitSource != WEAK_SOURCE) return;
    MemoryManager::setHeapLimit(value);
    heapLimitSource = source;
  }
  static uint64_t getHeapLimit() noexcept { return MemoryManager::heapLimit; }
  // Total physical memory (total RAM times its unit), unless a test set one.
  static uint64_t physicalMemory() noexcept;

  static constinit inline uint32_t heapLimitSource = 0;
  static constinit inline uint64_t physicalMemoryForTests = 0;
};

}  // namespace qkrn::memory::rtalloc
