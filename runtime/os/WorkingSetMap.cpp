/*
 * Keeps a bitmap of image pages behind four magic words. A map must go through init before pages
 * are marked, since marking only sets bits and never clears them. Addresses are turned into page
 * numbers relative to a base, and the same base and page size must be used throughout.
 */
#include "runtime/os/WorkingSetMap.h"

#include <cstring>

namespace qkrn::features::startup::accelerator {

void WorkingSetMap::init(WorkingSetMap* map) noexcept {
  map->magic[0] = MAGIC_ONE_1;
  map->magic[1] = MAGIC_TWO_2;
  map->magic[2] = MAGIC_THREE_3;
  map->magic[3] = MAGIC_FOUR_4;
  map->pageCount = 0;
  std::memset(map->bitmap, 0, sizeof map->bitmap);
}

void WorkingSetMap::clear(WorkingSetMap* map) noexcept {
  init(map);
}

bool WorkingSetMap::isValid(const WorkingSetMap* map) noexcept {
  return map->magic[0] == MAGIC_ONE_1 && map->magic[1] == MAGIC_TWO_2 &&
         map->magic[2] == MAGIC_THREE_3 && map->magic[3] == MAGIC_FOUR_4;
}

void WorkingSetMap::setPageCount(WorkingSetMap* map, uint64_t byteSize,
                                 uint32_t pageSize) noexcept {
  // With 4,096-byte pages, 10,000 bytes give 2 + 1 = 3 pages. Adding the remainder separately
  // avoids overflow for sizes near the 64-bit limit.
  uint64_t pages = byteSize / pageSize + (byteSize % pageSize != 0 ? 1 : 0);
  map->pageCount = pages < MAX_PAGES ? static_cast<uint32_t>(pages) : MAX_PAGES;
}

uint64_t WorkingSetMap::pageIndex(uint64_t address, uint64_t base, uint32_t pageSize) noexcept {
  // An address just below base wraps to a huge index, which markPage then ignores.
  return (address - base) / pageSize;
}

void WorkingSetMap::markAddress(WorkingSetMap* map, uint64_t address, uint64_t base,
                                uint32_t pageSize) noexcept {
  markPage(map, pageIndex(address, base, pageSize));
}

void WorkingSetMap::markPage(WorkingSetMap* map, uint64_t page) noexcept {
  if (page >= MAX_PAGES) return;
  // Page 13 is bit 5 of byte 1, mask 0x20.
  map->bitmap[page / 8] |= static_cast<uint8_t>(1u << (page % 8));
}

bool WorkingSetMap::testPage(const WorkingSetMap* map, uint64_t page) noexcept {
  if (page >= MAX_PAGES) return false;
  return (map->bitmap[page / 8] >> (page % 8)) & 1u;
}

}  // namespace qkrn::features::startup::accelerator
