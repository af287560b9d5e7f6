// The working-set map: which pages of the executable's image were resident at
// the end of a profiling run. Page i is the i-th page of the system page size
// counted from the start of the main program's first mapping; its bit is bit
// (i mod 8) of byte (i div 8), lowest bit first. The layout is shared with the
// packaging tools (little-endian, 65,556 bytes).
//
// The bitmap holds at most 524,288 pages: a larger page count is capped, and
// pages at or beyond the cap are neither marked nor reported resident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qkrn::features::startup::accelerator {

struct WorkingSetMap {
  static constexpr uint32_t MAGIC_ONE_1 = 0x6BC130AD;
  static constexpr uint32_t MAGIC_TWO_2 = 0x464D4650;
  static constexpr uint32_t MAGIC_THREE_3 = 0x19479378;
  static constexpr uint32_t MAGIC_FOUR_4 = 0x89191007;
  static constexpr uint32_t MAGIC_COUNT = 4;
  static constexpr uint32_t MAX_MAP_SIZE = 65'536;
  static constexpr uint32_t MAX_PAGES = MAX_MAP_SIZE * 8;

  uint32_t magic[MAGIC_COUNT];
  uint32_t pageCount;
  uint8_t bitmap[MAX_MAP_SIZE];

  // Magic words set, page count 0, bitmap cleared. init and clear are one
  // operation under two names.
  static void init(WorkingSetMap* map) noexcept;
  static void clear(WorkingSetMap* map) noexcept;
  // Whether all four magic words are right.
  static bool isValid(const WorkingSetMap* map) noexcept;
  // The page count that covers byteSize bytes (a partial page counts as one),
  // capped at MAX_PAGES.
  static void setPageCount(WorkingSetMap* map, uint64_t byteSize, uint32_t pageSize) noexcept;
  static uint64_t pageIndex(uint64_t address, uint64_t base, uint32_t pageSize) noexcept;
  static void markAddress(WorkingSetMap* map, uint64_t address, uint64_t base,
                          uint32_t pageSize) noexcept;
  // Sets page's bit; pages at or beyond MAX_PAGES are ignored.
  static void markPage(WorkingSetMap* map, uint64_t page) noexcept;
  static bool testPage(const WorkingSetMap* map, uint64_t page) noexcept;
};

static_assert(std::is_standard_layout_v<WorkingSetMap>);
static_assert(sizeof(WorkingSetMap) == 65'556);
static_assert(offsetof(WorkingSetMap, pageCount) == 16 && offsetof(WorkingSetMap, bitmap) == 20);

}  // namespace qkrn::features::startup::accelerator
