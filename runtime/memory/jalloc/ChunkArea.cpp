// The block-page supply, forever-object chunks and the page-run area.
#include "runtime/memory/jalloc/ChunkArea.h"

#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc {

namespace {

// Hands out 16 KB pages from address-sorted circular lists of chunks, and page runs from a
// separate area with its own bitmap. A block page becomes committed and free in grow, loses its
// free bit in takeBlockPage, regains it in releaseBlockPage, and loses both bits in shrinkHeap.
// ChunkArea::init must come first, and tryGrowHeap must have answered 0 before a page is taken.
// Forever pages only move forward through their chunks and are not given back. The
// RuntimeAllocator functions at the end forward to ChunkArea.
constexpr uint64_t kPage = ChunkArea::PAGE;

// The mask arithmetic needs `to` to be a power of two: 20,000 rounded to 16,384 gives 32,768.
uint64_t roundUp(uint64_t n, uint64_t to) noexcept {
  return (n + to - 1) & ~(to - 1);
}
uint64_t roundDown(uint64_t n, uint64_t to) noexcept {
  return n & ~(to - 1);
}

// Links a chunk into a circular list sorted by address.
void linkSorted(PageChunk*& listHead, PageChunk* chunk) noexcept {
  if (listHead == nullptr) {
    chunk->next = chunk->previous = chunk;
    listHead = chunk;
    return;
  }
  PageChunk* after = listHead;
  do {
    if (after->next == listHead || after->next > chunk) break;
    after = after->next;
  } while (after != listHead);
  // A chunk below the head goes after the tail, which in a circular list is also just before the
  // head; the head then moves to it.
  if (chunk < listHead) after = listHead->previous;
  chunk->next = after->next;
  chunk->previous = after;
  after->next->previous = chunk;
  after->next = chunk;
  if (chunk < listHead) listHead = chunk;
}

PageChunk* newBlockAreaChunk() noexcept {
  const RuntimeAllocator::Range area = RuntimeAllocator::blockAreaRange();
  if (area.size == 0) return nullptr;
  PageChunk* chunk = PageChunk::format(area.address, area.size);
  if (chunk != nullptr) linkSorted(ChunkArea::head, chunk);
  return chunk;
}

PageChunk* newForeverChunk() noexcept {
  void* mapping = os::VirtualMemory::reserve(ChunkArea::FOREVER_CHUNK_SIZE);
  if (mapping == nullptr) return nullptr;
  PageChunk* chunk =
      PageChunk::format(reinterpret_cast<uint64_t>(mapping), ChunkArea::FOREVER_CHUNK_SIZE);
  // The chunk is not linked yet, so the whole mapping can be given back without touching the list.
  if (chunk == nullptr) {
    os::VirtualMemory::release(mapping, ChunkArea::FOREVER_CHUNK_SIZE);
    return nullptr;
  }
  linkSorted(ChunkArea::foreverHead, chunk);
  ChunkArea::foreverCurrent = chunk;
  return chunk;
}

}  // namespace

// The header is the 56 bytes of fields plus two bits per page in whole 64-bit words, stretched so
// that the first page starts on a 16 KB boundary. For 2 MB at an aligned base, 128 pages need 32
// bitmap bytes; the 88 bytes grow to 16,384 and leave 127 pages.
uint64_t PageChunk::headerSizeFor(uint64_t base, uint64_t size) noexcept {
  const uint64_t pages = (roundDown(base + size, kPage) - base) / kPage;
  const uint64_t bitmapBytes = (pages + 63) / 64 * 8;
  const uint64_t nextBoundary = roundDown(base, kPage) + kPage;
  const uint64_t end = base + 56 + 2 * bitmapBytes;
  return roundUp(end > nextBoundary ? end : nextBoundary, kPage) - base;
}

PageChunk* PageChunk::format(uint64_t base, uint64_t size) noexcept {
  const uint64_t header = headerSizeFor(base, size);
  const uint64_t commitFrom = roundDown(base, os::VirtualMemory::pageSize());
  // The bitmap relies on this memory being zero: every page starts out neither committed nor free.
  // The commit starts at the operating system's page boundary because base itself may lie inside
  // such a page.
  if (!os::VirtualMemory::commitZeroed(reinterpret_cast<void*>(commitFrom),
                                       base + header - commitFrom)) {
    return nullptr;
  }
  auto* chunk = reinterpret_cast<PageChunk*>(base);
  chunk->size = size;
  chunk->pagesStart = base + header;
  chunk->pageCount =
      static_cast<uint32_t>((roundDown(base + size, kPage) - chunk->pagesStart) / kPage);
  chunk->growthCursor = 0;
  chunk->takeCursor = 0;
  chunk->bitmap.size = static_cast<int32_t>(2 * chunk->pageCount);
  return chunk;
}

bool ChunkArea::init() noexcept {
  if (head == nullptr && newBlockAreaChunk() == nullptr) return false;
  growthChunk = takeChunk = head;
  if (foreverHead == nullptr && newForeverChunk() == nullptr) return false;
  return true;
}

int ChunkArea::tryGrowHeap() noexcept {
  if (freePages > 0) return 0;
  const uint64_t limit = gc::policies::MemoryPolicy::currentLimit();
  const int64_t used = static_cast<int64_t>(inUse + largeKeptBytes + uint64_t{freePages} * PAGE);
  // The shift counts whole 16 KB pages, so 40,000 bytes below the limit allow 2 pages and less
  // than 16,384 allow none. Being over the limit gives a negative count, which is refused below.
  int32_t headRoom = static_cast<int32_t>((static_cast<int64_t>(limit) - used) >> 14);
  if (headRoom > static_cast<int32_t>(MAX_GROWTH_PAGES)) headRoom = MAX_GROWTH_PAGES;
  if (headRoom <= 0) return GROWTH_REFUSED;
  return grow(static_cast<uint32_t>(headRoom)) ? 0 : GROWTH_REFUSED;
}

// Looks for the first uncommitted page from the growth cursor, moving on through the chunks and
// asking for a new one when the circle is back at the head. It then takes as many adjoining
// uncommitted pages as it can, up to n, so a short gap yields fewer than n.
bool ChunkArea::grow(uint32_t n) noexcept {
  if (growthChunk == nullptr) return false;
  PageChunk* chunk = growthChunk;
  int32_t first = -1;
  for (;;) {
    const int32_t pages = static_cast<int32_t>(chunk->pageCount);
    const int32_t from = static_cast<int32_t>(chunk->growthCursor);
    if (from < pages) {
      const int32_t bit = chunk->bitmap.findFirstClear(pages + from, pages - from);
      if (bit >= 0) {
        first = bit - pages;
        break;
      }
    }
    chunk->growthCursor = chunk->pageCount;
    if (chunk->next == head) {
      PageChunk* fresh = newBlockAreaChunk();
      if (fresh == nullptr) return false;
      chunk = fresh;
    } else {
      chunk = chunk->next;
    }
    chunk->growthCursor = 0;
    growthChunk = chunk;
  }
  const int32_t pages = static_cast<int32_t>(chunk->pageCount);
  int32_t run = 1;
  while (run < static_cast<int32_t>(n) && first + run < pages &&
         !chunk->bitmap.testBit(pages + first + run)) {
    ++run;
  }
  const uint64_t address = chunk->pageAddress(static_cast<uint32_t>(first));
  // The bits are set only after the commit succeeds, so a failure leaves no page marked that has
  // no memory.
  if (!os::VirtualMemory::commitZeroed(reinterpret_cast<void*>(address),
                                       static_cast<uint64_t>(run) * PAGE)) {
    return false;
  }
  chunk->bitmap.setRange(pages + first, run);
  chunk->growthCursor = static_cast<uint32_t>(first + run);
  chunk->bitmap.setRange(first, run);
  // Pointing the take cursor at the new run makes the next takeBlockPage calls walk it in order,
  // which the freshFirst comparison depends on.
  chunk->takeCursor = static_cast<uint32_t>(first);
  takeChunk = chunk;
  freshFirst = address;
  freshCount = static_cast<uint32_t>(run);
  freePages += static_cast<uint32_t>(run);
  return true;
}

uint64_t ChunkArea::takeBlockPage() noexcept {
  inUse += PAGE;
  PageChunk* chunk = takeChunk;
  int32_t bit = -1;
  // The loop ends only at a free bit, so freePages must be above 0 on entry. Resetting the cursor
  // on each move also lets a single chunk, whose next is itself, be searched again from page 0.
  for (;;) {
    const int32_t from = static_cast<int32_t>(chunk->takeCursor);
    const int32_t pages = static_cast<int32_t>(chunk->pageCount);
    if (from < pages) {
      // The free bits are set bits in [0, pages).
      bit = chunk->bitmap.findFirstSet(from, pages - from);
    }
    if (bit >= 0) break;
    chunk = chunk->next;
    chunk->takeCursor = 0;
    takeChunk = chunk;
  }
  chunk->bitmap.clearBit(bit);
  chunk->takeCursor = static_cast<uint32_t>(bit + 1);
  --freePages;
  const uint64_t page = chunk->pageAddress(static_cast<uint32_t>(bit));
  // Only the next untouched page of the last growth is tagged. After a growth of pages 5 to 7,
  // page 5 is answered with bit 0 set and freshFirst moves to 6; if 5 is released and taken again
  // it comes back untagged, since its contents may have changed.
  if (freshCount != 0 && page == freshFirst) {
    freshFirst += PAGE;
    --freshCount;
    return page | 1;
  }
  return page;
}

PageChunk* ChunkArea::chunkOf(uint64_t address) noexcept {
  if (lookupCache != nullptr && lookupCache->contains(address)) return lookupCache;
  PageChunk* chunk = head;
  if (chunk == nullptr) return nullptr;
  do {
    if (chunk->contains(address)) {
      lookupCache = chunk;
      return chunk;
    }
    chunk = chunk->next;
  } while (chunk != head);
  return nullptr;
}

// The page stays committed with its contents. The take cursor is not moved back, so a page behind
// it is found again only after the search wraps or the cursors are reset.
void ChunkArea::releaseBlockPage(uint64_t page) noexcept {
  inUse -= PAGE;
  PageChunk* chunk = chunkOf(page);
  chunk->bitmap.setBit(static_cast<int32_t>(chunk->pageIndexOf(page)));
  ++freePages;
}

uint64_t ChunkArea::shrinkHeap(uint64_t bytes, uint32_t maxCalls) noexcept {
  const uint64_t freeBytes = uint64_t{freePages} * PAGE;
  // Taking the minimum first keeps a huge request from overflowing the rounding. A part page
  // counts as a whole one: 20,000 bytes release 2 pages if that many are free.
  const uint64_t pages = ((bytes < freeBytes ? bytes : freeBytes) + PAGE - 1) / PAGE;
  if (pages == 0 || head == nullptr) return 0;
  // What remains of a fresh run is handed out untagged from here on, even where it is still zero.
  freshFirst = 0;
  freshCount = 0;
  uint32_t n = static_cast<uint32_t>(pages < freePages ? pages : freePages);
  uint64_t released = 0;
  uint32_t calls = 0;
  PageChunk* chunk = head->previous;
  for (;;) {
    while (n > 0 && calls < maxCalls) {
      const int32_t count = static_cast<int32_t>(chunk->pageCount);
      // Each pass takes one run from the highest free page downwards. With pages 3, 7, 8 and 9
      // free and n = 3, one decommit covers 7 to 9.
      const int32_t top = chunk->bitmap.findLastSet(0, count);
      if (top < 0) break;
      int32_t low = top;
      while (static_cast<uint32_t>(top - low + 1) < n && low > 0 &&
             chunk->bitmap.testBit(low - 1)) {
        --low;
      }
      const int32_t run = top - low + 1;
      chunk->bitmap.clearRange(low, run);
      chunk->bitmap.clearRange(count + low, run);
      // The freed pages lie behind the cursor, so without the reset grow would pass over them.
      chunk->growthCursor = 0;
      os::VirtualMemory::decommit(
          reinterpret_cast<void*>(chunk->pageAddress(static_cast<uint32_t>(low))),
          static_cast<uint64_t>(run) * PAGE);
      freePages -= static_cast<uint32_t>(run);
      n -= static_cast<uint32_t>(run);
      released += static_cast<uint64_t>(run) * PAGE;
      ++calls;
    }
    if (n == 0 || calls >= maxCalls || chunk == head) break;
    chunk = chunk->previous;
  }
  return released;
}

void ChunkArea::resetCursors() noexcept {
  growthChunk = takeChunk = head;
  if (head == nullptr) return;
  PageChunk* chunk = head;
  do {
    chunk->growthCursor = 0;
    chunk->takeCursor = 0;
    chunk = chunk->next;
  } while (chunk != head);
}

uint64_t ChunkArea::statistics(uint64_t cursor) noexcept {
  if (head == nullptr) return 0;
  PageChunk* chunk = cursor == 0 ? head : chunkOf(cursor);
  // The cursor must be a page this function answered before; the search resumes at the page after
  // it.
  uint32_t from = cursor == 0 ? 0 : chunk->pageIndexOf(cursor) + 1;
  for (;;) {
    for (uint32_t i = from; i < chunk->pageCount; ++i) {
      if (chunk->isCommitted(i) && !chunk->isFree(i)) return chunk->pageAddress(i);
    }
    chunk = chunk->next;
    if (chunk == head) return 0;
    from = 0;
  }
}

uint64_t ChunkArea::nextForeverPage() noexcept {
  PageChunk* chunk = foreverCurrent;
  if (chunk == nullptr || chunk->growthCursor >= chunk->pageCount) {
    chunk = newForeverChunk();
    if (chunk == nullptr) return 0;
  }
  const uint64_t page = chunk->pageAddress(chunk->growthCursor);
  // On failure the cursor has not moved, so the next call tries the same page again.
  if (!os::VirtualMemory::commitZeroed(reinterpret_cast<void*>(page), PAGE)) return 0;
  chunk->bitmap.setBit(static_cast<int32_t>(chunk->pageCount + chunk->growthCursor));
  ++chunk->growthCursor;
  return page;
}

bool ChunkArea::isForeverPage(uint64_t address) noexcept {
  PageChunk* chunk = foreverHead;
  if (chunk == nullptr) return false;
  do {
    // Pages at or above the growth cursor belong to the chunk but have not been handed out, so
    // they answer false.
    if (chunk->contains(address)) return chunk->pageIndexOf(address) < chunk->growthCursor;
    chunk = chunk->next;
  } while (chunk != foreverHead);
  return false;
}

PageRunArea* PageRunArea::init(uint64_t address, uint64_t size) noexcept {
  const uint64_t pages = size / PAGE;
  // The 40 bytes are the fields ahead of the bitmap words. Only this header is committed; allocate
  // just marks pages in the bitmap.
  const uint64_t header = roundUp((pages + 63) / 64 * 8 + 40, os::VirtualMemory::pageSize());
  if (!os::VirtualMemory::commitZeroed(reinterpret_cast<void*>(address), header)) return nullptr;
  auto* area = reinterpret_cast<PageRunArea*>(address);
  area->areaSize = size;
  area->start = roundUp(address + header, PAGE);
  area->end = area->start + roundDown(address + size - area->start, PAGE);
  area->cursor = area->start;
  area->bitmap.size = static_cast<int32_t>(area->pageCount());
  return area;
}

uint64_t PageRunArea::allocate(uint64_t bytes) noexcept {
  bytes = roundUp(bytes, PAGE);
  const auto need = static_cast<int32_t>(bytes / PAGE);
  const auto total = static_cast<int32_t>(pageCount());
  if (bytes <= SMALL_RUN_LIMIT) {
    int32_t from = static_cast<int32_t>(pageIndexOf(cursor));
    while (from + static_cast<int32_t>(WINDOW_PAGES) <= total) {
      const int32_t first = bitmap.findFirstClear(from, total - from);
      if (first < 0 || first + static_cast<int32_t>(WINDOW_PAGES) > total) break;
      // A small run needs a whole clear window of 32 pages but marks only its own. A 40 KB run
      // marks 3 pages and moves the cursor 32 pages on.
      if (bitmap.isRangeClear(first, WINDOW_PAGES)) {
        bitmap.setRange(first, need);
        cursor = pageAddress(static_cast<uint32_t>(first)) + SMALL_RUN_LIMIT;
        return pageAddress(static_cast<uint32_t>(first));
      }
      from = first + static_cast<int32_t>(WINDOW_PAGES);
    }
    // With the cursor at the end, further requests of either kind fail at once until free moves it
    // back.
    cursor = end;
    return 0;
  }
  if (cursor == end) return 0;
  const int32_t low = static_cast<int32_t>(pageIndexOf(cursor));
  int32_t high = total;  // search [low, high)
  while (high > low) {
    const int32_t f = bitmap.findLastClear(low, high - low);
    if (f < 0 || f < need - 1) return 0;
    const int32_t candidate = f - need + 1;
    if (candidate < low) return 0;
    if (bitmap.isRangeClear(candidate, need)) {
      bitmap.setRange(candidate, need);
      return pageAddress(static_cast<uint32_t>(candidate));
    }
    const int32_t s = bitmap.findLastSet(candidate, need);
    // The search resumes below page s - 31, passing over 32 pages together. With need = 40 and f =
    // 199 the candidate is 160; if page 170 is the last one set, high becomes 139.
    high = s - 31;
  }
  return 0;
}

void PageRunArea::free(uint64_t address, uint64_t bytes) noexcept {
  const auto first = static_cast<int32_t>(pageIndexOf(address));
  bitmap.clearRange(first, static_cast<int32_t>(roundUp(bytes, PAGE) / PAGE));
  if (address < cursor) {
    // The cursor drops to just above the highest used page below the freed run, or to the start if
    // there is none. Freeing pages 64 to 66 while 32 to 34 are used puts it at page 35.
    const int32_t below = first > 0 ? bitmap.findLastSet(0, first) : -1;
    cursor = pageAddress(static_cast<uint32_t>(below + 1));
  }
}

}  // namespace qkrn::memory::rtalloc

namespace qkrn::memory::rtalloc {

int RuntimeAllocator::tryGrowHeap() noexcept {
  return ChunkArea::tryGrowHeap();
}
uint64_t RuntimeAllocator::takeBlockPage() noexcept {
  return ChunkArea::takeBlockPage();
}
void RuntimeAllocator::releaseBlockPage(uint64_t page) noexcept {
  ChunkArea::releaseBlockPage(page);
}
uint64_t RuntimeAllocator::shrinkHeap(uint64_t bytes) noexcept {
  return ChunkArea::shrinkHeap(bytes);
}
// Counts the committed pages that are free now, not those in use.
uint64_t RuntimeAllocator::committedHeapBytes() noexcept {
  return ChunkArea::committedHeapBytes();
}

}  // namespace qkrn::memory::rtalloc
