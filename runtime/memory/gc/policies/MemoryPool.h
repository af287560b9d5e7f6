// The names of the collector's memory pools for the management interface.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc::policies {

struct MemoryPool {
  // "MM Heap" (0) or "IGC Blocks" (1); another number is the fatal runtime
  // error "Unknown memory pool %d".
  static const char* name(uint32_t pool) noexcept;
};

}  // namespace qkrn::memory::gc::policies
