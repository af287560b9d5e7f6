// What the memory manager decides when an engine is about to grow the heap
// or found no memory: the verdicts (first match of their reasons), the
// failure collections with their retry levels and the policy's state
// machine, an engine that retries after a collection made room, the
// GC-aware heap lock, the class objects that GC-unsafe threads make, and the
// forever area's fatal end.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::memory;
using gc::GC;
using gc::GCInvocation;
using gc::GCRequest;
using gc::policies::MemoryPolicy;
using gc::policies::MemoryState;

constexpr uint64_t kMB = 1 << 20;

// The policy's checks are made due or not through their own inputs: a clock
// that stands still, the time since the last collection against its cost,
// the growth since the last collection and the free physical memory.
constexpr int64_t kNow = 1000000;
int64_t stillClock() noexcept {
  return kNow;
}
constinit uint64_t freePhysical = UINT64_MAX / 2;
uint64_t fakeFreePhysical(int32_t) noexcept {
  return freePhysical;
}

// Due: a second of mutator time against no collection cost; not due: none.
void setRatioCheckDue(bool due) {
  MemoryPolicy::clock = &stillClock;
  MemoryPolicy::ratio = MemoryPolicy::DEFAULT_RATIO;
  MemoryPolicy::smoothedMarkSweep = 0;
  MemoryPolicy::lastGCEndMs = due ? kNow - 1000 : kNow;
}

// A request of `request` bytes falls `shortfall` bytes short of the free
// physical memory the barrier asks for.
void setShortfall(uint64_t request, uint64_t shortfall) {
  MemoryPolicy::freePhysical = &fakeFreePhysical;
  const uint64_t barrier = gc::policies::MemoryPolicySettings::current.physMemBarrier;
  freePhysical = shortfall == 0 ? UINT64_MAX / 2 : request + barrier - shortfall;
}

// Collections on for the scope of a test, with a collector that does what
// the test says; the policy back to GREEN, nothing due, afterwards.
struct Collections {
  explicit Collections(gc::CollectorHook hook) {
    GC::collectionsAllowed = 1;
    GCInvocation::setCollectorForTests(hook);
    GCInvocation::requests = 0;
    // Physical memory is checked at every 2 MB step of growth.
    gc::policies::MemoryPolicySettings::current.physMemCheckIntervalFactor = 1;
    MemoryPolicy::current = MemoryState::GREEN;
    setRatioCheckDue(false);
    setShortfall(0, 0);
    // The limits are the tests' own: no inflation past them.
    gc::policies::MemoryPolicySettings::current.noSwap = true;
  }
  ~Collections() {
    gc::policies::MemoryPolicySettings::current.noSwap = false;
    GC::collectionsAllowed = 0;
    GCInvocation::setCollectorForTests(nullptr);
    MemoryPolicy::current = MemoryState::GREEN;
    setRatioCheckDue(false);
    setShortfall(0, 0);
    MemoryPolicy::clock = &MemoryPolicy::systemClock;
    MemoryPolicy::freePhysical = &MemoryPolicy::systemFreePhysical;
    gc::policies::MemoryPolicySettings::current.physMemCheckIntervalFactor = 3;
    MemoryPolicy::usedAfterGC = MemoryPolicy::busyAfterGC = MemoryPolicy::ratioCheckBusy = 0;
    MemoryManager::setHeapLimit(0);
  }
};

int ordinaryCollection(GCRequest*) noexcept {
  return 0;
}
int thrashingCollection(GCRequest* r) noexcept {
  r->outcome = 1;
  return 0;
}
int throwingCollection(GCRequest*) noexcept {
  return 1;
}

void setUsage(uint64_t used, uint64_t busy) {
  MemoryManager::setUsed(used);
  MemoryManager::busyBytes = busy;
}

TEST(AllocationVerdicts, AreZeroWhileCollectionsAreOff) {
  qvm::testing::ensureHeap();
  const uint64_t busy = MemoryManager::busyBytes;
  const uint32_t requests = GCInvocation::requestCount();
  MemoryManager::setHeapLimit(2 * kMB);
  setRatioCheckDue(true);
  setUsage(2 * kMB - 8, busy);
  EXPECT_EQ(MemoryManager::budgetVerdict(0, 64), 0);
  EXPECT_EQ(MemoryManager::growthStep(0, 64 * kMB, false), 0);
  EXPECT_EQ(MemoryManager::growthStep(0, 64 * kMB, true), 0);
  EXPECT_EQ(MemoryManager::collectForAllocation(0, 0, 16384, 16384, 5), 1);
  EXPECT_EQ(MemoryManager::collectAfterFailure(0, 0, 16384, 24, 5, true), 1);
  EXPECT_EQ(MemoryManager::collectAfterFailure_gc_aware(0, 0, 16384, 24, 5, true), 1);
  EXPECT_EQ(GCInvocation::implicitCall(false, 1, 1, 5), 0);
  EXPECT_EQ(GCInvocation::requestCount(), requests);
  setRatioCheckDue(false);
  MemoryPolicy::clock = &MemoryPolicy::systemClock;
  MemoryManager::setHeapLimit(0);
  setUsage(0, busy);
}

// The growth verdict's first match: a due ratio check at the first attempt
// (3), a physical-memory shortfall the buffers cannot cover (6), the
// current limit (5), else 0.
TEST(AllocationVerdicts, GrowthVerdictTakesTheFirstMatchingReason) {
  qvm::testing::ensureHeap();
  Collections on(ordinaryCollection);
  // Figures well above nothing, so growth since a collection can be made.
  const uint64_t saved = MemoryManager::busyBytes;
  const uint64_t busy = saved + 8 * kMB;
  setUsage(0, busy);
  struct Case {
    uint32_t attempt;
    bool ratioDue, physDue;
    uint64_t shortfall;
    bool overLimit;
    int reason;
  };
  const Case cases[] = {
      {0, true, true, 4096, true, 3},   {1, true, true, 4096, true, 6},
      {1, true, true, 0, true, 5},      {0, false, true, 4096, false, 6},
      {0, false, false, 4096, true, 5}, {2, true, false, 0, false, 0},
      {0, false, true, 0, false, 0},
  };
  for (const Case& c : cases) {
    setRatioCheckDue(c.ratioDue);
    // Due: one byte of growth, so the request crosses a 2 MB step.
    MemoryPolicy::busyAfterGC = c.physDue ? busy - 1 : busy;
    setShortfall(4 * kMB, c.shortfall);
    MemoryManager::setHeapLimit(c.overLimit ? busy + 4 * kMB - 1 : busy + 4 * kMB);
    EXPECT_EQ(MemoryManager::growthVerdict(c.attempt, 4 * kMB, false), c.reason)
        << "attempt " << c.attempt << " ratio " << c.ratioDue << " phys " << c.physDue
        << " shortfall " << c.shortfall << " over " << c.overLimit;
  }
  // The boot limit bounds growth in BOOT, the inflated limit in RED.
  setRatioCheckDue(false);
  MemoryPolicy::busyAfterGC = busy;
  MemoryManager::setHeapLimit(0);
  MemoryPolicy::current = MemoryState::BOOT;
  MemoryPolicy::bootLimit = busy + 16384;
  EXPECT_EQ(MemoryManager::growthVerdict(1, 16384, false), 0);
  EXPECT_EQ(MemoryManager::growthVerdict(1, 16392, false), 5);
  MemoryPolicy::bootLimit = MemoryPolicy::STEP;
  MemoryPolicy::current = MemoryState::RED;
  MemoryPolicy::inflatedLimit = busy;
  EXPECT_EQ(MemoryManager::growthVerdict(1, 8, true), 5);
  MemoryPolicy::inflatedLimit = 0x1FFFFFFFC000ull;
  setUsage(0, saved);
}

// The growth step asks the verdict only when the policy's growth check is
// due; the budget verdict gives 2 only at the first attempt over a 2 MB
// step with the ratio check due.
TEST(AllocationVerdicts, GrowthStepAndBudgetFollowThePolicysChecks) {
  qvm::testing::ensureHeap();
  Collections on(ordinaryCollection);
  setRatioCheckDue(true);
  // Figures well above the smallest heap limit.
  const uint64_t saved = MemoryManager::busyBytes;
  const uint64_t busy = saved + 8 * kMB;
  setUsage(0, busy);
  MemoryPolicy::busyAfterGC = busy;  // no growth since the last collection
  // Within the limit and short of a 2 MB step: not due, so no verdict even
  // though the ratio check is due.
  EXPECT_EQ(MemoryManager::growthStep(0, 512 * 1024, false), 0);
  // 1 MB of growth: half a megabyte more stays in the step, 1.5 MB crosses.
  setUsage(0, busy + kMB);
  EXPECT_EQ(MemoryManager::growthStep(0, 512 * 1024, false), 0);
  EXPECT_EQ(MemoryManager::growthStep(0, 3 * kMB / 2, false), 3);
  EXPECT_EQ(MemoryManager::growthStep(1, 3 * kMB / 2, true), 0);
  // Past the limit: due, reason 5 once the ratio check no longer applies.
  MemoryManager::setHeapLimit(busy + kMB + 16384);
  EXPECT_EQ(MemoryManager::growthStep(1, 16392, false), 5);
  EXPECT_EQ(MemoryManager::growthStep(1, 16384, false), 0);
  // A collection that started for a ratio check at a higher busy figure.
  MemoryManager::setHeapLimit(0);
  MemoryPolicy::ratioCheckBusy = busy + kMB + 4096;
  EXPECT_EQ(MemoryManager::growthStep(1, 4095, false), 0);
  // Growth one byte short of a 2 MB step, and physical memory short.
  MemoryPolicy::busyAfterGC = busy + kMB - (2 * kMB - 1);
  setShortfall(4096, 1);
  EXPECT_EQ(MemoryManager::growthStep(1, 4096, false), 6);
  setShortfall(0, 0);

  struct Budget {
    uint64_t used, request;
    uint32_t attempt;
    bool ratioDue;
    int reason;
  };
  const Budget budgets[] = {{2 * kMB - 8, 8, 0, true, 2},   {2 * kMB - 8, 7, 0, true, 0},
                            {2 * kMB - 8, 8, 1, true, 0},   {2 * kMB - 8, 8, 0, false, 0},
                            {5 * kMB, 3 * kMB, 0, true, 2}, {0, 2 * kMB - 1, 0, true, 0}};
  for (const Budget& b : budgets) {
    setUsage(b.used, busy);
    setRatioCheckDue(b.ratioDue);
    EXPECT_EQ(MemoryManager::budgetVerdict(b.attempt, b.request), b.reason)
        << b.used << " + " << b.request << " attempt " << b.attempt;
  }
  // The last collection's figure is the base of the steps.
  MemoryPolicy::usedAfterGC = 5 * kMB;
  setUsage(7 * kMB - 8, busy);
  EXPECT_EQ(MemoryManager::budgetVerdict(0, 8), 2);
  EXPECT_EQ(MemoryManager::budgetVerdict(0, 7), 0);
  setUsage(0, saved);
}

// A growth of one kind beyond its buffer has the other kind's buffer give
// back the shortfall, but only once the verdict allows the growth: what a
// refused growth made it give back would be lost to the allocations that
// could still have used it.
std::vector<uint64_t> bufferAsks;
TEST(AllocationVerdicts, TheOtherKindsBufferPaysOnlyForAnAllowedGrowth) {
  qvm::testing::ensureHeap();
  Collections on(ordinaryCollection);
  setRatioCheckDue(false);
  setShortfall(0, 0);
  const uint64_t saved = MemoryManager::busyBytes;
  const uint64_t busy = saved + 8 * kMB;
  setUsage(0, busy);
  MemoryPolicy::busyAfterGC = busy - 1;  // the growth check is due
  bufferAsks.clear();
  gc::FreeMemoryBuffer::sources = {
      []() noexcept { return uint64_t{0}; },
      []() noexcept { return uint64_t{0}; },
      [](uint64_t n) noexcept {
        bufferAsks.push_back(n);
        return uint64_t{0};
      },
      [](uint64_t, uint32_t) noexcept { return uint64_t{0}; },
      [](uint64_t n) noexcept {
        bufferAsks.push_back(n + 1);  // told apart from the block asks
        return uint64_t{0};
      },
      []() noexcept { return static_cast<uint32_t>(MemoryState::GREEN); },
  };
  MemoryManager::setHeapLimit(busy + 4 * kMB - 1);
  EXPECT_EQ(MemoryManager::growthStep(1, 4 * kMB, true), 5);
  EXPECT_EQ(MemoryManager::growthStep(1, 4 * kMB, false), 5);
  EXPECT_TRUE(bufferAsks.empty()) << "a refused growth gave buffered memory back";
  MemoryManager::setHeapLimit(busy + 4 * kMB);
  EXPECT_EQ(MemoryManager::growthStep(1, 4 * kMB, true), 0);
  EXPECT_EQ(MemoryManager::growthStep(1, 4 * kMB, false), 0);
  EXPECT_EQ(bufferAsks, (std::vector<uint64_t>{4 * kMB, 4 * kMB + 1}));
  gc::FreeMemoryBuffer::sources = gc::FreeMemoryBuffer::DEFAULT_SOURCES;
  gc::FreeMemoryBuffer::reset();
  MemoryManager::setHeapLimit(0);
  setUsage(0, saved);
}

// Pages for pools and forever memory collect twice (the second time a full
// cycle) and give up at the third attempt or when no collection can run.
TEST(FailureCollections, CollectionForAnAllocationTriesTwice) {
  qvm::testing::ensureHeap();
  {
    Collections on(ordinaryCollection);
    EXPECT_EQ(MemoryManager::collectForAllocation(0, 0, 16384, 100, 5), 0);
    EXPECT_EQ(GCInvocation::lastRequest().kind, 0);
    EXPECT_EQ(GCInvocation::lastRequest().firstSize, 16384u);
    EXPECT_EQ(GCInvocation::lastRequest().secondSize, 100u);
    EXPECT_EQ(GCInvocation::lastRequest().reason, 5u);
    EXPECT_EQ(MemoryManager::collectForAllocation_gc_aware(1, 1, 16384, 100, 8), 0);
    EXPECT_EQ(GCInvocation::lastRequest().kind, 1);
    EXPECT_EQ(GCInvocation::lastRequest().reason, 8u);
    EXPECT_EQ(MemoryManager::collectForAllocation(2, 0, 16384, 100, 5), 1);
    EXPECT_EQ(GCInvocation::requestCount(), 2u);
  }
  {
    // A collection that freed too little is still a collection: retry.
    Collections on(thrashingCollection);
    EXPECT_EQ(MemoryManager::collectForAllocation(0, 0, 16384, 16384, 9), 0);
  }
  {
    Collections on(throwingCollection);
    EXPECT_EQ(MemoryManager::collectForAllocation(0, 0, 16384, 16384, 9), 1);
    EXPECT_EQ(GCInvocation::requestCount(), 1u);
  }
}

// The engines' failure collection: the policy's decision per retry level
// and reason, the collection it asks for, and its verdict afterwards, with
// the reports in the out-of-memory log.
TEST(FailureCollections, CollectAfterFailureFollowsThePolicy) {
  struct Case {
    MemoryState state;
    gc::CollectorHook collector;
    uint32_t attempt;
    int reason;
    int answer;
    uint32_t requests;  // collections asked for
    uint8_t kind;       // of the last one
    MemoryState after;
    const char* report;  // in the log, or ""
  };
  const Case cases[] = {
      {MemoryState::GREEN, ordinaryCollection, 0, 5, 0, 1, 0, MemoryState::GREEN, ""},
      {MemoryState::GREEN, ordinaryCollection, 1, 5, 0, 1, 1, MemoryState::GREEN, ""},
      {MemoryState::GREEN, ordinaryCollection, 2, 5, 1, 0, 0, MemoryState::GREEN, ""},
      {MemoryState::GREEN, ordinaryCollection, 3, 8, 1, 0, 0, MemoryState::GREEN, ""},
      {MemoryState::GREEN, ordinaryCollection, 1, 8, 0, 1, 1, MemoryState::GREEN, ""},
      {MemoryState::GREEN, ordinaryCollection, 2, 2, 1, 0, 0, MemoryState::GREEN, ""},
      {MemoryState::BOOT, thrashingCollection, 0, 5, 0, 1, 0, MemoryState::GREEN, ""},
      {MemoryState::GREEN, throwingCollection, 0, 8, 1, 1, 0, MemoryState::GREEN,
       "Memory has run out hopelessly"},
      {MemoryState::GREEN, thrashingCollection, 0, 5, 1, 1, 0, MemoryState::GREEN,
       "Unbearable GC threshing near to maxmem persists"},
      {MemoryState::GREEN, thrashingCollection, 0, 6, 1, 1, 0, MemoryState::GREEN,
       "Unbearable GC threshing near to phys mem persists"},
      {MemoryState::GREEN, thrashingCollection, 1, 8, 1, 1, 1, MemoryState::GREEN,
       "Unbearable GC threshing due to lack of phys mem or address space"},
      {MemoryState::RED, ordinaryCollection, 0, 5, 0, 1, 0, MemoryState::YELLOW, ""},
      {MemoryState::YELLOW, ordinaryCollection, 0, 5, 0, 1, 0, MemoryState::GREEN, ""},
      {MemoryState::OOM, thrashingCollection, 0, 5, 0, 1, 0, MemoryState::OOM, ""},
  };
  char dir[] = "/tmp/qvm-failXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int index = 0;
  for (const Case& c : cases) {
    const std::string logDir = std::string(dir) + "/" + std::to_string(index++);
    ASSERT_EQ(mkdir(logDir.c_str(), 0700), 0);
    auto r = qvm::testing::runInChild([&] {
      if (chdir(logDir.c_str()) != 0) _exit(2);
      static OomLogSettings verbose{true};
      OomLogSettings::current = &verbose;
      qvm::testing::ensureHeap();
      OomLog::open();
      Collections on(c.collector);
      MemoryPolicy::current = c.state;
      const int answer =
          MemoryManager::collectAfterFailure(c.attempt, 0, 16384, 24, c.reason, true);
      const GCRequest& last = GCInvocation::lastRequest();
      const bool ok =
          answer == c.answer && GCInvocation::requestCount() == c.requests &&
          (c.requests == 0 || (last.kind == c.kind && last.reason == uint32_t(c.reason) &&
                               last.firstSize == 16384 && last.secondSize == 24)) &&
          MemoryPolicy::current == c.after;
      _exit(ok ? 0 : 1);
    });
    EXPECT_EQ(r.exitCode(), 0) << "case " << index - 1 << r.err;
    std::string log;
    FILE* p = popen(("cat " + logDir + "/vex.gc.oom.log.* 2>/dev/null").c_str(), "r");
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) log.append(buffer, n);
    pclose(p);
    if (*c.report == 0) {
      EXPECT_EQ(log, "") << "case " << index - 1;
    } else {
      // "[hh:mm:ss.mmm] <report>\n  used/busy: ...K/...K\n"
      EXPECT_EQ(log.find(std::string("] ") + c.report + "\n  used/busy: "), 13u)
          << "case " << index - 1 << ":\n"
          << log;
    }
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

const qkrn::typedesc::TypeDesc* intType() {
  return reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_INT));
}

// An engine that hits the limit asks for a collection with reason 5 and
// the size it failed on; a collection that makes room lets the allocation
// go through, one that frees nothing ends in OutOfMemoryError after the
// ordinary and the full collection.
int raiseLimitCollection(GCRequest*) noexcept {
  MemoryManager::setHeapLimit(MemoryManager::heapLimit + 4 * kMB);
  return 0;
}

TEST(FailureCollections, EnginesRetryAfterACollectionThatMadeRoom) {
  struct Case {
    const char* engine;
    int32_t length;  // of an int[]
    uint64_t firstSize;
  };
  const Case cases[] = {{"small", 10, 16384}, {"normal", 1000, 4056}, {"large", 100000, 0}};
  for (const Case& c : cases) {
    for (bool room : {true, false}) {
      auto r = qvm::testing::runInChild([&] {
        qvm::testing::ensureHeap();
        fixture::CoreKernel::get();
        qvm::testing::ThreadRecord t;
        Collections on(room ? raiseLimitCollection : ordinaryCollection);
        MemoryManager::setHeapLimit(MemoryManager::busyBytes + 32 * 16384);
        uint64_t ref = 0;
        for (int i = 0; i < 100000; ++i) {
          ref = jalloc::Allocator::newArray(t.ee(), intType(), c.length);
          if (ref == 0 || GCInvocation::requestCount() != 0) break;
        }
        const GCRequest& last = GCInvocation::lastRequest();
        const bool sized = c.firstSize != 0 ? last.firstSize == c.firstSize
                                            : last.firstSize > 400000 && last.firstSize < 420000;
        bool ok = last.reason == 5 && sized && !HeapLock::isHeld();
        if (room) {
          ok = ok && ref != 0 && t.pending() == 0 && GCInvocation::requestCount() == 1;
        } else {
          ok = ok && ref == 0 && t.pending() != 0 && GCInvocation::requestCount() == 2 &&
               last.kind == 1;
        }
        if (!ok)
          fprintf(stderr, "reason %u first %lu kind %u requests %u ref %lx pending %lx held %d\n",
                  last.reason, last.firstSize, last.kind, GCInvocation::requestCount(), ref,
                  t.pending(), HeapLock::isHeld());
        fflush(stderr);
        _exit(ok ? 0 : 1);
      });
      EXPECT_EQ(r.exitCode(), 0) << c.engine << (room ? " with room" : " without") << r.err;
    }
  }
}

// A managed thread queued on the heap lock is GC-safe while it waits: its
// registers and stack end are saved first, its state is SAFE, and it is
// UNSAFE again once it holds the lock. Its spins poll for a safepoint
// instead of entering a region.
TEST(HeapLock, AManagedThreadWaitsGCSafe) {
  qvm::testing::ensureHeap();
  HeapLock::lockFast();
  std::atomic<qkrn::thread::ExecEnv*> waiter{nullptr};
  std::atomic<int> regions{-1};
  std::atomic<uint8_t> stateHolding{0xff};
  std::thread second([&] {
    threadtest::ThreadRecord record;
    gc::sections::testing::GCSafeCounter counter;
    record->stackEnd = 0;
    waiter = record.get();
    MemoryManager::lockHeap();
    stateHolding = record->gcSafetyState();
    MemoryManager::unlockHeap();
    regions = counter.balanced() ? counter.enters() : -2;
    waiter = nullptr;
  });
  while (waiter.load() == nullptr || HeapLock::count != 2) std::this_thread::yield();
  qkrn::thread::ExecEnv* ee = waiter.load();
  while (ee->gcSafetyState() != GC_SAFETY_SAFE) std::this_thread::yield();
  EXPECT_NE(ee->stackEnd, 0u);
  EXPECT_EQ(ee->regDumpSize, 128u);
  HeapLock::unlockFast();
  second.join();
  EXPECT_EQ(stateHolding.load(), GC_SAFETY_UNSAFE);
  EXPECT_EQ(regions.load(), 1);  // the sleep; the spins poll instead
  EXPECT_EQ(HeapLock::count, 0u);
}

TEST(HeapLock, AThreadWithoutARecordTakesThePlainSlowPath) {
  qvm::testing::ensureHeap();
  HeapLock::lockFast();
  std::atomic<int> regions{-1};
  std::atomic<int> waited{-1};
  std::thread second([&] {
    gc::sections::testing::GCSafeCounter counter;
    waited = HeapLock::lock_gc_aware();
    HeapLock::unlockFast();
    regions = counter.enters();
  });
  while (HeapLock::count != 2) std::this_thread::yield();
  HeapLock::unlockFast();
  second.join();
  EXPECT_EQ(waited.load(), 1);
  EXPECT_EQ(regions.load(), 0);
}

// Both forms of the forever allocator bump the same area; the GC-aware one
// from a managed thread leaves it UNSAFE.
TEST(HCA, TheGCAwareFormSharesTheArea) {
  qvm::testing::ensureHeap();
  HCA::init();
  threadtest::ThreadRecord record;
  auto* a = static_cast<char*>(HCA::allocate(40));
  auto* b = static_cast<char*>(HCA::allocate_gc_aware(24));
  auto* c = static_cast<char*>(HCA::allocate(1));
  EXPECT_EQ(b, a + 40);
  EXPECT_EQ(c, b + 24);
  EXPECT_EQ(HCA::allocate_gc_aware(HCA::MAX_REQUEST + 1), nullptr);
  EXPECT_EQ(static_cast<char*>(HCA::allocate_gc_aware(8)), c + 8);
  EXPECT_EQ(record->gcSafetyState(), GC_SAFETY_UNSAFE);
  EXPECT_FALSE(HeapLock::isHeld());
}

// The thread-safety state of the threads that requested collections.
std::atomic<int> safeRequests{0};
std::atomic<int> unsafeRequests{0};
int safetyRecordingCollection(GCRequest*) noexcept {
  const bool safe = gc::sections::GCSafe::isSafe(gc::sections::GCSafe::currentExecEnv());
  (safe ? safeRequests : unsafeRequests).fetch_add(1);
  return 0;
}

// A managed thread that may be GC-unsafe makes class objects through the
// GC-aware entries: compiled code asking for the class object of a new array
// type (VR_GetClassObject), a new array type for the run-time compiler's
// tables or the array-copy check, a class prepared at run time. When the
// class-objects heap needs a fresh page and the policy collects first, the
// collection is requested GC-safe (from the UNSAFE thread the request is
// fatal, "GC invocation from unsafe state."), and the thread is UNSAFE again
// afterwards. The same holds for the GC-aware collection that compiled-code
// memory asks for when native memory runs out.
TEST(GCAwareAllocations, AFreshPageOfTheClassObjectsHeapCollectsGCSafe) {
  fixture::CoreKernel& kernel = fixture::CoreKernel::get();
  using qkrn::typedesc::ArrayTypeRegistry;
  using qkrn::typedesc::TypeDesc;
  using qkrn::typedesc::classobj::ClassObject;
  threadtest::ThreadRecord record;
  ASSERT_EQ(record->gcSafetyState(), GC_SAFETY_UNSAFE);
  TypeDesc* element = kernel.image.newClass("gcaware.Element")->asTypeDesc();
  TypeDesc* other = kernel.image.newClass("gcaware.Other")->asTypeDesc();
  TypeDesc* prepared = kernel.image.newClass("gcaware.Prepared")->asTypeDesc();
  uint32_t dims = 0;
  uint32_t otherDims = 0;
  struct Path {
    const char* what;
    std::function<bool()> make;  // one new class object (or more); false on failure
  };
  const Path paths[] = {
      {"VR_GetClassObject of a new array type",
       [&] { return VR_GetClassObject(element, ++dims) != 0; }},
      {"getArrayTypeDesc_gc_aware",
       [&] { return ArrayTypeRegistry::getArrayTypeDesc_gc_aware(other, ++otherDims) != nullptr; }},
      {"ClassObject::create_gc_aware", [&] { return ClassObject::create_gc_aware(prepared); }},
      // The collection of the compiled-code memory when native memory ran
      // out: the GC-aware heap lock, then the request.
      {"a GC-aware collection for native memory",
       [&] { return rtalloc::RuntimeAllocator::collectForNativeMemory(0, 64, true); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    Collections collections(&safetyRecordingCollection);
    // The next page makes the growth check due, and the due ratio check
    // then asks for a collection before the heap grows.
    setRatioCheckDue(true);
    MemoryPolicy::ratioCheckBusy = MemoryManager::busy() + 1;
    safeRequests = 0;
    unsafeRequests = 0;
    // A page of the heap holds fewer than 250 class objects.
    for (int i = 0; i < 250 && safeRequests + unsafeRequests == 0; ++i) {
      ASSERT_TRUE(path.make()) << i;
    }
    EXPECT_GT(safeRequests.load(), 0) << "no fresh page was taken";
    EXPECT_EQ(unsafeRequests.load(), 0);
    EXPECT_EQ(record->gcSafetyState(), GC_SAFETY_UNSAFE);
    EXPECT_FALSE(HeapLock::isHeld());
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// With no address space left for another forever page the process ends with
// the fatal out-of-memory report.
TEST(HCA, NoForeverPageIsFatal) {
  auto r = qvm::testing::runInChild([] {
    qvm::testing::ensureHeap();
    HCA::init();
    rlimit limit{0, 0};
    if (getrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    limit.rlim_cur = 0;  // no mapping may be added
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    for (int i = 0; i < 1000; ++i) HCA::allocate(HCA::MAX_REQUEST);
    _exit(4);
  });
  EXPECT_NE(r.exitCode(), 0);
  EXPECT_NE(r.exitCode(), 3);
  EXPECT_NE(r.exitCode(), 4) << r.err;
  EXPECT_NE(r.err.find("OutOfMemory: failed to allocate a forever object"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("runtime/memory/HCA"), std::string::npos) << r.err;
}
#endif

}  // namespace
