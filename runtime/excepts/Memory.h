// Clearing and filling memory for the allocator and the collector.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct Memory {
  // Clears count 8-byte words at address (8-byte aligned).
  static void zeroQwords(void* address, std::int64_t count) noexcept;
  // Clears n bytes at address (any alignment).
  static void zeroBytes(void* address, std::int64_t n) noexcept;
};

}  // namespace qkrn::excepts
