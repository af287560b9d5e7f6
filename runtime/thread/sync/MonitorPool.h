// TEMPORARY SEAM until the fixed-size record pool of the memory manager is
// bound here: the pool of 88-byte monitor records (84 bytes of fields,
// rounded so that every record stays 8-aligned). Records come from chunks of
// the kernel's allocator and go back to a free list; chunks are kept for the
// life of the process.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"

namespace qkrn::thread::sync {

struct MonitorPool {
  static constexpr uint32_t kElementSize = 88;
  static constexpr uint32_t kElementsPerChunk = 511;

  static bool create() noexcept;
  // A record, or null when memory is exhausted (or the test limit reached).
  static void* alloc() noexcept;
  static void* alloc_gc_aware() noexcept;
  static void free(void* element) noexcept;

  // Tests: at most `n` records in use at once (0 lifts the limit).
  static void setLimitForTesting(uint32_t n) noexcept;
  static uint32_t inUse() noexcept;
};

}  // namespace qkrn::thread::sync
