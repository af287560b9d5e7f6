// The shared NORMAL engine on the test heap: fresh blocks and where their
// remainders go, the shared index, the dispatch that gives threads their own
// index, the engine boundaries by object size, and the NORMAL sweep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/AllocEngines.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
using jalloc::NormalEngine;
using jalloc::engines::AllocEngines;
using jalloc::engines::normal::FreeChunk;
using jalloc::engines::normal::FreeObjIndex;
using jalloc::engines::normal::FreeObjPoolSettings;
using jalloc::engines::normal::ThreadLocalFreeObjPool;

uint32_t word32(uint64_t address) {
  return *reinterpret_cast<uint32_t*>(address);
}

struct OwnIndex {
  FreeObjIndex* p = FreeObjIndex::create();
  ~OwnIndex() { std::free(p); }
};

// Settings installed for one test.
struct ScopedSettings {
  FreeObjPoolSettings s;
  explicit ScopedSettings(FreeObjPoolSettings v) : s(v) { FreeObjPoolSettings::current = &s; }
  ~ScopedSettings() { FreeObjPoolSettings::current = nullptr; }
};

TEST(NormalEngine, AFreshBlockGivesOneChunkAndTheRestToTheCaller) {
  qvm::testing::ensureHeap();
  NormalEngine::reset();
  OwnIndex x;
  qvm::testing::ThreadRecord t;
  MemoryManager::lockHeap();
  const uint64_t a = NormalEngine::allocate(t.ee(), 800, x.p);
  // The caller had no current chunk: it gets the 15,440-byte remainder.
  const uint64_t b = NormalEngine::allocate(t.ee(), 8000, x.p);
  MemoryManager::unlockHeap();
  ASSERT_NE(a, 0u);
  auto* block = HeapBlock::of(a);
  EXPECT_EQ(a, block->cellArea());
  EXPECT_EQ(word32(a), 800u);
  EXPECT_EQ(block->kind, HeapBlock::NORMAL);
  EXPECT_EQ(block->owner, reinterpret_cast<uint64_t>(FreeObjIndex::shared()));
  EXPECT_EQ(block->cellAreaLength, 16240);
  EXPECT_EQ(block->sizeClass, 0u);
  EXPECT_EQ(*rtalloc::PageTable::entryOf(block->address()), 0x81u);
  // The second request did not fit the caller's current chunk and the
  // shared index is empty: a second block, whose 8,240-byte remainder is the
  // smaller one and goes onto the caller's list.
  ASSERT_NE(b, 0u);
  EXPECT_NE(HeapBlock::of(b), block);
  EXPECT_EQ(b, HeapBlock::of(b)->cellArea());
  ASSERT_NE(x.p->current, nullptr);
  EXPECT_EQ(x.p->current->address(), a + 800);
  EXPECT_EQ(x.p->current->size(), 15440u);
  EXPECT_EQ(x.p->heads[8240 / 8], FreeChunk::at(b + 8000));
  EXPECT_TRUE(x.p->sizeIndex.test(8240 / 8));
}

TEST(NormalEngine, SharedListsAndCurrentServeBeforeNewBlocks) {
  qvm::testing::ensureHeap();
  NormalEngine::reset();
  OwnIndex x;
  qvm::testing::ThreadRecord t;
  MemoryManager::lockHeap();
  ASSERT_EQ(rtalloc::ChunkArea::tryGrowHeap(), 0);
  HeapBlock* block = NormalEngine::newBlock();
  if (block == nullptr) MemoryManager::unlockHeap();
  ASSERT_NE(block, nullptr);
  FreeObjIndex* shared = FreeObjIndex::shared();
  FreeObjIndex::push(shared, FreeChunk::format(block->cellArea(), 16240));
  // From the shared list: the remainder becomes the caller's current chunk.
  const uint64_t a = NormalEngine::allocate(t.ee(), 1000, x.p);
  EXPECT_EQ(a, block->cellArea());
  EXPECT_EQ(x.p->current, FreeChunk::at(a + 1000));
  EXPECT_EQ(shared->heads[2030], nullptr);
  EXPECT_EQ(shared->sizeIndex.summary, 0u);
  // From the shared current chunk: it is dropped by the shared index and
  // its remainder goes onto the caller's lists.
  FreeChunk* cur = x.p->current;
  x.p->current = nullptr;
  shared->current = cur;
  const uint64_t b = NormalEngine::allocate(t.ee(), 2000, x.p);
  MemoryManager::unlockHeap();
  EXPECT_EQ(b, a + 1000);
  EXPECT_EQ(shared->current, nullptr);
  EXPECT_EQ(x.p->heads[(15240 - 2000) / 8], FreeChunk::at(b + 2000));
}

TEST(NormalEngine, TpmBlocksBelongToTheCaller) {
  qvm::testing::ensureHeap();
  NormalEngine::reset();
  ScopedSettings s({true, false, true});
  OwnIndex x;
  qvm::testing::ThreadRecord t;
  FreeObjIndex* shared = FreeObjIndex::shared();
  MemoryManager::lockHeap();
  ASSERT_EQ(rtalloc::ChunkArea::tryGrowHeap(), 0);
  HeapBlock* spare = NormalEngine::newBlock();
  if (spare == nullptr) MemoryManager::unlockHeap();
  ASSERT_NE(spare, nullptr);
  FreeObjIndex::push(shared, FreeChunk::format(spare->cellArea(), 16240));
  // The shared lists are skipped: a new block owned by the caller.
  const uint64_t a = NormalEngine::allocate(t.ee(), 512, x.p);
  MemoryManager::unlockHeap();
  EXPECT_NE(HeapBlock::of(a), spare);
  EXPECT_EQ(HeapBlock::of(a)->owner, reinterpret_cast<uint64_t>(x.p));
  EXPECT_EQ(shared->heads[2030], FreeChunk::at(spare->cellArea()));
  // Sweep chains are not pushed onto the shared index under tpm, unless
  // pushed always.
  FreeChunk* chunk = shared->heads[2030];
  shared->heads[2030] = nullptr;
  chunk->next = nullptr;
  FreeObjIndex::pushShared(chunk);
  EXPECT_EQ(shared->heads[2030], nullptr);
  FreeObjIndex::pushSharedAlways(chunk);
  EXPECT_EQ(shared->heads[2030], chunk);
  NormalEngine::reset();
}

// Which threads get their own index from the dispatch, by the settings and
// whether the caller met contention on the heap lock.
TEST(AllocEngines, OwnIndexBySettingsAndContention) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  struct Case {
    bool poolsEnabled, onContention, contended, own;
  };
  const Case cases[] = {{true, false, false, true},   {true, false, true, true},
                        {true, true, false, false},   {true, true, true, true},
                        {false, false, false, false}, {false, true, true, false}};
  for (const Case& c : cases) {
    ScopedSettings s({c.poolsEnabled, c.onContention, false});
    qvm::testing::ThreadRecord t;
    ThreadLocalFreeObjPool* pool = &t.mm()->pool;
    EXPECT_EQ(pool->index, FreeObjIndex::shared());
    EXPECT_EQ(pool->enabled, 0);
    MemoryManager::lockHeap();
    const uint64_t usedBefore = MemoryManager::usedBytes;
    const uint64_t chunk = AllocEngines::allocateNormalLocked(t.ee(), 50, c.contended);
    EXPECT_EQ(MemoryManager::usedBytes - usedBefore, 400u);
    MemoryManager::unlockHeap();
    ASSERT_NE(chunk, 0u);
    EXPECT_EQ(pool->enabled, c.own ? 1 : 0);
    EXPECT_EQ(pool->index != FreeObjIndex::shared(), c.own);
  }
}

TEST(AllocEngines, AfterRetireAndRestartThePoolFailsAndTheSharedEngineServes) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  ThreadLocalFreeObjPool* pool = &t.mm()->pool;
  ASSERT_NE(AllocEngines::allocateNormal(t.ee(), 100), 0u);
  ASSERT_EQ(pool->enabled, 1);
  ASSERT_NE(AllocEngines::allocateNormal(t.ee(), 100), 0u);  // from the pool
  ThreadLocalFreeObjPool::retirePool(pool);
  ThreadLocalFreeObjPool::restartPool(pool);
  for (uint32_t g : {34u, 100u, 1015u}) EXPECT_EQ(ThreadLocalFreeObjPool::allocate(pool, g), 0u);
  const uint64_t c = AllocEngines::allocateNormal(t.ee(), 100);
  ASSERT_NE(c, 0u);
  EXPECT_EQ(word32(c) & 0x3ff8, 808u);
  EXPECT_EQ(HeapBlock::of(c)->kind, HeapBlock::NORMAL);
  // Growth in place takes the current chunk that follows the object.
  ASSERT_NE(pool->index->current, nullptr);
  ASSERT_EQ(pool->index->current->address(), c + 808);
  EXPECT_EQ(AllocEngines::expandInPlace(t.ee(), c, true, 200), c);
  EXPECT_EQ(word32(c) & 0x3ff8, 1608u);
  // Not in the pool, or beyond 2,030 granules: never in place.
  EXPECT_EQ(AllocEngines::expandInPlace(t.ee(), c, true, 2030), 0u);
  EXPECT_EQ(AllocEngines::expandInPlace(t.ee(), c, false, 300), 0u);
}

const qkrn::typedesc::TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

// Arrays and strings land in the engine their size names.
TEST(AllocEngines, EngineBoundariesBySize) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  using namespace qkrn::typedesc;
  enum Engine { SMALL, KEY, NORMAL, LARGE };
  struct Case {
    const TypeDesc* elem;
    int32_t length;
    Engine engine;
    uint64_t size;  // object bytes (NORMAL: with the extra granule, at least)
  };
  const TypeDesc* object = reinterpret_cast<const TypeDesc*>(k.object);
  const Case cases[] = {{prim(ETC_CHAR), 104, SMALL, 256},
                        {prim(ETC_CHAR), 105, NORMAL, 272},
                        {prim(ETC_BYTE), 208, SMALL, 256},
                        {prim(ETC_BYTE), 209, NORMAL, 272},
                        {prim(ETC_INT), 52, SMALL, 256},
                        {prim(ETC_INT), 53, NORMAL, 272},
                        {prim(ETC_INT), 2018, NORMAL, 8128},
                        {prim(ETC_INT), 2019, LARGE, 8136},
                        {prim(ETC_LONG), 1009, NORMAL, 8128},
                        {prim(ETC_LONG), 1010, LARGE, 8136},
                        {prim(ETC_DOUBLE), 1009, NORMAL, 8128},
                        {object, 1009, NORMAL, 8128},
                        {object, 1010, LARGE, 8136},
                        {prim(ETC_BYTE), 8072, NORMAL, 8128},
                        {prim(ETC_BYTE), 8073, LARGE, 8136}};
  for (const Case& c : cases) {
    const uint64_t ref = jalloc::Allocator::newArray(t.ee(), c.elem, c.length);
    ASSERT_NE(ref, 0u) << c.length;
    auto* h = reinterpret_cast<qkrn::jobject::HeapObj*>(ref - 0x11);
    const uint64_t size = qkrn::jobject::HeapObj::sizeOf(h);
    if (c.engine == LARGE) {
      EXPECT_NE(h->tsWord & qkrn::jobject::tags::LARGE, 0u) << c.length;
      EXPECT_EQ(size, c.size) << c.length;
      continue;
    }
    const uint32_t kind = HeapBlock::of(ref)->kind;
    EXPECT_EQ(kind, c.engine == SMALL ? HeapBlock::SMALL : HeapBlock::NORMAL) << c.length;
    if (c.engine == SMALL) {
      EXPECT_EQ(size, c.size) << c.length;
    } else {
      EXPECT_GE(size, c.size) << c.length;
      EXPECT_LE(size, c.size + 256) << c.length;
    }
  }
  // 84 characters make a 256-byte KEY pair; 85 a SMALL char[] and String.
  const uint64_t s84 = jalloc::Allocator::newStringWithChars(t.ee(), 84);
  ASSERT_NE(s84, 0u);
  EXPECT_EQ(HeapBlock::of(s84)->kind, HeapBlock::KEY);
  EXPECT_EQ(HeapBlock::of(s84)->sizeClass, 32u);
  const uint64_t s85 = jalloc::Allocator::newStringWithChars(t.ee(), 85);
  ASSERT_NE(s85, 0u);
  EXPECT_EQ(HeapBlock::of(s85)->kind, HeapBlock::SMALL);
  const uint64_t chars = *reinterpret_cast<uint64_t*>(s85 - 0x11 + 0x18);
  EXPECT_EQ(HeapBlock::of(chars)->kind, HeapBlock::SMALL);
  EXPECT_EQ(word32(chars - 0x11) & 0x3ff8, 224u);
}

// A NORMAL cell area laid out by hand in a buffer: M marked, U unmarked,
// F free chunk.
struct Layout {
  const char* name;
  struct Piece {
    char kind;
    uint32_t size;
  } pieces[6];
  uint64_t chunks[3][2];  // expected chain, first found last: {offset, size}
  uint64_t largest, total;
};

TEST(HeapBlock, SweepNormalJoinsUnmarkedRunsIntoFreeChunks) {
  namespace tags = qkrn::jobject::tags;
  const Layout layouts[] = {
      {"runs",
       {{'M', 272}, {'U', 304}, {'F', 1000}, {'M', 512}, {'U', 14152}, {0, 0}},
       {{2088, 14152}, {272, 1304}, {0, 0}},
       14152,
       15456},
      {"all free", {{'F', 16240}, {0, 0}}, {{0, 16240}, {0, 0}}, 16240, 16240},
      {"tail below 24 stays",
       {{'U', 8000}, {'M', 8224}, {'U', 16}, {0, 0}},
       {{0, 8000}, {0, 0}},
       8000,
       8000},
      {"all marked", {{'M', 8120}, {'M', 8120}, {0, 0}}, {{0, 0}}, 0, 0}};
  void* memory = std::aligned_alloc(16384, 16384);
  for (const Layout& l : layouts) {
    std::memset(memory, 0, 16384);
    auto* block = static_cast<HeapBlock*>(memory);
    block->kind = HeapBlock::NORMAL;
    block->cellAreaLength = 16240;
    uint64_t at = block->cellArea();
    uint32_t marked = 0;
    for (const auto& p : l.pieces) {
      if (p.kind == 0) break;
      const uint32_t tag = p.kind == 'M' ? tags::MARKED : p.kind == 'F' ? tags::FREE : 0;
      *reinterpret_cast<uint64_t*>(at) = 0x1234567800000000ull | tag | p.size;
      if (p.kind == 'M') ++marked;
      at += p.size;
    }
    jalloc::NormalSweepResult r{};
    HeapBlock::sweepNormal(&r, block);
    EXPECT_EQ(r.largest, l.largest) << l.name;
    EXPECT_EQ(r.total, l.total) << l.name;
    uint64_t chunk = r.chain;
    for (const auto& e : l.chunks) {
      if (e[1] == 0) break;
      ASSERT_EQ(chunk, block->cellArea() + e[0]) << l.name;
      EXPECT_EQ(*reinterpret_cast<uint64_t*>(chunk), e[1] | tags::FREE) << l.name;
      chunk = *reinterpret_cast<uint64_t*>(chunk + 16);
    }
    EXPECT_EQ(chunk, 0u) << l.name;
    // Marks are cleared; the walk over the same block then finds none
    // marked and kills everything, dropping FREE.
    at = block->cellArea();
    while (at < block->cellAreaEnd() && (word32(at) & 0x3ff8) != 0) {
      EXPECT_EQ(word32(at) & tags::MARKED, 0u) << l.name;
      at += word32(at) & 0x3ff8;
    }
    // Re-mark every object that was marked and walk: the count matches,
    // unmarked ones become DEAD without FREE.
    at = block->cellArea();
    for (const auto& p : l.pieces) {
      if (p.kind == 0) break;
      if (p.kind == 'M') *reinterpret_cast<uint32_t*>(at) |= tags::MARKED;
      at += p.size;
    }
    EXPECT_EQ(HeapBlock::walkNormalObjects(block), marked) << l.name;
    at = block->cellArea();
    while (at < block->cellAreaEnd() && (word32(at) & 0x3ff8) != 0) {
      const uint32_t w = word32(at);
      EXPECT_EQ(w & (tags::MARKED | tags::FREE), 0u) << l.name;
      at += w & 0x3ff8;
    }
  }
  std::free(memory);
}

}  // namespace
