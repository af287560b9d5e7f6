// The barrier every reference store into a heap object passes before it
// writes: when the object's header carries the barrier flag (0x4000, the
// key-object tag), its 16 KB heap block is marked as holding modified
// references, which the collector reads. No object carries the flag yet, so
// the test costs one load and one branch.
#pragma once

#include <cstdint>

#include "runtime/memory/MemoryManager.h"

namespace qkrn::memory {

struct ReferenceStoreBarrier {
  // `objectReference` is the target object (a reference, 0 for none).
  static void apply(uint64_t objectReference) noexcept {
    MemoryManager::noteReferenceStore(objectReference);
  }
};

}  // namespace qkrn::memory
