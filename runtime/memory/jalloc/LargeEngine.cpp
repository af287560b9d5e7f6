/*
 * Carves objects out of areas of reserved address space, each area being a row of chunks linked to
 * their neighbours by address. A request takes a chunk from the sorted free list or formats a new
 * area, commits the pages it needs, splits off the rest and puts the chunk on a young list; a
 * thread with an enabled cache can be served from its own cached chunk instead. During a
 * collection, survivors move to the circular old list, and dead chunks are merged and return to
 * the free list. Committed bytes are booked either as free or as in use, so list moves and
 * accounting go together. No lock is taken here, so callers that touch g must already exclude each
 * other.
 */
#include "runtime/memory/jalloc/LargeEngine.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::jalloc {

namespace {

constexpr uint64_t kRunPage = rtalloc::PageRunArea::PAGE;
constexpr uint32_t kTopClass = LargeFreeList::CLASSES - 1;
// By capacityClass, class 20 covers capacities from 512 KB up to, but not including, 576 KB.
constexpr uint32_t kSmallSearchLimit = 20;

// Links are the values that LargeChunk::link() gives and ofLink() turns back into chunks; 0 ends a
// list or means an empty one.
struct EngineState {
  rtalloc::PageRunArea* runs = nullptr;
  LargeFreeList freeList = {};
  uint64_t young = 0;  // link
  uint64_t old = 0;    // link of a member of the circular old list
  // The dead chunk freeDead holds back in the hope that its lower neighbour is dead too. It is in
  // no list until freeDead or flushPendingFree passes it to free().
  LargeChunk* pending = nullptr;
  // Object bytes and, below, chunk capacities of survivors: both are summed by survive() after
  // resetCounters(), and allocation does not touch them.
  uint64_t used = 0;
  uint64_t busy = 0;
  // Committed bytes of free and used chunks together. What a thread commits through its cache is
  // added later, by chargeThreadCache.
  uint64_t committed = 0;
  uint64_t reserved = 0;
  // The part of committed that lies in listed chunks. Change it through addFreeCommitted, which
  // keeps the copy in ChunkArea::largeKeptBytes equal.
  uint64_t freeCommitted = 0;
  // An upper bound on the chunks that the present areas can be cut into, used to size the
  // collector's range table.
  uint64_t capacityCount = 0;
  uint32_t ordinaryAreas = 0;
  uint32_t bigAreas = 0;
  uint32_t ordinaryAtStart = 0;
  uint32_t bigAtStart = 0;
};
constinit EngineState g;

// The first byte above the header pages of a chunk: its header bytes never
// leave committed memory.
uint64_t headerPagesEnd(uint64_t chunkStart) noexcept {
  return LargePages::up(chunkStart + LargeChunk::HEADERS);
}

// Committed bytes in free chunks also count against heap growth.
void addFreeCommitted(int64_t delta) noexcept {
  // A negative delta wraps when cast to unsigned, and the modular addition then subtracts it
  // correctly.
  g.freeCommitted += static_cast<uint64_t>(delta);
  rtalloc::ChunkArea::largeKeptBytes = g.freeCommitted;
}
// Committed bytes of chunks outside the free list count as heap in use.
void addInUse(int64_t delta) noexcept {
  rtalloc::ChunkArea::adjustInUseBytes(delta);
  MemoryManager::addBusy(delta);
}

// ---- Decommitted ranges ----------------------------------------------------

// Reads a chunk's range list one node ahead, so that writers may reuse the
// memory of nodes already read.
struct RangeReader {
  const DecommittedRange* head;
  uint64_t nextNode = 0;
  bool have = false;
  uint64_t start = 0;
  uint64_t length = 0;

  explicit RangeReader(const LargeChunk* chunk) noexcept : head(&chunk->ranges) {
    // A start of 0 in the head node marks a chunk without decommitted ranges, so the head can stay
    // in the chunk header even when the list is empty.
    nextNode = head->start == 0 ? 0 : reinterpret_cast<uint64_t>(head);
    advance();
  }
  uint64_t end() const noexcept { return start + length; }
  void advance() noexcept {
    if (nextNode == 0) {
      have = false;
      return;
    }
    const auto* n = reinterpret_cast<const DecommittedRange*>(nextNode);
    start = n->start;
    length = n->length;
    // The list is circular; meeting the head again is its end. The link is copied now because a
    // writer may overwrite this node before the next advance().
    nextNode = n->next == reinterpret_cast<uint64_t>(head) ? 0 : n->next;
    have = true;
  }
};

// Writes a new range list in ascending order, joining ranges that touch.
struct RangeWriter {
  DecommittedRange* head;
  DecommittedRange* last = nullptr;

  explicit RangeWriter(LargeChunk* chunk) noexcept : head(&chunk->ranges) {}
  void emit(uint64_t start, uint64_t end) noexcept {
    // Callers may pass empty or inverted ranges; markCommitted relies on that when it clips.
    if (end <= start) return;
    // Ranges must arrive in ascending order for this join to work. Emitting [0x4000, 0x6000) and
    // then [0x6000, 0x7000) leaves one range at 0x4000 with length 0x3000.
    if (last != nullptr && start <= last->start + last->length) {
      if (end > last->start + last->length) last->length = end - last->start;
      return;
    }
    // The first range is described in the chunk header, later ones in the page just below the
    // range. That page is committed, since a range ending at this start would have been joined
    // instead. When the first range disappears, the next one therefore moves its node into the
    // header.
    DecommittedRange* node =
        last == nullptr ? head : reinterpret_cast<DecommittedRange*>(start - LargePages::size());
    node->start = start;
    node->length = end - start;
    if (last != nullptr) {
      last->next = reinterpret_cast<uint64_t>(node);
      node->prev = reinterpret_cast<uint64_t>(last);
    }
    last = node;
  }
  void finish() noexcept {
    if (last == nullptr) {
      head->start = 0;
      head->length = 0;
      head->next = head->prev = reinterpret_cast<uint64_t>(head);
      return;
    }
    // Closes the circle. Until this runs, the last node still has an old next link and the list
    // can't be walked.
    last->next = reinterpret_cast<uint64_t>(head);
    head->prev = reinterpret_cast<uint64_t>(last);
  }
};

// Records [a, b) as decommitted (before the pages go).
void markDecommitted(LargeChunk* chunk, uint64_t a, uint64_t b) noexcept {
  RangeReader r(chunk);
  RangeWriter w(chunk);
  bool placed = false;
  while (r.have) {
    const uint64_t s = r.start, e = r.end();
    // Advancing before the writer runs copies the next node first, so the emits below can reuse
    // node memory.
    r.advance();
    if (!placed && a <= s) {
      w.emit(a, b);
      placed = true;
    }
    w.emit(s, e);
  }
  if (!placed) w.emit(a, b);
  w.finish();
}

// Records [a, b) as committed (after the pages came back).
void markCommitted(LargeChunk* chunk, uint64_t a, uint64_t b) noexcept {
  RangeReader r(chunk);
  RangeWriter w(chunk);
  while (r.have) {
    const uint64_t s = r.start, e = r.end();
    r.advance();
    // Keeps what lies below a and what lies above b. Committing [0x4000, 0x5000) inside [0x2000,
    // 0x8000) leaves [0x2000, 0x4000) and [0x5000, 0x8000). With 4 KB pages the node of the second
    // part is written at 0x4000, inside the pages that just came back, which is why the commit has
    // to come first.
    w.emit(s, e < a ? e : a);
    w.emit(s > b ? s : b, e);
  }
  w.finish();
}

// Decommitted bytes of a chunk below `limit`.
uint64_t decommittedBelow(const LargeChunk* chunk, uint64_t limit) noexcept {
  uint64_t n = 0;
  // The ranges ascend, so the first one at or above the limit ends the sum; one that crosses the
  // limit counts up to it.
  for (RangeReader r(chunk); r.have && r.start < limit; r.advance()) {
    n += (r.end() < limit ? r.end() : limit) - r.start;
  }
  return n;
}

// Commits the decommitted pages of a chunk below `limit`; false (nothing
// changed for the range that failed) when the system refuses.
bool commitBelow(LargeChunk* chunk, uint64_t limit, uint64_t* committed) noexcept {
  *committed = 0;
  // Each pass commits the lowest remaining range and then reads the list afresh, because
  // markCommitted has rewritten it. If a later range fails, the earlier ones stay committed and
  // are reported in *committed, so callers must book that amount even when the answer is false.
  for (;;) {
    RangeReader r(chunk);
    if (!r.have || r.start >= limit) return true;
    const uint64_t end = r.end() < limit ? r.end() : limit;
    if (!os::VirtualMemory::commit(reinterpret_cast<void*>(r.start), end - r.start)) return false;
    markCommitted(chunk, r.start, end);
    *committed += end - r.start;
  }
}

// Decommits up to `want` bytes of the chunk's committed pages from the top
// down, never below `floor`; answers the bytes decommitted.
uint64_t decommitTop(LargeChunk* chunk, uint64_t floor, uint64_t want) noexcept {
  uint64_t released = 0;
  while (released < want) {
    // The highest committed stretch [lo, hi).
    uint64_t hi = LargePages::down(chunk->end());
    uint64_t lo = floor;
    const DecommittedRange* head = &chunk->ranges;
    if (head->start != 0) {
      // The head's prev link is the last range, so the walk goes from the highest range downwards.
      const auto* node = reinterpret_cast<const DecommittedRange*>(head->prev);
      for (;;) {
        const uint64_t e = node->start + node->length;
        if (e < hi) {
          lo = e > floor ? e : floor;
          break;
        }
        // This range reaches up to hi, so nothing above its start is committed; the stretch to
        // look at ends where the range begins. If it was the first range, the stretch runs down to
        // floor.
        hi = node->start;
        if (node == head) break;
        node = reinterpret_cast<const DecommittedRange*>(node->prev);
      }
    }
    if (hi <= lo) break;
    // Whole pages go, so the result can exceed want: with 4 KB pages a wish for 5000 bytes
    // releases 8192 when the stretch is long enough.
    uint64_t amount = LargePages::up(want - released);
    if (amount > hi - lo) amount = hi - lo;
    // The node of a range starting at hi lies in the page just below hi, which is about to go. The
    // list must be rewritten, joining that range with the new one, while the page can still be
    // read.
    markDecommitted(chunk, hi - amount, hi);
    os::VirtualMemory::decommit(reinterpret_cast<void*>(hi - amount), amount);
    released += amount;
  }
  return released;
}

// Joins the range list of `upper` (its header becomes free memory) to that
// of `lower`.
void joinRanges(LargeChunk* lower, LargeChunk* upper) noexcept {
  RangeReader a(lower);
  RangeReader b(upper);
  RangeWriter w(lower);
  // All ranges of lower lie below those of upper, so emitting them one list after the other keeps
  // the ascending order the writer needs.
  for (; a.have; a.advance()) w.emit(a.start, a.end());
  for (; b.have; b.advance()) w.emit(b.start, b.end());
  w.finish();
}

// ---- Free list -------------------------------------------------------------

LargeFreeList& fl() noexcept {
  return g.freeList;
}

// The first chunk whose capacity is at least c, by the buckets and the
// sorted list, with the counters; `limit` is the last class scanned.
LargeChunk* scan(uint64_t c, uint32_t limit) noexcept {
  LargeFreeList& f = fl();
  // insertFree also finds its place through this function, so these counters cover insertions as
  // well as allocation searches.
  ++f.requests;
  ++f.indexSearches;
  uint64_t startLink = 0;
  for (uint32_t k = LargeEngine::capacityClass(c); k <= limit; ++k) {
    ++f.indexSteps;
    // A bucket points to the smallest chunk of its class. In the class of c itself that chunk may
    // still be too small, whereas a bucket of a higher class fits at once.
    if (f.buckets[k] != 0) {
      startLink = f.buckets[k];
      break;
    }
  }
  LargeChunk* chunk = LargeChunk::ofLink(startLink);
  uint32_t steps = 0;
  // The walk follows the whole sorted list and can leave the classes up to limit, so the result
  // may belong to a higher class.
  while (chunk != nullptr && c > chunk->capacity) {
    chunk = LargeChunk::ofLink(chunk->next);
    ++steps;
  }
  if (startLink != 0 && steps <= 1) ++f.instantHits;
  f.listSteps += steps;
  return chunk;
}

// Takes a listed chunk out and moves its committed bytes from free to in use. Call it before the
// capacity changes, as the capacity selects the bucket to repair.
void unlinkFree(LargeChunk* chunk) noexcept {
  LargeFreeList& f = fl();
  const uint64_t prev = chunk->sizeOrPrev;
  const uint64_t next = chunk->next;
  if (prev != 0) {
    LargeChunk::ofLink(prev)->next = next;
  } else {
    f.head = next;
  }
  if (next != 0) {
    LargeChunk::ofLink(next)->sizeOrPrev = prev;
  } else {
    f.tail = prev;
  }
  const uint32_t k = LargeEngine::capacityClass(chunk->capacity);
  // The list is sorted by capacity, so if the class has another chunk, it is the next one;
  // otherwise the bucket becomes empty.
  if (f.buckets[k] == chunk->link()) {
    LargeChunk* n = LargeChunk::ofLink(next);
    f.buckets[k] = n != nullptr && LargeEngine::capacityClass(n->capacity) == k ? next : 0;
  }
  chunk->state = LargeChunk::FREE;
  chunk->sizeOrPrev = chunk->next = chunk->prevOrLinked = 0;
  const uint64_t committed = chunk->committedBytes();
  addFreeCommitted(-static_cast<int64_t>(committed));
  addInUse(static_cast<int64_t>(committed));
}

// Lists a chunk in ascending order of capacity, ahead of chunks of the same capacity. Its
// committed bytes must be booked as in use beforehand, since they are moved from there to the free
// account.
void insertFree(LargeChunk* chunk) noexcept {
  LargeFreeList& f = fl();
  LargeChunk* before = scan(chunk->capacity, kTopClass);
  const uint64_t link = chunk->link();
  chunk->state = LargeChunk::LISTED;
  chunk->prevOrLinked = 1;
  chunk->next = before != nullptr ? before->link() : 0;
  // While a chunk is listed, sizeOrPrev holds the link of the previous chunk; once it is
  // allocated, the same field holds the object size. Without a larger or equal chunk the new one
  // goes behind the tail.
  chunk->sizeOrPrev = before != nullptr ? before->sizeOrPrev : f.tail;
  if (chunk->sizeOrPrev != 0) {
    LargeChunk::ofLink(chunk->sizeOrPrev)->next = link;
  } else {
    f.head = link;
  }
  if (before != nullptr) {
    before->sizeOrPrev = link;
  } else {
    f.tail = link;
  }
  const uint32_t k = LargeEngine::capacityClass(chunk->capacity);
  if (f.buckets[k] == 0 || LargeChunk::ofLink(f.buckets[k])->capacity >= chunk->capacity)
    f.buckets[k] = link;
  const uint64_t committed = chunk->committedBytes();
  addInUse(-static_cast<int64_t>(committed));
  addFreeCommitted(static_cast<int64_t>(committed));
}

// A chunk for c bytes from the free list, or null.
LargeChunk* search(uint64_t c) noexcept {
  const bool big = c > LargeEngine::ORDINARY_AREA;
  // An ordinary request starts from buckets up to class 20 only; if its own class is higher, the
  // scan finds nothing and the caller makes a new area.
  LargeChunk* chunk = scan(c, big ? kTopClass : kSmallSearchLimit);
  if (chunk == nullptr) return nullptr;
  if (chunk->capacity <= LargeEngine::ORDINARY_AREA) return chunk;
  // Chunks above ORDINARY_AREA are not split, so the surplus would be lost for as long as the
  // object lives. The scan gives the smallest chunk that fits, so if its surplus is too large, no
  // later one does better.
  if (big && chunk->capacity - c < LargeEngine::BIG_REUSE_SLACK) return chunk;
  return nullptr;
}

// Absorbs `upper` (free, in no list) into `lower`.
void absorb(LargeChunk* lower, LargeChunk* upper) noexcept {
  // Both values are read before joinRanges, which may place a range node over the header of upper.
  const uint64_t capacity = upper->capacity;
  const uint64_t above = upper->upper;
  joinRanges(lower, upper);
  lower->capacity += capacity;
  lower->upper = above;
  if (above != 0) reinterpret_cast<LargeChunk*>(above)->lower = lower->start();
  // The joined chunk counts as zeroed only if both parts did.
  if (lower->zeroed != 0 && upper->zeroed == 0) lower->zeroed = 0;
}

// ---- Areas -----------------------------------------------------------------

void countArea(uint64_t size, int64_t sign) noexcept {
  g.reserved += static_cast<uint64_t>(sign * static_cast<int64_t>(size));
  if (size <= LargeEngine::ORDINARY_AREA) {
    g.ordinaryAreas += static_cast<uint32_t>(sign);
    // An ordinary area can be split many times and counts for its size divided by 8232; a larger
    // one stays a single chunk and counts once.
    g.capacityCount += static_cast<uint64_t>(sign * static_cast<int64_t>(size / 8232));
  } else {
    g.bigAreas += static_cast<uint32_t>(sign);
    g.capacityCount += static_cast<uint64_t>(sign);
  }
}

// Returns an area that is one listed chunk with all but its header pages decommitted. unlinkFree
// moves the header bytes to in use, and the next step takes them off there, so they leave both
// accounts.
void giveAreaBack(LargeChunk* chunk) noexcept {
  // Start, size and header length are needed after the header has been decommitted, when the chunk
  // can't be read any more.
  const uint64_t start = chunk->start();
  const uint64_t size = chunk->capacity;
  const uint64_t header = headerPagesEnd(start) - start;
  unlinkFree(chunk);
  addInUse(-static_cast<int64_t>(header));
  g.committed -= header;
  os::VirtualMemory::decommit(reinterpret_cast<void*>(start), header);
  g.runs->free(start, size);
  countArea(size, -1);
}

// Gives back every free chunk that is its whole area: its pages decommitted,
// its range returned to the page runs and the counters reduced. Answers the
// number of areas given back.
uint32_t giveBackWholeAreas() noexcept {
  uint32_t areas = 0;
  uint64_t link = fl().head;
  while (link != 0) {
    LargeChunk* chunk = LargeChunk::ofLink(link);
    // The link is read first because giveAreaBack decommits the header that holds it.
    link = chunk->next;
    // A neighbour on either side means the area is cut up and part of it may be in use.
    if (chunk->lower != 0 || chunk->upper != 0) continue;
    const uint64_t n = decommitTop(chunk, headerPagesEnd(chunk->start()), chunk->capacity);
    g.committed -= n;
    addFreeCommitted(-static_cast<int64_t>(n));
    giveAreaBack(chunk);
    ++areas;
  }
  return areas;
}

// A fresh area for c bytes formatted as one chunk (state 0, all but its
// header pages decommitted), or null.
LargeChunk* newArea(uint64_t c) noexcept {
  if (g.runs == nullptr) return nullptr;  // no LARGE address space
  uint64_t size = c > LargeEngine::ORDINARY_AREA ? c : LargeEngine::ORDINARY_AREA;
  size = (size + kRunPage - 1) & ~(kRunPage - 1);
  uint64_t start = g.runs->allocate(size);
  // Free chunks that are whole areas hold address space that no request of
  // another size may take (a big area serves only requests within 16 KB of
  // its size): once they cover the LARGE address space nothing else fits.
  // They go back, committed or not, and the reservation is tried once more.
  if (start == 0 && giveBackWholeAreas() != 0) start = g.runs->allocate(size);
  if (start == 0) return nullptr;
  // The collector's heap-range table must hold every chunk the areas could
  // be cut into: it grows ahead of need, and an area it cannot cover is
  // given back.
  countArea(size, 1);
  // The count already includes the new area here, so a refusal has to take it out again along with
  // the address range.
  if (!gc::GC::ensureHeapRangeCapacity(g.capacityCount)) {
    countArea(size, -1);
    g.runs->free(start, size);
    return nullptr;
  }
  const uint64_t header = headerPagesEnd(start) - start;
  // Free chunks give up about as much memory as the header will commit, which keeps the total from
  // growing where possible.
  LargeEngine::releaseMemory(header);
  if (!os::VirtualMemory::commit(reinterpret_cast<void*>(start), header)) {
    countArea(size, -1);
    g.runs->free(start, size);
    return nullptr;
  }
  g.committed += header;
  addInUse(static_cast<int64_t>(header));
  auto* chunk = reinterpret_cast<LargeChunk*>(start);
  chunk->magic = LargeChunk::MAGIC;
  chunk->reserved = 0;
  chunk->capacity = size;
  chunk->lower = 0;
  chunk->upper = 0;
  // One range covers everything above the header pages, so an allocation commits just what it
  // uses.
  chunk->ranges.start = start + header;
  chunk->ranges.length = size - header;
  chunk->ranges.next = chunk->ranges.prev = reinterpret_cast<uint64_t>(&chunk->ranges);
  chunk->state = LargeChunk::FREE;
  chunk->zeroed = 0;
  chunk->sizeOrPrev = chunk->next = chunk->prevOrLinked = 0;
  return chunk;
}

// Splits `chunk` at c: the rest becomes a free chunk (state 0) above it with
// its share of the decommitted ranges, which all lie above the rest's header.
LargeChunk* splitAt(LargeChunk* chunk, uint64_t c) noexcept {
  const uint64_t restStart = chunk->start() + c;
  const uint64_t capacity = chunk->capacity;
  const uint64_t above = chunk->upper;
  auto* rest = reinterpret_cast<LargeChunk*>(restStart);
  {
    // The header of the rest must be committed by now, as commitLimit provides for, because the
    // high writer puts its first node there. finish() sets up that node even when the rest has no
    // decommitted range.
    RangeReader r(chunk);
    RangeWriter low(chunk);
    RangeWriter high(rest);
    for (; r.have; r.advance()) {
      if (r.start >= restStart) {
        high.emit(r.start, r.end());
      } else {
        low.emit(r.start, r.end());
      }
    }
    low.finish();
    high.finish();
  }
  rest->magic = LargeChunk::MAGIC;
  rest->reserved = 0;
  rest->capacity = capacity - c;
  rest->lower = chunk->start();
  rest->upper = above;
  rest->state = LargeChunk::FREE;
  rest->zeroed = chunk->zeroed;
  rest->sizeOrPrev = rest->next = rest->prevOrLinked = 0;
  chunk->capacity = c;
  chunk->upper = restStart;
  // The chunk above must point to the rest, or a later merge from above would skip it and join the
  // wrong neighbours.
  if (above != 0) reinterpret_cast<LargeChunk*>(above)->lower = restStart;
  return rest;
}

// Tells whether to cut off the rest. The capacity must be at least c, or the unsigned difference
// wraps. Larger areas stay whole, which countArea depends on when it counts them as one chunk.
bool splits(const LargeChunk* chunk, uint64_t c) noexcept {
  return chunk->capacity <= LargeEngine::ORDINARY_AREA &&
         chunk->capacity - c >= LargeEngine::MIN_SPLIT_REST;
}

// The end of what an allocation of s bytes commits: the object, and the
// header of the rest when the chunk splits; page-aligned, within the chunk.
uint64_t commitLimit(const LargeChunk* chunk, uint64_t s, bool split) noexcept {
  const uint64_t c = s + LargeEngine::CHUNK_OVERHEAD;
  const uint64_t end =
      split ? chunk->start() + c + LargeChunk::HEADERS : chunk->start() + LargeChunk::HEADERS + s;
  const uint64_t limit = LargePages::up(end);
  // Rounding up to a page can pass the end of the chunk, and those pages belong to the neighbour.
  return limit < chunk->end() ? limit : chunk->end();
}

// Pushes the chunk on the front of the given list, either the young list or a thread's own, and
// answers the object header address with bit 1 set when the memory is zeroed. Callers have to
// strip that bit before using the address.
uint64_t markAllocated(LargeChunk* chunk, uint64_t s, uint64_t* list) noexcept {
  chunk->state = LargeChunk::YOUNG;
  chunk->sizeOrPrev = s;
  chunk->next = *list;
  chunk->prevOrLinked = 0;
  *list = chunk->link();
  return chunk->objectHeader() | (chunk->zeroed != 0 ? 2u : 0u);
}

// Takes a survivor out of the circular old list; a chunk whose next link is itself was the only
// member. If g.old pointed to it, the entry point moves on to the next one.
void unlinkOld(LargeChunk* chunk) noexcept {
  const uint64_t link = chunk->link();
  if (chunk->next == link) {
    g.old = 0;
  } else {
    LargeChunk::ofLink(chunk->prevOrLinked)->next = chunk->next;
    LargeChunk::ofLink(chunk->next)->prevOrLinked = chunk->prevOrLinked;
    if (g.old == link) g.old = chunk->next;
  }
  chunk->next = chunk->prevOrLinked = 0;
}

// Inserts the chunk just before the entry point, which makes it the last of the circle and leaves
// g.old unchanged.
void linkOld(LargeChunk* chunk) noexcept {
  const uint64_t link = chunk->link();
  if (g.old == 0) {
    chunk->next = chunk->prevOrLinked = link;
    g.old = link;
    return;
  }
  LargeChunk* first = LargeChunk::ofLink(g.old);
  chunk->next = g.old;
  chunk->prevOrLinked = first->prevOrLinked;
  LargeChunk::ofLink(first->prevOrLinked)->next = link;
  first->prevOrLinked = link;
}

// The footprint check that stands in for the policy's growth check while
// collections are off: growing LARGE memory may not take the heap past the
// policy's limit.
int limitVerdict(uint64_t need) noexcept {
  // Free committed bytes are already part of the footprint, so just the excess counts as growth.
  // With 4 MB free, a need of 10 MB grows the heap by 6 MB; at a footprint of 60 MB and a limit of
  // 64 MB that gives 66 MB and the verdict 5. The second comparison catches a sum that wraps.
  if (need <= g.freeCommitted) return 0;
  const uint64_t growth = need - g.freeCommitted;
  const uint64_t footprint =
      rtalloc::ChunkArea::inUseBytes() + g.freeCommitted + rtalloc::ChunkArea::committedHeapBytes();
  const uint64_t limit = gc::policies::MemoryPolicy::currentLimit();
  return footprint + growth > limit || footprint + growth < footprint ? 5 : 0;
}

}  // namespace

// ---- Chunks ------------------------------------------------------------------

uint64_t LargePages::size() noexcept {
  const uint64_t p = os::VirtualMemory::pageSize();
  // A page size of 0 would break the rounding and the placement of range nodes, so the minimum
  // stands in for it.
  return p != 0 ? p : os::VirtualMemory::MIN_PAGE_SIZE;
}

uint64_t LargeChunk::decommittedBytes() const noexcept {
  uint64_t n = 0;
  for (RangeReader r(this); r.have; r.advance()) n += r.length;
  return n;
}

void LargeChunk::forEachRange(void (*fn)(uint64_t, uint64_t, uint64_t, void*),
                              void* ctx) const noexcept {
  const DecommittedRange* head = &ranges;
  if (head->start == 0) return;
  const DecommittedRange* node = head;
  do {
    // The next link is read after the callback returns, so the callback must leave the node and
    // its page as they are.
    fn(node->start, node->length, reinterpret_cast<uint64_t>(node), ctx);
    node = reinterpret_cast<const DecommittedRange*>(node->next);
  } while (node != head);
}

LargeThreadCache* LargeThreadCache::of(thread::ExecEnv* ee) noexcept {
  // The cache has no storage of its own: it is laid over the tll words of the thread record.
  return reinterpret_cast<LargeThreadCache*>(ThreadLocalMMData::of(ee)->tll);
}

// ---- Engine ------------------------------------------------------------------

uint32_t LargeEngine::capacityClass(uint64_t c) noexcept {
  constexpr uint64_t K = 1024;
  // Classes get coarser with size: 16 KB steps give 0 to 15, 64 KB steps 16 to 27, and 1 MB steps
  // start at 28. For example 300 KB is (300 - 256) / 64 + 16 = 16, and 3 MB is 2 + 28 = 30. A
  // larger capacity never gets a lower class, which the sorted list and its buckets rely on.
  if (c < 256 * K) return static_cast<uint32_t>(c / (16 * K));
  if (c < 1024 * K) return static_cast<uint32_t>((c - 256 * K) / (64 * K) + 16);
  if (c < 128 * 1024 * K) return static_cast<uint32_t>((c - 1024 * K) / (1024 * K) + 28);
  return kTopClass;
}

bool LargeEngine::init() noexcept {
  // A second call keeps the existing areas. After a failure runs stays null, and newArea then
  // answers null.
  if (g.runs != nullptr) return true;
  const rtalloc::RuntimeAllocator::Range r = rtalloc::RuntimeAllocator::largeAreaRange();
  g.runs = rtalloc::PageRunArea::init(r.address, r.size);
  return g.runs != nullptr;
}

// Forgets all lists and counters but keeps the page runs; it does not free any area still taken
// from them.
void LargeEngine::reset() noexcept {
  rtalloc::PageRunArea* runs = g.runs;
  g = EngineState{};
  g.runs = runs;
  rtalloc::ChunkArea::largeKeptBytes = 0;
}

uint64_t LargeEngine::allocate(thread::ExecEnv* ee, uint64_t granules, bool cacheFlag) noexcept {
  const uint64_t s = granules * 8;
  // The page size less 8 allows for rounding the commit up to a page boundary, so the verdicts
  // weigh the upper end of what the request may commit.
  const uint64_t need = s + CHUNK_OVERHEAD + LargePages::size() - 8;
  // What the thread's cache committed counts before the verdicts weigh the
  // heap: otherwise a thread that keeps refilling its cache would grow the
  // heap past its limit between collections.
  if (ee != nullptr) chargeThreadCache(LargeThreadCache::of(ee));
  for (uint32_t attempt = 0;; ++attempt) {
    // The budget is asked first, then heap growth, and a chunk is sought only if both agree. A
    // nonzero reason goes to collectAfterFailure_gc_aware, whose answer of 0 means another round
    // with a higher attempt number and any other answer ends in the out-of-memory report.
    int reason = MemoryManager::budgetVerdict(attempt, s);
    if (reason == 0) {
      reason = gc::GC::collectionsEnabled() ? MemoryManager::growthStep(attempt, need, true)
                                            : limitVerdict(need);
    }
    if (reason == 0) {
      const uint64_t header = allocateChunk(ee, granules, cacheFlag);
      if (header != 0) {
        MemoryManager::addUsed(static_cast<int64_t>(s));
        return header;
      }
      reason = 8;
    }
    if (MemoryManager::collectAfterFailure_gc_aware(attempt, 1, need, need, reason, true) != 0) {
      OomLog::report("Exception OutOfMemoryError: unable to allocate large object: %d bytes",
                     static_cast<int>(s));
      return 0;
    }
  }
}

uint64_t LargeEngine::allocateChunk(thread::ExecEnv* ee, uint64_t granules,
                                    bool cacheFlag) noexcept {
  const uint64_t s = granules * 8;
  const uint64_t c = s + CHUNK_OVERHEAD;
  LargeThreadCache* cache = ee != nullptr ? LargeThreadCache::of(ee) : nullptr;
  // Once set, the flag stays set for later calls without cacheFlag, until releaseThread clears it.
  if (cache != nullptr && cache->enabled == 0 && !tllDisabled) cache->enabled = cacheFlag ? 1 : 0;
  LargeChunk* chunk = search(c);
  if (chunk != nullptr) {
    // Unlinking comes before releaseMemory below, which walks the free list and could otherwise
    // decommit pages of this very chunk.
    unlinkFree(chunk);
  } else {
    chunk = newArea(c);
    if (chunk == nullptr) return 0;
  }
  const bool split = splits(chunk, c);
  const uint64_t limit = commitLimit(chunk, s, split);
  const uint64_t toCommit = decommittedBelow(chunk, limit);
  if (toCommit != 0) releaseMemory(toCommit);
  uint64_t committed = 0;
  const bool ok = commitBelow(chunk, limit, &committed);
  // Booked before the result is checked, because a failed commit may have brought back some ranges
  // already; free() then moves those bytes to the free account.
  g.committed += committed;
  addInUse(static_cast<int64_t>(committed));
  if (!ok) {
    free(chunk);
    return 0;
  }
  if (split) {
    LargeChunk* rest = splitAt(chunk, c);
    // The cache keeps the larger of its present chunk and the rest. A cached chunk stays in state
    // FREE and booked as in use, so free() on a neighbour does not merge it.
    const bool keep = cache != nullptr && cache->enabled != 0 &&
                      (cache->cached == 0 ||
                       reinterpret_cast<LargeChunk*>(cache->cached)->capacity < rest->capacity);
    if (keep) {
      const uint64_t previous = cache->cached;
      cache->cached = rest->start();
      if (previous != 0) free(reinterpret_cast<LargeChunk*>(previous));
    } else {
      free(rest);
    }
  }
  return markAllocated(chunk, s, &g.young);
}

// Serves the request from the thread's cached chunk, without the free list or the global counters;
// the amounts collect in the cache until chargeThreadCache books them. Answers 0 when the cache is
// off, empty, too small or can't be committed, and in the last case the chunk stays cached.
uint64_t LargeEngine::allocateFromCache(thread::ExecEnv* ee, uint64_t granules) noexcept {
  LargeThreadCache* cache = LargeThreadCache::of(ee);
  if (cache->enabled == 0 || cache->cached == 0) return 0;
  auto* chunk = reinterpret_cast<LargeChunk*>(cache->cached);
  const uint64_t s = granules * 8;
  const uint64_t c = s + CHUNK_OVERHEAD;
  if (chunk->capacity < c) return 0;
  const bool split = splits(chunk, c);
  uint64_t committed = 0;
  const bool ok = commitBelow(chunk, commitLimit(chunk, s, split), &committed);
  cache->committedBytes += static_cast<int64_t>(committed);
  if (!ok) return 0;
  // The rest becomes the new cached chunk; without a split the cache is left empty.
  cache->cached = split ? splitAt(chunk, c)->start() : 0;
  cache->allocatedBytes += s;
  return markAllocated(chunk, s, &cache->list);
}

// Merges the chunk with its listed neighbours and lists the result. The chunk must be in no list
// and its committed bytes booked as in use. Neighbours in state FREE are left alone, since they
// are held elsewhere, such as in a thread cache or as the pending chunk.
void LargeEngine::free(LargeChunk* chunk) noexcept {
  LargeChunk* lower = chunk->lowerChunk();
  if (lower != nullptr && lower->state == LargeChunk::LISTED) {
    // Each neighbour is unlinked before its capacity changes, since its place in the list and its
    // bucket depend on it; this also puts both parts in the same account.
    unlinkFree(lower);
    absorb(lower, chunk);
    chunk = lower;
  }
  LargeChunk* upper = chunk->upperChunk();
  if (upper != nullptr && upper->state == LargeChunk::LISTED) {
    unlinkFree(upper);
    absorb(chunk, upper);
  }
  insertFree(chunk);
}

// Hands the young list to the caller and starts an empty one. The area counts are saved for the
// before and after figures in printStatistics.
uint64_t LargeEngine::beginCollection() noexcept {
  g.ordinaryAtStart = g.ordinaryAreas;
  g.bigAtStart = g.bigAreas;
  const uint64_t list = g.young;
  g.young = 0;
  return list;
}

uint64_t LargeEngine::takeThreadChunks(thread::ExecEnv* ee) noexcept {
  LargeThreadCache* cache = LargeThreadCache::of(ee);
  const uint64_t list = cache->list;
  cache->list = 0;
  return list;
}

uint64_t LargeEngine::flushThreadCache(LargeThreadCache* cache) noexcept {
  // The cache's committed bytes must be booked as in use before free() moves them to the free
  // account.
  chargeThreadCache(cache);
  uint64_t returned = 0;
  if (cache->cached != 0) {
    auto* chunk = reinterpret_cast<LargeChunk*>(cache->cached);
    cache->cached = 0;
    // Read before free(), which may merge the chunk into a neighbour.
    returned = chunk->committedBytes();
    free(chunk);
  }
  return returned;
}

// Moves the thread's totals into the global counters and clears them, so charging twice adds
// nothing the second time.
void LargeEngine::chargeThreadCache(LargeThreadCache* cache) noexcept {
  g.committed += static_cast<uint64_t>(cache->committedBytes);
  addInUse(cache->committedBytes);
  MemoryManager::addUsed(static_cast<int64_t>(cache->allocatedBytes));
  cache->committedBytes = 0;
  cache->allocatedBytes = 0;
}

void LargeEngine::releaseThread(thread::ExecEnv* ee) noexcept {
  LargeThreadCache* cache = LargeThreadCache::of(ee);
  flushThreadCache(cache);
  cache->enabled = 0;
  // The chunks the thread allocated through its cache join the young list,
  // where the next collection finds them once the thread record is gone.
  const uint64_t list = takeThreadChunks(ee);
  if (list == 0) return;
  LargeChunk* last = LargeChunk::ofLink(list);
  while (last->next != 0) last = LargeChunk::ofLink(last->next);
  // The thread's chunks go in front of the existing young list, hence the walk to their last one.
  last->next = g.young;
  g.young = list;
}

void LargeEngine::resetCounters() noexcept {
  g.used = 0;
  g.busy = 0;
}

// Counts a live chunk and, on its first survival, moves it to the old list. linkOld overwrites the
// next link, so a caller walking a young list must read that link beforehand.
void LargeEngine::survive(LargeChunk* chunk) noexcept {
  if (chunk->state == LargeChunk::YOUNG) {
    chunk->state = LargeChunk::SURVIVOR;
    linkOld(chunk);
  }
  g.used += chunk->sizeOrPrev;
  g.busy += chunk->capacity;
  MemoryManager::addUsed(static_cast<int64_t>(chunk->sizeOrPrev));
}

// Retires a dead chunk and gathers runs of adjacent ones before they reach the free list. This
// works when chunks arrive from high to low addresses: for neighbours A, B and C, freed as C, B,
// A, each step absorbs the pending one and a single insertion remains. A young chunk must already
// be off its list, as the links are cleared here.
void LargeEngine::freeDead(LargeChunk* chunk) noexcept {
  if (chunk->state == LargeChunk::SURVIVOR) unlinkOld(chunk);
  chunk->state = LargeChunk::FREE;
  chunk->sizeOrPrev = chunk->next = chunk->prevOrLinked = 0;
  // The memory held an object, so it can't be handed out as zeroed.
  chunk->zeroed = 0;
  LargeChunk* pending = g.pending;
  if (pending != nullptr && chunk->upper == pending->start()) {
    absorb(chunk, pending);
  } else if (pending != nullptr) {
    free(pending);
  }
  g.pending = chunk;
}

// Must follow the last freeDead of a collection, or the final run stays out of the free list.
void LargeEngine::flushPendingFree() noexcept {
  if (g.pending != nullptr) {
    LargeChunk* pending = g.pending;
    g.pending = nullptr;
    free(pending);
  }
}

uint64_t LargeEngine::releaseMemory(uint64_t bytes) noexcept {
  if (g.freeCommitted == 0 || bytes == 0) return 0;
  const uint64_t target = LargePages::up(bytes);
  uint64_t released = 0;
  // The list ascends by capacity, so the smallest chunks lose their pages first.
  uint64_t link = fl().head;
  while (link != 0 && released < target) {
    LargeChunk* chunk = LargeChunk::ofLink(link);
    link = chunk->next;
    const uint64_t floor = headerPagesEnd(chunk->start());
    const uint64_t n = decommitTop(chunk, floor, target - released);
    g.committed -= n;
    addFreeCommitted(-static_cast<int64_t>(n));
    released += n;
    // A chunk that is its whole area and has nothing but header pages left is worth no more than
    // its address space, so the area goes back and the header bytes count as released too.
    if (chunk->lower == 0 && chunk->upper == 0 &&
        chunk->decommittedBytes() == LargePages::down(chunk->end()) - floor) {
      released += headerPagesEnd(chunk->start()) - chunk->start();
      giveAreaBack(chunk);
    }
  }
  return released;
}

// Runs the growth check for its effects and answers false in any case, so the object keeps its
// size and place.
bool LargeEngine::expandInPlace(uint64_t objectHeader, uint64_t newSize) noexcept {
  MemoryManager::largeGrowthCheck(objectHeader, newSize);
  return false;
}

void LargeEngine::printStatistics(int fd) noexcept {
  const LargeFreeList& f = fl();
  os::OSConsole::fprintf(fd, "  LARGE  used: %dK, busy: %dK, commited: %dK, reserved: %dK\n",
                         static_cast<int>(g.used >> 10), static_cast<int>(g.busy >> 10),
                         static_cast<int>(g.committed >> 10), static_cast<int>(g.reserved >> 10));
  os::OSConsole::fprintf(fd, "  LARGE free list: rqst %d (inst %d)  ", static_cast<int>(f.requests),
                         static_cast<int>(f.instantHits));
  if (f.requests != 0) {
    // Prints a quotient with two decimals in integer arithmetic: 7 steps over 4 requests give 1
    // and 3 * 100 / 4 = 75, so 1.75. The 64-bit operand keeps the product by 100 from overflowing.
    os::OSConsole::fprintf(fd, "avg fl srch %d.%02d  ", static_cast<int>(f.listSteps / f.requests),
                           static_cast<int>(uint64_t{f.listSteps % f.requests} * 100 / f.requests));
  }
  if (f.indexSearches != 0) {
    os::OSConsole::fprintf(
        fd, "  avg idx srch %d.%02d", static_cast<int>(f.indexSteps / f.indexSearches),
        static_cast<int>(uint64_t{f.indexSteps % f.indexSearches} * 100 / f.indexSearches));
  }
  os::OSConsole::fprintf(fd, "\n");
  os::OSConsole::fprintf(fd, "  LARGE VAS before/after GC: chunks %d/%d, areas %d/%d\n",
                         static_cast<int>(g.ordinaryAtStart), static_cast<int>(g.ordinaryAreas),
                         static_cast<int>(g.bigAtStart), static_cast<int>(g.bigAreas));
}

// ---- Views -------------------------------------------------------------------

LargeEngine::Counters LargeEngine::counters() noexcept {
  // The values are matched to the fields by position, so a change in the order of Counters must be
  // repeated here.
  return {g.used,          g.busy,          g.committed, g.reserved,        g.freeCommitted,
          g.capacityCount, g.ordinaryAreas, g.bigAreas,  g.ordinaryAtStart, g.bigAtStart};
}

const LargeFreeList& LargeEngine::freeList() noexcept {
  return g.freeList;
}

// Chunks that threads allocated from their caches are missing here as long as they sit on the
// thread's own list.
LargeChunk* LargeEngine::youngList() noexcept {
  return LargeChunk::ofLink(g.young);
}

// The old list is circular, so a walk must stop on meeting its first chunk again, not on null.
LargeChunk* LargeEngine::oldList() noexcept {
  return LargeChunk::ofLink(g.old);
}

LargeChunk* LargeEngine::pendingFree() noexcept {
  return g.pending;
}

void LargeEngine::forEachArea(void (*fn)(uint64_t, uint64_t, void*), void* ctx) noexcept {
  rtalloc::PageRunArea* runs = g.runs;
  if (runs == nullptr) return;
  const auto total = static_cast<int32_t>(runs->pageCount());
  int32_t page = 0;
  while (page < total) {
    const int32_t first = runs->bitmap.findFirstSet(page, total - page);
    // No further page is in use, so the walk is complete.
    if (first < 0) return;
    int32_t after = runs->bitmap.findFirstClear(first, total - first);
    if (after < 0) after = total;
    // A run of pages in use holds whole areas side by side: each ends at
    // the first chunk without an upper neighbour.
    uint64_t at = runs->pageAddress(static_cast<uint32_t>(first));
    const uint64_t runEnd = runs->pageAddress(static_cast<uint32_t>(after));
    while (at < runEnd) {
      auto* chunk = reinterpret_cast<LargeChunk*>(at);
      while (chunk->upper != 0) chunk = chunk->upperChunk();
      // The end is computed before the callback, so the walk doesn't read this area again
      // afterwards.
      const uint64_t end = chunk->end();
      fn(at, end - at, ctx);
      at = end;
    }
    page = after;
  }
}

}  // namespace qkrn::memory::jalloc
