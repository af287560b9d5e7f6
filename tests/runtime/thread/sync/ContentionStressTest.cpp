// Many threads on few objects: nested monitors entered through the
// hand-written entries, plain counters inside, waits and notifications; no
// update may be lost, and every lock word ends free of holders.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "runtime/common/AtomicOps.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using namespace threadtest;
using qkrn::thread::ExecEnv;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::Monitors;
using qkrn::thread::sync::WaitNotify;

// Sixteen threads share 64 objects and hold one to six of them per round, so entries often
// collide. The counters are plain integers and nothing but the monitors orders their updates.
constexpr int kThreads = 16;
constexpr int kObjects = 64;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRounds = 600;
#else
constexpr int kRounds = 2500;
#endif

// A reference has bit 0 set, so adding 7 reaches byte 8 of the object: 0x7001 gives 0x7008.
uint64_t& counterOf(uint64_t ref) {
  return *reinterpret_cast<uint64_t*>(ref + 7);  // the body's second word
}

// Narrows the calling thread to the first processors its present mask allows; 0 leaves the mask
// alone. Threads created afterwards inherit the result.
bool pinTo(int cpus) {
  if (cpus == 0) return true;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < cpus; ++c) {
    if (CPU_ISSET(c, &set)) {
      CPU_SET(c, &chosen);
      ++taken;
    }
  }
  // Tested before the mask is set, so a refusal leaves the affinity as it was.
  if (taken < cpus) return false;
  return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

struct Mode {
  const char* name;
  int cpus;  // 0: unpinned
  // False is paired only with a single processor, where no two threads run at the same instant.
  bool multiprocessor;
  friend std::ostream& operator<<(std::ostream& out, const Mode& m) { return out << m.name; }
};

class ContentionStress : public ::testing::TestWithParam<Mode> {};

TEST_P(ContentionStress, NoUpdateIsLost) {
  const Mode mode = GetParam();
  if (!pinTo(mode.cpus)) GTEST_SKIP() << "fewer than " << mode.cpus << " processors";
  qkrn::common::AtomicOps::multiprocessor = mode.multiprocessor ? 1 : 0;
  ThreadRecord main;
  startMonitors(main.get());
  TestObjects objects;
  std::vector<uint64_t> objs;
  for (int i = 0; i < kObjects; ++i) objs.push_back(objects.make(16));
  // Each thread writes only its own row, so the expected totals do not depend on the monitors
  // under test.
  std::vector<std::vector<uint64_t>> increments(kThreads, std::vector<uint64_t>(kObjects));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread inherits the process's affinity set above.
      ThreadRecord self;
      // The seed is fixed per thread: a rerun picks the same objects in the same order, and only
      // the scheduling differs.
      std::mt19937 random(1000 + t);
      for (int round = 0; round < kRounds; ++round) {
        int depth = 1 + static_cast<int>(random() % 6);
        std::vector<int> chosen;
        while (static_cast<int>(chosen.size()) < depth) {
          int k = static_cast<int>(random() % kObjects);
          bool dup = false;
          // A repeated object would be a recursive entry; this test keeps every hold in a round on
          // a different object.
          for (int c : chosen) dup |= c == k;
          if (!dup) chosen.push_back(k);
        }
        // All threads enter in ascending order, so no cycle of waiters can form. Without the sort,
        // one thread could hold 3 and want 9 while another holds 9 and wants 3.
        std::sort(chosen.begin(), chosen.end());
        for (int k : chosen) harnessCallPlain(&VR_MonitorEnter, self.get(), objs[k]);
        for (int k : chosen) {
          if (!LockWord::isHeldBy(word(objs[k]), self.get())) ++failures;
          ++counterOf(objs[k]);
          ++increments[t][k];
        }
        // True in rounds 63, 127 and so on, which makes 39 waits per thread in 2500 rounds and 9
        // in 600. The object waited on has the highest index, so taking it again after the wait
        // still follows the ascending order.
        if (round % 64 == 63) {
          // The wait releases only the innermost lock; the outer ones stay
          // held, as in nested synchronized blocks.
          uint64_t inner = objs[chosen.back()];
          WaitNotify::wait(self.get(), inner, 1, true);
          WaitNotify::notify(self.get(), inner, true);
        }
        for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
          harnessCallPlain(&VR_MonitorExit, self.get(), objs[*it]);
        }
        // An error raised by an entry, wait or exit stays in the record; it is counted here and
        // checked once after the joins.
        if (self->exceptionObj != 0) ++failures;
      }
    });
  }
  // The joins also make the plain counters and rows visible to this thread, which reads them
  // without a lock.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (int k = 0; k < kObjects; ++k) {
    uint64_t expected = 0;
    for (int t = 0; t < kThreads; ++t) expected += increments[t][k];
    EXPECT_EQ(counterOf(objs[k]), expected) << "object " << k;
    uint32_t w = word(objs[k]);
    // Either form is a valid end. An inflated word needs a monitor without holder or holds; a thin
    // one may still carry a reservation, as long as nobody holds it.
    if (LockWord::isInflated(w)) {
      EXPECT_EQ(Monitors::ofWord(w)->holder(), nullptr) << "object " << k;
      EXPECT_EQ(Monitors::ofWord(w)->holds(), 0u) << "object " << k;
    } else {
      EXPECT_TRUE(LockWord::isFree(w)) << "object " << k << std::hex << " word " << w;
    }
  }
  // The flag is shared by the whole process, so it returns to 1 whatever the mode was.
  qkrn::common::AtomicOps::multiprocessor = 1;
}

// The order matters: pinTo chooses from the mask left by the mode before, so two processors asked
// for after one would be skipped.
INSTANTIATE_TEST_SUITE_P(Modes, ContentionStress,
                         ::testing::Values(Mode{"unpinned", 0, true}, Mode{"twoCpus", 2, true},
                                           Mode{"oneCpuUnlocked", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reserving owner's fast path against a second holder's compare-and-swap
// on one reserved object: the two never hold it at once.
TEST(OwnerAgainstSecondHolder, NeverHoldTogether) {
  ThreadRecord owner;
  startMonitors(owner.get());
  TestObjects objects;
  uint64_t obj = objects.make(16);
  // One entry and exit reserve the word for the owner, the state the race below starts from.
  harnessCallPlain(&VR_MonitorEnter, owner.get(), obj);
  harnessCallPlain(&VR_MonitorExit, owner.get(), obj);
  ASSERT_EQ(word(obj), owner->tmaskFree);
  // At least 10^7 attempts in all, and enough entries by each thread that the
  // two really raced, however the machine schedules them.
  constexpr uint64_t kAttempts = 10'000'000;
  constexpr uint64_t kEntriesEach = 10'000;
  std::atomic<int> inside{0};
  std::atomic<uint64_t> overlaps{0};
  std::atomic<uint64_t> attempts{0};
  std::atomic<bool> stop{false};
  uint64_t& counter = counterOf(obj);
  std::atomic<uint64_t> entries[2] = {0, 0};
  auto body = [&](ExecEnv* self, void (*tryEntry)() noexcept, int who) {
    uint64_t tries = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      // Added in batches of 1024 to keep the threads off the shared total; up to 1023 tries of
      // each thread go uncounted.
      if ((++tries & 1023) == 0) attempts.fetch_add(1024, std::memory_order_relaxed);
      if (harnessCallPlain(tryEntry, self, obj) == 0) continue;
      // A nonzero earlier value means the other thread is inside. Relaxed order is enough, because
      // all changes to one atomic have a single order.
      if (inside.fetch_add(1, std::memory_order_relaxed) != 0) ++overlaps;
      ++counter;
      entries[who].fetch_add(1, std::memory_order_relaxed);
      // Must come before the exit: otherwise the other thread could enter, still find 1 and report
      // a false overlap.
      inside.fetch_sub(1, std::memory_order_relaxed);
      harnessCallPlain(&VR_MonitorExit, self, obj);
    }
  };
  std::thread first([&] { body(owner.get(), &ThinLock_tryOwnerEntry, 0); });
  std::thread second([&] {
    ThreadRecord other;
    body(other.get(), &ThinLock_trySecondHolderEntry, 1);
  });
  // The deadline bounds a slow run. Too few attempts then fail the test, but fewer than 10,000
  // entries by a thread pass if there was at least one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline &&
         (attempts.load() < kAttempts || entries[0].load() < kEntriesEach ||
          entries[1].load() < kEntriesEach)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(overlaps.load(), 0u);
  EXPECT_EQ(counter, entries[0].load() + entries[1].load());
  EXPECT_GE(attempts.load(), kAttempts);
  EXPECT_GT(entries[0].load(), 0u);
  EXPECT_GT(entries[1].load(), 0u);
  EXPECT_EQ(word(obj), owner->tmaskFree) << "neither thread holds it, and it is still thin";
}

}  // namespace
