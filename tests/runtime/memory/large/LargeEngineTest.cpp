// The LARGE engine: chunks split and coalesce inside their areas, searches
// pick their chunk by capacity class and the sorted free list, pages are
// committed only under objects and given back by releases (checked against
// /proc/self/maps and mincore), thread caches allocate without the heap
// lock, and the sweep keeps exactly the live chunks. Every test starts and
// ends with an empty engine: all chunks dead, all areas given back.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/AddressSpace.h"

namespace {

using namespace qkrn::memory;
using jalloc::LargeChunk;
using jalloc::LargeEngine;
using jalloc::LargeFreeList;
using jalloc::LargeThreadCache;

constexpr uint64_t K = 1024;
constexpr uint64_t kArea = 512 * K;

using qvm::testing::permissionsAt;
using qvm::testing::resident;

bool keepListed(uint64_t header, void* ctx) {
  return static_cast<std::set<uint64_t>*>(ctx)->count(header) != 0;
}

class LargeEngineTest : public ::testing::Test {
 protected:
  qvm::testing::ThreadRecord t1, t2;
  qkrn::thread::ExecEnv* threads[2] = {t1.ee(), t2.ee()};
  std::set<uint64_t> live;

  void SetUp() override {
    qvm::testing::ensureHeap();
    ASSERT_TRUE(LargeEngine::init());
    LargeEngine::tllDisabled = false;
    drain();
    LargeEngine::reset();
  }
  void TearDown() override {
    drain();
    LargeEngine::tllDisabled = false;
  }

  // Every chunk dead, every area given back.
  void drain() {
    live.clear();
    sweep();
    LargeEngine::releaseMemory(uint64_t{1} << 40);
    EXPECT_EQ(LargeEngine::counters().reserved, 0u);
    EXPECT_EQ(LargeEngine::counters().committed, 0u);
    EXPECT_EQ(LargeEngine::freeList().head, 0u);
  }
  void sweep() {
    MemoryManager::lockHeap();
    LargeEngine::sweep(threads, 2, keepListed, &live);
    MemoryManager::unlockHeap();
  }
  // The object header of s bytes: the thread's cache first when asked,
  // then the shared path.
  uint64_t alloc(qkrn::thread::ExecEnv* ee, uint64_t s, bool cache = true) {
    uint64_t h = cache ? LargeEngine::allocateFromCache(ee, s / 8) : 0;
    if (h == 0) {
      MemoryManager::lockHeap();
      h = LargeEngine::allocate(ee, s / 8, true);
      MemoryManager::unlockHeap();
    }
    return h & ~uint64_t{7};
  }
  LargeChunk* chunkOf(uint64_t header) { return LargeChunk::ofObjectHeader(header); }
  std::string check() {
    char message[512];
    return LargeEngine::validate(threads, 2, message, sizeof message) ? "" : message;
  }
  std::string statistics() {
    FILE* f = std::tmpfile();
    LargeEngine::printStatistics(fileno(f));
    std::rewind(f);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
};

TEST(LargeCapacityClass, BoundariesOfTheThreeStepWidths) {
  const struct {
    uint64_t capacity;
    uint32_t cls;
  } cases[] = {{8240, 0},          {16 * K - 8, 0},         {16 * K, 1},    {256 * K - 8, 15},
               {256 * K, 16},      {320 * K - 8, 16},       {320 * K, 17},  {512 * K, 20},
               {1024 * K - 8, 27}, {1024 * K, 28},          {2048 * K, 29}, {128 * K * K - 8, 154},
               {128 * K * K, 155}, {uint64_t{1} << 34, 155}};
  for (const auto& c : cases)
    EXPECT_EQ(LargeEngine::capacityClass(c.capacity), c.cls) << c.capacity;
}

TEST_F(LargeEngineTest, StatisticsBeforeAnyActivityHaveNoAverages) {
  EXPECT_EQ(statistics(),
            "  LARGE  used: 0K, busy: 0K, commited: 0K, reserved: 0K\n"
            "  LARGE free list: rqst 0 (inst 0)  \n"
            "  LARGE VAS before/after GC: chunks 0/0, areas 0/0\n");
}

TEST_F(LargeEngineTest, StatisticsAfterOneObjectAndACollection) {
  LargeEngine::tllDisabled = true;
  const uint64_t h = alloc(t1.ee(), 8136, false);
  ASSERT_NE(h, 0u);
  live.insert(h);
  sweep();
  // The search looks at classes 0 to 20 and the remainder's insertion at
  // 19 to 155: two requests, 158 index steps. The header page and the
  // object's pages up to the remainder's header are committed.
  EXPECT_EQ(statistics(),
            "  LARGE  used: 7K, busy: 8K, commited: 12K, reserved: 512K\n"
            "  LARGE free list: rqst 2 (inst 0)  avg fl srch 0.00    avg idx srch 79.00\n"
            "  LARGE VAS before/after GC: chunks 1/1, areas 0/0\n");
  EXPECT_EQ(check(), "");
}

TEST_F(LargeEngineTest, IntArrayOf2019ElementsTakesAChunkOf8240FromAnOrdinaryArea) {
  fixture::CoreKernel::get();
  for (const bool disabled : {false, true}) {
    LargeEngine::tllDisabled = disabled;
    const uint64_t ref = jalloc::Allocator::newArray(
        t1.ee(),
        reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
            qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_INT)),
        2019);
    ASSERT_NE(ref, 0u);
    LargeChunk* chunk = chunkOf(ref - 0x11);
    EXPECT_EQ(chunk->capacity, 8240u);
    EXPECT_EQ(chunk->sizeOrPrev, 8136u);
    EXPECT_EQ(chunk->state, LargeChunk::YOUNG);
    EXPECT_EQ(LargeEngine::counters().ordinaryAreas, 1u);
    const LargeThreadCache* cache = LargeThreadCache::of(t1.ee());
    const auto* rest = reinterpret_cast<const LargeChunk*>(chunk->upper);
    EXPECT_EQ(rest->capacity, kArea - 8240);
    if (disabled) {
      EXPECT_EQ(cache->enabled, 0);
      EXPECT_EQ(cache->cached, 0u);
      EXPECT_EQ(rest->state, LargeChunk::LISTED);
    } else {
      EXPECT_EQ(cache->enabled, 1);
      EXPECT_EQ(cache->cached, chunk->upper);
      EXPECT_EQ(rest->state, LargeChunk::FREE);
    }
    EXPECT_EQ(check(), "");
    drain();
    t1.mm()->init();
  }
}

// A chunk splits when the rest is at least 8,232 bytes.
TEST_F(LargeEngineTest, SplitNeedsARestOf8232Bytes) {
  const struct {
    uint64_t freed;  // capacity of the free chunk the request finds
    uint64_t rest;   // 0: no split
  } cases[] = {{16472, 8232}, {16464, 0}};
  LargeEngine::tllDisabled = true;
  for (const auto& c : cases) {
    const uint64_t a = alloc(t1.ee(), c.freed - 104);
    const uint64_t b = alloc(t1.ee(), kArea - c.freed - 104);
    ASSERT_EQ(chunkOf(b)->start(), chunkOf(a)->start() + c.freed);
    ASSERT_EQ(chunkOf(b)->upper, 0u) << "the second object takes the rest of the area";
    live = {b};
    sweep();
    const uint64_t x = alloc(t1.ee(), 8136);
    EXPECT_EQ(chunkOf(x), chunkOf(a));
    EXPECT_EQ(chunkOf(x)->capacity, c.rest != 0 ? 8240 : c.freed);
    if (c.rest != 0) {
      const auto* rest = chunkOf(x)->upperChunk();
      EXPECT_EQ(rest->capacity, c.rest);
      EXPECT_EQ(rest->state, LargeChunk::LISTED);
    }
    EXPECT_EQ(check(), "");
    drain();
  }
}

// Which chunk a request takes, with free chunks of known capacities in one
// area separated by live ones, and a free big area.
TEST_F(LargeEngineTest, SearchesTakeTheFirstFittingChunkWithinTheirLimits) {
  LargeEngine::tllDisabled = true;
  // Free chunks of 40 K, 24 K, 24 K and 100 K (capacities) between live
  // chunks of 16 K; the rest of the area stays live too.
  const uint64_t pattern[] = {40 * K, 16 * K, 24 * K, 16 * K, 24 * K, 16 * K, 100 * K, 16 * K};
  std::vector<uint64_t> headers;
  uint64_t used = 0;
  for (uint64_t capacity : pattern) {
    headers.push_back(alloc(t1.ee(), capacity - 104));
    used += capacity;
  }
  const uint64_t tail = alloc(t1.ee(), kArea - used - 104);
  live = {tail};
  for (size_t i = 1; i < headers.size(); i += 2) live.insert(headers[i]);
  // Two free big areas of 608 K (capacity).
  const uint64_t big = alloc(t1.ee(), 608 * K - 104);
  const uint64_t big2 = alloc(t1.ee(), 608 * K - 104);
  sweep();
  ASSERT_EQ(check(), "");
  const uint64_t area = chunkOf(headers[0])->start();
  const uint64_t bigArea = chunkOf(big)->start();
  const uint64_t bigArea2 = chunkOf(big2)->start();
  struct Case {
    const char* what;
    uint64_t request;  // capacity
    uint64_t expect;   // chunk start, or 0 for a new area
  };
  // Equal capacities are taken last in first out: the sweep freed the
  // higher 24 K chunk first. A new area's chunk has no lower neighbour and
  // lies apart from every free chunk known here.
  const Case cases[] = {
      {"exact fit among equals, last freed first", 24 * K, area + 40 * K + 16 * K},
      {"smallest chunk that fits", 30 * K, area},
      {"the other 24 K chunk", 20 * K, area + 40 * K + 16 * K + 24 * K + 16 * K},
      {"beyond every ordinary chunk: not the big one", 200 * K, 0},
      {"big request within 16 K of a big chunk", 608 * K - 8, bigArea2},
      {"big request more than 16 K below the other big chunk", 520 * K, 0},
  };
  for (const Case& c : cases) {
    const uint64_t h = alloc(t1.ee(), c.request - 104);
    ASSERT_NE(h, 0u) << c.what;
    live.insert(h);
    const uint64_t start = chunkOf(h)->start();
    if (c.expect != 0) {
      EXPECT_EQ(start, c.expect) << c.what;
    } else {
      EXPECT_EQ(chunkOf(h)->lower, 0u) << c.what;
      EXPECT_TRUE(start < area || start >= area + kArea) << c.what;
      EXPECT_NE(start, bigArea) << c.what;
      EXPECT_NE(start, bigArea2) << c.what;
    }
    EXPECT_EQ(check(), "") << c.what;
  }
}

TEST_F(LargeEngineTest, ABigRequestGetsAnAreaOfItsOwnAndReleaseGivesItBack) {
  const uint64_t h = alloc(t1.ee(), 600 * K);
  ASSERT_NE(h, 0u);
  LargeChunk* chunk = chunkOf(h);
  const uint64_t start = chunk->start();
  const uint64_t size = (600 * K + 104 + 16 * K - 1) / (16 * K) * (16 * K);
  EXPECT_EQ(chunk->capacity, size);
  EXPECT_EQ(LargeEngine::counters().bigAreas, 1u);
  EXPECT_EQ(LargeEngine::counters().reserved, size);
  EXPECT_EQ(permissionsAt(start), "rw-p");
  EXPECT_EQ(permissionsAt(h + 600 * K - 1), "rw-p");
  for (uint64_t at = h; at < h + 600 * K; at += 4096) *reinterpret_cast<uint64_t*>(at) = at;
  EXPECT_TRUE(resident(h + 300 * K));
  sweep();
  EXPECT_EQ(LargeEngine::counters().bigAreas, 1u) << "free, not yet released";
  // Only the pages under the object were ever committed.
  const uint64_t committed = ((h + 600 * K + 4095) & ~uint64_t{4095}) - start;
  EXPECT_EQ(LargeEngine::counters().committed, committed);
  EXPECT_EQ(LargeEngine::releaseMemory(size), committed);
  EXPECT_EQ(LargeEngine::counters().bigAreas, 0u);
  EXPECT_EQ(LargeEngine::counters().reserved, 0u);
  EXPECT_EQ(permissionsAt(start), "---p");
  EXPECT_EQ(permissionsAt(h + 300 * K), "---p");
  EXPECT_FALSE(resident(h + 300 * K));
  EXPECT_EQ(check(), "");
}

// A freed area above 512 KB serves only requests within 16 KB of its size.
// Once such areas, committed and free, cover the whole LARGE address space,
// a request of another size still gets an area: the free chunks that are
// whole areas are given back first, whatever memory they keep committed.
TEST_F(LargeEngineTest, FreedBigAreasFillingTheAddressSpaceMakeRoomForA200KRequest) {
  LargeEngine::tllDisabled = true;
  auto chunkFor = [&](uint64_t s) {
    MemoryManager::lockHeap();
    const uint64_t h = LargeEngine::allocateChunk(t1.ee(), s / 8, false);
    MemoryManager::unlockHeap();
    return h & ~uint64_t{7};
  };
  std::vector<uint64_t> big;
  for (uint64_t h; (h = chunkFor(600 * K)) != 0;) {
    for (uint64_t at = h; at < h + 600 * K; at += 4096) *reinterpret_cast<uint64_t*>(at) = at;
    big.push_back(h);
  }
  ASSERT_GT(big.size(), 16u) << "the address space holds many 600 KB areas";
  const LargeEngine::Counters full = LargeEngine::counters();
  EXPECT_EQ(full.bigAreas, big.size());
  EXPECT_EQ(full.ordinaryAreas, 0u);
  sweep();
  EXPECT_EQ(LargeEngine::counters().bigAreas, big.size()) << "free and still reserved";
  EXPECT_EQ(LargeEngine::counters().committed, full.committed) << "free and still committed";
  EXPECT_EQ(check(), "");

  const uint64_t h = chunkFor(200 * K);
  ASSERT_NE(h, 0u) << "a 200 KB request fails while the whole LARGE space is free";
  const LargeEngine::Counters after = LargeEngine::counters();
  EXPECT_EQ(after.bigAreas, 0u);
  EXPECT_EQ(after.ordinaryAreas, 1u);
  EXPECT_EQ(after.reserved, kArea);
  const uint64_t area = chunkOf(h)->start();
  EXPECT_LE(after.committed, ((h + 200 * K + 96 + 4095) & ~uint64_t{4095}) - area);
  for (uint64_t b : big) {
    if (b < area || b >= area + kArea) {
      EXPECT_EQ(permissionsAt(b), "---p") << std::hex << b;
    }
  }
  for (uint64_t at = h; at < h + 200 * K; at += 4096) *reinterpret_cast<uint64_t*>(at) = at;
  EXPECT_EQ(check(), "");
}

// Pages are committed from the chunk start to the object's end (and the
// rest's header); a release decommits free pages from the top down and
// never a header page.
TEST_F(LargeEngineTest, CommitsFollowObjectsAndReleasesComeFromTheTop) {
  LargeEngine::tllDisabled = true;
  const uint64_t x = alloc(t1.ee(), 100000);
  const uint64_t y = alloc(t1.ee(), 100000);
  const uint64_t area = chunkOf(x)->start();
  ASSERT_EQ(chunkOf(y)->start(), area + 100104);
  const uint64_t objectsEnd = (area + 2 * 100104 + 96 + 4095) & ~uint64_t{4095};
  EXPECT_EQ(permissionsAt(area), "rw-p");
  EXPECT_EQ(permissionsAt(objectsEnd - 1), "rw-p");
  EXPECT_EQ(permissionsAt(objectsEnd), "---p");
  EXPECT_EQ(LargeEngine::counters().committed, objectsEnd - area);
  live = {y};
  sweep();
  // x's chunk is free: the release takes its two highest whole pages.
  const uint64_t top = (area + 100104) & ~uint64_t{4095};
  EXPECT_EQ(LargeEngine::releaseMemory(5000), 8192u);
  EXPECT_EQ(permissionsAt(top - 8193), "rw-p");
  EXPECT_EQ(permissionsAt(top - 8192), "---p");
  EXPECT_EQ(permissionsAt(top - 1), "---p");
  EXPECT_EQ(permissionsAt(top), "rw-p") << "the page under y's header";
  EXPECT_EQ(chunkOf(x)->decommittedBytes(), 8192u);
  EXPECT_EQ(check(), "");
  // Allocating from the chunk again commits what it needs.
  const uint64_t z = alloc(t1.ee(), 100000);
  EXPECT_EQ(chunkOf(z)->start(), area);
  EXPECT_EQ(permissionsAt(top - 1), "rw-p");
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(top - 8), 0u);
  EXPECT_EQ(check(), "");
}

TEST_F(LargeEngineTest, FreeNeighboursCoalesceInAnyOrder) {
  LargeEngine::tllDisabled = true;
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
  for (const auto& order : orders) {
    uint64_t h[3];
    for (uint64_t& each : h) each = alloc(t1.ee(), 50000);
    const uint64_t rest = alloc(t1.ee(), kArea - 3 * 50104 - 104);
    MemoryManager::lockHeap();
    // The collector's state changes: the objects die in the given order.
    for (int i : order) {
      LargeChunk* c = chunkOf(h[i]);
      LargeEngine::beginCollection();
      c->state = LargeChunk::FREE;
      LargeEngine::free(c);
    }
    MemoryManager::unlockHeap();
    const LargeChunk* first = chunkOf(h[0]);
    EXPECT_EQ(first->state, LargeChunk::LISTED);
    EXPECT_EQ(first->capacity, 3 * 50104u);
    EXPECT_EQ(first->upper, chunkOf(rest)->start());
    EXPECT_EQ(LargeEngine::freeList().head, first->link());
    EXPECT_EQ(LargeEngine::freeList().tail, first->link());
    // Chunks that free themselves here leave the young list stale: rebuild
    // it for the check from the one chunk still allocated.
    live = {rest};
    sweep();
    EXPECT_EQ(check(), "");
    drain();
  }
}

TEST_F(LargeEngineTest, ThreadCacheAllocatesFromItsChunkAndFlushesIntoTheFreeList) {
  const uint64_t a = alloc(t1.ee(), 8136);
  LargeThreadCache* cache = LargeThreadCache::of(t1.ee());
  ASSERT_EQ(cache->cached, chunkOf(a)->upper);
  const uint64_t committedBefore = LargeEngine::counters().committed;
  const uint64_t b = LargeEngine::allocateFromCache(t1.ee(), 8136 / 8) & ~uint64_t{7};
  ASSERT_NE(b, 0u);
  EXPECT_EQ(chunkOf(b)->start(), chunkOf(a)->start() + 8240);
  EXPECT_EQ(cache->cached, chunkOf(b)->start() + 8240);
  EXPECT_EQ(cache->allocatedBytes, 8136u);
  EXPECT_EQ(cache->list, chunkOf(b)->link());
  EXPECT_EQ(cache->committedBytes, 8192);
  EXPECT_EQ(LargeEngine::counters().committed, committedBefore) << "counted at the flush";
  EXPECT_EQ(LargeEngine::youngList(), chunkOf(a));
  // Too big for the cached chunk: no answer, the caller takes the shared
  // path.
  EXPECT_EQ(LargeEngine::allocateFromCache(t1.ee(), 600 * K / 8), 0u);
  // Another thread has a cache of its own.
  const uint64_t c = alloc(t2.ee(), 8136);
  EXPECT_NE(LargeThreadCache::of(t2.ee())->cached, cache->cached);
  EXPECT_EQ(check(), "");
  live = {a, b, c};
  sweep();
  EXPECT_EQ(cache->cached, 0u);
  EXPECT_EQ(cache->list, 0u);
  EXPECT_EQ(cache->committedBytes, 0);
  EXPECT_EQ(LargeEngine::counters().committed, committedBefore + 8192 + 12288);
  for (uint64_t h : {a, b, c}) EXPECT_EQ(chunkOf(h)->state, LargeChunk::SURVIVOR);
  EXPECT_EQ(LargeEngine::counters().used, 3 * 8136u);
  EXPECT_EQ(LargeEngine::counters().busy, 3 * 8240u);
  EXPECT_EQ(check(), "");
  // Thread exit flushes and disables the cache.
  alloc(t1.ee(), 8136);
  MemoryManager::lockHeap();
  LargeEngine::releaseThread(t1.ee());
  MemoryManager::unlockHeap();
  EXPECT_EQ(cache->enabled, 0);
  EXPECT_EQ(cache->cached, 0u);
}

// A thread that exits loses nothing to the engine: its cached chunk goes
// back to the free list and is handed out again, and the chunks it
// allocated through its cache are swept like any other once its record is
// gone.
TEST_F(LargeEngineTest, AnExitingThreadLeavesItsChunksToTheEngine) {
  const uint64_t a = alloc(t1.ee(), 8136);  // the shared path; the rest is cached
  LargeThreadCache* cache = LargeThreadCache::of(t1.ee());
  const uint64_t b = LargeEngine::allocateFromCache(t1.ee(), 8136 / 8) & ~uint64_t{7};
  ASSERT_NE(b, 0u);
  const uint64_t rest = cache->cached;
  ASSERT_NE(rest, 0u);
  MemoryManager::lockHeap();
  LargeEngine::releaseThread(t1.ee());
  MemoryManager::unlockHeap();
  EXPECT_EQ(cache->enabled, 0);
  EXPECT_EQ(cache->cached, 0u);
  EXPECT_EQ(cache->list, 0u);
  EXPECT_EQ(cache->allocatedBytes, 0u);
  EXPECT_EQ(cache->committedBytes, 0);
  // Only the other thread is left; every allocated chunk is on an engine
  // list and the rest is free.
  qkrn::thread::ExecEnv* remaining[1] = {t2.ee()};
  char message[512];
  EXPECT_TRUE(LargeEngine::validate(remaining, 1, message, sizeof message)) << message;
  EXPECT_EQ(reinterpret_cast<LargeChunk*>(rest)->state, LargeChunk::LISTED);
  const uint64_t c = alloc(t2.ee(), 8136, false);
  EXPECT_EQ(chunkOf(c)->start(), rest);
  // The object the exited thread allocated through its cache survives a
  // sweep that only the remaining thread takes part in; the others die.
  live = {b};
  MemoryManager::lockHeap();
  LargeEngine::sweep(remaining, 1, keepListed, &live);
  MemoryManager::unlockHeap();
  EXPECT_EQ(chunkOf(b)->state, LargeChunk::SURVIVOR);
  EXPECT_EQ(LargeEngine::counters().used, 8136u);
  EXPECT_NE(chunkOf(a)->state, LargeChunk::YOUNG);
  EXPECT_EQ(check(), "");
}

// The check finds each kind of damage a heap walker must report, and passes
// again once the damage is undone.
TEST_F(LargeEngineTest, ValidationReportsDamagedStructures) {
  LargeEngine::tllDisabled = true;
  const uint64_t a = alloc(t1.ee(), 50000);
  const uint64_t b = alloc(t1.ee(), 50000);
  live = {b};
  sweep();
  ASSERT_EQ(check(), "");
  LargeChunk* freed = chunkOf(a);
  LargeChunk* kept = chunkOf(b);
  auto& bucket = const_cast<LargeFreeList&>(LargeEngine::freeList())
                     .buckets[LargeEngine::capacityClass(freed->capacity)];
  struct Case {
    const char* what;
    uint64_t* word;
    uint64_t damaged;
  };
  const Case cases[] = {
      {"upper", &kept->lower, kept->lower + 8},
      {"back link", &freed->sizeOrPrev, kept->link()},
      {"bucket", &bucket, 0},
      {"object", &kept->sizeOrPrev, kept->capacity},
      {"range", &kept->upperChunk()->ranges.start, kept->upperChunk()->ranges.start + 4096},
  };
  for (const Case& c : cases) {
    const uint64_t saved = *c.word;
    *c.word = c.damaged;
    EXPECT_NE(check(), "") << c.what;
    *c.word = saved;
    EXPECT_EQ(check(), "") << c.what;
  }
  freed->state = LargeChunk::FREE;
  EXPECT_NE(check(), "");
  freed->state = LargeChunk::LISTED;
  EXPECT_EQ(check(), "");
}

TEST_F(LargeEngineTest, ALargeObjectNeverGrowsInPlace) {
  const uint64_t h = alloc(t1.ee(), 8136);
  *reinterpret_cast<uint32_t*>(h) = qkrn::jobject::tags::LARGE;
  EXPECT_EQ(MemoryManager::largeGrowthCheck(h, 20000), 0);
  EXPECT_FALSE(LargeEngine::expandInPlace(h, 8000));
  EXPECT_FALSE(LargeEngine::expandInPlace(h, 20000));
  EXPECT_EQ(chunkOf(h)->sizeOrPrev, 8136u);
}

// VR_EXPAND_ARRAY of a LARGE array: the engine is asked and refuses, so the
// result is always a new array holding the kept elements, the rest zero.
TEST_F(LargeEngineTest, ExpandingALargeArrayAlwaysCopies) {
  fixture::CoreKernel::get();
  const auto* intTD = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_INT));
  const struct {
    int32_t newLength;
    int32_t keep;
    int32_t noInPlace;
  } cases[] = {{5000, 3000, 0}, {3000, 3000, 0}, {5000, 2500, 1}, {2500, 2500, 0}};
  for (const auto& c : cases) {
    const uint64_t ref = jalloc::Allocator::newArray(t1.ee(), intTD, 3000);
    ASSERT_NE(ref, 0u);
    auto* elements = reinterpret_cast<int32_t*>(ref - 0x11 + 48);
    for (int32_t i = 0; i < 3000; ++i) elements[i] = i + 1;
    const uint64_t grown =
        jalloc::Allocator::expandArray(t1.ee(), ref, c.newLength, c.keep, c.noInPlace);
    ASSERT_NE(grown, 0u);
    EXPECT_NE(grown, ref) << c.newLength;
    EXPECT_EQ(chunkOf(ref - 0x11)->sizeOrPrev, 3000u * 4 + 48 + 8) << "the old array is as it was";
    const auto* copied = reinterpret_cast<const int32_t*>(grown - 0x11 + 48);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(grown - 0x11 + 0x20),
              static_cast<uint32_t>(c.newLength));
    for (int32_t i = 0; i < c.newLength; ++i) {
      ASSERT_EQ(copied[i], i < c.keep ? i + 1 : 0) << c.newLength << " at " << i;
    }
  }
  EXPECT_EQ(check(), "");
}

// Random allocations from two threads, collections that keep a random half,
// and releases: after every step the engine's structures check out and
// every survivor still holds what its thread wrote, at its start, in its
// middle and at its end.
TEST_F(LargeEngineTest, RandomAllocationsSweepsAndReleasesKeepEveryInvariant) {
  std::mt19937_64 random(20261217);
  std::map<uint64_t, uint64_t> objects;  // header -> size
  auto stamp = [](uint64_t h, uint64_t s, bool write) {
    const uint64_t at[] = {h + 16, h + (s / 2 & ~uint64_t{7}), h + s - 8};
    for (uint64_t a : at) {
      auto* word = reinterpret_cast<uint64_t*>(a);
      if (write) {
        *word = a ^ 0x5a5a5a5a5a5a5a5aull;
      } else if (*word != (a ^ 0x5a5a5a5a5a5a5a5aull)) {
        return false;
      }
    }
    return true;
  };
  for (int step = 0; step < 400; ++step) {
    const uint64_t pick = random() % 100;
    if (pick < 80) {
      uint64_t s = 8136 + (random() % (pick < 70 ? 60 * K : 700 * K)) / 8 * 8;
      qkrn::thread::ExecEnv* ee = threads[random() % 2];
      const uint64_t h = alloc(ee, s, random() % 4 != 0);
      ASSERT_NE(h, 0u);
      ASSERT_EQ(chunkOf(h)->sizeOrPrev, s);
      stamp(h, s, true);
      objects[h] = s;
    } else if (pick < 92) {
      live.clear();
      for (auto& [h, s] : objects) {
        if (random() % 2) live.insert(h);
      }
      sweep();
      for (auto it = objects.begin(); it != objects.end();) {
        if (live.count(it->first)) {
          ASSERT_TRUE(stamp(it->first, it->second, false)) << step;
          ++it;
        } else {
          it = objects.erase(it);
        }
      }
    } else {
      MemoryManager::lockHeap();
      LargeEngine::releaseMemory((random() % 2048) * K);
      MemoryManager::unlockHeap();
    }
    ASSERT_EQ(check(), "") << "step " << step;
  }
  for (auto& [h, s] : objects) ASSERT_TRUE(stamp(h, s, false));
}

}  // namespace
