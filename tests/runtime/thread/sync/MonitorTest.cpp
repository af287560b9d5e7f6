// Inflated monitors: numbering and growth, reclaim, the limits, heavy entry
// and exit, and wait/notify.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/os/Event.h"
#include "runtime/thread/sync/HeavySync.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/MonitorPool.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using namespace threadtest;
using namespace std::chrono_literals;
using qkrn::thread::ExecEnv;
using qkrn::thread::sync::HeavySync;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::Monitor;
using qkrn::thread::sync::MonitorPool;
using qkrn::thread::sync::Monitors;
using qkrn::thread::sync::Synchronization;
using qkrn::thread::sync::WaitNotify;
using qkrn::thread::sync::WaitPoint;
using Clock = std::chrono::steady_clock;

// Monitors::init is called directly and the first object is allocated right after it, because the
// test needs that object to get number 0. The table starts with 4096 slots: the loop takes numbers
// 1 to 4095, so the next allocation gets 4096 and has to double the table.
TEST(Monitors, NumbersStartAtZeroAndTheTableDoubles) {
  ThreadRecord self;
  startExceptions();
  ASSERT_TRUE(Monitors::init(self.get()));
  TestObjects objects;
  uint64_t first = objects.make();
  Monitor* m0 = Monitors::allocate(self.get(), first);
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ(m0->monitorID, 0);
  EXPECT_EQ(Monitor::inflatedWord(0), 0x100u);
  EXPECT_EQ(Monitors::get(0), m0);
  EXPECT_EQ(Monitor::objectOf(m0), first);
  for (int i = 1; i < 4096; ++i) ASSERT_NE(Monitors::allocate(self.get(), objects.make()), nullptr);
  EXPECT_EQ(Monitors::currentCapacity(), 4096u);
  Monitor* m4096 = Monitors::allocate(self.get(), objects.make());
  ASSERT_NE(m4096, nullptr);
  EXPECT_EQ(m4096->monitorID, 4096);
  EXPECT_EQ(Monitors::currentCapacity(), 8192u);
  EXPECT_EQ(Monitors::get(0), m0) << "growth keeps every slot";
  EXPECT_EQ(Monitors::get(4096), m4096);
}

TEST(Monitors, ReclaimFreesDeadObjectsAndReusesTheirNumbers) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t a = objects.make(), b = objects.make(), c = objects.make();
  ASSERT_TRUE(HeavySync::monitorEnter(self.get(), a));
  ASSERT_TRUE(HeavySync::monitorEnter(self.get(), b));
  ASSERT_TRUE(HeavySync::monitorEnter(self.get(), c));
  uint32_t idA = LockWord::monitorId(word(a));
  uint32_t idB = LockWord::monitorId(word(b));
  // Sampled while the three monitors are live, so the check after reclaim does not depend on what
  // start-up itself uses.
  uint32_t inUse = MonitorPool::inUse();
  for (uint64_t o : {a, b, c}) ASSERT_TRUE(HeavySync::monitorExit(self.get(), o));
  // a and b die (their objects are freed); c lives.
  Monitors::releaseMonitor(a);
  Monitors::releaseMonitor(b);
  EXPECT_EQ(word(a), 0u);
  Monitors::reclaim();
  EXPECT_EQ(MonitorPool::inUse(), inUse - 2);
  EXPECT_EQ(Monitors::get(idA), nullptr);
  EXPECT_NE(Monitors::ofWord(word(c)), nullptr) << "the live object keeps its monitor";
  uint64_t d = objects.make(), e = objects.make();
  // The order of these two entries matters: d allocates first and so takes the number on top, idA.
  ASSERT_TRUE(HeavySync::monitorEnter(self.get(), d));
  ASSERT_TRUE(HeavySync::monitorEnter(self.get(), e));
  // Freed numbers come back last-in first-out; reclaim walks the in-use
  // list newest first, so b's number is freed before a's.
  EXPECT_EQ(LockWord::monitorId(word(d)), idA);
  EXPECT_EQ(LockWord::monitorId(word(e)), idB);
  ASSERT_TRUE(HeavySync::monitorExit(self.get(), d));
  ASSERT_TRUE(HeavySync::monitorExit(self.get(), e));
}

// Two resources can run out separately: monitor numbers (the table) and monitor records (the
// pool). Each is driven to its limit alone, and both must end in the same preallocated error with
// the object's word unchanged.
TEST(Monitors, LimitsGiveTheirOutOfMemoryErrors) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  // The table cannot grow beyond its first size.
  Monitors::setHardLimitForTesting(4096);
  uint32_t inUse = MonitorPool::inUse();
  while (Monitors::usedNumbers() < 4096) {
    ASSERT_NE(Monitors::allocate(self.get(), objects.make()), nullptr);
  }
  const uint64_t oom = qkrn::excepts::PreallocatedExceptions::outOfMemoryError();
  ASSERT_EQ(qvm::testing::ExceptionObjects::className(oom), "java.lang.OutOfMemoryError");
  uint64_t last = objects.make();
  EXPECT_FALSE(HeavySync::monitorEnter(self.get(), last));
  EXPECT_EQ(self->exceptionObj, oom);
  EXPECT_EQ(word(last), 0u);
  // One number was already in use when inUse was sampled, so filling the table to 4096 numbers
  // added 4095 records. The failed entry must not add another: a record taken for it has to be
  // returned when no number is left.
  EXPECT_EQ(MonitorPool::inUse(), inUse + Monitors::usedNumbers() - 1) << "the record went back";
  // The same error object is expected again below; left pending, it would let that check pass
  // without a second failure.
  self->exceptionObj = 0;
  // Numbers are available again, so the next failure can come only from the record pool.
  Monitors::setHardLimitForTesting(Monitors::kMaxCapacity);

  // The record pool is exhausted: through the entry, the error is forwarded.
  MonitorPool::setLimitForTesting(MonitorPool::inUse());
  harnessForwardCount = 0;
  uint64_t thin = objects.make();
  // Four holds fit in the thin word (0x3, 0x203, 0x403, 0x603) and need no record, so an exhausted
  // pool does not matter yet. An empty string from enter means that the registers were kept, not
  // that the lock was taken; failure shows in the forward count and the pending exception.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enter(self.get(), thin), "");
  EXPECT_EQ(enter(self.get(), thin), "") << "the fifth hold needs a monitor";
  EXPECT_EQ(harnessForwardCount, 1u);
  EXPECT_EQ(self->exceptionObj, oom);
  EXPECT_EQ(word(thin), 0x603u) << "the four thin holds are untouched";
  MonitorPool::setLimitForTesting(0);
  self->exceptionObj = 0;
}

TEST(Monitors, HeavyExitOfAThinWordThrowsAndHeavyEntryInflatesOne) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t a = objects.make();
  ASSERT_TRUE(Synchronization::enter(self.get(), a));
  // The caller does hold the lock, but in a thin word, which the heavy exit refuses. It must leave
  // the hold in place, as the successful thin exit below shows.
  EXPECT_FALSE(HeavySync::monitorExit(self.get(), a));
  EXPECT_EQ(exceptionClass(self.get()), "java.lang.IllegalMonitorStateException");
  self->exceptionObj = 0;
  ASSERT_TRUE(Synchronization::exit(self.get(), a));
  // Thread 1's reservation with the held bit clear (1 << 1 = 0x2): unheld, yet not zero, which is
  // the case the second thread needs.
  ASSERT_EQ(word(a), 0x2u);
  // A thin word that is not free: inflated, then entered (it used to spin).
  std::thread other([&] {
    ThreadRecord t2;
    EXPECT_TRUE(HeavySync::monitorEnter(t2.get(), a));
    EXPECT_TRUE(LockWord::isInflated(word(a)));
    EXPECT_EQ(Monitors::ofWord(word(a))->holder(), t2.get());
    EXPECT_TRUE(HeavySync::monitorExit(t2.get(), a));
  });
  other.join();
  EXPECT_TRUE(LockWord::isInflated(word(a)));
}

// A thread that waits on an object in its own std::thread, with its record.
class Waiter {
 public:
  // Returns only once the new thread is waiting, so waiters constructed one after another start to
  // wait in that order, and the tests on who is woken first rest on it. The caller must not hold
  // the object's lock here: the new thread could not enter, and the constructor would not return.
  Waiter(uint64_t obj, int64_t timeoutMillis) : obj_(obj) {
    thread_ = std::thread([this, timeoutMillis] {
      ThreadRecord self;
      // The record is freed when self goes out of scope. That is why the thread lingers until
      // release_ is set: record() stays usable until the Waiter is destroyed.
      record_ = self.get();
      EXPECT_TRUE(Synchronization::enter(self.get(), obj_));
      queued_ = true;
      EXPECT_TRUE(WaitNotify::wait(self.get(), obj_, timeoutMillis, true));
      EXPECT_TRUE(LockWord::isHeldBy(word(obj_), self.get()));
      // Set after wait has taken the lock back, so woke() stays false while a test holds the lock,
      // even if the notification has been sent.
      woke_ = true;
      EXPECT_TRUE(Synchronization::exit(self.get(), obj_));
      while (!release_) std::this_thread::sleep_for(1ms);
    });
    // Queued once the monitor shows this thread among its waiters.
    while (!queued_ || record_.load() == nullptr ||
           __atomic_load_n(&record_.load()->waiting, __ATOMIC_ACQUIRE) == 0) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // release_ must be set before the join, because the thread loops on it. The wait must also have
  // ended, so a waiter without a time limit has to be notified before it leaves scope.
  ~Waiter() {
    release_ = true;
    thread_.join();
  }
  bool woke() const { return woke_; }
  bool wokeWithin(std::chrono::milliseconds limit) const {
    auto end = Clock::now() + limit;
    while (!woke_ && Clock::now() < end) std::this_thread::sleep_for(1ms);
    return woke_;
  }
  ExecEnv* record() const { return record_; }

 private:
  uint64_t obj_;
  std::atomic<ExecEnv*> record_{nullptr};
  std::atomic<bool> queued_{false}, woke_{false}, release_{false};
  std::thread thread_;
};

TEST(WaitNotify, NotifyWakesTheNewestWaiterAndNotifyAllWakesEveryOne) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  Waiter oldest(obj, 0), middle(obj, 0), newest(obj, 0);
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  WaitNotify::notify(self.get(), obj, false);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  EXPECT_TRUE(newest.wokeWithin(5s));
  // Gives a wrongly woken waiter time to take the lock and report itself before the two negative
  // checks.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(middle.woke());
  EXPECT_FALSE(oldest.woke());
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  WaitNotify::notify(self.get(), obj, true);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  EXPECT_TRUE(middle.wokeWithin(5s));
  EXPECT_TRUE(oldest.wokeWithin(5s));
}

TEST(WaitNotify, AWaiterThatTimedOutIsSkipped) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  Waiter patient(obj, 0);
  // The newer waiter times out, but cannot re-enter while we hold the lock.
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  // The lock has to be free while hasty is constructed, because its thread must enter before it
  // can wait. releaseAll answers the number of holds dropped, here 1, and reacquire gets the same
  // count back.
  ASSERT_TRUE(Synchronization::releaseAll(self.get(), obj) == 1);
  Waiter hasty(obj, 20);
  ASSERT_TRUE(Synchronization::reacquire(self.get(), obj, 1));
  // BLOCKED shows that hasty's wait is over and it now wants the lock; a notify sent earlier could
  // find it still waiting.
  while (__atomic_load_n(&hasty.record()->threadState, __ATOMIC_ACQUIRE) != THREAD_STATE_BLOCKED) {
    std::this_thread::sleep_for(1ms);
  }
  // hasty is the newer waiter, so a notify that did not skip it would spend the single
  // notification there and leave patient asleep.
  WaitNotify::notify(self.get(), obj, false);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  EXPECT_TRUE(patient.wokeWithin(5s)) << "the notification reached the waiter still waiting";
  EXPECT_TRUE(hasty.wokeWithin(5s));
}

TEST(WaitNotify, AThinLockHeldTwiceKeepsTwoHoldsAcrossAWait) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  ASSERT_EQ(word(obj), 0x203u);
  // Nobody notifies, so the 5 ms timeout ends the wait. The wait inflates the lock, and the hold
  // count must carry over from the word to the monitor.
  ASSERT_TRUE(WaitNotify::wait(self.get(), obj, 5, true));
  ASSERT_TRUE(LockWord::isInflated(word(obj)));
  Monitor* m = Monitors::ofWord(word(obj));
  EXPECT_EQ(m->holds(), 2u);
  EXPECT_EQ(m->holder(), self.get());
  EXPECT_EQ(self->threadState, THREAD_STATE_RUNNABLE);
  EXPECT_EQ(self->lockObj, 0u);
  EXPECT_EQ(self->waitedCount, 1u);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  EXPECT_EQ(m->holds(), 0u);
}

TEST(WaitNotify, ATimedWaitLastsItsTimeInTimedWaiting) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  std::atomic<ExecEnv*> waiter{nullptr};
  std::atomic<int> seenState{-1};
  std::atomic<bool> done{false};
  Clock::duration took{};
  std::thread t([&] {
    ThreadRecord r;
    EXPECT_TRUE(Synchronization::enter(r.get(), obj));
    waiter = r.get();
    auto start = Clock::now();
    EXPECT_TRUE(WaitNotify::wait(r.get(), obj, 50, true));
    took = Clock::now() - start;
    done = true;
    EXPECT_TRUE(Synchronization::exit(r.get(), obj));
  });
  // Samples about once a millisecond, so a 50 ms wait offers dozens of chances to see the state.
  while (!done) {
    if (ExecEnv* w = waiter.load(); w != nullptr) {
      int s = __atomic_load_n(&w->threadState, __ATOMIC_ACQUIRE);
      if (s == THREAD_STATE_TIMED_WAITING) seenState = s;
    }
    std::this_thread::sleep_for(1ms);
  }
  t.join();
  EXPECT_EQ(seenState.load(), THREAD_STATE_TIMED_WAITING);
  EXPECT_GE(took, 50ms);
  EXPECT_LT(took, 250ms);
}

// Deterministic interleavings through the wait hook.
struct Interleaving {
  // The hook is a plain function without a context argument, so its state is static. reached and
  // proceed are not reset: another test in the same process would find them already set.
  static inline std::atomic<ExecEnv*> target{nullptr};
  static inline std::atomic<int> reached{0};
  static inline std::atomic<bool> proceed{false};
  // Stops only the target thread, and only just after its wait has timed out; other threads,
  // points and results pass straight through.
  static void hook(WaitPoint point, ExecEnv* self, int32_t result) noexcept {
    if (self != target.load() || point != WaitPoint::kWoken ||
        result != qkrn::os::Event::kTimedOut) {
      return;
    }
    reached = 1;
    while (!proceed) std::this_thread::sleep_for(1ms);
  }
};

// A notify that picks a waiter just as its wait times out sets the waiter's
// event; that set must not end the waiter's next wait at once.
TEST(WaitNotify, ANotifyRacingATimeoutLeavesNoStaleWakeUp) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  WaitNotify::setTestHook(&Interleaving::hook);
  Clock::duration secondWait{};
  std::thread t([&] {
    ThreadRecord r;
    Interleaving::target = r.get();
    EXPECT_TRUE(Synchronization::enter(r.get(), obj));
    EXPECT_TRUE(WaitNotify::wait(r.get(), obj, 20, true));
    // With no target, the timeout of the second wait runs past the hook and cannot disturb the
    // measured time.
    Interleaving::target = nullptr;
    auto start = Clock::now();
    EXPECT_TRUE(WaitNotify::wait(r.get(), obj, 300, true));
    secondWait = Clock::now() - start;
    EXPECT_TRUE(Synchronization::exit(r.get(), obj));
  });
  while (Interleaving::reached == 0) std::this_thread::sleep_for(1ms);
  // The waiter timed out but still reads as waiting: notify picks it.
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  // Must come after reached and before proceed: the waiter is parked between its timeout and the
  // rest of its wait, so the notification always lands in that gap.
  WaitNotify::notify(self.get(), obj, false);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  Interleaving::proceed = true;
  t.join();
  WaitNotify::setTestHook(nullptr);
  EXPECT_GE(secondWait, 250ms) << "the second wait ran its full time";
}

// A waiter picked by notify and then interrupted gives up the notification
// (it will throw); another waiter must get it.
TEST(WaitNotify, AnInterruptedNotifiedWaiterPassesTheNotificationOn) {
  ThreadRecord self;
  startMonitors(self.get());
  TestObjects objects;
  uint64_t obj = objects.make();
  Waiter older(obj, 0);
  Waiter newer(obj, 0);
  ASSERT_TRUE(Synchronization::enter(self.get(), obj));
  WaitNotify::notify(self.get(), obj, false);
  // The interrupt of the picked waiter, while the notifier still holds the
  // lock: flag first, then its event.
  __atomic_store_n(&newer.record()->interrupted, uint8_t{1}, __ATOMIC_RELEASE);
  qkrn::os::Event::set(newer.record()->interruptEvent);
  ASSERT_TRUE(Synchronization::exit(self.get(), obj));
  EXPECT_TRUE(newer.wokeWithin(5s));
  // Only one notification was sent and newer, as the newest waiter, was picked for it, so older
  // can wake only if it was handed on.
  EXPECT_TRUE(older.wokeWithin(5s)) << "the notification was passed on";
}

}  // namespace
