// The SMALL and KEY engines with heaplets over a real heap region: block
// formats, refill through shared and private heaplets, reuse of cells below
// the fresh area, retirement, and exhaustion.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
using jalloc::Heaplet;
using jalloc::Heaplets;
using jalloc::ThreadLocalMMData;
using jalloc::engines::small::SmallEngine;
using jalloc::engines::small::SmallEngineSettings;

// A zero-filled thread record of the declared size.
struct ThreadRecord {
  alignas(16) unsigned char bytes[0x79c] = {};
  qkrn::thread::ExecEnv* ee() { return reinterpret_cast<qkrn::thread::ExecEnv*>(bytes); }
  ThreadRecord() { ThreadLocalMMData::of(ee())->init(); }
  Heaplets* heaplets() { return &ThreadLocalMMData::of(ee())->heaplets; }
};

SmallEngineSettings settings;

void ensureHeap() {
  if (!rtalloc::RuntimeAllocator::heapRegionExists()) {
    rtalloc::RuntimeAllocator::setInitialReserveSize(64u << 20);
    rtalloc::PageTable::init();
    ASSERT_TRUE(rtalloc::ChunkArea::init());
    MemoryManager::init();
    SmallEngine::reset();
    SmallEngineSettings::current = &settings;
  }
}

TEST(HeapBlock, CellAreasLeaveTheLastEightBytesUnused) {
  struct Case {
    uint32_t cell, length, cells;
  };
  const Case cases[] = {{24, 16224, 676}, {256, 16128, 63}, {88, 16192, 184}, {16 * 8, 16128, 126}};
  for (const Case& c : cases) {
    EXPECT_EQ(HeapBlock::cellAreaLengthFor(c.cell), c.length) << c.cell;
    EXPECT_EQ(c.length / c.cell, c.cells);
    EXPECT_LE(HeapBlock::HEADER_SIZE + c.length, 16376u);
  }
}

TEST(SmallEngine, NewBlocksCarryTheirFormatInHeaderAndPageTable) {
  ensureHeap();
  MemoryManager::lockHeap();
  HeapBlock* small = SmallEngine::takeBlock(5, false, false);
  HeapBlock* key = SmallEngine::takeBlock(11, true, false);
  MemoryManager::unlockHeap();
  ASSERT_NE(small, nullptr);
  ASSERT_NE(key, nullptr);
  const auto sa = reinterpret_cast<uint64_t>(small), ka = reinterpret_cast<uint64_t>(key);
  EXPECT_EQ(small->kind, HeapBlock::SMALL);
  EXPECT_EQ(small->flags, HeapBlock::FLAG_ZEROED);  // fresh from a growth
  EXPECT_EQ(small->cursor, sa + 136);
  EXPECT_EQ(small->freshStart, sa + 136);
  EXPECT_EQ(small->cellAreaLength, 16240);
  EXPECT_EQ(rtalloc::PageTable::low(sa), 0x81);
  EXPECT_EQ(rtalloc::PageTable::sizeClassOf(sa), 5u);
  EXPECT_EQ(key->kind, HeapBlock::KEY);
  EXPECT_EQ(key->isKeyBlock, 1);
  EXPECT_EQ(rtalloc::PageTable::low(ka), 0x89);
  EXPECT_EQ(key->cellAreaLength, 88 * (16240 / 88));
}

TEST(SmallEngine, PrivateBlocksOnlyAfterTheThresholdOfRefills) {
  ensureHeap();
  settings.allocationThreshold = 3;
  ThreadRecord t;
  Heaplets* h = t.heaplets();
  std::set<uint64_t> blocks;
  // Refills 1 to 4 come from the shared heaplet; the 5th installs a block.
  for (int i = 0; i < 4; ++i) {
    const uint64_t cell = SmallEngine::refillHeaplet(h, 4, false);
    ASSERT_NE(cell, 0u);
    EXPECT_TRUE(h->smallOf(4)->isExhausted()) << i;
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cell & ~7ull), 32u);  // size word written
  }
  EXPECT_EQ(h->smallCounters[1], 4u);
  const uint64_t privateCell = SmallEngine::refillHeaplet(h, 4, false);
  EXPECT_FALSE(h->smallOf(4)->isExhausted());
  EXPECT_EQ(privateCell & 2, 2u);  // zero memory
  // The heaplet's block reads as full while the heaplet owns it.
  auto* block = HeapBlock::of(privateCell);
  EXPECT_EQ(block->cursor, block->cellArea() + 16224);
  // Before a collection the counters are halved.
  h->smallCounters[1] = 5;
  h->retireAll();
  EXPECT_EQ(h->smallCounters[1], 2u);
  EXPECT_TRUE(h->smallOf(4)->isExhausted());
  settings.allocationThreshold = 100;
}

TEST(Heaplet, SlowStepReusesUnmarkedCellsAndSkipsSurvivors) {
  ensureHeap();
  MemoryManager::lockHeap();
  HeapBlock* block = SmallEngine::takeBlock(3, false, false);
  MemoryManager::unlockHeap();
  const uint64_t first = block->cellArea();
  // Five cells were handed out before; cells 1 and 3 survived a collection.
  for (int i = 0; i < 5; ++i) {
    *reinterpret_cast<uint32_t*>(first + 24 * i) = (i == 1 || i == 3) ? 0x10018u : 0x18u;
  }
  block->freshStart = first + 5 * 24;
  Heaplet h{};
  h.reset();
  h.install(block);
  EXPECT_EQ(h.cursor & 1, 1u);        // starts below low
  EXPECT_EQ(h.allocateFast(24), 0u);  // the fast path refuses
  std::vector<uint64_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(h.allocateSlow(24) & ~7ull);
  EXPECT_EQ(got, (std::vector<uint64_t>{first, first + 48, first + 96, first + 120}));
  // The survivors keep their cells with the mark cleared.
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(first + 24), 0x18u);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(first + 72), 0x18u);
  // Past low the fast path works again.
  EXPECT_EQ(h.allocateFast(24) & ~7ull, first + 144);
  // The cursor reaching high exactly: the next slow step answers 0.
  h.cursor = (reinterpret_cast<uint64_t>(block) + h.high);
  EXPECT_EQ(h.allocateFast(24), 0u);
  EXPECT_EQ(h.allocateSlow(24), 0u);
  EXPECT_TRUE(h.isExhausted());
}

// A heaplet retired at thread exit lists its block even when every cell it
// had yet to examine holds a survivor and no fresh cells remain. A refill
// through the shared heaplet that takes such a block must go on to the next
// block, not report the heap exhausted.
TEST(SmallEngine, SharedRefillPassesOverListedBlocksWithoutFreeCells) {
  ensureHeap();
  struct Case {
    uint32_t granules;
    bool key;
  };
  for (const Case c : {Case{13, false}, Case{14, true}}) {
    const uint32_t cellBytes = c.granules * 8;
    MemoryManager::lockHeap();
    HeapBlock* full = SmallEngine::takeBlock(c.granules, c.key, false);
    MemoryManager::unlockHeap();
    ASSERT_NE(full, nullptr);
    const uint64_t first = full->cellArea();
    const uint64_t end = first + static_cast<uint64_t>(full->cellAreaLength);
    for (uint64_t cell = first; cell + cellBytes <= end; cell += cellBytes)
      *reinterpret_cast<uint32_t*>(cell) = 0x10000u | cellBytes;  // a marked survivor
    full->freshStart = end;
    MemoryManager::lockHeap();
    SmallEngine::putOnList(full);
    MemoryManager::unlockHeap();

    ThreadRecord t;  // its counters are below the threshold: the shared path
    qkrn::excepts::StandardExceptions::clearPending(t.ee());
    const uint64_t cell = SmallEngine::refillHeaplet(t.heaplets(), c.granules, c.key);
    ASSERT_NE(cell, 0u) << c.granules << (c.key ? " KEY" : " SMALL");
    EXPECT_NE(HeapBlock::of(cell), full);
    EXPECT_EQ(qkrn::excepts::StandardExceptions::pending(t.ee()), 0u);
    EXPECT_TRUE(SmallEngine::globalList(c.granules, c.key)->isEmpty());
  }
}

TEST(Heaplet, RetirementListsBlocksWithSurvivorsOnly) {
  ensureHeap();
  MemoryManager::lockHeap();
  HeapBlock* a = SmallEngine::takeBlock(7, false, false);
  HeapBlock* b = SmallEngine::takeBlock(7, false, false);
  MemoryManager::unlockHeap();
  a->freshStart = a->cellArea() + 3 * 56;  // cells below low to examine
  Heaplet ha{}, hb{};
  ha.install(a);
  hb.install(b);
  const uint64_t bumped = hb.allocateFast(56);
  ASSERT_NE(bumped, 0u);
  rtalloc::BlockList* list = SmallEngine::globalList(7, false);
  const uint64_t before = list->count;
  MemoryManager::lockHeap();
  ha.retire();
  hb.retire();
  MemoryManager::unlockHeap();
  EXPECT_EQ(list->count, before + 1);
  EXPECT_EQ(list->last, reinterpret_cast<uint64_t>(a));
  EXPECT_EQ(a->owner, 1u);
  EXPECT_EQ(a->freshStart, a->cellArea() + 3 * 56);
  EXPECT_EQ(b->freshStart, (bumped & ~7ull) + 56);  // the free tail is recorded
  EXPECT_EQ(b->owner, 0u);
}

TEST(Allocator, SmallObjectsGetTheirHeadersAndClearedBodies) {
  ensureHeap();
  ThreadRecord t;
  alignas(16) unsigned char tdBytes[0x130 + 40] = {};
  auto* td = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes);
  td->tag = qkrn::typedesc::TAG_CLASS;
  td->objTypeInfo = 0x80000000u | 0x10000u | 0x5 | 48;  // CHA, template bits 0, 2, 16, 48 bytes
  std::set<uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const uint64_t ref = jalloc::Allocator::newInstance(t.ee(), td);
    ASSERT_EQ(ref & 7, 1u);
    ASSERT_TRUE(seen.insert(ref).second);
    const uint64_t header = ref - 0x11;
    ASSERT_EQ(*reinterpret_cast<uint32_t*>(header), 0x80000000u | 48) << i;
    ASSERT_EQ(*reinterpret_cast<uint64_t*>(header + 8), reinterpret_cast<uint64_t>(td));
    for (int b = 16; b < 48; ++b) ASSERT_EQ(reinterpret_cast<unsigned char*>(header)[b], 0);
    std::memset(reinterpret_cast<void*>(header + 16), 0xab, 32);  // dirty it
  }
  EXPECT_EQ(qkrn::excepts::StandardExceptions::pending(t.ee()), 0u);
}

TEST(Allocator, ExhaustedHeapRaisesOutOfMemoryError) {
  auto r = qvm::testing::runInChild([] {
    ensureHeap();
    settings.allocationThreshold = 0;
    rtalloc::MemorySettings::setHeapLimit(rtalloc::ChunkArea::inUseBytes() + 4 * 16384, 1);
    qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError = 0x1235;
    ThreadRecord t;
    alignas(16) unsigned char tdBytes[0x130] = {};
    auto* td = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes);
    td->objTypeInfo = 256 | 1;  // an initialised class
    td->initialized = 1;
    uint64_t made = 0;
    for (;;) {
      const uint64_t ref = jalloc::Allocator::newInstance(t.ee(), td);
      if (ref == 0) break;
      ++made;
    }
    const bool ok = qkrn::excepts::StandardExceptions::pending(t.ee()) == 0x1235 && made > 0 &&
                    !HeapLock::isHeld();
    _exit(ok ? 0 : 1);
  });
  EXPECT_EQ(r.exitCode(), 0) << r.err;
  // Without the preallocated error, running out is fatal.
  r = qvm::testing::runInChild([] {
    ensureHeap();
    rtalloc::MemorySettings::setHeapLimit(rtalloc::ChunkArea::inUseBytes(), 1);
    ThreadRecord t;
    alignas(16) unsigned char tdBytes[0x130] = {};
    reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes)->objTypeInfo = 256 | 1;
    reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes)->initialized = 1;
    for (;;)
      jalloc::Allocator::newInstance(t.ee(),
                                     reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes));
  });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("Not enough memory for JVM initialization"), std::string::npos) << r.err;
}

}  // namespace
