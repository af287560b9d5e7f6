// The page table: one u32 per 16 KB page of the heap region, read as two
// 16-bit halves. Low half: block tag (bits 0-4) and used space in 8-byte
// units (bits 5-15). High half: size class less one (bits 16-20) and the
// signed page distance to the next block of the block's list (bits 21-31;
// 0 = last, -1024 = far link through the block header).
#pragma once

#include <cstdint>

namespace qkrn::memory::rtalloc {

struct PageTable {
  static constexpr uint32_t PAGE_SHIFT = 14;
  static constexpr uint64_t PAGE_SIZE = uint64_t{1} << PAGE_SHIFT;

  // Block tag bits.
  static constexpr uint16_t TAG_MARKABLE = 1;
  static constexpr uint16_t TAG_INCREMENTAL_MAP = 2;
  static constexpr uint16_t TAG_EVACUATED = 4;
  static constexpr uint16_t TAG_KEY = 8;
  static constexpr uint16_t TAG_MASK = 0x1f;
  static constexpr int32_t FAR_LINK = -1024;

  // Base and entry count from the heap region.
  static void init() noexcept;

  static int64_t pageIndexOf(uint64_t address) noexcept {
    return static_cast<int64_t>(address - base) >> PAGE_SHIFT;
  }
  static uint32_t* entryAddress(int64_t index) noexcept {
    return reinterpret_cast<uint32_t*>(base) + index;
  }
  static uint32_t* entryOf(uint64_t address) noexcept { return entryAddress(pageIndexOf(address)); }
  // The low half, 0 (no block) for an index outside the table.
  static uint16_t entryLow(int64_t index) noexcept {
    if (index < 0 || static_cast<uint64_t>(index) >= entryCount) return 0;
    return static_cast<uint16_t>(*entryAddress(index));
  }

  static uint16_t low(uint64_t block) noexcept { return static_cast<uint16_t>(*entryOf(block)); }
  static uint16_t high(uint64_t block) noexcept {
    return static_cast<uint16_t>(*entryOf(block) >> 16);
  }
  static void setLow(uint64_t block, uint16_t value) noexcept {
    *entryOf(block) = (*entryOf(block) & 0xffff0000u) | value;
  }
  static void setHigh(uint64_t block, uint16_t value) noexcept {
    *entryOf(block) = (*entryOf(block) & 0xffffu) | (uint32_t{value} << 16);
  }
  static uint16_t tagOf(uint64_t block) noexcept { return low(block) & TAG_MASK; }
  // Used space in bytes: (bytes in use + 32) / 8 is stored.
  static uint32_t usedUnits(uint64_t block) noexcept { return low(block) >> 5; }
  static void setUsedUnits(uint64_t block, uint32_t units) noexcept {
    setLow(block, static_cast<uint16_t>((low(block) & TAG_MASK) | (units << 5)));
  }
  static uint32_t sizeClassOf(uint64_t block) noexcept { return (high(block) & 0x1f) + 1; }
  static void setSizeClass(uint64_t block, uint32_t granules) noexcept {
    setHigh(block, static_cast<uint16_t>((high(block) & ~0x1fu) | ((granules - 1) & 0x1f)));
  }
  static int32_t linkOf(uint64_t block) noexcept { return static_cast<int16_t>(high(block)) >> 5; }
  static void setLink(uint64_t block, int32_t distance) noexcept {
    setHigh(block,
            static_cast<uint16_t>((high(block) & 0x1f) | (static_cast<uint32_t>(distance) << 5)));
  }

  static constinit inline uint64_t base = 0;
  static constinit inline uint64_t entryCount = 0;
};

}  // namespace qkrn::memory::rtalloc
