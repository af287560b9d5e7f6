// Hash and order of byte strings, shared by the kernel's QString and the
// run-time compiler's names, so that both libraries agree on every table
// bucket and every sorted member list.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::common {

// The 31-multiplier hash over the bytes taken as signed values, in 32-bit
// wrapping arithmetic (computed unsigned, so that overflow is defined).
constexpr int32_t byteStringHash(const uint8_t* bytes, size_t length) noexcept {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) {
    h = 31u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
  }
  return static_cast<int32_t>(h);
}

// Order of two byte strings: the first differing byte compared unsigned gives
// the difference; otherwise the difference of the lengths.
constexpr int32_t byteStringCompare(const uint8_t* a, size_t aLength, const uint8_t* b,
                                    size_t bLength) noexcept {
  size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
  }
  return static_cast<int32_t>(aLength) - static_cast<int32_t>(bLength);
}

}  // namespace qkrn::common
