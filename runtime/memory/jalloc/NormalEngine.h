// The shared NORMAL engine: objects of 264 to 8,120 bytes (requested one
// granule larger) as variable-size chunks of NORMAL blocks. It runs under the
// heap lock for threads whose own free-object pool cannot serve: it searches
// the shared index, formats new NORMAL blocks, and collects when the heap is
// exhausted.
#pragma once

#include <cstdint>

#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::jalloc {

struct NormalEngine {
  static constexpr uint32_t FREE_TAG = engines::normal::FreeChunk::FREE;
  // A pool grows an object in place only up to this many granules.
  static constexpr uint32_t MAX_IN_PLACE_GRANULES = 2030;

  // Start-up (from the memory manager's init): the shared index empty.
  static void reset() noexcept;
  // Heap lock held: a chunk of `bytes` or a little more for the caller
  // whose index is `holder` (remainders go to it), its size in the header's
  // size bits; 0 once the failure path gave up (the out-of-memory line is
  // written).
  static uint64_t allocate(thread::ExecEnv* ee, uint64_t bytes,
                           engines::normal::FreeObjIndex* holder) noexcept;
  // A page formatted as a NORMAL block owned by the shared index, or null
  // when the heap has no free page (used by the collector).
  static HeapBlock* newBlock() noexcept;
};

}  // namespace qkrn::memory::jalloc
