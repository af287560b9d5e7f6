// The collector's switch that the allocation engines and the collection
// triggers consult: collections run only while it is set.
//
// Temporary: the start entry and the invocation interface clear it, and the
// Java-level initialisation sets it unless "vex.gc.disable" is on, once the
// collector exists; until then it stays 0, so every allocation verdict is 0
// and every failure collection gives up. Tests may set it.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct GC {
  static bool collectionsEnabled() noexcept {
    return __atomic_load_n(&collectionsAllowed, __ATOMIC_ACQUIRE) != 0;
  }

  static constinit inline uint8_t collectionsAllowed = 0;
};

}  // namespace qkrn::memory::gc
