// The local-reference pool and the local-reference operations over it, on a
// thread record of their own: growth, frames, removal, iteration, the
// 64-bit bounds of a request, and the native frame's save and restore.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/jni/LocalReference.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace {

using qkrn::jni::LocalReference;
using qkrn::jni::LocalRefsPool;
using qkrn::jni::NativeFrame;
using qkrn::thread::ExecEnv;

constexpr uint64_t kP = 0x20011, kQ = 0x20031, kR = 0x20051;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvm::testing::ensureHeap();
    ee = reinterpret_cast<ExecEnv*>(record.bytes);
    ASSERT_NE(LocalRefsPool::createPlain(pool()), nullptr);
  }
  void TearDown() override { LocalRefsPool::destroyPlain(pool()); }
  LocalRefsPool::Pool* pool() { return &ee->localRefsPool; }
  std::vector<uint64_t> entries() {
    const uint64_t* e = LocalRefsPool::entries(pool());
    return std::vector<uint64_t>(e, e + pool()->index);
  }
  void fill(std::initializer_list<uint64_t> values) {
    for (uint64_t v : values) ASSERT_TRUE(LocalRefsPool::add(pool(), ee, v));
  }

  qvm::testing::ThreadRecord record;
  ExecEnv* ee = nullptr;
};

TEST_F(PoolTest, GrowthDoublesOrFitsTheRequest) {
  EXPECT_EQ(pool()->size, 64u);
  EXPECT_EQ(pool()->index, 0u);
  for (int i = 0; i < 64; ++i) LocalRefsPool::add(pool(), ee, kP);
  EXPECT_EQ(pool()->size, 64u);
  LocalRefsPool::add(pool(), ee, kQ);
  EXPECT_EQ(pool()->size, 128u) << "the 65th append doubles";
  EXPECT_EQ(entries()[64], kQ);
  EXPECT_EQ(entries()[63], kP) << "the old entries were copied";

  LocalRefsPool::destroyPlain(pool());
  LocalRefsPool::createPlain(pool());
  for (int i = 0; i < 10; ++i) LocalRefsPool::add(pool(), ee, kP);
  EXPECT_TRUE(LocalRefsPool::ensureCapacity(pool(), ee, 1000));
  EXPECT_EQ(pool()->size, 1010u) << "index + n beats twice the size";
  EXPECT_EQ(pool()->index, 10u);
}

// Fault: index + n and the byte count were 32-bit sums, so a large request
// wrapped around and was answered "fits" with nothing allocated.
TEST_F(PoolTest, RequestsAreSummedIn64BitsAndBounded) {
  const LocalRefsPool::Pool saved = *pool();
  struct Case {
    uint32_t index;
    uint32_t size;
    int64_t n;
  };
  const Case cases[] = {
      {0xfffffff0u, 0xfffffff0u, 0x20},              // the sum passes 2^32
      {64, 64, -1},                                  // negative
      {0, 64, (int64_t{1} << 28) + 1},               // above 2^28
      {0, 64, int64_t{1} << 40},                     // far above
      {0x7fffffffu, 0x80000000u, int64_t{1} << 28},  // fits in 64 bits, not in a u32 capacity
  };
  for (const Case& c : cases) {
    pool()->index = c.index;
    pool()->size = c.size;
    const uint64_t objects = pool()->objects;
    EXPECT_FALSE(LocalRefsPool::ensureCapacity(pool(), ee, c.n)) << c.index << " + " << c.n;
    EXPECT_EQ(pool()->objects, objects);
    EXPECT_EQ(pool()->size, c.size);
    EXPECT_EQ(pool()->index, c.index);
    EXPECT_FALSE(LocalRefsPool::pushFrame(pool(), ee, c.n)) << c.index << " + " << c.n;
  }
  *pool() = saved;
  EXPECT_TRUE(LocalRefsPool::ensureCapacity(pool(), ee, 0));
  EXPECT_EQ(LocalReference::ensureCapacity(ee, -5), false);
}

TEST_F(PoolTest, FramesAndRemoval) {
  // popFrame without a marker empties the pool.
  fill({kP, kQ});
  LocalRefsPool::popFrame(pool());
  EXPECT_EQ(pool()->index, 0u);

  // Removing the top with 0, 0 and a marker below trims to the marker.
  fill({kP});
  ASSERT_TRUE(LocalRefsPool::pushFrame(pool(), ee, 3));
  fill({kQ, kR, kP});
  LocalRefsPool::remove(pool(), kQ);
  LocalRefsPool::remove(pool(), kR);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{kP, 1, 0, 0, kP}));
  LocalRefsPool::remove(pool(), kP);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{kP, 1})) << "trimmed to just above the marker";

  // An object only below the marker: cleared, the marker kept.
  LocalRefsPool::remove(pool(), kP);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{0, 1}));
  LocalRefsPool::remove(pool(), kR);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{0, 1})) << "not found: ignored";

  // Removing the top above 0, 0 and an object trims to after the object.
  LocalRefsPool::popFrame(pool());
  EXPECT_EQ(pool()->index, 1u);
  pool()->index = 0;
  fill({kR, 0, 0, kQ});
  LocalRefsPool::remove(pool(), kQ);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{kR}));
  LocalRefsPool::remove(pool(), 0);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{kR}));

  // addIfNotNull of null succeeds without an entry.
  EXPECT_TRUE(LocalRefsPool::addIfNotNull(pool(), ee, 0));
  EXPECT_EQ(pool()->index, 1u);
}

TEST_F(PoolTest, IterationSkipsZerosAndMarkers) {
  fill({0, 1, kP, 0, 1, kQ, 0});
  LocalRefsPool::Iterator it;
  std::vector<uint64_t> seen;
  for (LocalRefsPool::iterate(&it, pool()); LocalRefsPool::hasNext(&it);) {
    seen.push_back(LocalRefsPool::next(&it));
  }
  EXPECT_EQ(seen, (std::vector<uint64_t>{kP, kQ}));
}

TEST_F(PoolTest, LocalReferenceOperations) {
  EXPECT_EQ(LocalReference::add(ee, 0), 0u);
  EXPECT_EQ(pool()->index, 0u);
  EXPECT_EQ(LocalReference::add(ee, kP), kP);
  EXPECT_TRUE(LocalReference::pushFrame(ee, 2));
  EXPECT_EQ(LocalReference::createFromJNI(ee, kQ), kQ);
  LocalReference::popFrame(ee);
  EXPECT_EQ(entries(), (std::vector<uint64_t>{kP}));
  LocalReference::deleteReference(kP, ee);
  EXPECT_EQ(pool()->index, 0u);
}

// The frame keeps the pending exception and the dump; an exception raised
// in between wins, and a frame above the Java stack's start is covered.
TEST_F(PoolTest, NativeFramesSaveAndRestore) {
  for (int i = 0; i < 16; ++i) ee->regDump[i] = 0x1000 + i;
  ee->exceptionObj = kP;
  ee->stackStart = 0x1000;
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, ee);
  EXPECT_EQ(ee->exceptionObj, 0u);
  EXPECT_EQ(frame.pendingException, kP);
  EXPECT_EQ(frame.extra, 0u);
  const auto end = reinterpret_cast<uint64_t>(&frame + 1);
  EXPECT_GE(ee->stackStart, end) << "the frame lies inside the scanned range";
  for (int i = 0; i < 16; ++i) ee->regDump[i] = 0;
  LocalReference::restoreNativeFrame(&frame, ee);
  EXPECT_EQ(ee->regDump[15], 0x100fu);
  EXPECT_EQ(ee->stackEnd, 0x1004u) << "the saved rsp";
  EXPECT_EQ(ee->exceptionObj, kP);

  LocalReference::saveNativeFrame(&frame, ee);
  ee->exceptionObj = kQ;
  LocalReference::restoreNativeFrame(&frame, ee);
  EXPECT_EQ(ee->exceptionObj, kQ) << "the function's own exception stays";
  ee->exceptionObj = 0;
  ee->stackStart = 0;
}

// Fault: the GC-safe section of the pool's growth marked the thread SAFE
// before it saved the registers and the stack end, so a collector could
// scan a stale range. A watcher that sees the thread SAFE must always see
// the stack end of that same section.
TEST_F(PoolTest, AGrowingPoolSavesItsContextBeforeItTurnsSafe) {
  constexpr uint64_t kStale = 0x5eed0000;
  // Until the watcher has seen the thread SAFE often enough (bounded).
  constexpr int kRounds = 2000000;
  constexpr int kSafeSightings = 20000;
  ExecEnv::setCurrent(ee);
  std::atomic<uint64_t> generation{0};
  ee->memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData] = GC_SAFETY_UNSAFE;
  std::atomic<bool> done{false};
  std::atomic<int> stale{0};
  std::atomic<int> safeSeen{0};
  auto* state = &ee->memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData];
  std::atomic<bool> running{false};
  std::thread watcher([&] {
    running = true;
    while (!done.load(std::memory_order_acquire)) {
      const uint64_t g1 = generation.load(std::memory_order_acquire);
      const uint8_t s1 = __atomic_load_n(state, __ATOMIC_ACQUIRE);
      const uint64_t end = __atomic_load_n(&ee->stackEnd, __ATOMIC_ACQUIRE);
      const uint8_t s2 = __atomic_load_n(state, __ATOMIC_ACQUIRE);
      const uint64_t g2 = generation.load(std::memory_order_acquire);
      if (s1 == GC_SAFETY_SAFE) ++safeSeen;
      if (g1 == g2 && s1 == GC_SAFETY_SAFE && s2 == GC_SAFETY_SAFE && end == kStale) ++stale;
    }
  });
  while (!running) std::this_thread::yield();
  for (int i = 0; i < kRounds && safeSeen.load(std::memory_order_relaxed) < kSafeSightings; ++i) {
    generation.fetch_add(1, std::memory_order_acq_rel);
    __atomic_store_n(&ee->stackEnd, kStale, __ATOMIC_RELEASE);
    LocalRefsPool::destroyPlain(pool());
    pool()->objects = 0;
    pool()->size = 0;
    ASSERT_TRUE(LocalRefsPool::ensureCapacity(pool(), ee, 1));
    // ensureCapacity restores the caller's stack end afterwards.
    __atomic_store_n(state, uint8_t{GC_SAFETY_UNSAFE}, __ATOMIC_SEQ_CST);
  }
  done = true;
  watcher.join();
  ExecEnv::setCurrent(nullptr);
  EXPECT_EQ(stale.load(), 0) << "seen SAFE " << safeSeen.load() << " times";
}

}  // namespace
