// The heap walker on a heap a real collection has just swept: clean, and
// then each damage from a table is found (and undone again).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
using jalloc::engines::normal::FreeObjIndex;
using qkrn::memory::FixedPool;
using qkrn::memory::PoolPage;
namespace tags = qkrn::jobject::tags;

uint32_t tsWordOf(uint64_t header) {
  return *reinterpret_cast<uint32_t*>(header);
}

const qkrn::typedesc::TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

TEST(HeapWalker, FindsEachDamageToACollectedHeap) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  // Collections run only when the test asks for one.
  qvm::testing::startCollector(false);
  qvm::testing::ThreadRecord t;
  std::vector<uint64_t> live;
  uint64_t smallObj = 0, keyString = 0;
  for (int i = 0; i < 3000; ++i) {
    const uint64_t b = jalloc::Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_BYTE), i % 200);
    const uint64_t n =
        jalloc::Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_INT), 60 + i % 1900);
    const uint64_t s = jalloc::Allocator::newStringWithChars(t.ee(), i % 85);
    ASSERT_TRUE(b != 0 && n != 0 && s != 0);
    if (i % 3 == 0) {
      live.push_back(b - 0x11);
      live.push_back(s - 0x11);
      live.push_back(*reinterpret_cast<uint64_t*>(s - 0x11 + 0x18) - 0x11);
      smallObj = b - 0x11;
      keyString = s - 0x11;
    }
    if (i % 5 == 0) live.push_back(n - 0x11);
  }
  // A LARGE array that lives and one that dies (its chunk goes to the free
  // list); a record pool with a freed cell.
  const uint64_t largeLive =
      jalloc::Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_INT), 5000) - 0x11;
  ASSERT_NE(jalloc::Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_INT), 7000), 0u);
  live.push_back(largeLive);
  FixedPool* pool = FixedPool::create(40);
  ASSERT_NE(pool, nullptr);
  void* cells[3] = {FixedPool::alloc(pool), FixedPool::alloc(pool), FixedPool::alloc(pool)};
  for (void* c : cells) ASSERT_NE(c, nullptr);
  FixedPool::free(pool, cells[1]);
  PoolPage* poolPage = PoolPage::of(cells[0]);
  // A collection with the objects kept above as its only roots (the test's
  // own stack is not scanned).
  qvm::testing::listRecord(t.bytes);
  qvm::testing::collectWith(live);
  qvm::testing::unlistRecord(t.bytes);
  EXPECT_GT(MemoryManager::used(), 0u);

  qvm::testing::HeapWalkOptions walk;
  walk.threads = {t.mm()};
  const auto clean = qvm::testing::walkHeap(walk);
  ASSERT_TRUE(clean.ok()) << clean.summary();
  EXPECT_GT(clean.stats.normalBlocks, 0u);
  EXPECT_GT(clean.stats.freeChunks, 0u);
  EXPECT_GT(clean.stats.keyBlocks, 0u);

  FreeObjIndex* shared = FreeObjIndex::shared();
  uint32_t listed = 0;
  for (uint32_t n = 3; n < 2048 && listed == 0; ++n)
    if (shared->heads[n] != nullptr && shared->heads[n]->next == nullptr) listed = n;
  ASSERT_NE(listed, 0u);
  uint32_t emptyList = 3;
  while (shared->heads[emptyList] != nullptr) ++emptyList;
  HeapBlock* smallBlock = HeapBlock::of(smallObj);
  rtalloc::BlockList* someList = nullptr;
  for (uint32_t g = 3; g <= 32 && someList == nullptr; ++g)
    if (!jalloc::engines::small::SmallEngine::globalList(g, false)->isEmpty())
      someList = jalloc::engines::small::SmallEngine::globalList(g, false);
  ASSERT_NE(someList, nullptr);
  ASSERT_NE(tsWordOf(largeLive) & tags::LARGE, 0u);
  jalloc::LargeChunk* largeChunk = jalloc::LargeChunk::ofObjectHeader(largeLive);
  auto& largeFree = const_cast<jalloc::LargeFreeList&>(jalloc::LargeEngine::freeList());
  ASSERT_NE(largeFree.head, 0u) << "the dead LARGE array's chunk is free";

  struct Damage {
    const char* name;
    std::function<void()> apply, undo;
    const char* expected;
  };
  uint32_t saved32 = 0;
  uint64_t saved64 = 0;
  jalloc::engines::normal::FreeChunk* savedChunk = nullptr;
  const Damage damages[] = {
      {"SMALL cell size",
       [&] {
         saved32 = *reinterpret_cast<uint32_t*>(smallObj);
         *reinterpret_cast<uint32_t*>(smallObj) = (saved32 & ~tags::SIZE_MASK) | 8;
       },
       [&] { *reinterpret_cast<uint32_t*>(smallObj) = saved32; }, "SMALL cell"},
      {"free chunk off its list",
       [&] {
         savedChunk = shared->heads[listed];
         shared->heads[listed] = nullptr;
         shared->sizeIndex.words[listed / 64] &= ~(uint64_t{1} << (listed % 64));
         saved64 = shared->sizeIndex.summary;
         shared->sizeIndex.summary = 0;
         for (uint32_t p = 0; p < 16; ++p)
           if (shared->sizeIndex.words[2 * p] | shared->sizeIndex.words[2 * p + 1])
             shared->sizeIndex.summary |= uint64_t{1} << p;
       },
       [&] {
         shared->heads[listed] = savedChunk;
         shared->sizeIndex.words[listed / 64] |= uint64_t{1} << (listed % 64);
         shared->sizeIndex.summary = saved64;
       },
       "is on no list"},
      {"map bit without a list",
       [&] { shared->sizeIndex.words[emptyList / 64] |= uint64_t{1} << (emptyList % 64); },
       [&] { shared->sizeIndex.words[emptyList / 64] &= ~(uint64_t{1} << (emptyList % 64)); },
       "map bit"},
      {"global list count", [&] { ++someList->count; }, [&] { --someList->count; }, "count"},
      {"page-table class",
       [&] {
         saved32 = *rtalloc::PageTable::entryOf(smallBlock->address());
         rtalloc::PageTable::setSizeClass(smallBlock->address(), smallBlock->sizeClass + 1);
       },
       [&] { *rtalloc::PageTable::entryOf(smallBlock->address()) = saved32; }, "page-table class"},
      {"free page count", [&] { ++rtalloc::ChunkArea::freePages; },
       [&] { --rtalloc::ChunkArea::freePages; }, "free page count"},
      {"KEY value",
       [&] {
         saved64 = *reinterpret_cast<uint64_t*>(keyString + 0x18);
         *reinterpret_cast<uint64_t*>(keyString + 0x18) = saved64 + 8;
       },
       [&] { *reinterpret_cast<uint64_t*>(keyString + 0x18) = saved64; }, "is not its array"},
      {"LARGE chunk magic", [&] { largeChunk->magic ^= 1; }, [&] { largeChunk->magic ^= 1; },
       "magic"},
      {"LARGE chunk state",
       [&] {
         saved32 = largeChunk->state;
         largeChunk->state = 9;
       },
       [&] { largeChunk->state = static_cast<uint8_t>(saved32); }, "state 9"},
      {"LARGE lower neighbour", [&] { largeChunk->lower += 4096; },
       [&] { largeChunk->lower -= 4096; }, "lower"},
      {"LARGE object size",
       [&] {
         saved64 = largeChunk->sizeOrPrev;
         largeChunk->sizeOrPrev = largeChunk->capacity + 8;
       },
       [&] { largeChunk->sizeOrPrev = saved64; }, "object of"},
      {"LARGE state against its list",
       [&] {
         saved32 = largeChunk->state;
         largeChunk->state = largeChunk->state == jalloc::LargeChunk::SURVIVOR
                                 ? jalloc::LargeChunk::YOUNG
                                 : jalloc::LargeChunk::SURVIVOR;
       },
       [&] { largeChunk->state = static_cast<uint8_t>(saved32); }, "on the"},
      {"LARGE free-list tail", [&] { largeFree.tail += 8; }, [&] { largeFree.tail -= 8; },
       "free list: tail"},
      {"pool page flags", [&] { poolPage->link.flags ^= 1; }, [&] { poolPage->link.flags ^= 1; },
       "flags"},
      {"pool page owner", [&] { poolPage->pool += 8; }, [&] { poolPage->pool -= 8; }, ": pool "},
      {"pool page capacity", [&] { ++poolPage->capacity; }, [&] { --poolPage->capacity; },
       "capacity"},
      {"pool page bump", [&] { poolPage->bump += 4; }, [&] { poolPage->bump -= 4; }, "bump"},
      {"pool page count", [&] { ++poolPage->used; }, [&] { --poolPage->used; },
       "bump and free list say"},
      {"pool free cell",
       [&] {
         saved64 = *static_cast<uint64_t*>(cells[1]);
         *static_cast<uint64_t*>(cells[1]) = poolPage->bump + 40;
       },
       [&] { *static_cast<uint64_t*>(cells[1]) = saved64; }, "free cell"},
      {"NORMAL tiling",
       [&] {
         saved32 = shared->heads[listed]->header;
         shared->heads[listed]->header = (saved32 & ~tags::SIZE_MASK) | 16;
       },
       [&] { shared->heads[listed]->header = saved32; }, "breaks the tiling"},
  };
  for (const Damage& d : damages) {
    d.apply();
    const auto report = qvm::testing::walkHeap(walk);
    d.undo();
    EXPECT_NE(report.summary().find(d.expected), std::string::npos) << d.name << ":\n"
                                                                    << report.summary();
    const auto again = qvm::testing::walkHeap(walk);
    EXPECT_TRUE(again.ok()) << d.name << " undone:\n" << again.summary();
  }
}

}  // namespace
