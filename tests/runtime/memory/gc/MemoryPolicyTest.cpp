// The memory policy over an injected clock, free physical memory and usage
// counters: start-up and option setters, the growth, budget, ratio and
// physical-memory checks, inflation, the allocation-failure decision and
// every row of the state machine, the bookkeeping of collections
// (overweight promotion, thrashing, smoothing), the reports, and the two
// memory pools with their fatal texts.
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/policies/GCMem.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gc/policies/MemoryPool.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::MemoryManager;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCInvocation;
using qkrn::memory::gc::GCRequest;
using qkrn::memory::gc::policies::GCMem;
using qkrn::memory::gc::policies::MemoryPolicy;
using qkrn::memory::gc::policies::MemoryPolicySettings;
using qkrn::memory::gc::policies::MemoryPool;
using qkrn::memory::gc::policies::MemoryState;
using qkrn::memory::gc::policies::PoolUsage;

constexpr uint64_t kMB = 1 << 20;
constexpr uint64_t kMaxLimit = 0x1FFFFFFFC000ull;

constinit int64_t nowMs = 0;
int64_t testClock() noexcept {
  return nowMs;
}
constinit uint64_t freeBytes = 0;
uint64_t testFreePhysical(int32_t) noexcept {
  return freeBytes;
}

// The policy freshly started over the test's clock and counters, and all of
// it given back afterwards.
class MemoryPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedUsed = MemoryManager::usedBytes;
    savedThreadUsed = MemoryManager::threadUsedBytes;
    savedBusy = MemoryManager::busyBytes;
    savedLimit = MemoryManager::heapLimit;
    savedSettings = MemoryPolicySettings::current;
    MemoryPolicySettings::current = MemoryPolicySettings{};
    nowMs = 1000000;
    freeBytes = 64 * 1024 * kMB;
    MemoryPolicy::clock = &testClock;
    MemoryPolicy::freePhysical = &testFreePhysical;
    MemoryManager::setHeapLimit(0);
    usage(0, 0);
    MemoryPolicy::startUp();
    MemoryPolicy::current = MemoryState::GREEN;
  }
  void TearDown() override {
    MemoryPolicySettings::current = savedSettings;
    MemoryPolicy::clock = &MemoryPolicy::systemClock;
    MemoryPolicy::freePhysical = &MemoryPolicy::systemFreePhysical;
    MemoryPolicy::startUp();
    MemoryPolicy::current = MemoryState::GREEN;
    MemoryManager::usedBytes = savedUsed;
    MemoryManager::threadUsedBytes = savedThreadUsed;
    MemoryManager::busyBytes = savedBusy;
    MemoryManager::heapLimit = savedLimit;
    GC::collectionsAllowed = 0;
  }
  static void usage(uint64_t used, uint64_t busy) {
    MemoryManager::setUsed(used);
    MemoryManager::busyBytes = busy;
  }
  // What a report writes, through a temporary file.
  template <typename Fn>
  static std::string written(Fn&& fn) {
    char path[] = "/tmp/qvm-policyXXXXXX";
    const int fd = mkstemp(path);
    fn(fd);
    std::string text(4096, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    close(fd);
    unlink(path);
    text.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return text;
  }

  uint64_t savedUsed = 0, savedThreadUsed = 0, savedBusy = 0, savedLimit = 0;
  MemoryPolicySettings savedSettings{};
};

TEST_F(MemoryPolicyTest, StartUpAndOptionSettersKeepTheirRanges) {
  MemoryPolicy::startUp();
  EXPECT_EQ(MemoryPolicy::state(), MemoryState::BOOT);
  EXPECT_EQ(MemoryPolicy::ratio, 11);
  EXPECT_EQ(MemoryPolicy::bootLimit, 2 * kMB);
  EXPECT_EQ(MemoryPolicy::lastGCEndMs, nowMs);
  EXPECT_EQ(MemoryPolicy::overweightLevel, 1u);

  struct Ratio {
    int64_t value;
    int32_t after;
  };
  for (const Ratio& r :
       {Ratio{400, 400}, Ratio{401, 400}, Ratio{0, 0}, Ratio{-1, 0}, Ratio{7, 7}}) {
    MemoryPolicy::setRatio(r.value);
    EXPECT_EQ(MemoryPolicy::ratio, r.after) << r.value;
  }
  struct Boot {
    int64_t value;
    uint64_t after;
  };
  for (const Boot& b : {Boot{1 << 20, 2 * kMB}, Boot{8 << 20, 8 * kMB}, Boot{-5, 2 * kMB},
                        Boot{INT64_MAX, kMaxLimit}}) {
    MemoryPolicy::setMinimumHeapStep(b.value);
    EXPECT_EQ(MemoryPolicy::bootLimit, b.after) << b.value;
  }
  // Values given before the policy's start-up replace its defaults.
  MemoryPolicy::setRatio(33);
  MemoryPolicy::setMinimumHeapStep(6 << 20);
  MemoryPolicy::startUp();
  EXPECT_EQ(MemoryPolicy::ratio, 33);
  EXPECT_EQ(MemoryPolicy::bootLimit, 6 * kMB);

  MemoryPolicySettings::setPhysMemCheckIntervalFactor(0);
  EXPECT_EQ(MemoryPolicySettings::current.physMemCheckIntervalFactor, 3u);
  MemoryPolicySettings::setPhysMemCheckIntervalFactor(5);
  EXPECT_EQ(MemoryPolicySettings::current.physMemCheckIntervalFactor, 5u);
  for (int64_t level : {7, -1, 4}) {
    MemoryPolicySettings::setSysCacheCareLevel(level);
    EXPECT_EQ(MemoryPolicySettings::current.sysCacheCareLevel, 1) << level;
  }
  MemoryPolicySettings::setSysCacheCareLevel(3);
  EXPECT_EQ(MemoryPolicySettings::current.sysCacheCareLevel, 3);
}

TEST_F(MemoryPolicyTest, CurrentLimitFollowsTheState) {
  MemoryPolicy::bootLimit = 3 * kMB;
  MemoryPolicy::inflatedLimit = 5 * kMB;
  struct Case {
    MemoryState state;
    bool collections;
    uint64_t heapLimit, limit;
  };
  const Case cases[] = {
      {MemoryState::GREEN, true, 0, kMaxLimit},    {MemoryState::GREEN, true, 9 * kMB, 9 * kMB},
      {MemoryState::BOOT, true, 9 * kMB, 3 * kMB}, {MemoryState::BOOT, false, 9 * kMB, 9 * kMB},
      {MemoryState::BOOT, false, 0, kMaxLimit},    {MemoryState::RED, true, 9 * kMB, 5 * kMB},
      {MemoryState::YELLOW, true, 0, 5 * kMB},     {MemoryState::OOM, true, 0, 5 * kMB},
  };
  for (const Case& c : cases) {
    MemoryPolicy::current = c.state;
    GC::collectionsAllowed = c.collections ? 1 : 0;
    MemoryManager::setHeapLimit(c.heapLimit);
    EXPECT_EQ(MemoryPolicy::currentLimit(), c.limit) << static_cast<int>(c.state);
  }
}

TEST_F(MemoryPolicyTest, GrowthAndBudgetChecksCrossTwoMegabyteSteps) {
  const uint64_t busy = 40 * kMB;
  usage(10 * kMB, busy);
  MemoryPolicy::busyAfterGC = busy;
  MemoryPolicy::usedAfterGC = 10 * kMB;
  // Right after a collection nothing within the limit is due.
  for (uint64_t request : {uint64_t{1}, 512 * kMB / 1024, 2 * kMB, 64 * kMB}) {
    EXPECT_FALSE(MemoryPolicy::isGrowthCheckDue(request)) << request;
  }
  // 1 MB of growth: 512 KB stays in the step, 1.5 MB crosses it.
  usage(10 * kMB, busy + kMB);
  EXPECT_FALSE(MemoryPolicy::isGrowthCheckDue(512 * 1024));
  EXPECT_TRUE(MemoryPolicy::isGrowthCheckDue(3 * kMB / 2));
  // A ratio-check collection that started higher, and the current limit.
  MemoryPolicy::ratioCheckBusy = busy + kMB + 100;
  EXPECT_FALSE(MemoryPolicy::isGrowthCheckDue(99));
  EXPECT_TRUE(MemoryPolicy::isGrowthCheckDue(100));
  MemoryPolicy::ratioCheckBusy = 0;
  MemoryManager::setHeapLimit(busy + kMB + 4096);
  EXPECT_FALSE(MemoryPolicy::isGrowthCheckDue(4096));
  EXPECT_TRUE(MemoryPolicy::isGrowthCheckDue(4097));
  // The budget counts used bytes from the last collection's.
  usage(12 * kMB - 8, busy);
  EXPECT_FALSE(MemoryPolicy::isOverBudget(7));
  EXPECT_TRUE(MemoryPolicy::isOverBudget(8));
  usage(kMB, busy);  // below the last collection's figure
  EXPECT_FALSE(MemoryPolicy::isOverBudget(2 * kMB - 1));
  EXPECT_TRUE(MemoryPolicy::isOverBudget(2 * kMB));
}

TEST_F(MemoryPolicyTest, RatioCheckComparesMutatorMillisecondsWithMarkSweepMicroseconds) {
  struct Case {
    MemoryState state;
    int32_t ratio;
    int64_t elapsedMs;
    int32_t smoothed;
    bool due;
  };
  const Case cases[] = {
      {MemoryState::GREEN, 11, 100, 1099, true},
      {MemoryState::GREEN, 11, 100, 1100, false},
      {MemoryState::GREEN, 0, 1000000, 0, false},
      {MemoryState::GREEN, 11, -50, 0, false},  // a clock that went back
      {MemoryState::GREEN, 1, 172800000, INT32_MAX, true},
      {MemoryState::GREEN, 1, 172799999, INT32_MAX, false},
      {MemoryState::BOOT, 11, 1000, 0, false},
      {MemoryState::RED, 11, 1000, 0, false},
      {MemoryState::YELLOW, 11, 1000, 0, false},
  };
  for (const Case& c : cases) {
    MemoryPolicy::current = c.state;
    MemoryPolicy::ratio = c.ratio;
    MemoryPolicy::smoothedMarkSweep = c.smoothed;
    MemoryPolicy::lastGCEndMs = nowMs - c.elapsedMs;
    EXPECT_EQ(MemoryPolicy::isRatioCheckDue(), c.due)
        << "ratio " << c.ratio << " elapsed " << c.elapsedMs << " smoothed " << c.smoothed;
  }
}

// Without a heap limit nothing else stops growth: a collection that takes
// milliseconds keeps the time comparison false for hundreds of milliseconds,
// in which a mutator can allocate hundreds of megabytes. Growth of busy
// bytes past the bound (the busy size after the last collection, at least
// 32 MB) makes the check due at once, and the growth verdict collects.
TEST_F(MemoryPolicyTest, GrowthPastTheBoundMakesTheRatioCheckDue) {
  constexpr uint64_t kPage = 16384;
  struct Case {
    MemoryState state;
    int32_t ratio;
    uint64_t busyAfterGC;
    int64_t growth;  // busy - busyAfterGC, negative when below
    int64_t elapsedMs;
    bool due;
  };
  const Case cases[] = {
      // The time comparison alone (smoothed 3 ms: due after 273 ms).
      {MemoryState::GREEN, 11, kMB, 0, 272, false},
      {MemoryState::GREEN, 11, kMB, 0, 273, true},
      // The minimum bound over a small live heap, and right at start-up.
      {MemoryState::GREEN, 11, kMB, 32 * kMB - kPage, 1, false},
      {MemoryState::GREEN, 11, kMB, 32 * kMB, 1, true},
      {MemoryState::GREEN, 11, 0, 32 * kMB, 0, true},
      {MemoryState::GREEN, 11, kMB, 20000 * kMB, 0, true},
      // A large live heap may grow by its own size.
      {MemoryState::GREEN, 11, 100 * kMB, 100 * kMB - kPage, 1, false},
      {MemoryState::GREEN, 11, 100 * kMB, 100 * kMB, 1, true},
      {MemoryState::GREEN, 11, 100 * kMB, -50 * static_cast<int64_t>(kMB), 1, false},
      // The check off, and the states in which the limits govern.
      {MemoryState::GREEN, 0, kMB, 20000 * kMB, 1, false},
      {MemoryState::BOOT, 11, kMB, 20000 * kMB, 1, false},
      {MemoryState::RED, 11, kMB, 20000 * kMB, 1, false},
      {MemoryState::YELLOW, 11, kMB, 20000 * kMB, 1, false},
  };
  for (const Case& c : cases) {
    MemoryPolicy::current = c.state;
    MemoryPolicy::ratio = c.ratio;
    MemoryPolicy::smoothedMarkSweep = 3000;
    MemoryPolicy::lastGCEndMs = nowMs - c.elapsedMs;
    MemoryPolicy::busyAfterGC = c.busyAfterGC;
    MemoryPolicy::usedAfterGC = c.busyAfterGC / 2;
    const uint64_t busy = static_cast<uint64_t>(static_cast<int64_t>(c.busyAfterGC) + c.growth);
    usage(busy / 2, busy);
    EXPECT_EQ(MemoryPolicy::isRatioCheckDue(), c.due)
        << "state " << static_cast<int>(c.state) << " ratio " << c.ratio << " after "
        << c.busyAfterGC << " growth " << c.growth << " elapsed " << c.elapsedMs;
    // In GREEN without a limit and with memory to spare, a first attempt
    // collects for the ratio check exactly when it is due, and otherwise
    // grows; a retry never asks for the ratio collection again.
    if (c.state == MemoryState::GREEN) {
      EXPECT_EQ(MemoryManager::growthVerdict(0, kPage, false), c.due ? 3 : 0) << c.growth;
      EXPECT_EQ(MemoryManager::growthVerdict(1, kPage, false), 0) << c.growth;
    }
  }
  // The growth verdicts above were not the limit's: GREEN keeps the largest.
  MemoryPolicy::current = MemoryState::GREEN;
  EXPECT_EQ(MemoryPolicy::currentLimit(), kMaxLimit);
}

TEST_F(MemoryPolicyTest, PhysicalMemoryChecksAndShortfalls) {
  const uint64_t busy = 100 * kMB;
  usage(0, busy);
  MemoryPolicy::busyAfterGC = busy;
  // No growth: never due. Growth steps of factor x 2 MB.
  EXPECT_FALSE(MemoryPolicy::isPhysMemCheckDue(64 * kMB));
  usage(0, busy + 5 * kMB);
  EXPECT_FALSE(MemoryPolicy::isPhysMemCheckDue(kMB - 1));
  EXPECT_TRUE(MemoryPolicy::isPhysMemCheckDue(kMB));
  MemoryPolicySettings::current.physMemCheckIntervalFactor = 1;
  EXPECT_TRUE(MemoryPolicy::isPhysMemCheckDue(kMB));
  EXPECT_FALSE(MemoryPolicy::isPhysMemCheckDue(kMB - 1));

  const uint64_t barrier = MemoryPolicySettings::current.physMemBarrier;
  struct Case {
    MemoryState state;
    bool off;
    uint64_t free, request;
    uint64_t cache, phys;
  };
  const Case cases[] = {
      {MemoryState::GREEN, false, barrier + 100, 99, 0, 0},
      {MemoryState::GREEN, false, barrier + 100, 100, 0, 0},
      {MemoryState::GREEN, false, barrier + 100, 101, 1, 1},
      {MemoryState::GREEN, false, 0, 4096, barrier + 4096, barrier + 4096},
      {MemoryState::GREEN, true, 0, 4096, 0, 0},
      {MemoryState::RED, false, 0, 4096, barrier + 4096, 0},
      {MemoryState::YELLOW, false, 0, 4096, barrier + 4096, 0},
  };
  for (const Case& c : cases) {
    MemoryPolicy::current = c.state;
    MemoryPolicySettings::current.disablePhysMemCheck = c.off;
    freeBytes = c.free;
    EXPECT_EQ(MemoryPolicy::systemCacheShortfall(c.request), c.cache) << c.request;
    EXPECT_EQ(MemoryPolicy::physMemShortfall(c.request), c.phys) << c.request;
  }
  // The system's own answer counts at least the free memory the kernel reports.
  EXPECT_GT(MemoryPolicy::systemFreePhysical(3), 0u);
  EXPECT_GE(MemoryPolicy::systemFreePhysical(0), MemoryPolicy::systemFreePhysical(3));
}

// The free figure must be able to fall below the barrier as memory runs
// out. The kernel keeps free memory above its own reserve (tens of
// megabytes, more than the 32 MB barrier on a large machine) by evicting
// cache until nothing is left to evict and processes are killed instead;
// the available estimate leaves that reserve out and so reaches 0.
TEST_F(MemoryPolicyTest, FreePhysicalMemoryReachesZeroAsMemoryRunsOut) {
  using MemInfo = MemoryPolicy::MemInfo;
  struct Case {
    MemInfo info;
    int32_t careLevel;
    uint64_t freePhysical;
  };
  const uint64_t none = UINT64_MAX;
  const Case cases[] = {
      // Much cache: the care level decides how much of it counts.
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, 0, 23000 * kMB},
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, 1, 13500 * kMB},
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, 2, 8750 * kMB},
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, 3, 4000 * kMB},
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, 9, 4000 * kMB},
      {{4000 * kMB, 23000 * kMB, 300 * kMB, 18700 * kMB}, -1, 23000 * kMB},
      // Memory run out: free memory at the kernel's reserve, the estimate
      // near 0 and under the barrier at every care level.
      {{70 * kMB, 10 * kMB, 2 * kMB, 6 * kMB}, 0, 10 * kMB},
      {{70 * kMB, 10 * kMB, 2 * kMB, 6 * kMB}, 1, 6 * kMB},
      {{70 * kMB, 10 * kMB, 2 * kMB, 6 * kMB}, 3, 2 * kMB},
      // Cache that cannot be reclaimed (shared memory) above the estimate.
      {{70 * kMB, 10 * kMB, 0, 500 * kMB}, 1, 5 * kMB},
      {{70 * kMB, 0, 0, 500 * kMB}, 0, 0},
      // No estimate: free memory and a share of the buffers.
      {{70 * kMB, none, 8 * kMB, 500 * kMB}, 0, 78 * kMB},
      {{70 * kMB, none, 8 * kMB, 500 * kMB}, 1, 74 * kMB},
      {{70 * kMB, none, 8 * kMB, 500 * kMB}, 3, 70 * kMB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryPolicy::freePhysicalOf(c.info, c.careLevel), c.freePhysical)
        << "available " << c.info.available << " care " << c.careLevel;
  }

  struct Text {
    const char* text;
    bool ok;
    MemInfo info;
  };
  const Text texts[] = {
      {"MemTotal:       24681816 kB\nMemFree:         4756508 kB\n"
       "MemAvailable:   23774688 kB\nBuffers:          327076 kB\n"
       "Cached:         18524108 kB\nSwapCached:            7 kB\n",
       true,
       {4756508ull * 1024, 23774688ull * 1024, 327076ull * 1024, 18524108ull * 1024}},
      // An older kernel without the estimate.
      {"MemFree: 100 kB\nBuffers: 8 kB\nCached: 50 kB\n", true, {102400, none, 8192, 51200}},
      {"MemTotal: 100 kB\n", false, {}},
      {"MemFree: kB\n", false, {}},
      {"", false, {}},
  };
  for (const Text& t : texts) {
    MemInfo info{};
    EXPECT_EQ(MemoryPolicy::parseMemInfo(t.text, std::strlen(t.text), &info), t.ok) << t.text;
    if (!t.ok) continue;
    EXPECT_EQ(info.free, t.info.free) << t.text;
    EXPECT_EQ(info.available, t.info.available) << t.text;
    EXPECT_EQ(info.buffers, t.info.buffers) << t.text;
    EXPECT_EQ(info.cached, t.info.cached) << t.text;
  }

  // The system's own figures: within the machine's memory as sysinfo gives
  // it, and ordered by care level.
  struct sysinfo record {};
  ASSERT_EQ(sysinfo(&record), 0);
  const uint64_t total = uint64_t{record.totalram} * record.mem_unit;
  const uint64_t all = MemoryPolicy::systemFreePhysical(0);
  EXPECT_LE(all, total);
  EXPECT_GE(all, MemoryPolicy::systemFreePhysical(1));
  EXPECT_GE(MemoryPolicy::systemFreePhysical(1), MemoryPolicy::systemFreePhysical(3));
}

TEST_F(MemoryPolicyTest, InflationStepsTheLimitAndEntersRed) {
  struct Case {
    MemoryState state;
    bool noSwap;
    uint64_t used, heapLimit, request;
    bool inflates;
    uint64_t limit;  // the inflated limit afterwards
  };
  const uint64_t start = 50 * kMB;  // busy at the collection's start
  const uint64_t inflated = 70 * kMB;
  const Case cases[] = {
      // GREEN: from busy at the start, with at most 6 MB of used / 20.
      {MemoryState::GREEN, false, 20 * kMB, 0, 4096, true, start + 4096 + kMB},
      {MemoryState::GREEN, false, 400 * kMB, 0, 4096, true, start + 4096 + 6 * kMB},
      // Otherwise from the inflated limit, with at most 8 MB.
      {MemoryState::RED, false, 400 * kMB, 0, 4096, true, inflated + 4096 + 8 * kMB},
      {MemoryState::YELLOW, false, 40 * kMB, 0, 0, true, inflated + 2 * kMB},
      // Refused past the heap limit (the limit itself is allowed) or
      // without swap.
      {MemoryState::GREEN, false, 20 * kMB, start + kMB + 4096, 4096, true, start + 4096 + kMB},
      {MemoryState::GREEN, false, 20 * kMB, start + kMB + 4095, 4096, false, inflated},
      {MemoryState::GREEN, true, 20 * kMB, 0, 4096, false, inflated},
  };
  for (const Case& c : cases) {
    MemoryPolicy::current = c.state;
    MemoryPolicySettings::current.noSwap = c.noSwap;
    MemoryPolicy::busyAtGCStart = start;
    MemoryPolicy::inflatedLimit = inflated;
    MemoryPolicy::totalInflation = kMB;
    MemoryManager::setHeapLimit(c.heapLimit);
    usage(c.used, start);
    EXPECT_EQ(MemoryPolicy::tryInflate(c.request), c.inflates) << c.used << " " << c.request;
    EXPECT_EQ(MemoryPolicy::inflatedLimit, c.limit);
    if (c.inflates) {
      EXPECT_EQ(MemoryPolicy::state(), MemoryState::RED);
      const uint64_t step = c.limit - (c.state == MemoryState::GREEN ? start : inflated);
      EXPECT_EQ(MemoryPolicy::curInflation, step);
      EXPECT_EQ(MemoryPolicy::totalInflation, kMB + step);
    } else {
      EXPECT_EQ(MemoryPolicy::state(), c.state);
    }
  }
}

// The allocation-failure decision by retry level and reason, and the state
// machine after the collection: every row.
TEST_F(MemoryPolicyTest, FailureDecisionAndStateMachineRows) {
  constexpr int G = MemoryPolicy::GIVE_UP;
  constexpr int F = MemoryPolicy::COLLECT_FULL;
  struct Decision {
    MemoryState state;
    uint32_t yellowCount;
    uint32_t attempt;
    int reason;
    bool mayInflate, noSwap;
    int code;
  };
  const Decision decisions[] = {
      {MemoryState::GREEN, 0, 0, 5, true, false, 0},
      {MemoryState::YELLOW, 3, 0, 5, true, false, 0},
      {MemoryState::YELLOW, 4, 0, 5, true, false, F},
      {MemoryState::YELLOW, 4, 0, 6, true, false, F},
      {MemoryState::YELLOW, 4, 0, 2, true, false, 0},
      {MemoryState::GREEN, 0, 1, 6, true, false, F},
      {MemoryState::GREEN, 0, 2, 5, true, false, 2},
      {MemoryState::GREEN, 0, 2, 5, false, false, G},
      {MemoryState::GREEN, 0, 2, 5, true, true, G},
      {MemoryState::GREEN, 0, 3, 5, true, false, G},
      {MemoryState::GREEN, 0, 0, 3, true, false, 0},
      {MemoryState::GREEN, 0, 1, 3, true, false, 1},
      {MemoryState::GREEN, 0, 2, 3, true, false, G},
      {MemoryState::GREEN, 0, 3, 8, true, false, G},
  };
  for (const Decision& d : decisions) {
    MemoryPolicy::current = d.state;
    MemoryPolicy::yellowCount = d.yellowCount;
    MemoryPolicySettings::current.noSwap = d.noSwap;
    EXPECT_EQ(MemoryPolicy::shouldCollectBeforeGrowing(d.attempt, d.reason, 4096, d.mayInflate),
              d.code)
        << "attempt " << d.attempt << " reason " << d.reason << " state "
        << static_cast<int>(d.state);
  }
  MemoryPolicySettings::current.noSwap = false;

  struct Row {
    MemoryState state;
    int code, reason, outcome;
    bool shortfall, noSwap;
    bool failed;
    MemoryState after;
    uint32_t yellowAfter;
  };
  const Row rows[] = {
      {MemoryState::GREEN, 0, 5, 2, false, false, true, MemoryState::GREEN, 2},
      {MemoryState::BOOT, 0, 5, 1, false, false, false, MemoryState::GREEN, 2},
      {MemoryState::GREEN, 0, 5, 0, false, false, false, MemoryState::GREEN, 2},
      {MemoryState::GREEN, 0, 5, 1, false, false, true, MemoryState::GREEN, 2},
      {MemoryState::GREEN, 0, 6, 1, false, false, false, MemoryState::RED, 2},
      {MemoryState::GREEN, 0, 6, 1, false, true, true, MemoryState::GREEN, 2},
      {MemoryState::GREEN, 0, 8, 1, false, false, true, MemoryState::GREEN, 2},
      {MemoryState::RED, 0, 5, 0, false, false, false, MemoryState::YELLOW, 1},
      {MemoryState::YELLOW, 1, 5, 0, true, false, false, MemoryState::RED, 2},
      {MemoryState::YELLOW, 1, 5, 0, true, true, true, MemoryState::YELLOW, 2},
      {MemoryState::YELLOW, 0, 5, 0, true, false, false, MemoryState::YELLOW, 3},
      {MemoryState::YELLOW, 0, 5, 0, false, false, false, MemoryState::GREEN, 2},
      {MemoryState::OOM, 0, 5, 1, true, false, false, MemoryState::OOM, 2},
  };
  for (const Row& r : rows) {
    MemoryPolicy::current = r.state;
    MemoryPolicy::yellowCount = 2;
    MemoryPolicy::inflatedLimit = 10 * kMB;
    MemoryPolicySettings::current.noSwap = r.noSwap;
    freeBytes = r.shortfall ? 0 : 64 * 1024 * kMB;
    EXPECT_EQ(MemoryPolicy::checkThrashing(r.code, r.reason, 4096, r.outcome), r.failed)
        << "state " << static_cast<int>(r.state) << " code " << r.code << " reason " << r.reason
        << " outcome " << r.outcome;
    EXPECT_EQ(MemoryPolicy::state(), r.after) << static_cast<int>(r.state);
    EXPECT_EQ(MemoryPolicy::yellowCount, r.yellowAfter) << static_cast<int>(r.state);
  }
}

// One collection's bookkeeping: reasons in a row, mutator time, the pools'
// start figures, the smoothed cost, the figures after it.
TEST_F(MemoryPolicyTest, CollectionBookkeeping) {
  MemoryPolicy::totalAllocated = MemoryPolicy::totalFreed = 0;
  MemoryPolicy::lastGCEndMs = nowMs - 300;
  usage(30 * kMB, 48 * kMB);
  MemoryPolicy::usedAfterGC = 10 * kMB;
  MemoryPolicy::onCollectionStart(5, 7, false);
  EXPECT_EQ(MemoryPolicy::gcStartMs, nowMs);
  EXPECT_EQ(MemoryPolicy::mutatorMs, 300);
  EXPECT_EQ(MemoryPolicy::backgroundGCMs, 7);
  EXPECT_EQ(MemoryPolicy::lastReason, 5u);
  EXPECT_EQ(MemoryPolicy::sameReasonCount, 1u);
  MemoryPolicy::onCollectionStart(5, 0, false);
  EXPECT_EQ(MemoryPolicy::sameReasonCount, 2u);
  MemoryPolicy::onCollectionStart(1, 0, true);  // a full request is not counted
  EXPECT_EQ(MemoryPolicy::sameReasonCount, 2u);
  EXPECT_EQ(MemoryPolicy::lastReason, 5u);
  MemoryPolicy::onCollectionStart(1, 0, false);
  EXPECT_EQ(MemoryPolicy::sameReasonCount, 1u);
  EXPECT_EQ(MemoryPolicy::lastReason, 1u);
  // 48 hours of mutator time count as none.
  MemoryPolicy::lastGCEndMs = nowMs - MemoryPolicy::LONG_PAUSE_MS;
  MemoryPolicy::onCollectionStart(1, 0, false);
  EXPECT_EQ(MemoryPolicy::mutatorMs, 0);

  for (uint32_t reason = 0; reason <= 9; ++reason) {
    MemoryPolicy::ratioCheckBusy = 1;
    MemoryPolicy::onCollectionPoolsStart(reason);
    EXPECT_EQ(MemoryPolicy::ratioCheckBusy, reason >= 2 && reason <= 4 ? 48 * kMB : 1) << reason;
  }
  EXPECT_EQ(MemoryPolicy::busyAtGCStart, 48 * kMB);
  EXPECT_EQ(MemoryPolicy::usedAtGCStart, 30 * kMB);
  EXPECT_EQ(MemoryPolicy::totalAllocated, 10 * 20 * kMB);

  struct Smooth {
    int32_t before;
    int64_t sample;
    int32_t after;
  };
  const Smooth smooths[] = {{0, 1000, 900},     {1000, 0, 100},
                            {1000, 1000, 1000}, {1000, 1019, 1009},
                            {1005, 1000, 1000}, {0, INT64_MAX, INT32_MAX / 10 * 9}};
  for (const Smooth& s : smooths) {
    MemoryPolicy::smoothedMarkSweep = s.before;
    MemoryPolicy::gcStartMs = nowMs - 12;
    const uint32_t count = MemoryPolicy::gcCount;
    const int64_t total = MemoryPolicy::totalGCMs;
    MemoryPolicy::onCollectionEnd(s.sample);
    EXPECT_EQ(MemoryPolicy::smoothedMarkSweep, s.after) << s.before << " " << s.sample;
    EXPECT_EQ(MemoryPolicy::previousSmoothedMarkSweep, s.before);
    EXPECT_EQ(MemoryPolicy::gcCount, count + 1);
    EXPECT_EQ(MemoryPolicy::lastGCMs, 12);
    EXPECT_EQ(MemoryPolicy::totalGCMs, total + 12);
  }

  usage(20 * kMB, 48 * kMB);
  MemoryPolicy::freeAfterGC = 6 * kMB;
  MemoryPolicy::afterCollection(false);
  EXPECT_EQ(MemoryPolicy::usedAfterGC, 20 * kMB);
  EXPECT_EQ(MemoryPolicy::busyAfterGC, 48 * kMB);
  EXPECT_EQ(MemoryPolicy::freeAfterGC, 3 * kMB);
  EXPECT_EQ(MemoryPolicy::totalFreed, 10 * kMB);
  usage(40 * kMB, 48 * kMB);  // more used than at the start: nothing freed
  MemoryPolicy::afterCollection(true);
  EXPECT_EQ(MemoryPolicy::freeAfterGC, 8 * kMB);
  EXPECT_EQ(MemoryPolicy::totalFreed, 10 * kMB);
  nowMs += 5;
  MemoryPolicy::markCollectionEnd();
  EXPECT_EQ(MemoryPolicy::lastGCEndMs, nowMs);

  // The total memory rounds the growth since the collection up to 2 MB.
  for (uint64_t grown : {uint64_t{0}, uint64_t{1}, 2 * kMB, 2 * kMB + 1}) {
    usage(0, 48 * kMB + grown);
    EXPECT_EQ(MemoryPolicy::totalMemory(), 48 * kMB + (grown + 2 * kMB - 1) / (2 * kMB) * 2 * kMB)
        << grown;
  }
}

// Permanent overweight promotes the 1st, 3rd, 6th, 8th and 11th collection
// to a full one; the third thrashing collection in a row is reported.
TEST_F(MemoryPolicyTest, OverweightPromotionAndThrashing) {
  auto collection = [](uint32_t reason, bool full) {
    MemoryPolicy::lastGCEndMs = nowMs - 100;
    MemoryPolicy::onCollectionStart(reason, 0, full);
    MemoryPolicy::lastGCMs = 100;  // as long as the mutator ran
  };
  MemoryPolicy::lastReason = 5;
  MemoryPolicy::lastGCMs = 100;
  std::string promoted;
  for (int i = 1; i <= 11; ++i) {
    collection(5, false);
    if (MemoryPolicy::shouldPromoteToFull()) promoted += std::to_string(i) + " ";
  }
  EXPECT_EQ(promoted, "1 3 6 8 11 ");
  // Not overweight: back to level 1.
  MemoryPolicy::lastGCMs = 0;
  collection(5, false);
  MemoryPolicy::lastGCMs = 0;
  EXPECT_FALSE(MemoryPolicy::shouldPromoteToFull());
  EXPECT_EQ(MemoryPolicy::overweightLevel, 1u);
  EXPECT_EQ(MemoryPolicy::overweightStatus, 0u);

  struct Overweight {
    MemoryState state;
    uint32_t reason;
    int64_t mutator, background, last;
    uint32_t percent;
    bool heavy;
  };
  const Overweight cases[] = {
      {MemoryState::GREEN, 5, 1000, 0, 100, 10, false},
      {MemoryState::GREEN, 5, 1000, 0, 100, 1000, true},
      {MemoryState::GREEN, 6, 1000, 0, 1000, 10, false},
      {MemoryState::GREEN, 8, 1000, 900, 10, 1000, true},
      {MemoryState::GREEN, 9, 100, 200, 1000, 100, false},
      {MemoryState::GREEN, 1, 0, 0, 1000, 100, false},
      {MemoryState::GREEN, 4, 0, 0, 1000, 100, false},
      {MemoryState::RED, 5, 0, 0, 1000, 100, false},
      {MemoryState::GREEN, 5, 0, 0, 0, 100, true},
  };
  for (const Overweight& o : cases) {
    MemoryPolicy::current = o.state;
    MemoryPolicy::lastReason = o.reason;
    MemoryPolicy::mutatorMs = o.mutator;
    MemoryPolicy::backgroundGCMs = o.background;
    MemoryPolicy::lastGCMs = o.last;
    EXPECT_EQ(MemoryPolicy::isOverweight(o.percent), o.heavy)
        << o.reason << " " << o.mutator << " " << o.percent;
  }
  MemoryPolicy::current = MemoryState::GREEN;

  // Thrashing: the third reason-5 collection in a row with the collections
  // taking at least a tenth of the mutator time.
  MemoryPolicy::lastReason = 0;
  MemoryPolicy::sameReasonCount = 0;
  // At 10% a collection must last ten times the mutator time before it.
  std::string marks;
  for (int i = 1; i <= 4; ++i) {
    MemoryPolicy::lastGCEndMs = nowMs - 10;
    MemoryPolicy::onCollectionStart(5, 0, false);
    MemoryPolicy::lastGCMs = 100;
    marks += MemoryPolicy::detectThrashing(false) ? "T" : "-";
  }
  EXPECT_EQ(marks, "--TT");
  EXPECT_EQ(MemoryPolicy::thrashingCount, 4u);
  EXPECT_FALSE(MemoryPolicy::detectThrashing(true));
  MemoryPolicySettings::current.disableThreshingCheck = true;
  EXPECT_FALSE(MemoryPolicy::detectThrashing(false));
  MemoryPolicySettings::current.disableThreshingCheck = false;
  // A collection with enough mutator time resets the count.
  MemoryPolicy::lastGCMs = 99;
  MemoryPolicy::lastGCEndMs = nowMs - 10;
  MemoryPolicy::onCollectionStart(5, 0, false);
  EXPECT_FALSE(MemoryPolicy::detectThrashing(false));
  EXPECT_EQ(MemoryPolicy::thrashingCount, 0u);
  // The thrashing outcome of a reason-5 failure collection gives up.
  EXPECT_TRUE(MemoryPolicy::checkThrashing(0, 5, 4096, MemoryPolicy::OUTCOME_THRASHING));
}

int collected(GCRequest*) noexcept {
  return 0;
}

TEST_F(MemoryPolicyTest, NativeGrowthOf64MegabytesRequestsACollection) {
  GC::collectionsAllowed = 1;
  GCInvocation::setCollectorForTests(&collected);
  GCInvocation::requests = 0;
  MemoryPolicy::resetNativeGrowth();
  MemoryPolicy::accountNativeGrowth(64 * kMB - 1);
  EXPECT_EQ(GCInvocation::requestCount(), 0u);
  MemoryPolicy::accountNativeGrowth(1);
  EXPECT_EQ(GCInvocation::requestCount(), 1u);
  EXPECT_EQ(GCInvocation::lastRequest().reason, 7u);
  EXPECT_EQ(GCInvocation::lastRequest().kind, 0);
  EXPECT_EQ(MemoryPolicy::nativeGrowthBytes(), 64 * kMB);
  MemoryPolicy::resetNativeGrowth();
  EXPECT_EQ(MemoryPolicy::nativeGrowthBytes(), 0u);
  GCInvocation::setCollectorForTests(nullptr);
}

TEST_F(MemoryPolicyTest, ReportsWriteTheirTexts) {
  const char* const reasons[] = {"BUG in memory manager",         "System.gc()",
                                 "foreground ratio check(used)",  "foreground ratio check(busy)",
                                 "background ratio check",        "request for 4096 bytes",
                                 "low available physical memory", "growth of native memory",
                                 "OS unable to map RAM pages",    "Alloc in OS heap failed",
                                 "BUG in memory manager",         "BUG in memory manager"};
  for (uint32_t reason = 0; reason < 12; ++reason) {
    EXPECT_EQ(written([&](int fd) { MemoryPolicy::printReason(fd, reason, 4096); }),
              reasons[reason]);
  }
  MemoryPolicy::curInflation = 3 * kMB + 512;
  MemoryPolicy::totalInflation = 10 * kMB;
  struct State {
    MemoryState state;
    const char* text;
  };
  const State states[] = {
      {MemoryState::BOOT, "MM state: BOOT\n"},
      {MemoryState::GREEN, "MM state: GREEN\n"},
      {MemoryState::RED, "MM state: RED(cur/total inflation = 3072K/10240K)\n"},
      {MemoryState::OOM, "MM state: OOM!!!!!!\n"},
      {MemoryState::YELLOW, "MM state: YELLOW\n"},
  };
  for (const State& s : states) {
    MemoryPolicy::current = s.state;
    EXPECT_EQ(written([](int fd) { MemoryPolicy::printState(fd); }), s.text);
  }
  MemoryPolicy::mutatorMs = 250;
  MemoryPolicy::lastGCMs = 31;
  MemoryPolicy::savedStatus = 1;
  MemoryPolicy::savedLevel = 2;
  MemoryPolicy::thrashingCount = 3;
  EXPECT_EQ(written([](int fd) { MemoryPolicy::printOverweight(fd); }),
            "\nMutator/Previous GC: 250ms/31ms; Overweight status: 1[2]; Unbearable threshing: 3");
}

TEST_F(MemoryPolicyTest, PoolsSplitTheHeapAndKeepPeaks) {
  EXPECT_STREQ(MemoryPool::name(0), "MM Heap");
  EXPECT_STREQ(MemoryPool::name(1), "IGC Blocks");
  struct Case {
    uint64_t used, busy, limit;
    PoolUsage heap;
  };
  const uint64_t footprintExtra = MemoryManager::footprint() - MemoryManager::busyBytes;
  const Case cases[] = {
      {3 * kMB, 8 * kMB, 0, {0, 3 * kMB, 8 * kMB + footprintExtra, kMaxLimit}},
      {3 * kMB, 8 * kMB, 6 * kMB, {0, 3 * kMB, 6 * kMB, 6 * kMB}},
      {7 * kMB, 8 * kMB, 6 * kMB, {0, 6 * kMB, 6 * kMB, 6 * kMB}},
  };
  for (const Case& c : cases) {
    usage(c.used, c.busy);
    MemoryManager::setHeapLimit(c.limit);
    const PoolUsage heap = GCMem::poolUsage(GCMem::HEAP_POOL);
    EXPECT_EQ(heap.init, c.heap.init);
    EXPECT_EQ(heap.used, c.heap.used) << c.used;
    EXPECT_EQ(heap.committed, c.heap.committed) << c.busy;
    EXPECT_EQ(heap.max, c.heap.max);
    const PoolUsage igc = GCMem::poolUsage(GCMem::IGC_POOL);
    EXPECT_EQ(igc.used, 0u);
    EXPECT_EQ(igc.committed, 0u);
    EXPECT_EQ(igc.max, c.heap.max);
  }
  MemoryManager::setHeapLimit(0);
  usage(5 * kMB, 9 * kMB);
  MemoryPolicy::resetPeakUsage();
  EXPECT_EQ(GCMem::peak(0).used, 5 * kMB);
  usage(7 * kMB, 9 * kMB);
  GCMem::peakUsage();
  usage(2 * kMB, 20 * kMB);
  GCMem::peakUsage();
  EXPECT_EQ(GCMem::peak(0).used, 7 * kMB);
  EXPECT_EQ(GCMem::peak(0).committed, 20 * kMB + footprintExtra);
  MemoryPolicy::resetPeakUsage();
  EXPECT_EQ(GCMem::peak(0).used, 2 * kMB);

  struct Fatal {
    int which;
    const char* text;
  };
  const Fatal fatals[] = {{0, "runtime/memory/gc/policies/GCMem"},
                          {1, "runtime/memory/gc/policies/GCMem"},
                          {2, "runtime/memory/gc/policies/MemoryPool"}};
  for (const Fatal& f : fatals) {
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      if (f.which == 0) GCMem::poolUsage(2);
      if (f.which == 1) GCMem::peak(7);
      if (f.which == 2) MemoryPool::name(2);
    });
    const std::string all = child.out + child.err;
    EXPECT_EQ(child.exitCode(), 9) << all;
    EXPECT_NE(all.find(f.text), std::string::npos) << all;
    EXPECT_NE(all.find(f.which == 1 ? "Unknown memory pool 7" : "Unknown memory pool 2"),
              std::string::npos)
        << all;
  }
}

}  // namespace
