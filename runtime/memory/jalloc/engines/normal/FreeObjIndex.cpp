// Free chunks, the free-chunk index and the threads' free-object pools.
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"

#include <cstdlib>

#include "runtime/memory/HeapWords.h"
#include "runtime/memory/MemoryManager.h"

namespace qkrn::memory::jalloc::engines::normal {

namespace {

// Hands out stretches of NORMAL blocks, using lists by exact size, a current chunk to carve from
// and a search structure that tells which list can serve. A request carves the current chunk or
// pops a list, and a large enough remainder becomes the new current chunk. The order around a
// collection matters: retire empties an index, pushFree hangs swept chunks on the lists without
// touching the map, and restart rebuilds the map so that find sees them. Nothing here takes a
// lock, so users of the shared index must hold the heap lock or have the world stopped.
constinit FreeObjIndex sharedIndex = {};
const FreeObjPoolSettings defaultSettings;

uint32_t granulesOf(uint64_t bytes) noexcept {
  return static_cast<uint32_t>(bytes / 8);
}

// Pops the head of list m, keeping the map and the cache exact.
FreeChunk* popList(FreeObjIndex* index, uint32_t m) noexcept {
  FreeChunk* chunk = index->heads[m];
  index->heads[m] = chunk->next;
  if (chunk->next == nullptr) index->sizeIndex.listEmptied(m);
  chunk->next = nullptr;
  return chunk;
}

// Counts bytes allocated from an index in its pending bytes, which go to
// the threads' used bytes once they exceed 2 MB.
void countPending(FreeObjIndex* index, uint64_t bytes) noexcept {
  // The sum is taken in 64 bits so that it cannot wrap before the test. With 2,097,000 bytes
  // pending, 200 more make 2,097,200, above 2,097,152, and the whole sum is flushed.
  const uint64_t sum = uint64_t{index->pendingBytes} + bytes;
  if (sum > FreeObjIndex::FLUSH_BYTES) {
    MemoryManager::addThreadUsed(static_cast<int64_t>(sum));
    index->pendingBytes = 0;
  } else {
    index->pendingBytes = static_cast<uint32_t>(sum);
  }
}

}  // namespace

const FreeObjPoolSettings& FreeObjPoolSettings::get() noexcept {
  return current != nullptr ? *current : defaultSettings;
}

// ---- Free chunks -----------------------------------------------------------

FreeChunk* FreeChunk::format(uint64_t address, uint64_t bytes) noexcept {
  FreeChunk* chunk = at(address);
  // A whole word, so that no stale upper half of an old TSWord stays.
  *reinterpret_cast<heapword::u64*>(address) = static_cast<uint32_t>(bytes) | FREE;
  chunk->next = nullptr;
  return chunk;
}

// The request must not exceed the chunk's size, because c - bytes is unsigned and would wrap to a
// huge remainder. From 1,024 bytes a request for 760 leaves 264 and splits; one for 768 leaves 256
// and takes all 1,024.
FreeChunk* FreeChunk::carve(FreeChunk* chunk, uint64_t bytes) noexcept {
  const uint64_t c = chunk->size();
  if (c - bytes <= SPLIT_SLACK) return nullptr;
  chunk->header = (chunk->header & ~SIZE_MASK) | static_cast<uint32_t>(bytes);
  return format(chunk->address() + bytes, c - bytes);
}

// ---- The search structure --------------------------------------------------

void FreeSizeIndex::reset() noexcept {
  minFailed = RESET_BOUND;
  resetCache();
  summary = 0;
  for (uint64_t& w : words) w = 0;
}

// Tries the failure bound, the cached answer, the word holding n, its partner, then the summary.
// For n = 200 that is word 3 from bit 8; if nothing is there, summary bits from 2 up are tried,
// and bit 4 would lead to words 8 and 9, sizes 512 to 639.
uint32_t FreeSizeIndex::find(uint32_t n) noexcept {
  if (n >= minFailed) return NONE;
  if (lastRequest <= n && n <= lastFound) return lastFound;
  if (summary == 0) {
    // Lists start at 3 granules, the 24 bytes of a FreeChunk, so with the map empty requests from
    // that size up can fail at the first test until listFilled raises the bound.
    if (minFailed > 3) minFailed = 3;
    return NONE;
  }
  const uint32_t w = n / 64;
  if (w < WORDS) {
    const uint64_t here = words[w] & (~uint64_t{0} << (n % 64));
    if (here != 0) return w * 64 + static_cast<uint32_t>(__builtin_ctzll(here));
    // Only an even word has its partner above it; for an odd w the partner holds sizes below n.
    if ((w & 1) == 0 && words[w + 1] != 0)
      return (w + 1) * 64 + static_cast<uint32_t>(__builtin_ctzll(words[w + 1]));
    const uint32_t pair = w / 2;
    const uint64_t above = summary & (~uint64_t{0} << (pair + 1));
    if (above != 0) {
      const uint32_t p = static_cast<uint32_t>(__builtin_ctzll(above));
      if (words[2 * p] != 0)
        return 2 * p * 64 + static_cast<uint32_t>(__builtin_ctzll(words[2 * p]));
      return (2 * p + 1) * 64 + static_cast<uint32_t>(__builtin_ctzll(words[2 * p + 1]));
    }
  }
  if (n < minFailed) minFailed = n;
  return NONE;
}

// The answer must come from find(n), so that no filled list lies between the two. After record(10,
// 20), record(7, 20) widens the range to 7..20, while record(30, 40) replaces it.
void FreeSizeIndex::record(uint32_t n, uint32_t answer) noexcept {
  if (answer != lastFound) {
    lastRequest = n;
    lastFound = answer;
  } else if (n < lastRequest) {
    lastRequest = n;
  }
}

void FreeSizeIndex::listFilled(uint32_t m) noexcept {
  // List m now undercuts the cached answer: with 7..20 cached and list 12 filled, the range
  // becomes 7..12, and 13 to 20 are searched afresh.
  if (lastRequest <= m && m <= lastFound) lastFound = m;
  if (m >= minFailed) minFailed = m + 1;
  words[m / 64] |= uint64_t{1} << (m % 64);
  summary |= uint64_t{1} << (m / 128);
}

void FreeSizeIndex::listEmptied(uint32_t m) noexcept {
  words[m / 64] &= ~(uint64_t{1} << (m % 64));
  const uint32_t pair = m / 128;
  if (words[2 * pair] == 0 && words[2 * pair + 1] == 0) summary &= ~(uint64_t{1} << pair);
  // Otherwise the cache could send the next request to an empty list, whose null head popList
  // would follow.
  if (m == lastFound) resetCache();
}

// ---- The index -------------------------------------------------------------

FreeObjIndex* FreeObjIndex::init(FreeObjIndex* index) noexcept {
  index->current = nullptr;
  index->currentMin = CURRENT_MIN_RESET;
  for (FreeChunk*& h : index->heads) h = nullptr;
  index->sizeIndex.reset();
  index->pendingBytes = 0;
  return index;
}

FreeObjIndex* FreeObjIndex::create() noexcept {
  auto* index = static_cast<FreeObjIndex*>(std::malloc(sizeof(FreeObjIndex)));
  return index == nullptr ? nullptr : init(index);
}

FreeObjIndex* FreeObjIndex::shared() noexcept {
  return &sharedIndex;
}

void FreeObjIndex::push(FreeObjIndex* index, FreeChunk* chunk) noexcept {
  const uint32_t m = granulesOf(chunk->size());
  chunk->header = static_cast<uint32_t>(chunk->size()) | FreeChunk::FREE;
  chunk->next = index->heads[m];
  index->heads[m] = chunk;
  if (chunk->next == nullptr) index->sizeIndex.listFilled(m);
}

void FreeObjIndex::adoptRemainder(FreeObjIndex* index, FreeChunk* chunk) noexcept {
  if (index->current == nullptr) {
    index->current = chunk;
  } else if (chunk->size() > index->current->size()) {
    push(index, index->current);
    index->current = chunk;
  } else {
    push(index, chunk);
  }
}

uint64_t FreeObjIndex::carveCurrent(FreeObjIndex* index, uint64_t bytes) noexcept {
  FreeChunk* chunk = index->current;
  index->current = FreeChunk::carve(chunk, bytes);
  // The minimum falls to the smallest size carved; allocate lets only requests at least this large
  // use the current chunk without a search.
  if (static_cast<int64_t>(bytes) < index->currentMin)
    index->currentMin = static_cast<int32_t>(bytes);
  return chunk->handOut();
}

uint64_t FreeObjIndex::allocate(FreeObjIndex* index, uint64_t bytes) noexcept {
  FreeChunk* cur = index->current;
  if (cur != nullptr && static_cast<int64_t>(bytes) >= index->currentMin && bytes <= cur->size())
    return carveCurrent(index, bytes);
  const uint32_t n = granulesOf(bytes);
  const uint32_t a = index->sizeIndex.find(n);
  // A request below currentMin prefers a list unless the current chunk is no larger than the one
  // found. With 1,000 bytes current (125 granules), list 12 is used but list 200 is not; NONE
  // exceeds every list size, so the current chunk also serves when no list can.
  if (cur != nullptr && bytes <= cur->size() && granulesOf(cur->size()) <= a) {
    if (a != FreeSizeIndex::NONE) index->sizeIndex.record(n, a);
    return carveCurrent(index, bytes);
  }
  if (a == FreeSizeIndex::NONE) return 0;
  index->sizeIndex.record(n, a);
  return takeFromList(index, a, bytes);
}

uint64_t FreeObjIndex::takeFromList(FreeObjIndex* index, uint32_t listSize,
                                    uint64_t bytes) noexcept {
  return takeFromListFor(index, listSize, bytes, index);
}

uint64_t FreeObjIndex::takeFromListFor(FreeObjIndex* from, uint32_t listSize, uint64_t bytes,
                                       FreeObjIndex* holder) noexcept {
  FreeChunk* chunk = popList(from, listSize);
  if (FreeChunk* rest = FreeChunk::carve(chunk, bytes)) {
    // The old current chunk goes to a list whatever its size, unlike in adoptRemainder, and
    // currentMin starts again at this request.
    if (holder->current != nullptr) push(holder, holder->current);
    holder->current = rest;
    holder->currentMin = static_cast<int32_t>(bytes);
  }
  return chunk->handOut();
}

void FreeObjIndex::pushShared(FreeChunk* chain) noexcept {
  if (FreeObjPoolSettings::get().enableTpm) return;
  pushSharedAlways(chain);
}

// The null test guards the read of the first chunk's size. The map is left as it was, so
// restartShared must run before find can be relied on to see these chunks.
void FreeObjIndex::pushSharedAlways(FreeChunk* chain) noexcept {
  if (chain != nullptr) ThreadLocalFreeObjPool::pushFree(&sharedIndex, chain, chain->size());
}

// ---- The threads' pools ----------------------------------------------------

uint64_t ThreadLocalFreeObjPool::allocate(ThreadLocalFreeObjPool* pool,
                                          uint32_t granules) noexcept {
  FreeObjIndex* index = pool->index;
  const uint64_t bytes = uint64_t{granules} * 8;
  const uint64_t chunk = FreeObjIndex::allocate(index, bytes);
  if (chunk != 0) countPending(index, bytes);
  return chunk;
}

// Only the current chunk can be absorbed, and only when it starts exactly where the object ends. A
// 64-byte object grown to 12 granules needs 32 more: a current chunk of 1,000 bytes gives 32 and
// keeps 968, while one of 200 is taken whole and the object becomes 264 bytes.
uint64_t ThreadLocalFreeObjPool::growInPlace(ThreadLocalFreeObjPool* pool, uint64_t object,
                                             uint32_t granules) noexcept {
  FreeObjIndex* index = pool->index;
  auto* word = reinterpret_cast<heapword::u32*>(object);
  const uint64_t o = *word & FreeChunk::SIZE_MASK;
  const uint64_t r = uint64_t{granules} * 8;
  if (o >= r) return object;
  FreeChunk* next = index->current;
  if (next == nullptr || next->address() != object + o || next->size() < r - o) return 0;
  const uint64_t grow = r - o;
  // The piece joins the object as it is: it may be as short as 8 bytes, so
  // it is not handed out as a chunk of its own, whose link word would lie
  // on the remainder's header.
  index->current = FreeChunk::carve(next, grow);
  if (static_cast<int64_t>(grow) < index->currentMin)
    index->currentMin = static_cast<int32_t>(grow);
  const uint64_t carved = next->size();
  *word = (*word & ~FreeChunk::SIZE_MASK) | static_cast<uint32_t>(o + carved);
  countPending(index, grow);
  return object;
}

void ThreadLocalFreeObjPool::pushFree(FreeObjIndex* index, FreeChunk* chain,
                                      uint64_t firstSize) noexcept {
  uint64_t size = firstSize;
  while (chain != nullptr) {
    // The link is saved before it is overwritten, and each later size is read before its header is
    // rewritten.
    FreeChunk* after = chain->next;
    chain->header = static_cast<uint32_t>(size) | FreeChunk::FREE;
    const uint32_t m = granulesOf(size);
    chain->next = index->heads[m];
    index->heads[m] = chain;
    chain = after;
    if (chain != nullptr) size = chain->size();
  }
}

// An index retired is an index emptied as at its start, its pending bytes
// counted first.
void ThreadLocalFreeObjPool::retire(FreeObjIndex* index) noexcept {
  MemoryManager::addUsed(index->pendingBytes);
  FreeObjIndex::init(index);
}

// Works from the list heads alone, since pushFree leaves the map stale. The bound and the cache
// are reset too, because an old failure or answer may not hold for the refilled lists.
void ThreadLocalFreeObjPool::restart(FreeObjIndex* index) noexcept {
  FreeSizeIndex& s = index->sizeIndex;
  for (uint64_t& w : s.words) w = 0;
  for (uint32_t n = 3; n < FreeSizeIndex::LISTS; ++n) {
    if (index->heads[n] != nullptr) s.words[n / 64] |= uint64_t{1} << (n % 64);
  }
  s.summary = 0;
  for (uint32_t p = 0; p < FreeSizeIndex::WORDS / 2; ++p) {
    if (s.words[2 * p] != 0 || s.words[2 * p + 1] != 0) s.summary |= uint64_t{1} << p;
  }
  s.minFailed = FreeSizeIndex::RESET_BOUND;
  s.resetCache();
}

// When malloc fails the pool falls back to the shared index with enabled at 0. An own index that
// was disabled earlier is kept and enabled again.
void ThreadLocalFreeObjPool::ensureOwnIndex(ThreadLocalFreeObjPool* pool) noexcept {
  if (pool->index == nullptr || pool->index == FreeObjIndex::shared()) {
    FreeObjIndex* own = FreeObjIndex::create();
    pool->index = own != nullptr ? own : FreeObjIndex::shared();
  }
  pool->enabled = pool->hasOwnIndex() ? 1 : 0;
}

// Pointing back at the shared index makes hasOwnIndex false, so a second call frees nothing.
void ThreadLocalFreeObjPool::release(ThreadLocalFreeObjPool* pool) noexcept {
  pool->enabled = 0;
  if (pool->hasOwnIndex()) {
    MemoryManager::addUsed(pool->index->pendingBytes);
    std::free(pool->index);
  }
  pool->index = FreeObjIndex::shared();
}

// A pool whose own index is disabled (after contention-driven retirement)
// still holds its current chunk and lists, so the index is retired and
// restarted whenever it exists, not only while enabled: a current chunk left
// in place would be swept as free and handed out twice.
void ThreadLocalFreeObjPool::retirePool(ThreadLocalFreeObjPool* pool) noexcept {
  if (!pool->hasOwnIndex()) return;
  retire(pool->index);
  if (FreeObjPoolSettings::get().createOnContention) pool->enabled = 0;
}

void ThreadLocalFreeObjPool::restartPool(ThreadLocalFreeObjPool* pool) noexcept {
  if (pool->hasOwnIndex()) restart(pool->index);
}

void ThreadLocalFreeObjPool::retireShared() noexcept {
  retire(&sharedIndex);
}

void ThreadLocalFreeObjPool::restartShared() noexcept {
  restart(&sharedIndex);
}

}  // namespace qkrn::memory::jalloc::engines::normal
