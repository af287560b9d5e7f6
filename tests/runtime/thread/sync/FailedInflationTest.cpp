// A thin lock whose inflation fails for want of a monitor record: the
// out-of-memory error is raised, and the hold that needed the monitor is
// given up first, so the lock never stays held by a thread whose entry
// failed, and no thread waiting for it hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/MonitorPool.h"
#include "runtime/thread/sync/Synchronization.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using namespace threadtest;
using namespace std::chrono_literals;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::MonitorPool;
using qkrn::thread::sync::Synchronization;

template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 10'000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// How many holds the holder has when a contender arrives, and whether the
// contender arrives through the kernel's C++ entry or the hand-written one.
struct Case {
  const char* name;
  uint32_t holds;
  bool throughEntry;
  friend std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }
};

class FailedInflation : public ::testing::TestWithParam<Case> {};

TEST_P(FailedInflation, HoldsAreGivenUpBeforeTheErrorAndTheWaiterProceeds) {
  const Case c = GetParam();
  ThreadRecord holder;
  startMonitors(holder.get());
  TestObjects objects;
  const uint64_t object = objects.make();
  for (uint32_t i = 0; i < c.holds; ++i) ASSERT_TRUE(Synchronization::enter(holder.get(), object));

  // Every monitor record from here on is refused.
  MonitorPool::setLimitForTesting(MonitorPool::inUse());
  // Each failure raises the preallocated error.
  const uint64_t oom = qkrn::excepts::PreallocatedExceptions::outOfMemoryError();
  ASSERT_NE(oom, 0u);
  std::atomic<bool> done{false};
  bool entered = true;
  uint64_t contenderException = 0;
  uint32_t wordAfter = 0;
  std::thread contender([&] {
    ThreadRecord self;
    if (c.throughEntry) {
      harnessForwardCount = 0;
      entered = enter(self.get(), object).empty() && self->exceptionObj == 0;
    } else {
      entered = Synchronization::enter(self.get(), object);
    }
    contenderException = self->exceptionObj;
    wordAfter = word(object);
    if (entered) Synchronization::exit(self.get(), object);
    self->exceptionObj = 0;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return flatContended(object); }));

  // The holder's exits cannot hand the lock over through a monitor: each
  // raises the error, and each still gives up its hold.
  for (uint32_t i = c.holds; i > 0; --i) {
    EXPECT_FALSE(Synchronization::exit(holder.get(), object)) << "hold " << i;
    EXPECT_EQ(holder->exceptionObj, oom);
    holder->exceptionObj = 0;
    if (i > 1) {
      const uint32_t w = word(object);
      EXPECT_FALSE(LockWord::isFree(w)) << std::hex << w;
      EXPECT_EQ(LockWord::holdCount(w), i - 1) << std::hex << w;
      EXPECT_FALSE(done) << "the contender entered while the holder still held";
    }
  }
  const bool finished = waitFor([&] { return done.load(); });
  EXPECT_TRUE(finished) << "the contender still waits: word " << std::hex << word(object);
  if (!finished) setWord(object, 0);  // lets it go, so the test ends
  contender.join();

  // The contender got the lock after contention, could not inflate it, and
  // gave it back before failing.
  EXPECT_FALSE(entered);
  EXPECT_EQ(contenderException, oom);
  EXPECT_FALSE(LockWord::isInflated(wordAfter));
  EXPECT_TRUE(LockWord::isFree(wordAfter)) << std::hex << wordAfter;

  // With memory back, the lock works as before, for both threads' kinds of
  // entry (the exit inflates it: it was contended).
  MonitorPool::setLimitForTesting(0);
  EXPECT_TRUE(Synchronization::enter(holder.get(), object));
  EXPECT_TRUE(Synchronization::exit(holder.get(), object));
  std::thread([&] {
    ThreadRecord self;
    EXPECT_TRUE(Synchronization::enter(self.get(), object));
    EXPECT_TRUE(Synchronization::exit(self.get(), object));
  }).join();
}

INSTANTIATE_TEST_SUITE_P(Holds, FailedInflation,
                         ::testing::Values(Case{"OneHoldKernelEntry", 1, false},
                                           Case{"ThreeHoldsKernelEntry", 3, false},
                                           Case{"OneHoldCompiledEntry", 1, true},
                                           Case{"TwoHoldsCompiledEntry", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
