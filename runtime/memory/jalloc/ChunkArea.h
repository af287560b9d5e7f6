// The supply of 16 KB block pages. The block area is one chunk of the heap
// region, committed page by page as the heap grows; forever-object chunks are
// separate 2 MB mappings handed out page by page. Each chunk starts with a
// header and a bitmap: bits [0, pages) mark committed free pages, bits
// [pages, 2 x pages) committed pages.
//
// Used under the heap lock or while the world is stopped; takes no lock.
#pragma once

#include <cstdint>

#include "runtime/util/BitVector.h"

namespace qkrn::memory::rtalloc {

struct PageChunk {
  uint64_t size;
  uint64_t pagesStart;
  uint32_t pageCount;
  uint32_t unused20;
  PageChunk* next;
  PageChunk* previous;
  uint32_t growthCursor;
  uint32_t takeCursor;
  util::BitVector bitmap;

  uint64_t pageAddress(uint32_t i) const noexcept { return pagesStart + (uint64_t{i} << 14); }
  uint32_t pageIndexOf(uint64_t address) const noexcept {
    return static_cast<uint32_t>((address - pagesStart) >> 14);
  }
  bool contains(uint64_t address) const noexcept {
    return address >= pagesStart && address < pageAddress(pageCount);
  }
  bool isFree(uint32_t i) const noexcept { return bitmap.testBit(static_cast<int32_t>(i)); }
  bool isCommitted(uint32_t i) const noexcept {
    return bitmap.testBit(static_cast<int32_t>(pageCount + i));
  }

  // Formats a chunk over [base, base + size): commits its header. Null when
  // the commit fails.
  static PageChunk* format(uint64_t base, uint64_t size) noexcept;
  static uint64_t headerSizeFor(uint64_t base, uint64_t size) noexcept;
};

struct ChunkArea {
  static constexpr uint64_t PAGE = 16384;
  static constexpr uint64_t FOREVER_CHUNK_SIZE = 2097152;
  static constexpr uint32_t MAX_GROWTH_PAGES = 16;
  static constexpr int GROWTH_REFUSED = 8;

  // Start-up: the first block-area chunk and the first forever-object chunk.
  static bool init() noexcept;

  // 0 when free pages exist or growth succeeded; 8 otherwise.
  static int tryGrowHeap() noexcept;
  // Grows by up to n pages; false when nothing could be committed.
  static bool grow(uint32_t pages) noexcept;
  // One free committed page; bit 0 set when it is fresh from the last growth
  // (known to be zero). Callers check the free page count first.
  static uint64_t takeBlockPage() noexcept;
  static void releaseBlockPage(uint64_t page) noexcept;
  // Decommits up to `bytes` of free pages, highest first; answers the bytes.
  static uint64_t shrinkHeap(uint64_t bytes) noexcept { return shrinkHeap(bytes, UINT32_MAX); }
  // The same in at most `maxCalls` decommit calls (the collector's limit).
  static uint64_t shrinkHeap(uint64_t bytes, uint32_t maxCalls) noexcept;
  static uint64_t committedHeapBytes() noexcept { return uint64_t{freePages} * PAGE; }
  static uint32_t freePageCount() noexcept { return freePages; }
  static uint64_t inUseBytes() noexcept { return inUse; }
  static void adjustInUseBytes(int64_t delta) noexcept { inUse += static_cast<uint64_t>(delta); }
  static void resetCursors() noexcept;
  // The next committed, in-use page after `cursor` (0 to start), or 0.
  static uint64_t statistics(uint64_t cursor) noexcept;
  static PageChunk* chunkOf(uint64_t address) noexcept;
  static PageChunk* firstChunk() noexcept { return head; }

  // Forever-object pages: the next zeroed 16 KB page, or 0.
  static uint64_t nextForeverPage() noexcept;
  static bool isForeverPage(uint64_t address) noexcept;

  // Bytes the large-object engine keeps (counted against the growth limit).
  static constinit inline uint64_t largeKeptBytes = 0;

  static constinit inline PageChunk* head = nullptr;
  static constinit inline PageChunk* growthChunk = nullptr;
  static constinit inline PageChunk* takeChunk = nullptr;
  static constinit inline PageChunk* lookupCache = nullptr;
  static constinit inline uint32_t freePages = 0;
  static constinit inline uint64_t freshFirst = 0;
  static constinit inline uint32_t freshCount = 0;
  static constinit inline uint64_t inUse = 0;
  static constinit inline PageChunk* foreverHead = nullptr;
  static constinit inline PageChunk* foreverCurrent = nullptr;
};

// Runs of pages in the large-object area: runs up to 512 KB are placed
// upwards from a cursor, each opening a fresh 512 KB window; larger runs are
// placed downwards from the end.
struct PageRunArea {
  static constexpr uint64_t PAGE = 16384;
  static constexpr uint64_t SMALL_RUN_LIMIT = 524288;
  static constexpr uint32_t WINDOW_PAGES = 32;

  uint64_t areaSize;
  uint64_t start;
  uint64_t end;
  uint64_t cursor;
  util::BitVector bitmap;

  // Commits the header at the start of the area; null when that fails.
  static PageRunArea* init(uint64_t address, uint64_t size) noexcept;
  uint64_t allocate(uint64_t bytes) noexcept;
  void free(uint64_t address, uint64_t bytes) noexcept;
  uint32_t pageIndexOf(uint64_t address) const noexcept {
    return static_cast<uint32_t>((address - start) >> 14);
  }
  uint64_t pageAddress(uint32_t i) const noexcept { return start + (uint64_t{i} << 14); }
  uint32_t pageCount() const noexcept { return static_cast<uint32_t>((end - start) >> 14); }
};

}  // namespace qkrn::memory::rtalloc
