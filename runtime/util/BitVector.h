// A bit vector for the memory manager: a bit count (set and read by its owner)
// followed by the bits as 64-bit words; bit i is bit (i mod 64) of word i / 64.
// Ranges are a first bit and a count. Positions are not checked against the
// size: callers keep them inside it. The owner allocates the storage
// (bytesFor) and releases it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

struct BitVector {
  std::int32_t size;
  std::uint64_t words[];  // NOLINT: the words follow the header in the owner's storage

  static constexpr std::size_t bytesFor(std::int32_t bits) {
    return sizeof(BitVector) + (static_cast<std::size_t>(bits) + 63) / 64 * sizeof(std::uint64_t);
  }

  void setBit(std::int32_t i) noexcept { words[i >> 6] |= std::uint64_t{1} << (i & 63); }
  void clearBit(std::int32_t i) noexcept { words[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
  bool testBit(std::int32_t i) const noexcept { return (words[i >> 6] >> (i & 63)) & 1; }

  void setRange(std::int32_t first, std::int32_t count) noexcept;
  void clearRange(std::int32_t first, std::int32_t count) noexcept;
  bool isRangeClear(std::int32_t first, std::int32_t count) const noexcept;

  // Each gives the bit number found within the range, or -1.
  std::int32_t findFirstSet(std::int32_t first, std::int32_t count) const noexcept;
  std::int32_t findLastSet(std::int32_t first, std::int32_t count) const noexcept;
  std::int32_t findFirstClear(std::int32_t first, std::int32_t count) const noexcept;
  std::int32_t findLastClear(std::int32_t first, std::int32_t count) const noexcept;
};

static_assert(sizeof(BitVector) == 8 && offsetof(BitVector, words) == 8);

}  // namespace qkrn::util
