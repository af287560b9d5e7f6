// Copies of array memory into a 16-byte-aligned destination: 128-byte
// chunks, then 16-byte chunks, then 8, 4, 2 and 1 bytes as the remaining
// count's bits say. The large form stores the 128-byte chunks non-temporally
// (loads aligned or unaligned by the source's alignment) and ends them with a
// store fence, so that a big copy does not evict the cache.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct ArrayMemNatives {
  static void ARRAYMEM_COPY(const void* source, void* destination, std::int64_t n) noexcept;
  static void LARGE_ARRAYMEM_COPY(const void* source, void* destination, std::int64_t n) noexcept;

  // How many large copies stored a chunk non-temporally and fenced (tests).
  static std::uint64_t fencedCopies() noexcept;
};

}  // namespace qkrn::excepts
