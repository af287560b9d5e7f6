/*
 * Finds the heap objects that untyped words may point to and keeps them alive as roots. A
 * candidate in a LARGE chunk is settled at once; others pass a filter for duplicates into a
 * buffer, which flush sorts so that each block's objects are visited in address order. prepare
 * must come before a collection's first candidate, and a flush must follow the last, because
 * buffered entries mark nothing until then. resolve applies the same containment rules to a single
 * address without marking it.
 */
#include "runtime/memory/gc/AmbiguousRoots.h"

#include <cstring>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gc {

namespace {

using jalloc::HeapBlock;
using jalloc::LargeChunk;
using jobject::HeapObj;
using rtalloc::PageTable;
namespace tags = jobject::tags;

constexpr uint64_t kBlockMask = ~uint64_t{PageTable::PAGE_SIZE - 1};
constexpr uint64_t kArrayElementsOffset = 48;

bool reduced() noexcept {
  return GCSettings::current.reduceConservatism;
}

// Normally, addresses within the same 8 bytes count as one candidate: 0x1000 and 0x1003 both give
// 0x200. In reduced mode the exact address decides whether an object qualifies, so the low bits
// must stay.
uint64_t normalised(uint64_t v) noexcept {
  return reduced() ? v : v >> 3;
}

uint32_t tsWord(uint64_t header) noexcept {
  return *reinterpret_cast<const uint32_t*>(header);
}

uint64_t sizeOf(uint64_t header) noexcept {
  return HeapObj::sizeOf(reinterpret_cast<HeapObj*>(header));
}

// Whether the object at `header` keeps itself alive through `entry`.
bool qualifies(uint64_t header, uint64_t entry) noexcept {
  if ((tsWord(header) & (tags::FREE | tags::DEAD)) != 0) return false;
  // Reduced mode accepts just the header address and the reference, which lies 16 bytes above it.
  // Otherwise any address inside the object's size counts, but not the unused tail of its cell.
  if (reduced()) return entry == header || entry == header + 16;
  return entry - header < sizeOf(header);
}

bool inMarkablePage(uint64_t address) noexcept {
  return (PageTable::entryLow(PageTable::pageIndexOf(address)) & PageTable::TAG_MARKABLE) != 0;
}

// The object of a block that contains `entry`, or 0. `walk` is where a
// NORMAL block's walk goes on: entries come in ascending order, so each
// block is walked once.
uint64_t objectInBlock(HeapBlock* b, uint64_t entry, uint64_t* walk) noexcept {
  const uint64_t cells = b->cellArea();
  if (entry < cells) return 0;
  if (b->kind == HeapBlock::SMALL || b->kind == HeapBlock::KEY) {
    const uint64_t cellSize = uint64_t{PageTable::sizeClassOf(reinterpret_cast<uint64_t>(b))} * 8;
    // The zero test also guards the division below.
    if (entry >= b->freshStart || cellSize == 0) return 0;
    // Rounds down to the start of the cell: with 48-byte cells, an entry 100 bytes into the area
    // gives 100 / 48 = 2, so the cell at offset 96.
    const uint64_t cell = cells + (entry - cells) / cellSize * cellSize;
    if (b->kind == HeapBlock::SMALL) return qualifies(cell, entry) ? cell : 0;
    // A KEY cell can hold several objects end to end, so they are stepped through by size. A size
    // of 0 would never advance and ends the search.
    for (uint64_t h = cell; h < cell + cellSize && h <= entry;) {
      const uint64_t size = sizeOf(h);
      if (size == 0) return 0;
      if (entry < h + size) return qualifies(h, entry) ? h : 0;
      h += size;
    }
    return 0;
  }
  const uint64_t end = b->cellAreaEnd();
  if (entry >= end) return 0;
  uint64_t h = *walk < cells ? cells : *walk;
  while (h < end && h <= entry) {
    const uint64_t size = sizeOf(h);
    if (size == 0) {
      *walk = end;
      // With the walk moved to the end, later entries of this block find nothing instead of
      // stopping at the same spot again.
      return 0;
    }
    if (entry < h + size) {
      *walk = h;
      // The walk stays on this object rather than after it, because the next entry may point into
      // it too.
      return qualifies(h, entry) ? h : 0;
    }
    h += size;
  }
  *walk = h;
  return 0;
}

// The LARGE object of a chunk entry that qualifies for `v`, or 0.
uint64_t largeObject(const HeapRange& range, uint64_t v) noexcept {
  const auto* chunk = reinterpret_cast<const LargeChunk*>(range.start());
  if (chunk->state != LargeChunk::YOUNG && chunk->state != LargeChunk::SURVIVOR) return 0;
  const uint64_t header = chunk->objectHeader();
  // The subtraction is unsigned, so an address below the header wraps to a huge value and is
  // refused by the same test.
  if (v - header >= chunk->sizeOrPrev) return 0;
  // Under this setting an array is kept only by addresses up to header + 48; a pointer further
  // into its elements does not count.
  if (GCSettings::current.reduceLargeConservatism && (tsWord(header) & tags::ARRAY) != 0 &&
      v > header + kArrayElementsOffset) {
    return 0;
  }
  return header;
}

void markHeader(uint64_t header) noexcept {
  if ((tsWord(header) & tags::MARKED) != 0) return;
  // The marker takes references, hence the 16 added to the header. While recording is on, the root
  // is only noted, not marked.
  if (GC::recording != 0) {
    GCMarker::recordRoot(header + 16);
  } else {
    GCMarker::markRoot(header + 16);
  }
}

void swap(uint64_t* a, uint64_t* b) noexcept {
  const uint64_t t = *a;
  *a = *b;
  *b = t;
}

// Hoare quicksort, middle pivot, recursing into the smaller part so the
// depth stays logarithmic on the collector's small stack.
void sortEntries(int64_t lo, int64_t hi) noexcept {
  uint64_t* e = AmbiguousRoots::entries;
  while (lo < hi) {
    // The middle index rounds down, so the split below always leaves both parts shorter than the
    // whole. For 3, 1, 2 the pivot is 1, one swap gives 1, 3, 2, and j ends at 0: the parts are
    // the first element and the other two.
    const uint64_t pivot = e[(lo + hi) / 2];
    int64_t i = lo - 1;
    int64_t j = hi + 1;
    for (;;) {
      do ++i;
      while (e[i] < pivot);
      do --j;
      while (e[j] > pivot);
      if (i >= j) break;
      swap(&e[i], &e[j]);
    }
    if (j - lo < hi - j) {
      sortEntries(lo, j);
      lo = j + 1;
    } else {
      sortEntries(j + 1, hi);
      hi = j;
    }
  }
}

}  // namespace

void AmbiguousRoots::init() noexcept {
  used = 0;
  bufferState = EMPTY;
}

void AmbiguousRoots::prepare(bool) noexcept {
  // Every collection starts with an empty seen-filter, recording or not: a
  // key left from an earlier collection would hide this one's candidate,
  // and the object it keeps alive would be freed.
  std::memset(filter, 0, sizeof filter);
  bufferState = UNSORTED;
}

void AmbiguousRoots::consider(uint64_t v) noexcept {
  const HeapRange* range = GC::findHeapRange(v);
  if (range == nullptr) return;
  if (range->isLarge()) {
    if (const uint64_t header = largeObject(*range, v); header != 0) markHeader(header);
    return;
  }
  if (!inMarkablePage(v)) return;
  const uint64_t key = normalised(v);
  // The filter is only a shortcut. If every probed slot holds another key, the candidate is
  // buffered anyway, and flush skips the repeats that get through. A key whose entry was flushed
  // earlier may still be dropped, as that entry has already been handled.
  for (uint32_t probe = 0, slot = static_cast<uint32_t>(key & (FILTER_SLOTS - 1));
       probe < FILTER_PROBES; ++probe, slot = (slot + 1) & (FILTER_SLOTS - 1)) {
    if (filter[slot] == 0) {
      filter[slot] = key;
      break;
    }
    if (filter[slot] == key) return;
  }
  entries[used++] = v;
  bufferState = UNSORTED;
  // Flushing as soon as the buffer is full keeps room for one more entry on each call.
  if (used == CAPACITY) {
    flush();
    bufferState = UNSORTED;
  }
}

void AmbiguousRoots::flush() noexcept {
  if (used != 0) {
    if (bufferState == UNSORTED) sortEntries(0, static_cast<int64_t>(used) - 1);
    bufferState = WALKING;
    uint32_t i = 0;
    while (i < used) {
      // Sorting has put a block's entries next to each other, so the inner loop can handle them
      // with one shared walk position.
      const uint64_t block = entries[i] & kBlockMask;
      auto* b = reinterpret_cast<HeapBlock*>(block);
      uint64_t walk = 0;
      uint64_t previous = ~uint64_t{0};
      for (; i < used && (entries[i] & kBlockMask) == block; ++i) {
        const uint64_t e = entries[i];
        if (normalised(e) == previous) continue;
        previous = normalised(e);
        if (const uint64_t header = objectInBlock(b, e, &walk); header != 0) {
          markHeader(header);
          // The block is flagged even when the object was marked before, since an ambiguous word
          // still points into it.
          b->flags |= BLOCK_PINNED_BY_ROOT;
        }
      }
    }
  }
  used = 0;
  bufferState = EMPTY;
}

// The flag is set for any address in a LARGE range, even when the answer is 0 because no object
// there qualifies.
uint64_t AmbiguousRoots::resolve(uint64_t address, bool* large) noexcept {
  *large = false;
  const HeapRange* range = GC::findHeapRange(address);
  if (range == nullptr) return 0;
  if (range->isLarge()) {
    *large = true;
    return largeObject(*range, address);
  }
  if (!inMarkablePage(address)) return 0;
  uint64_t walk = 0;
  return objectInBlock(reinterpret_cast<HeapBlock*>(address & kBlockMask), address, &walk);
}

}  // namespace qkrn::memory::gc
