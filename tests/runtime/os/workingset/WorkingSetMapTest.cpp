/*
 * Checks the page bitmap by itself, with made-up sizes, page numbers and addresses, so no real
 * mapping is needed. Clearing a map writes its magic words and empties it; after that it can take
 * a page count and marks. An address becomes a page index relative to a base, and the index
 * selects byte index / 8 and bit index % 8, lowest bit first. Counts stop at 524,288 pages and
 * marks beyond the bitmap are dropped.
 */
#include "runtime/os/WorkingSetMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using qkrn::features::startup::accelerator::WorkingSetMap;

// Filled with a pattern that is neither zero nor a valid header, so whatever clear leaves out
// stays visible.
std::unique_ptr<WorkingSetMap> dirtyMap() {
  auto map = std::make_unique<WorkingSetMap>();
  std::memset(map.get(), 0xA5, sizeof *map);
  return map;
}

TEST(WorkingSetMap, ClearSetsMagicWordsLittleEndianAndEmptiesTheBitmap) {
  auto map = dirtyMap();
  EXPECT_FALSE(WorkingSetMap::isValid(map.get()));
  WorkingSetMap::clear(map.get());
  EXPECT_TRUE(WorkingSetMap::isValid(map.get()));
  // Compared as raw bytes, which fixes the layout and the byte order as well as the values: 16
  // bytes of magic words, then four zero bytes.
  const unsigned char expectedHeader[20] = {0xAD, 0x30, 0xC1, 0x6B, 0x50, 0x46, 0x4D,
                                            0x46, 0x78, 0x93, 0x47, 0x19, 0x07, 0x10,
                                            0x19, 0x89, 0,    0,    0,    0};
  EXPECT_EQ(std::memcmp(map.get(), expectedHeader, sizeof expectedHeader), 0);
  for (uint32_t i = 0; i < WorkingSetMap::MAX_MAP_SIZE; ++i) ASSERT_EQ(map->bitmap[i], 0) << i;
  // One flipped bit in one word is enough to make the map invalid.
  map->magic[2] ^= 1;
  EXPECT_FALSE(WorkingSetMap::isValid(map.get()));
}

TEST(WorkingSetMap, PageCountCoversTheSizeAndIsCapped) {
  struct Case {
    uint64_t bytes;
    uint32_t pageSize;
    uint32_t pages;
  };
  // A started page counts in full: 3 * 16384 + 5 bytes need 4 pages. The last case guards the
  // rounding, since adding 4095 to the largest 64-bit value would wrap to 4094 and give 0 pages
  // instead of the cap.
  const Case cases[] = {
      {0, 4096, 0},
      {1, 4096, 1},
      {4096, 4096, 1},
      {4097, 4096, 2},
      {3 * 16384 + 5, 16384, 4},
      {524'288ull * 4096, 4096, 524'288},
      {524'288ull * 4096 + 1, 4096, 524'288},
      {1ull << 50, 4096, 524'288},
      {~0ull, 4096, 524'288},
  };
  auto map = std::make_unique<WorkingSetMap>();
  WorkingSetMap::clear(map.get());
  for (const Case& c : cases) {
    WorkingSetMap::setPageCount(map.get(), c.bytes, c.pageSize);
    EXPECT_EQ(map->pageCount, c.pages) << c.bytes;
  }
}

TEST(WorkingSetMap, MarkedPagesSetTheirBitLowestFirstAndNothingBeyondTheBitmap) {
  auto map = std::make_unique<WorkingSetMap>();
  WorkingSetMap::clear(map.get());
  const uint64_t pages[] = {0, 7, 8, 9, 100, 524'287};
  for (uint64_t page : pages) WorkingSetMap::markPage(map.get(), page);
  // Pages 0 and 7 give 0x01 + 0x80 in byte 0, and pages 8 and 9 give 0x03 in byte 1. Page 100 is
  // 12 * 8 + 4, so bit 4 of byte 12; page 524,287 is the top bit of the last byte.
  EXPECT_EQ(map->bitmap[0], 0x81);
  EXPECT_EQ(map->bitmap[1], 0x03);
  EXPECT_EQ(map->bitmap[12], 0x10);
  EXPECT_EQ(map->bitmap[65'535], 0x80);
  for (uint64_t page : pages) EXPECT_TRUE(WorkingSetMap::testPage(map.get(), page)) << page;
  EXPECT_FALSE(WorkingSetMap::testPage(map.get(), 1));
  EXPECT_FALSE(WorkingSetMap::testPage(map.get(), 524'286));

  // Pages past the bitmap are ignored: the structure after the map is intact.
  struct Guarded {
    WorkingSetMap map;
    unsigned char after[64];
  };
  auto guarded = std::make_unique<Guarded>();
  std::memset(guarded->after, 0x5A, sizeof guarded->after);
  WorkingSetMap::clear(&guarded->map);
  // Starts with the first page past the end. 2^40 cut down to 32 bits would be page 0, so the
  // range check must use the full 64-bit index.
  for (uint64_t page : {524'288ull, 524'289ull, 524'800ull, 1ull << 40, ~0ull}) {
    WorkingSetMap::markPage(&guarded->map, page);
    EXPECT_FALSE(WorkingSetMap::testPage(&guarded->map, page));
  }
  for (unsigned char byte : guarded->after) ASSERT_EQ(byte, 0x5A);
}

TEST(WorkingSetMap, AddressesMarkThePageTheyFallIn) {
  auto map = std::make_unique<WorkingSetMap>();
  WorkingSetMap::clear(map.get());
  const uint64_t base = 0x400000;
  EXPECT_EQ(WorkingSetMap::pageIndex(base + 4095, base, 4096), 0u);
  EXPECT_EQ(WorkingSetMap::pageIndex(base + 4096 * 3 + 1, base, 4096), 3u);
  WorkingSetMap::markAddress(map.get(), base + 4096 * 3 + 1, base, 4096);
  WorkingSetMap::markAddress(map.get(), base - 1, base, 4096);  // below the base: ignored
  // Page 3 is bit 3, 0x08. Subtracting the base from base - 1 would wrap around to a huge offset,
  // and no bit may come from it.
  EXPECT_EQ(map->bitmap[0], 0x08);
  for (uint32_t i = 1; i < WorkingSetMap::MAX_MAP_SIZE; ++i) ASSERT_EQ(map->bitmap[i], 0);
}

}  // namespace
