// A pool that the collector disabled (the contention setting) keeps its own
// index, and the shared engine still hands that index its remainders. Such
// an index must be retired and restarted like any other: a current chunk
// left in place across a collection is swept as free and then handed out
// twice, once as the current chunk and once from a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/engines/AllocEngines.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "tests/runtime/memory/routines/RoutinesFixture.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/runtime/memory/testing/HeapWalker.h"

namespace {

using namespace routines;
using qkrn::memory::MemoryManager;
using qkrn::memory::jalloc::engines::AllocEngines;
using qkrn::memory::jalloc::engines::normal::FreeObjIndex;
using qkrn::memory::jalloc::engines::normal::FreeObjPoolSettings;
using qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool;
using qvm::testing::ThreadRecord;

// A NORMAL chunk made an object of the class (its size as the engine wrote
// it), so that the walker sees a well-formed heap.
uint64_t asObject(uint64_t chunk, const Klass& k) {
  auto* words = reinterpret_cast<uint64_t*>(chunk);
  words[0] &= 0x3ff8;
  words[1] = reinterpret_cast<uint64_t>(k.td());
  words[2] = 0;
  return chunk;
}

// A real collection whose roots are the objects given; the thread's record
// is listed for it, so its pools are retired and restarted.
void collect(ThreadRecord& t, const std::vector<uint64_t>& live) {
  qvm::testing::listRecord(t.bytes);
  qvm::testing::collectWith(live);
  qvm::testing::unlistRecord(t.bytes);
  qvm::testing::HeapWalkOptions walk;
  walk.threads = {t.mm()};
  // The LARGE areas of earlier cases' threads are not this case's: the
  // pools' retirement concerns the NORMAL blocks only.
  walk.largeAreas = false;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
  EXPECT_TRUE(report.ok()) << report.summary();
}

TEST(FreeObjectPools, APoolDisabledAfterContentionIsStillRetiredAndRestarted) {
  env();
  // Collections run only when the test asks for one.
  qvm::testing::startCollector(false);
  FreeObjPoolSettings settings{true, true, false};
  FreeObjPoolSettings::current = &settings;
  ThreadRecord t;
  ThreadLocalFreeObjPool* pool = &t.mm()->pool;
  Klass k(0x1 | 392);
  // Contention gives the thread its own index.
  MemoryManager::lockHeap();
  const uint64_t first = asObject(AllocEngines::allocateNormalLocked(t.ee(), 50, true), k);
  MemoryManager::unlockHeap();
  ASSERT_NE(first, 0u);
  ASSERT_EQ(pool->enabled, 1);
  FreeObjIndex* own = pool->index;
  ASSERT_NE(own, FreeObjIndex::shared());

  // A collection disables the pool; the thread keeps its index.
  collect(t, {first});
  ASSERT_EQ(pool->enabled, 0);
  ASSERT_EQ(pool->index, own);

  // Without contention the thread goes to the shared engine, which gives the
  // remainder of the chunk it splits to the thread's index.
  const uint64_t second = asObject(AllocEngines::allocateNormal(t.ee(), 100), k);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(pool->enabled, 0);
  ASSERT_NE(own->current, nullptr);
  const uint64_t current = own->current->address();

  // The next collection retires that index although the pool is disabled:
  // no current chunk survives it, and the walker finds every free chunk in
  // exactly one place.
  collect(t, {first, second});
  EXPECT_EQ(own->current, nullptr);

  // Nothing is handed out twice: allocations after the collection, from the
  // shared engine and from the pool once contention enables it again, never
  // overlap each other or the survivors.
  std::vector<std::pair<uint64_t, uint64_t>> taken = {{first, first + objectSize(first + 0x11)},
                                                      {second, second + objectSize(second + 0x11)}};
  bool coveredCurrent = false;
  for (int i = 0; i < 60; ++i) {
    uint64_t chunk;
    if (i == 30) {
      MemoryManager::lockHeap();
      chunk = AllocEngines::allocateNormalLocked(t.ee(), 50, true);
      MemoryManager::unlockHeap();
      EXPECT_EQ(pool->enabled, 1);
    } else {
      chunk = AllocEngines::allocateNormal(t.ee(), 49 + (i * 37) % 400);
    }
    ASSERT_NE(chunk, 0u) << i << " pending " << qkrn::excepts::StandardExceptions::lastClassName;
    asObject(chunk, k);
    const uint64_t end = chunk + (*reinterpret_cast<uint32_t*>(chunk) & 0x3ff8);
    for (const auto& [b, e] : taken) ASSERT_TRUE(end <= b || chunk >= e) << i;
    coveredCurrent |= chunk <= current && current < end;
    taken.emplace_back(chunk, end);
  }
  // The old current chunk's memory was reused, once.
  EXPECT_TRUE(coveredCurrent);
  std::vector<uint64_t> live;
  for (const auto& [b, e] : taken) live.push_back(b);
  collect(t, live);
  FreeObjPoolSettings::current = nullptr;
}

}  // namespace
