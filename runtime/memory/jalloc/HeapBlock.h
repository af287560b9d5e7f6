// The 16 KB block of the SMALL, KEY and NORMAL engines: a 136-byte header,
// then the cell area of at most 16,240 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory::jalloc {

struct HeapBlock {
  static constexpr uint32_t SMALL = 0x37a1b10cu;
  static constexpr uint32_t KEY = 0xce70b10cu;
  static constexpr uint32_t NORMAL = 0x7081b10cu;
  static constexpr uint32_t DUMMY = 0xb10c11c1u;
  static constexpr uint32_t BUFFERED = 0xbaffe3edu;
  static constexpr uint32_t WEAK_GREF = 0x3ea869efu;
  static constexpr uint32_t EXPLICIT = 0x44332211u;

  static constexpr uint32_t HEADER_SIZE = 136;
  static constexpr uint32_t CELL_AREA_MAX = 16240;
  static constexpr uint32_t FLAG_ZEROED = 2;

  uint32_t kind;
  uint32_t flags;
  uint64_t collectorWords[3];
  uint32_t collectorCount;
  int32_t cellAreaLength;
  uint64_t farLink;
  uint64_t cursor;
  uint64_t freshStart;
  uint32_t sizeClass;
  uint32_t pinCount;
  uint64_t owner;
  uint64_t collectorPair[2];
  uint32_t age;
  uint32_t savedAge;
  uint8_t markingMap[28];
  uint8_t isKeyBlock;
  uint8_t outgoingRefs;
  uint8_t padding[2];

  uint64_t cellArea() const noexcept { return reinterpret_cast<uint64_t>(this) + HEADER_SIZE; }
  static HeapBlock* of(uint64_t address) noexcept {
    return reinterpret_cast<HeapBlock*>(address & ~uint64_t{0x3fff});
  }
  // s x (16,240 / s) for a cell size of s bytes.
  static uint32_t cellAreaLengthFor(uint32_t cellBytes) noexcept {
    return cellBytes * (CELL_AREA_MAX / cellBytes);
  }
};
static_assert(offsetof(HeapBlock, cellAreaLength) == 0x24);
static_assert(offsetof(HeapBlock, farLink) == 0x28);
static_assert(offsetof(HeapBlock, cursor) == 0x30);
static_assert(offsetof(HeapBlock, freshStart) == 0x38);
static_assert(offsetof(HeapBlock, sizeClass) == 0x40);
static_assert(offsetof(HeapBlock, owner) == 0x48);
static_assert(offsetof(HeapBlock, age) == 0x60);
static_assert(offsetof(HeapBlock, markingMap) == 0x68);
static_assert(offsetof(HeapBlock, isKeyBlock) == 0x84);
static_assert(offsetof(HeapBlock, outgoingRefs) == 0x85);
static_assert(sizeof(HeapBlock) == HeapBlock::HEADER_SIZE);
static_assert(HeapBlock::HEADER_SIZE + HeapBlock::CELL_AREA_MAX == 16376);

}  // namespace qkrn::memory::jalloc
