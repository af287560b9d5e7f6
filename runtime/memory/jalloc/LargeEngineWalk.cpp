// Walks of the LARGE engine's areas built on its read-only views: the
// consistency check that heap walkers run between collections, and the
// collector's LARGE sweep as a test driver plays it.
#include <cstdarg>
#include <cstdio>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/LargeEngine.h"

namespace qkrn::memory::jalloc {

namespace {

// Collects totals while the areas are walked, so that validate can compare them with the lists and
// the global counters. The ok flag goes from true to false once and is never set back, and the
// loops test it to stop following links after a failure.
struct Checker {
  char* message;
  size_t size;
  bool ok = true;
  // Sums over all areas.
  uint64_t reserved = 0;
  uint64_t committed = 0;
  uint64_t freeCommitted = 0;
  uint64_t chunks = 0;
  uint64_t listed = 0;
  uint64_t young = 0;
  uint64_t old = 0;
  uint64_t free = 0;
  uint32_t ordinaryAreas = 0;
  uint32_t bigAreas = 0;

  void fail(const char* format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    // Later failures are often consequences of the first, so only the first one reaches the
    // message buffer. A null or zero-sized buffer still records the failure in ok.
    if (!ok) return;
    ok = false;
    if (message == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
  }
};

// State carried from one range of a chunk to the next. The previous end and node start at 0 and
// mean nothing until index is above 0, which is why the comparisons with them test index first.
struct RangeCheck {
  Checker* checker;
  const LargeChunk* chunk;
  uint64_t floor;  // lowest address a range may start at
  uint64_t ceiling;
  uint64_t previousEnd = 0;
  uint64_t previousNode = 0;
  uint32_t index = 0;
};

void checkRange(uint64_t start, uint64_t length, uint64_t node, void* ctx) noexcept {
  auto* rc = static_cast<RangeCheck*>(ctx);
  // Non-null only when the node is the one embedded in the chunk header, which must be the first
  // node visited and no other.
  const auto* head =
      reinterpret_cast<uint64_t>(&rc->chunk->ranges) == node ? &rc->chunk->ranges : nullptr;
  Checker& c = *rc->checker;
  const uint64_t at = rc->chunk->start();
  if ((rc->index == 0) != (head != nullptr))
    c.fail("chunk %#lx: range %u is not in its place in the list", at, rc->index);
  // With 4 KB pages, a second range starting at 0x5000 must have its node at 0x4000, the start of
  // the committed page below it.
  if (rc->index > 0 && node != start - LargePages::size())
    c.fail("chunk %#lx: node of range %#lx at %#lx", at, start, node);
  if (start % LargePages::size() != 0 || length % LargePages::size() != 0 || length == 0)
    c.fail("chunk %#lx: range %#lx+%#lx not in whole pages", at, start, length);
  if (start < rc->floor || start + length > rc->ceiling)
    c.fail("chunk %#lx: range %#lx+%#lx outside [%#lx, %#lx)", at, start, length, rc->floor,
           rc->ceiling);
  // Touching is an error as well as overlapping. If one range ended at 0x5000 and the next started
  // there, the next one's node at 0x4000 would lie in decommitted memory.
  if (rc->index > 0 && start <= rc->previousEnd)
    c.fail("chunk %#lx: range %#lx overlaps or touches the one below", at, start);
  if (rc->index > 0 && reinterpret_cast<const DecommittedRange*>(node)->prev != rc->previousNode)
    c.fail("chunk %#lx: range %#lx has a wrong back link", at, start);
  rc->previousEnd = start + length;
  rc->previousNode = node;
  ++rc->index;
}

// Walks one area from its lowest chunk upwards, stepping by capacity, and compares each header
// with the chunk visited before it. A failed check ends the walk at the latest after the current
// chunk, because the next address comes from a header that may be damaged.
void checkArea(uint64_t start, uint64_t size, void* ctx) noexcept {
  Checker& c = *static_cast<Checker*>(ctx);
  c.reserved += size;
  if (size == LargeEngine::ORDINARY_AREA) {
    ++c.ordinaryAreas;
  } else if (size > LargeEngine::ORDINARY_AREA) {
    ++c.bigAreas;
  } else {
    c.fail("area %#lx: size %#lx", start, size);
  }
  uint64_t at = start;
  uint64_t below = 0;
  // 0xff equals none of the chunk states, so the lowest chunk of an area cannot be taken for the
  // neighbour of a free one.
  uint8_t belowState = 0xff;
  while (at < start + size && c.ok) {
    const auto* chunk = reinterpret_cast<const LargeChunk*>(at);
    if (chunk->magic != LargeChunk::MAGIC) return c.fail("chunk %#lx: magic %#x", at, chunk->magic);
    // These two checks return at once, since everything below relies on the capacity. The minimum
    // of 104 bytes also guarantees that the walk moves forward, and the end check keeps it inside
    // the area.
    if (chunk->capacity < LargeChunk::HEADERS + 8 || chunk->capacity % 8 != 0 ||
        chunk->end() > start + size)
      return c.fail("chunk %#lx: capacity %#lx", at, chunk->capacity);
    if (chunk->lower != below) c.fail("chunk %#lx: lower %#lx, not %#lx", at, chunk->lower, below);
    const uint64_t expectedUpper = chunk->end() == start + size ? 0 : chunk->end();
    if (chunk->upper != expectedUpper)
      c.fail("chunk %#lx: upper %#lx, not %#lx", at, chunk->upper, expectedUpper);
    if (chunk->state > LargeChunk::SURVIVOR) c.fail("chunk %#lx: state %u", at, chunk->state);
    // Only two listed neighbours count as a missed merge. A chunk in state FREE, cached by a
    // thread or pending, may lie beside a listed one.
    if (chunk->state == LargeChunk::LISTED && belowState == LargeChunk::LISTED)
      c.fail("chunk %#lx: free neighbours not coalesced", at);
    // Ranges may cover only whole pages between the headers and the chunk's end. With 4 KB pages,
    // a chunk at 0x10000 with capacity 0x3800 allows ranges from 0x11000 to 0x13000.
    RangeCheck rc{&c, chunk, LargePages::up(at + LargeChunk::HEADERS),
                  LargePages::down(chunk->end())};
    if (chunk->state == LargeChunk::YOUNG || chunk->state == LargeChunk::SURVIVOR) {
      // An allocated chunk must keep every page its object touches, so the floor rises to the
      // first page boundary at or after the object's end. An object of 8,200 bytes in a
      // page-aligned chunk ends at offset 8,296, which puts the floor at 12,288 with 4 KB pages.
      const uint64_t objectEnd = at + LargeChunk::HEADERS + chunk->sizeOrPrev;
      if (chunk->sizeOrPrev == 0 ||
          chunk->sizeOrPrev + LargeEngine::CHUNK_OVERHEAD > chunk->capacity)
        c.fail("chunk %#lx: object of %lu bytes", at, chunk->sizeOrPrev);
      if (LargePages::up(objectEnd) > rc.floor) rc.floor = LargePages::up(objectEnd);
    }
    chunk->forEachRange(checkRange, &rc);
    const uint64_t committed = chunk->committedBytes();
    c.committed += committed;
    ++c.chunks;
    // Committed bytes of a cached or pending chunk count in the overall total but not in
    // freeCommitted, which covers listed chunks alone.
    switch (chunk->state) {
      case LargeChunk::FREE:
        ++c.free;
        break;
      case LargeChunk::LISTED:
        ++c.listed;
        c.freeCommitted += committed;
        break;
      case LargeChunk::YOUNG:
        ++c.young;
        break;
      default:
        ++c.old;
        break;
    }
    below = at;
    belowState = chunk->state;
    at = chunk->end();
  }
  if (c.ok && at != start + size) c.fail("area %#lx: chunks end at %#lx", start, at);
}

// Counts a young list; false on a chunk that does not belong.
uint64_t countYoung(Checker& c, const LargeChunk* chunk, const char* name) noexcept {
  uint64_t n = 0;
  for (; chunk != nullptr && c.ok; chunk = LargeChunk::ofLink(chunk->next)) {
    if (chunk->state != LargeChunk::YOUNG)
      c.fail("%s list: chunk %#lx in state %u", name, chunk->start(), chunk->state);
    // The area walk has already counted all chunks, so a list longer than that count must visit
    // some chunk twice. This bounds the loop, and it requires the areas to be checked before any
    // list.
    if (++n > c.chunks) c.fail("%s list: cycle", name);
  }
  return n;
}

// One step of a descending walk built on the ascending forEachArea: limit is exclusive, and best
// is the highest area start found below it, or 0 when none is left.
struct AreaPick {
  uint64_t limit;
  uint64_t best;
};

}  // namespace

// Works in two stages: the areas give the true number of chunks in each state and their bytes,
// then each list and counter must agree with them. The threads passed in must include every one
// that holds a cached chunk, a chunk list or uncounted committed bytes, otherwise the totals
// differ on a sound heap.
bool LargeEngine::validate(thread::ExecEnv* const* threads, uint32_t threadCount, char* message,
                           size_t size) noexcept {
  Checker c{message, size};
  if (message != nullptr && size != 0) message[0] = 0;
  forEachArea(checkArea, &c);
  // The lists run through the same chunk headers, so they are followed only once the headers have
  // proved consistent.
  if (!c.ok) return false;
  const Counters k = counters();
  int64_t cacheCommitted = 0;
  uint64_t cached = 0;
  // A chunk in state YOUNG is either on the global young list or on the list of the thread that
  // allocated it through its cache, so both kinds are added up before the comparison.
  uint64_t young = countYoung(c, youngList(), "young");
  for (uint32_t i = 0; i < threadCount; ++i) {
    const LargeThreadCache* cache = LargeThreadCache::of(threads[i]);
    cacheCommitted += cache->committedBytes;
    young += countYoung(c, LargeChunk::ofLink(cache->list), "thread");
    if (cache->cached != 0) {
      ++cached;
      const auto* chunk = reinterpret_cast<const LargeChunk*>(cache->cached);
      if (chunk->magic != LargeChunk::MAGIC || chunk->state != LargeChunk::FREE)
        c.fail("thread %u: cached chunk %#lx", i, cache->cached);
    }
  }
  if (young != c.young) c.fail("%lu chunks in state 2, %lu on the lists", c.young, young);
  // The old list: circular, doubly linked, survivors only.
  uint64_t old = 0;
  if (const LargeChunk* first = oldList()) {
    const LargeChunk* chunk = first;
    do {
      const LargeChunk* next = LargeChunk::ofLink(chunk->next);
      if (chunk->state != LargeChunk::SURVIVOR)
        c.fail("old list: chunk %#lx in state %u", chunk->start(), chunk->state);
      if (next == nullptr || next->prevOrLinked != chunk->link())
        c.fail("old list: broken link after %#lx", chunk->start());
      if (++old > c.chunks) c.fail("old list: does not close");
      // After a null successor was reported, chunk becomes null here. The loop condition tests ok
      // first and so ends before the pointer is used.
      chunk = next;
    } while (c.ok && chunk != first);
  }
  if (old != c.old) c.fail("%lu chunks in state 3, %lu on the old list", c.old, old);
  // The free list: sorted, doubly linked, buckets at the first chunk of
  // their class.
  const LargeFreeList& f = freeList();
  uint64_t listed = 0;
  uint64_t previous = 0;
  // Because the list is sorted by capacity, the first chunk met in a class is where that class's
  // bucket must point. Classes without a chunk keep 0, which an empty bucket must hold too.
  uint64_t firstOfClass[LargeFreeList::CLASSES] = {};
  for (const LargeChunk* chunk = LargeChunk::ofLink(f.head); chunk != nullptr && c.ok;
       chunk = LargeChunk::ofLink(chunk->next)) {
    if (chunk->state != LargeChunk::LISTED || chunk->prevOrLinked != 1)
      c.fail("free list: chunk %#lx in state %u", chunk->start(), chunk->state);
    // In a listed chunk the object size field holds the link of the previous free chunk, and 0
    // marks the head.
    if (chunk->sizeOrPrev != previous) c.fail("free list: back link of %#lx", chunk->start());
    if (previous != 0 && LargeChunk::ofLink(previous)->capacity > chunk->capacity)
      c.fail("free list: %#lx out of order", chunk->start());
    const uint32_t k = capacityClass(chunk->capacity);
    if (firstOfClass[k] == 0) firstOfClass[k] = chunk->link();
    previous = chunk->link();
    if (++listed > c.chunks) c.fail("free list: cycle");
  }
  if (f.tail != previous) c.fail("free list: tail %#lx, last %#lx", f.tail, previous);
  if (listed != c.listed) c.fail("%lu chunks in state 1, %lu on the free list", c.listed, listed);
  for (uint32_t k = 0; k < LargeFreeList::CLASSES; ++k) {
    if (f.buckets[k] != firstOfClass[k])
      c.fail("bucket %u: %#lx, first of its class %#lx", k, f.buckets[k], firstOfClass[k]);
  }
  const uint64_t pending = pendingFree() != nullptr ? 1 : 0;
  // A chunk in state FREE is on no list, so it has to be accounted for by a thread's cache or by
  // the single pending slot.
  if (c.free != cached + pending)
    c.fail("%lu chunks in state 0, %lu cached and %lu pending", c.free, cached, pending);
  if (k.reserved != c.reserved) c.fail("reserved %lu, areas %lu", k.reserved, c.reserved);
  // Bytes that a cache committed reach the global counter only when the cache is charged or
  // flushed, so they are added here to match what the chunks show.
  if (k.committed + static_cast<uint64_t>(cacheCommitted) != c.committed)
    c.fail("committed %lu (+%ld in caches), chunks %lu", k.committed, cacheCommitted, c.committed);
  if (k.freeCommitted != c.freeCommitted)
    c.fail("free committed %lu, free chunks %lu", k.freeCommitted, c.freeCommitted);
  if (k.ordinaryAreas != c.ordinaryAreas || k.bigAreas != c.bigAreas)
    c.fail("areas %u/%u counted, %u/%u found", k.ordinaryAreas, k.bigAreas, c.ordinaryAreas,
           c.bigAreas);
  return c.ok;
}

void LargeEngine::sweep(thread::ExecEnv* const* threads, uint32_t threadCount,
                        bool (*isLive)(uint64_t objectHeader, void* ctx), void* ctx) noexcept {
  // The lists returned here and by takeThreadChunks are dropped on purpose: the calls empty them,
  // and the walk below finds the same chunks by address. Survivors are handed back through
  // survive.
  beginCollection();
  for (uint32_t i = 0; i < threadCount; ++i) {
    takeThreadChunks(threads[i]);
    flushThreadCache(LargeThreadCache::of(threads[i]));
  }
  resetCounters();
  // Areas from the highest down; in each, chunks from the top down, so that
  // a dead chunk merges at once with the dead chunk above it.
  AreaPick pick{~uint64_t{0}, 0};
  for (;;) {
    // Each round scans all areas for the highest one not yet visited. With areas at A < B < C the
    // rounds pick C, B and A, and a fourth finds nothing and ends the loop.
    pick.best = 0;
    forEachArea(
        [](uint64_t start, uint64_t, void* p) noexcept {
          auto* a = static_cast<AreaPick*>(p);
          if (start < a->limit && start > a->best) a->best = start;
        },
        &pick);
    if (pick.best == 0) break;
    auto* chunk = reinterpret_cast<LargeChunk*>(pick.best);
    while (chunk->upper != 0) chunk = chunk->upperChunk();
    while (chunk != nullptr) {
      // The lower neighbour is read before the chunk is handled, since freeing may merge the chunk
      // and change its header.
      LargeChunk* below = chunk->lowerChunk();
      if (chunk->state == LargeChunk::YOUNG || chunk->state == LargeChunk::SURVIVOR) {
        const uint64_t header = chunk->objectHeader();
        if (isLive(header, ctx)) {
          *reinterpret_cast<uint32_t*>(header) &= ~jobject::tags::MARKED;
          survive(chunk);
        } else {
          freeDead(chunk);
        }
      }
      chunk = below;
    }
    pick.limit = pick.best;
  }
  flushPendingFree();
}

}  // namespace qkrn::memory::jalloc
