/*
 * Turns a pool number into a fixed string literal, which callers must not free, and treats unknown
 * numbers as fatal.
 */
#include "runtime/memory/gc/policies/MemoryPool.h"

#include "runtime/errorhandling/report/FatalErrors.h"

namespace qkrn::memory::gc::policies {

const char* MemoryPool::name(uint32_t pool) noexcept {
  switch (pool) {
    case 0:
      return "MM Heap";
    case 1:
      return "IGC Blocks";
    // No value is returned here, so the error call must not come back; the cast reports 4294967295
    // as -1.
    default:
      // The position is the one the diagnostics have always named.
      errorhandling::report::FatalErrors::runtimeError("runtime/memory/gc/policies/MemoryPool", 89,
                                                       "Unknown memory pool %d",
                                                       static_cast<int>(pool));
  }
}

}  // namespace qkrn::memory::gc::policies
