// Block operations the collector uses, on blocks of the test heap: golden
// dumps and block lines, the walks that clear marks and kill the rest,
// key-pair reference stores, locked block lists, the global lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LockedBlockList.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::memory;
using jalloc::HeapBlock;
namespace tags = qkrn::jobject::tags;

// A fresh page of the test heap (zeroed), with the heap lock taken and given
// back around the page supply.
uint64_t freshPage() {
  qvm::testing::ensureHeap();
  MemoryManager::lockHeap();
  uint64_t word = 0;
  if (rtalloc::ChunkArea::tryGrowHeap() == 0) word = rtalloc::ChunkArea::takeBlockPage();
  MemoryManager::unlockHeap();
  const uint64_t page = word & ~uint64_t{1};
  if (page != 0) std::memset(reinterpret_cast<void*>(page), 0, 16384);
  return page;
}

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string dumpOf(HeapBlock* block) {
  qkrn::util::BStringBuffer out;
  HeapBlock::appendDump(&out, block);
  std::string s(out.chars(), static_cast<size_t>(out.getLen()));
  out.free();
  return s;
}

void setWord(uint64_t address, uint64_t value) {
  *reinterpret_cast<uint64_t*>(address) = value;
}
uint32_t word32(uint64_t address) {
  return *reinterpret_cast<uint32_t*>(address);
}

TEST(HeapBlock, BlockLinesNameEveryKind) {
  struct Case {
    uint32_t kind;
    const char* name;
  };
  const Case cases[] = {{0x37a1b10c, "SMALL"},    {0xce70b10c, "KEY"},
                        {0x7081b10c, "NORMAL"},   {0xb10c11c1, "DUMMY"},
                        {0xbaffe3ed, "BUFFERED"}, {0x3ea869ef, "WEAK_GREF"},
                        {0x44332211, "EXPLICIT"}, {0x12345678, ""}};
  void* memory = std::aligned_alloc(16384, 16384);
  auto* block = static_cast<HeapBlock*>(memory);
  for (const Case& c : cases) {
    block->kind = c.kind;
    block->flags = 0x2a;
    qkrn::util::BStringBuffer out;
    MemoryManager::printBlockLine(block, &out);
    EXPECT_EQ(std::string(out.chars(), static_cast<size_t>(out.getLen())),
              text("%s block %zX btags=2A: ", c.name, reinterpret_cast<size_t>(block)));
    out.free();
  }
  std::free(memory);
}

TEST(HeapBlock, DumpsGolden) {
  // SMALL, class 4: a dead cell, a marked free cell, then cells never
  // handed out.
  const uint64_t small = freshPage();
  ASSERT_NE(small, 0u);
  HeapBlock* s = HeapBlock::initSmall(small, 4, true);
  const uint64_t c0 = s->cellArea();
  setWord(c0, tags::DEAD | 32);
  setWord(c0 + 32, tags::MARKED | tags::FREE | 32);
  s->freshStart = c0 + 64;
  s->age = 3;
  EXPECT_EQ(dumpOf(s),
            text("SMALL block %zX btags=2: Unit(4) fmem=%zX wmem=%zX bsum=   4 bsize=3F60 age=3\n"
                 "%zX tsword=   80020 [sz=  32] td=0 ded \n"
                 "%zX tsword=   30020 [sz=  32] td=0 mrk fre \n",
                 small, c0, c0 + 64, c0, c0 + 32));
  // NORMAL: one free chunk over the whole cell area.
  const uint64_t normal = freshPage();
  ASSERT_NE(normal, 0u);
  HeapBlock* n = HeapBlock::initNormal(normal, false, 0);
  setWord(n->cellArea(), HeapBlock::FRESH_NORMAL_CHUNK);
  EXPECT_EQ(dumpOf(n), text("NORMAL block %zX btags=0: bsum=   4 bsize=3F70 age=0\n"
                            "%zX tsword=   23F70 [sz=16240] td=0 fre \n",
                            normal, n->cellArea()));
  // KEY, class 11: a header of size 0 ends the walk.
  const uint64_t key = freshPage();
  ASSERT_NE(key, 0u);
  HeapBlock* k = HeapBlock::initKey(key, 11, false);
  k->freshStart = k->cellArea() + 88;
  EXPECT_EQ(dumpOf(k),
            text("KEY block %zX btags=0: Unit(11) fmem=%zX wmem=%zX bsum=   4 bsize=3F40 "
                 "age=0\nSIZE = 0\n",
                 key, k->cellArea(), k->cellArea() + 88));
  EXPECT_EQ(*rtalloc::PageTable::entryOf(key), 0x89u | (10u << 16));
}

// SMALL cells: marked ones lose the mark, the rest become DEAD; the
// unswept part alone; marked bytes from an address.
TEST(HeapBlock, SmallWalksClearMarksAndKillTheRest) {
  const uint64_t page = freshPage();
  ASSERT_NE(page, 0u);
  HeapBlock* b = HeapBlock::initSmall(page, 3, false);
  const uint64_t first = b->cellArea();
  const bool marked[] = {true, false, true, true, false, false, true, false};
  for (int i = 0; i < 8; ++i)
    setWord(first + 24 * i, 0xdead000000000000ull | (marked[i] ? tags::MARKED : 0) | 24);
  b->freshStart = first + 8 * 24;
  EXPECT_EQ(HeapBlock::isInUse(first, b), 4u * 24);
  EXPECT_EQ(HeapBlock::isInUse(first + 3 * 24, b), 2u * 24);
  // The unswept part: cells 4 to 7.
  b->cursor = first + 4 * 24;
  EXPECT_EQ(HeapBlock::deadMarkUnswept(b), 1u);
  EXPECT_EQ(word32(first + 6 * 24), 24u);
  EXPECT_EQ(word32(first + 5 * 24), tags::DEAD | 24);
  EXPECT_EQ(word32(first + 0), tags::MARKED | 24);  // below the cursor: untouched
  EXPECT_EQ(HeapBlock::walkSmallObjects(b), 3u);
  for (int i = 0; i < 8; ++i) {
    const uint32_t w = word32(first + 24 * i);
    EXPECT_EQ(w & tags::MARKED, 0u) << i;
    // Cell 6 lost its mark to the dead-marking, so the full walk kills it.
    EXPECT_EQ((w & tags::DEAD) != 0, !marked[i] || i >= 4) << i;
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(first + 24 * i + 4), 0xdead0000u) << i;
  }
  // The cell of an address.
  HeapBlock::CellIterator it = HeapBlock::cellIterator(b);
  EXPECT_EQ(it.cellSize, 24u);
  EXPECT_EQ(HeapBlock::cellStart(it, first + 3 * 24 + 17), first + 3 * 24);
  uint32_t count = 0;
  while (it.next() != 0) ++count;
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(HeapBlock::objectRange(b).first, first);
  EXPECT_EQ(HeapBlock::objectRange(b).end, first + 8 * 24);
}

// KEY cells hold two objects: walks step by object sizes, and the cell of an
// address inside the array is the String's.
TEST(HeapBlock, KeyWalksStepByObjectSizes) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  const uint64_t s1 = jalloc::Allocator::newStringWithChars(t.ee(), 20);  // 88 + 40 = 128
  const uint64_t s2 = jalloc::Allocator::newStringWithChars(t.ee(), 20);
  ASSERT_NE(s1, 0u);
  ASSERT_EQ(s2 - s1, 128u);
  HeapBlock* b = HeapBlock::of(s1);
  ASSERT_EQ(b->kind, HeapBlock::KEY);
  const uint64_t h1 = s1 - 0x11;
  EXPECT_EQ(HeapBlock::cellOf(h1 + 60, b->cellArea(), 128), h1 + 40);
  EXPECT_EQ(HeapBlock::cellOf(h1 + 10, b->cellArea(), 128), h1);
  // The String of the first pair marked, its array not; the second pair
  // unmarked.
  *reinterpret_cast<uint32_t*>(h1) |= tags::MARKED;
  // Retire the heaplet so that freshStart covers both pairs.
  t.mm()->heaplets.retireAll();
  EXPECT_EQ(HeapBlock::isInUse(h1, b), 40u);
  EXPECT_EQ(HeapBlock::walkKeyObjects(b), 1u);
  EXPECT_EQ(word32(h1), 0x4028u);
  EXPECT_NE(word32(h1 + 40) & tags::DEAD, 0u);
  EXPECT_NE(word32(h1 + 128) & tags::DEAD, 0u);
  EXPECT_NE(word32(h1 + 168) & tags::DEAD, 0u);
  // A reference stored into the key String lets the block point outward;
  // a store into an ordinary object does not.
  b->outgoingRefs = 0;
  MemoryManager::noteReferenceStore(s1);
  EXPECT_EQ(b->outgoingRefs, 1);
  const uint64_t array = *reinterpret_cast<uint64_t*>(h1 + 0x18);
  b->outgoingRefs = 0;
  MemoryManager::noteReferenceStore(array);
  EXPECT_EQ(b->outgoingRefs, 0);
  MemoryManager::noteReferenceStore(0);
}

TEST(HeapBlock, PinsCountAtomically) {
  void* memory = std::aligned_alloc(16384, 16384);
  auto* block = static_cast<HeapBlock*>(memory);
  block->pinCount = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([block] {
      for (int j = 0; j < 10000; ++j) HeapBlock::pin(block);
      for (int j = 0; j < 9999; ++j) HeapBlock::unpin(block);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(block->pinCount, 4u);
  EXPECT_TRUE(block->isPinned());
  std::free(memory);
}

// An unpin without a pin leaves the count at 0 and is counted: the count
// never wraps, so the next pin is a real one. Threads that race unpins
// past the pins they hold never take the count below 0 either.
TEST(HeapBlock, AnUnmatchedUnpinNeverTakesTheCountBelowZero) {
  void* memory = std::aligned_alloc(16384, 16384);
  auto* block = static_cast<HeapBlock*>(memory);
  block->pinCount = 0;
  const uint64_t before = HeapBlock::unmatchedUnpins;
  EXPECT_FALSE(HeapBlock::unpin(block));
  EXPECT_EQ(block->pinCount, 0u);
  EXPECT_EQ(HeapBlock::unmatchedUnpins, before + 1);
  HeapBlock::pin(block);
  EXPECT_TRUE(block->isPinned()) << "the pin after a misuse holds";
  EXPECT_TRUE(HeapBlock::unpin(block));
  EXPECT_FALSE(block->isPinned());
  EXPECT_EQ(HeapBlock::unmatchedUnpins, before + 1);

  block->pinCount = 1000;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([block] {
      for (int j = 0; j < 500; ++j) HeapBlock::unpin(block);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(block->pinCount, 0u);
  EXPECT_EQ(HeapBlock::unmatchedUnpins, before + 1 + 1000);
  std::free(memory);
}

// Pages near the top of the block area, which the tests never grow into:
// only their page-table entries are used.
std::vector<uint64_t> listPages(uint32_t count, uint32_t stride) {
  qvm::testing::ensureHeap();
  const auto area = rtalloc::ChunkArea::firstChunk();
  std::vector<uint64_t> pages;
  for (uint32_t i = 0; i < count; ++i)
    pages.push_back(area->pageAddress(area->pageCount - 1 - i * stride));
  return pages;
}

TEST(LockedBlockList, ThreadsPopEveryBlockOnce) {
  const std::vector<uint64_t> pages = listPages(600, 1);
  rtalloc::BlockList chain{};
  for (uint64_t p : pages) chain.insert(p);
  jalloc::LockedBlockList list;
  jalloc::LockedBlockList::init(&list, chain.first);
  std::vector<std::vector<uint64_t>> got(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      while (const uint64_t b = jalloc::LockedBlockList::pop(&list)) got[i].push_back(b);
    });
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  for (auto& g : got) all.insert(g.begin(), g.end());
  EXPECT_EQ(all, std::set<uint64_t>(pages.begin(), pages.end()));
  size_t total = 0;
  for (auto& g : got) total += g.size();
  EXPECT_EQ(total, pages.size());
  EXPECT_EQ(jalloc::LockedBlockList::pop(&list), 0u);
  for (uint64_t p : pages) *rtalloc::PageTable::entryOf(p) = 0;
}

TEST(SmallEngine, GlobalListsConcatenateSmallThenKey) {
  qvm::testing::ensureHeap();
  using jalloc::engines::small::SmallEngine;
  rtalloc::BlockList drained{};
  SmallEngine::concatenateAll(&drained);  // whatever earlier tests left
  ASSERT_TRUE(SmallEngine::allListsEmpty());
  std::vector<HeapBlock*> blocks;
  const struct {
    uint32_t granules;
    bool key;
  } made[] = {{5, true}, {3, false}, {32, false}, {11, true}};
  for (const auto& m : made) {
    const uint64_t page = freshPage();
    ASSERT_NE(page, 0u);
    HeapBlock* b = m.key ? HeapBlock::initKey(page, m.granules, false)
                         : HeapBlock::initSmall(page, m.granules, false);
    SmallEngine::putOnList(b);
    EXPECT_EQ(b->owner, 1u);
    blocks.push_back(b);
  }
  EXPECT_FALSE(SmallEngine::allListsEmpty());
  HeapBlock* taken = SmallEngine::takeFromList(32, false);
  EXPECT_EQ(taken, blocks[2]);
  EXPECT_EQ(taken->owner, 0u);
  EXPECT_EQ(SmallEngine::takeFromList(32, false), nullptr);
  SmallEngine::putOnList(taken);
  rtalloc::BlockList all{};
  SmallEngine::concatenateAll(&all);
  EXPECT_TRUE(SmallEngine::allListsEmpty());
  std::vector<uint64_t> order;
  for (uint64_t b = all.first; b != 0; b = rtalloc::BlockList::nextBlock(b)) order.push_back(b);
  EXPECT_EQ(order, (std::vector<uint64_t>{blocks[1]->address(), blocks[2]->address(),
                                          blocks[0]->address(), blocks[3]->address()}));
  EXPECT_EQ(all.count, 4u);
  EXPECT_EQ(all.last, blocks[3]->address());
}

// A forced private refill installs a block even below the threshold.
TEST(SmallEngine, ForcedPrivateRefillInstallsABlock) {
  qvm::testing::ensureHeap();
  using jalloc::engines::small::SmallEngine;
  qvm::testing::ThreadRecord t;
  jalloc::Heaplets* h = &t.mm()->heaplets;
  uint64_t cell = 0;
  MemoryManager::lockHeap();
  const int shared = SmallEngine::refillHeapletLocked(h, 6, false, false, &cell);
  const int forced = SmallEngine::refillHeapletLocked(h, 7, false, true, &cell);
  MemoryManager::unlockHeap();
  EXPECT_EQ(shared, 0);
  EXPECT_TRUE(h->smallOf(6)->isExhausted());
  EXPECT_EQ(forced, 1);
  EXPECT_EQ(cell, 0u);
  EXPECT_FALSE(h->smallOf(7)->isExhausted());
  EXPECT_EQ(h->smallCounters[6 - 3], 1u);
}

TEST(MemoryPolicy, HeapLimitClampsBothLimits) {
  struct Case {
    uint64_t limit, low, high, low2, high2;
  };
  const Case cases[] = {
      {0, 100, 200, 100, 200},
      {64 << 20, 1 << 20, 128 << 20, 1 << 20, 64 << 20},
      {4 << 20, 8 << 20, 16 << 20, 4 << 20, 4 << 20},
      {0, 0x3fffffffffffull, 0x3fffffffffffull, 0x1fffffffc000ull, 0x1fffffffc000ull}};
  const uint64_t saved = MemoryManager::heapLimit;
  for (const Case& c : cases) {
    MemoryManager::setHeapLimitRaw(c.limit);
    const auto r = gc::policies::MemoryPolicy::heapLimit(c.low, c.high);
    EXPECT_EQ(r.low, c.low2);
    EXPECT_EQ(r.high, c.high2);
  }
  MemoryManager::setHeapLimitRaw(saved);
}

}  // namespace
