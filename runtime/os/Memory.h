// Clearing and filling memory for the allocator and the collector.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct Memory {
  // Clears count 8-byte words at address (8-byte aligned). From the
  // processor's threshold on (0.9 of the cache size, in words) the words go
  // out with non-temporal stores in 128-byte chunks and a store fence, so a
  // large clear does not evict the cache.
  static void zeroQwords(void* address, std::int64_t count) noexcept;
  // Clears count 8-byte words with ordinary stores.
  static void zeroWords(void* address, std::int64_t count) noexcept;
  // Clears n bytes at address (any alignment), one by one.
  static void zeroBytes(void* address, std::int64_t n) noexcept;
  // Clears n mod 8 single bytes first, then n / 8 words.
  static void zeroBytesByWords(void* address, std::int64_t n) noexcept;
  // Stores the byte n times.
  static void fillBytes(void* address, std::int64_t n, std::uint8_t value) noexcept;

  // How many zeroQwords calls took the non-temporal path (for tests).
  static std::uint64_t nonTemporalClears() noexcept;
};

}  // namespace qkrn::excepts
