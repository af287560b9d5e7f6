// The heap lock under contention, the usage counters and the forever area.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace {

using namespace qkrn::memory;

void ensureMemoryManager() {
  if (!rtalloc::RuntimeAllocator::heapRegionExists()) {
    rtalloc::RuntimeAllocator::setInitialReserveSize(64u << 20);
    ASSERT_TRUE(rtalloc::ChunkArea::init());
    MemoryManager::init();
    HCA::init();
  }
}

TEST(HeapLock, ASecondThreadSleepsAndIsWokenToTakeTheLock) {
  ensureMemoryManager();
  HeapLock::lockFast();
  EXPECT_EQ(HeapLock::count, 1u);
  EXPECT_FALSE(HeapLock::tryLock());
  std::atomic<int> stage{0};
  std::thread second([&] {
    stage = 1;
    const int waited = HeapLock::lock();
    stage = 2;
    EXPECT_EQ(waited, 1);
    HeapLock::unlockFast();
  });
  // After its spins the second thread marks the word and sleeps.
  while (HeapLock::count != HeapLock::HELD_WITH_SLEEPERS) std::this_thread::yield();
  EXPECT_EQ(stage.load(), 1);
  HeapLock::unlockFast();  // sees the mark: wakes the sleeper
  second.join();
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(HeapLock::count, 0u);
}

TEST(HeapLock, ManyThreadsCountTogetherUnderTheLock) {
  ensureMemoryManager();
  uint64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        HeapLock::lockFast();
        ++counter;
        HeapLock::unlockFast();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000u);
  EXPECT_EQ(HeapLock::count, 0u);
}

TEST(MemoryManager, LimitsAndCountersWithoutCollections) {
  ensureMemoryManager();
  struct Case {
    uint64_t in, out;
  };
  const Case cases[] = {
      {0, 0}, {1u << 20, 0x200000}, {5u << 20, 5u << 20}, {1ull << 50, 0x1fffffffc000ull}};
  for (const Case& c : cases) {
    MemoryManager::setHeapLimit(c.in);
    EXPECT_EQ(MemoryManager::heapLimit, c.out);
    EXPECT_EQ(MemoryManager::hasNoHeapLimit(), c.in == 0);
  }
  MemoryManager::setHeapLimit(0);
  EXPECT_EQ(MemoryManager::heapLimitOrMax(), 0x1fffffffc000ull);
  // The lock-free counter does not wrap after 4 GB.
  MemoryManager::resetUsed();
  for (int i = 0; i < 5; ++i) MemoryManager::addThreadUsed(1ll << 30);
  EXPECT_EQ(MemoryManager::used(), 5ull << 30);
  MemoryManager::resetUsed();
  // Before collections exist every verdict is 0 and every request gives up.
  EXPECT_EQ(MemoryManager::budgetVerdict(0, 1u << 20), 0);
  EXPECT_EQ(MemoryManager::growthStep(0, 1u << 20, true), 0);
  EXPECT_EQ(MemoryManager::collectForAllocation(0, 0, 16384, 16384, 5), 1);
  EXPECT_EQ(MemoryManager::collectAfterFailure(0, 0, 16384, 24, 2, false), 1);
}

TEST(HCA, BumpsUpwardsAndJoinsAdjacentPages) {
  ensureMemoryManager();
  // A full page's worth fits one fresh page exactly.
  auto* whole = static_cast<char*>(HCA::allocate(HCA::PAGE - 8));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(reinterpret_cast<uint64_t>(whole) % HCA::PAGE, 0u);
  EXPECT_EQ(HCA::remaining, 8u);
  whole[HCA::PAGE - 9] = 1;  // writable to its last byte
  // 8 bytes are left, but a request must leave 8 more: a new page. Pages of
  // one chunk are adjacent, so the run continues across the border.
  auto* next = static_cast<char*>(HCA::allocate(8));
  EXPECT_EQ(next, whole + HCA::PAGE - 8);
  EXPECT_EQ(HCA::remaining, HCA::PAGE);
  auto* small = static_cast<char*>(HCA::allocate(13));  // rounded to 16
  EXPECT_EQ(small, next + 8);
  EXPECT_TRUE(HCA::contains(reinterpret_cast<uint64_t>(small) + 15));
  EXPECT_FALSE(HCA::contains(reinterpret_cast<uint64_t>(small) + 16));  // above the allocated part
  EXPECT_TRUE(HCA::contains(reinterpret_cast<uint64_t>(whole)));
  EXPECT_FALSE(HCA::contains(reinterpret_cast<uint64_t>(&whole)));
}

TEST(HCA, RequestsAboveAPageAreRefusedAndLeaveTheAreaAlone) {
  ensureMemoryManager();
  HCA::allocate(24);
  const uint64_t end = HCA::end;
  const uint32_t remaining = HCA::remaining;
  for (uint64_t size : {HCA::PAGE - 7, HCA::PAGE, uint64_t{1} << 20, ~uint64_t{0} - 4}) {
    EXPECT_EQ(HCA::allocate(size), nullptr) << size;
    EXPECT_EQ(HCA::end, end);
    EXPECT_EQ(HCA::remaining, remaining);
  }
  EXPECT_NE(HCA::allocate(HCA::PAGE - 8), nullptr);
}

}  // namespace
