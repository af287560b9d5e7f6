// The NORMAL engine: objects of 264 to 8,128 bytes (requests carry one
// granule more than the object needs) as variable-size chunks of NORMAL
// blocks.
//
// This form carves chunks upwards from the current block under the heap lock
// and closes a block's unused tail as one free chunk; the free-chunk index,
// the per-thread pools and the reuse of swept chunks are not built yet.
#pragma once

#include <cstdint>

#include "runtime/memory/jalloc/HeapBlock.h"

namespace qkrn::memory::jalloc {

struct NormalEngine {
  static constexpr uint32_t FREE_TAG = 0x20000;
  static constexpr uint32_t MAX_GRANULES = 16240 / 8;

  static void reset() noexcept;
  static HeapBlock* initNormal(uint64_t page, bool zeroed, uint64_t owner) noexcept;
  // Heap lock held: a chunk of g granules whose first word holds its size,
  // with bit 1 set when its memory is known to be zero; 0 when the failure
  // path gave up (the out-of-memory line is written).
  static uint64_t allocate(uint32_t granules) noexcept;
  // The open block's unused tail becomes a free chunk (before a heap walk).
  static void closeCurrent() noexcept;
};

}  // namespace qkrn::memory::jalloc
