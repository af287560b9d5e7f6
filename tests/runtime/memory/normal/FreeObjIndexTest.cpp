// The free-chunk index over chunks in a plain buffer: splits, the two-level
// map search with its cache and failure bound, allocation from the current
// chunk and the lists, growth in place, retirement and restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"

namespace {

using namespace qkrn::memory::jalloc::engines::normal;

// 64 KB of 16 KB-aligned memory to lay chunks out in.
struct Arena {
  uint8_t* base;
  Arena() : base(static_cast<uint8_t*>(std::aligned_alloc(16384, 65536))) {
    std::memset(base, 0xa5, 65536);
  }
  ~Arena() { std::free(base); }
  uint64_t at(uint64_t offset) const { return reinterpret_cast<uint64_t>(base) + offset; }
};

struct Index {
  std::unique_ptr<FreeObjIndex, void (*)(void*)> p{FreeObjIndex::create(), std::free};
  FreeObjIndex* operator->() { return p.get(); }
  FreeObjIndex* get() { return p.get(); }
};

uint32_t headerAt(uint64_t address) {
  return *reinterpret_cast<uint32_t*>(address);
}

TEST(FreeChunk, CarveSplitsOnlyWhenMoreThan256BytesRemain) {
  struct Case {
    uint64_t chunk, request;
    bool split;
  };
  const Case cases[] = {{1000, 744, false},  {1000, 736, true},  {528, 264, true},
                        {520, 264, false},   {16240, 272, true}, {16240, 16240, false},
                        {8128, 7872, false}, {8128, 7864, true}, {24, 24, false}};
  Arena a;
  for (const Case& c : cases) {
    // Tag bits beside the size survive a split.
    FreeChunk* chunk = FreeChunk::format(a.at(0), c.chunk);
    chunk->header |= 0x40000000u;
    FreeChunk* rest = FreeChunk::carve(chunk, c.request);
    EXPECT_EQ(rest != nullptr, c.split) << c.chunk << " " << c.request;
    if (rest != nullptr) {
      EXPECT_EQ(chunk->size(), c.request);
      EXPECT_EQ(rest->address(), a.at(c.request));
      EXPECT_EQ(headerAt(rest->address()), (c.chunk - c.request) | FreeChunk::FREE);
      EXPECT_EQ(rest->next, nullptr);
    } else {
      EXPECT_EQ(chunk->size(), c.chunk);
    }
    EXPECT_EQ(chunk->header & 0x40020000u, 0x40020000u);
  }
}

// Lists of 40, 100, 300 and 1,500 granules: the search walks the first word,
// its pair partner, then the summary.
TEST(FreeSizeIndex, FindsTheSmallestNonemptyListAtOrAbove) {
  Arena a;
  Index ix;
  const uint32_t sizes[] = {40, 100, 300, 1500};
  uint64_t offset = 0;
  for (uint32_t g : sizes) {
    FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(offset), g * 8));
    offset += g * 8;
  }
  FreeSizeIndex& s = ix->sizeIndex;
  EXPECT_EQ(s.summary, (1u << 0) | (1u << 2) | (1u << 11));
  struct Case {
    uint32_t request, answer;
  };
  const Case cases[] = {{3, 40},     {40, 40},     {41, 100},    {64, 100},
                        {100, 100},  {101, 300},   {128, 300},   {300, 300},
                        {301, 1500}, {1024, 1500}, {1500, 1500}, {1501, FreeSizeIndex::NONE}};
  for (const Case& c : cases) {
    s.resetCache();
    EXPECT_EQ(s.find(c.request), c.answer) << c.request;
  }
  EXPECT_EQ(s.minFailed, 1501u);
}

TEST(FreeSizeIndex, CacheAndFailureBoundAnswerWithoutTheMap) {
  Arena a;
  Index ix;
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 100 * 8));
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(800), 300 * 8));
  FreeSizeIndex& s = ix->sizeIndex;
  // A found answer is recorded; requests inside the cached range come from
  // the cache even when the map says otherwise.
  ASSERT_EQ(s.find(50), 100u);
  s.record(50, 100);
  EXPECT_EQ(s.lastRequest, 50u);
  EXPECT_EQ(s.lastFound, 100u);
  s.words[1] &= ~(uint64_t{1} << (100 - 64));  // hide list 100 from the map
  EXPECT_EQ(s.find(70), 100u);
  s.words[1] |= uint64_t{1} << (100 - 64);
  // The same answer for a smaller request widens the range.
  s.record(20, 100);
  EXPECT_EQ(s.lastRequest, 20u);
  // Past every list, the bound is lowered; later larger requests fail
  // without looking at the map, until a larger chunk is pushed.
  EXPECT_EQ(s.find(301), FreeSizeIndex::NONE);
  EXPECT_EQ(s.minFailed, 301u);
  s.words[28] |= 1;  // a stray bit for list 1,792 is never looked at
  EXPECT_EQ(s.find(1700), FreeSizeIndex::NONE);
  EXPECT_EQ(s.minFailed, 301u);
  s.words[28] = 0;
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(4000), 1800 * 8));
  EXPECT_EQ(s.minFailed, 1801u);
  EXPECT_EQ(s.find(1700), 1800u);
  // Emptying the cached list resets the cache.
  s.record(1700, 1800);
  ix->heads[1800] = nullptr;
  s.listEmptied(1800);
  EXPECT_EQ(s.lastRequest, FreeSizeIndex::RESET_BOUND);
  EXPECT_EQ(s.lastFound, FreeSizeIndex::RESET_FOUND);
  EXPECT_EQ(s.summary & (1u << 14), 0u);
  // An empty map fails every request and lowers the bound to 3.
  FreeObjIndex::init(ix.get());
  EXPECT_EQ(s.find(500), FreeSizeIndex::NONE);
  EXPECT_EQ(s.minFailed, 3u);
  EXPECT_EQ(s.find(3), FreeSizeIndex::NONE);
}

// The reset values compare unsigned: no request ever hits a reset cache.
TEST(FreeSizeIndex, ResetValuesNeverAnswer) {
  Arena a;
  Index ix;
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 2030 * 8 > 65536 ? 8000 : 2030 * 8));
  FreeSizeIndex& s = ix->sizeIndex;
  s.resetCache();
  EXPECT_EQ(s.find(3), 2030u);
  s.resetCache();
  EXPECT_EQ(s.find(2031), FreeSizeIndex::NONE);
}

TEST(FreeObjIndex, AllocatesFromCurrentThenLists) {
  Arena a;
  Index ix;
  // List chunks of 600 and 2,000 bytes, and a list chunk of 8,000 bytes.
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 600));
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(600), 2000));
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(2600), 8000));
  // No current chunk: the smallest list that holds 1,000 bytes (2,000) is
  // split; its remainder becomes current with currentMin the request.
  const uint64_t first = FreeObjIndex::allocate(ix.get(), 1000);
  EXPECT_EQ(first, a.at(600));
  EXPECT_EQ(headerAt(first), 1000u);  // FREE cleared, size bits the request
  ASSERT_NE(ix->current, nullptr);
  EXPECT_EQ(ix->current->address(), a.at(1600));
  EXPECT_EQ(ix->current->size(), 1000u);
  EXPECT_EQ(ix->currentMin, 1000);
  EXPECT_EQ(ix->heads[250], nullptr);
  EXPECT_FALSE(ix->sizeIndex.test(250));
  // Below currentMin the lists are searched first; the 600-byte list is the
  // smallest fit and smaller than the current chunk... 600 / 8 = 75 is below
  // the current chunk's 125 granules, so the list serves, unsplit.
  const uint64_t second = FreeObjIndex::allocate(ix.get(), 400);
  EXPECT_EQ(second, a.at(0));
  EXPECT_EQ(headerAt(second) & FreeChunk::SIZE_MASK, 600u);
  EXPECT_EQ(ix->current->address(), a.at(1600));
  // A request the current chunk holds, at or above currentMin, comes from it
  // without a search: 1,000 bytes, leaving less than 257, go whole.
  const uint64_t third = FreeObjIndex::allocate(ix.get(), 1000);
  EXPECT_EQ(third, a.at(1600));
  EXPECT_EQ(ix->current, nullptr);
  // 8,000-byte list: 304 bytes split off, the remainder becomes current.
  const uint64_t fourth = FreeObjIndex::allocate(ix.get(), 304);
  EXPECT_EQ(fourth, a.at(2600));
  EXPECT_EQ(ix->current->size(), 7696u);
  EXPECT_EQ(ix->currentMin, 304);
  // Nothing left but the current chunk: a small request below currentMin
  // finds no list and carves the current chunk; currentMin drops.
  const uint64_t fifth = FreeObjIndex::allocate(ix.get(), 264);
  EXPECT_EQ(fifth, a.at(2904));
  EXPECT_EQ(ix->currentMin, 264);
  EXPECT_EQ(ix->current->size(), 7432u);
  EXPECT_EQ(FreeObjIndex::allocate(ix.get(), 7440), 0u);
}

TEST(FreeObjIndex, ASplitListChunkPushesThePreviousCurrent) {
  Arena a;
  Index ix;
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 4000));
  ix->current = FreeChunk::format(a.at(4000), 1000);
  ix->currentMin = 800;
  // 2,000 bytes do not fit the current chunk; list 500 is split and the old
  // current chunk goes onto list 125.
  EXPECT_EQ(FreeObjIndex::allocate(ix.get(), 2000), a.at(0));
  EXPECT_EQ(ix->current->address(), a.at(2000));
  EXPECT_EQ(ix->heads[125], FreeChunk::at(a.at(4000)));
  EXPECT_TRUE(ix->sizeIndex.test(125));
  EXPECT_EQ(ix->currentMin, 2000);
}

TEST(ThreadLocalFreeObjPool, GrowsAnObjectIntoTheFollowingCurrentChunk) {
  Arena a;
  Index ix;
  ThreadLocalFreeObjPool pool{1, {}, ix.get()};
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 6000));
  const uint64_t obj = ThreadLocalFreeObjPool::allocate(&pool, 50);  // 400 bytes
  ASSERT_EQ(obj, a.at(0));
  EXPECT_EQ(ix->pendingBytes, 400u);
  // Not larger: unchanged.
  EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, 40), obj);
  EXPECT_EQ(headerAt(obj) & FreeChunk::SIZE_MASK, 400u);
  // 400 -> 1,000 bytes: 600 carved off the current chunk.
  *reinterpret_cast<uint32_t*>(obj) |= 0xc0400000u;  // tags survive
  EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, 125), obj);
  EXPECT_EQ(headerAt(obj), 0xc0400000u | 1000u);
  EXPECT_EQ(ix->current->address(), a.at(1000));
  EXPECT_EQ(ix->pendingBytes, 1000u);
  // Absorbing all but 200 bytes takes the whole chunk.
  EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, 725), obj);
  EXPECT_EQ(headerAt(obj) & FreeChunk::SIZE_MASK, 6000u);
  EXPECT_EQ(ix->current, nullptr);
  // No current chunk after the object: none.
  EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, 800), 0u);
  // A current chunk elsewhere: none.
  ix->current = FreeChunk::format(a.at(20000), 4000);
  EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, 800), 0u);
}

// Growth by pieces shorter than a chunk (8 and 16 bytes): the piece joins
// the object and the current chunk after it keeps its header and link.
TEST(ThreadLocalFreeObjPool, GrowthByLessThanAChunkKeepsTheNextChunkIntact) {
  Arena a;
  Index ix;
  ThreadLocalFreeObjPool pool{1, {}, ix.get()};
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 6000));
  const uint64_t obj = ThreadLocalFreeObjPool::allocate(&pool, 50);  // 400 bytes
  ASSERT_EQ(obj, a.at(0));
  for (uint32_t granules : {51u, 53u}) {
    EXPECT_EQ(ThreadLocalFreeObjPool::growInPlace(&pool, obj, granules), obj) << granules;
    const uint64_t size = uint64_t{granules} * 8;
    EXPECT_EQ(headerAt(obj) & FreeChunk::SIZE_MASK, size);
    ASSERT_NE(ix->current, nullptr);
    EXPECT_EQ(ix->current->address(), obj + size);
    EXPECT_EQ(headerAt(obj + size), (6000 - size) | FreeChunk::FREE) << granules;
    EXPECT_EQ(ix->current->next, nullptr);
  }
}

TEST(ThreadLocalFreeObjPool, PendingBytesFlushToTheThreadCounterPast2MB) {
  Arena a;
  Index ix;
  ThreadLocalFreeObjPool pool{1, {}, ix.get()};
  const uint64_t before = qkrn::memory::MemoryManager::threadUsedBytes;
  uint64_t sum = 0;
  uint32_t flushes = 0;
  for (int i = 0; i < 600; ++i) {
    // A 4,000-byte chunk handed out whole each time.
    ix->current = FreeChunk::format(a.at(0), 4000);
    ix->currentMin = 0;
    const uint32_t pendingBefore = ix->pendingBytes;
    ASSERT_EQ(ThreadLocalFreeObjPool::allocate(&pool, 500), a.at(0));
    sum += 4000;
    if (ix->pendingBytes == 0) {
      EXPECT_GT(uint64_t{pendingBefore} + 4000, FreeObjIndex::FLUSH_BYTES);
      ++flushes;
    }
  }
  EXPECT_EQ(flushes, 1u);
  EXPECT_EQ(qkrn::memory::MemoryManager::threadUsedBytes - before + ix->pendingBytes, sum);
  // The counter is 64 bits wide: more than 4 GB between collections does not
  // wrap.
  qkrn::memory::MemoryManager::addThreadUsed(int64_t{5} << 30);
  EXPECT_GE(qkrn::memory::MemoryManager::used(), uint64_t{5} << 30);
  qkrn::memory::MemoryManager::addThreadUsed(-(int64_t{5} << 30));
}

TEST(ThreadLocalFreeObjPool, RetireEmptiesAndRestartRebuildsTheMap) {
  Arena a;
  Index ix;
  ThreadLocalFreeObjPool pool{1, {}, ix.get()};
  FreeObjIndex::push(ix.get(), FreeChunk::format(a.at(0), 8000));
  ASSERT_NE(ThreadLocalFreeObjPool::allocate(&pool, 40), 0u);
  ASSERT_NE(ix->current, nullptr);
  const uint64_t usedBefore = qkrn::memory::MemoryManager::usedBytes;
  ThreadLocalFreeObjPool::retire(ix.get());
  EXPECT_EQ(qkrn::memory::MemoryManager::usedBytes - usedBefore, 320u);
  EXPECT_EQ(ix->pendingBytes, 0u);
  EXPECT_EQ(ix->current, nullptr);
  EXPECT_EQ(ix->currentMin, FreeObjIndex::CURRENT_MIN_RESET);
  // Nothing swept: after the restart every request fails.
  ThreadLocalFreeObjPool::restart(ix.get());
  for (uint32_t g : {4u, 40u, 1000u, 2030u})
    EXPECT_EQ(ThreadLocalFreeObjPool::allocate(&pool, g), 0u);
  // A swept chain (three chunks linked through their links) goes onto the
  // lists by size; restart makes the map exact.
  ThreadLocalFreeObjPool::retire(ix.get());
  FreeChunk* c1 = FreeChunk::format(a.at(0), 24);
  FreeChunk* c2 = FreeChunk::format(a.at(1000), 3000);
  FreeChunk* c3 = FreeChunk::format(a.at(5000), 16240);
  c1->next = c2;
  c2->next = c3;
  ThreadLocalFreeObjPool::pushFree(ix.get(), c1, 24);
  EXPECT_EQ(ix->heads[3], c1);
  EXPECT_EQ(ix->heads[375], c2);
  EXPECT_EQ(ix->heads[2030], c3);
  EXPECT_EQ(c1->next, nullptr);
  EXPECT_EQ(ix->sizeIndex.summary, 0u);  // rebuilt only at restart
  ThreadLocalFreeObjPool::restart(ix.get());
  for (uint32_t n = 0; n < FreeSizeIndex::LISTS; ++n)
    EXPECT_EQ(ix->sizeIndex.test(n), n == 3 || n == 375 || n == 2030) << n;
  EXPECT_EQ(ix->sizeIndex.summary, (1u << 0) | (1u << 2) | (1u << 15));
  EXPECT_EQ(ThreadLocalFreeObjPool::allocate(&pool, 300), c2->address());
}

}  // namespace
