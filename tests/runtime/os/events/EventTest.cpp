/*
 * Checks an event that threads wait on, in both kinds: a manual-reset event stays set until it is
 * reset, while an auto-reset event is cleared by the one wait or poll that sees it. The first
 * tests use a single thread and zero timeouts, the next ones release real waiters, and a long race
 * counts that no set is lost or seen twice. The deadline arithmetic is tested apart from the clock
 * with fixed times. The last tests cover the GC-aware twins, events on the heap and the fatal
 * error for destroying an event whose lock is held.
 */
#include "runtime/os/Event.h"

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::Event;

// Milliseconds on a clock that changes of the wall time do not move. The fraction is cut off, so
// only differences between two readings mean anything.
int64_t monotonicMillis() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// An initialised event that is destroyed at the end of the test.
struct ScopedEvent {
  Event event;
  // Initialises in place, because waiters and setters work on the address of this member for the
  // whole test.
  explicit ScopedEvent(bool manualReset) { Event::init(&event, manualReset); }
  ~ScopedEvent() { Event::destroy(&event); }
  Event* operator->() { return &event; }
  Event* get() { return &event; }
};

TEST(Event, InitialisedClearWithTheGivenKind) {
  for (bool manualReset : {false, true}) {
    ScopedEvent event(manualReset);
    EXPECT_EQ(event->manualReset, manualReset ? 1 : 0);
    EXPECT_EQ(event->signalled, 0);
  }
}

// Covers both kinds, clear and set. Only the manual-reset event that was set first is still set
// after the wait.
TEST(Event, ZeroTimeoutAnswersAtOnceAndConsumesOnlyAutoReset) {
  struct Case {
    bool manualReset;
    bool setFirst;
    int32_t result;
    bool setAfterwards;
  };
  const Case cases[] = {
      {false, false, Event::kTimedOut, false},
      {true, false, Event::kTimedOut, false},
      {false, true, Event::kSignalled, false},
      {true, true, Event::kSignalled, true},
  };
  for (const Case& c : cases) {
    ScopedEvent event(c.manualReset);
    if (c.setFirst) Event::set(event.get());
    int64_t before = monotonicMillis();
    EXPECT_EQ(Event::timedWait(event.get(), 0), c.result) << c.manualReset << c.setFirst;
    // The bound is far above what a wait of 0 ms needs, so a slow machine passes while a wait that
    // really blocks does not.
    EXPECT_LT(monotonicMillis() - before, 1000);
    EXPECT_EQ(event->signalled != 0, c.setAfterwards) << c.manualReset << c.setFirst;
  }
}

TEST(Event, PollConsumesAutoResetButNotManualReset) {
  struct Case {
    bool manualReset;
    bool polls[3];
  };
  // After one set, an auto-reset event answers true once and then false, a manual-reset event true
  // each time until the reset. For the first kind the reset meets an event that is already clear
  // and must do no harm.
  for (const Case& c : {Case{false, {true, false, false}}, Case{true, {true, true, true}}}) {
    ScopedEvent event(c.manualReset);
    EXPECT_FALSE(Event::poll(event.get()));
    Event::set(event.get());
    for (bool expected : c.polls) EXPECT_EQ(Event::poll(event.get()), expected);
    Event::reset(event.get());
    EXPECT_FALSE(Event::poll(event.get()));
  }
}

TEST(Event, SetManualResetReleasesEveryWaiterAndStaysSet) {
  ScopedEvent event(true);
  Event::set(event.get());
  // Two waits in a row on one thread: if the first consumed the set, the second would block for
  // good.
  EXPECT_EQ(Event::wait(event.get()), Event::kSignalled);
  EXPECT_EQ(Event::wait(event.get()), Event::kSignalled);

  Event::reset(event.get());
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (Event::wait(event.get()) == Event::kSignalled) released.fetch_add(1);
    });
  }
  // Needs no pause before it: a waiter that arrives after the set finds the event still set, so
  // all three return however the threads are scheduled.
  Event::set(event.get());
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_EQ(event->signalled, 1);
}

TEST(Event, OneSetReleasesExactlyOneOfTwoAutoResetWaiters) {
  ScopedEvent event(false);
  std::atomic<int> signalled{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      // A timeout instead of an endless wait lets the test fail rather than hang if a set goes
      // missing. The signalled count is raised before the finished count, so whoever sees a
      // finished waiter also sees its result.
      if (Event::timedWait(event.get(), 3000) == Event::kSignalled) signalled.fetch_add(1);
      finished.fetch_add(1);
    });
  }
  // Let both reach the condition, then set once.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Event::set(event.get());
  // At most 2 s, which is less than the waiters' 3 s, so the second waiter does not run into its
  // own timeout while this loop waits for the first.
  int64_t until = monotonicMillis() + 2000;
  while (finished.load() == 0 && monotonicMillis() < until) std::this_thread::yield();
  // Gives a second waiter that was wrongly released the time to show up in the counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(signalled.load(), 1);
  EXPECT_EQ(finished.load(), 1) << "the second waiter must keep waiting";
  Event::set(event.get());
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(signalled.load(), 2);
  // The second set was consumed by the second waiter, so nothing is left pending.
  EXPECT_EQ(event->signalled, 0);
}

TEST(Event, TimedWaitLastsAtLeastItsTimeout) {
  ScopedEvent event(false);
  for (int64_t timeout : {1, 20, 60}) {
    int64_t before = monotonicMillis();
    EXPECT_EQ(Event::timedWait(event.get(), timeout), Event::kTimedOut);
    int64_t waited = monotonicMillis() - before;
    EXPECT_GE(waited, timeout - 1) << timeout;  // millisecond clock granularity
  }
}

TEST(Event, DeadlineAddsSecondsAndCarriesNanoseconds) {
  struct Case {
    timespec now;
    int64_t timeout;
    timespec expected;
  };
  // A timeout is split into whole seconds and a rest: 1999 ms gives 1 s and 999 ms, and a start of
  // 1 ms past the second fills that up to a carry, hence 102 s and 0 ns. Whole seconds are limited
  // to 50000000 but the rest is kept. INT64_MAX ms ends in 807, so 250 ms plus 807 ms makes 1057
  // ms, which is one more second and 57 ms.
  const Case cases[] = {
      {{100, 0}, 0, {100, 0}},
      {{100, 0}, 1999, {101, 999'000'000}},
      {{100, 1'000'000}, 1999, {102, 0}},
      {{100, 500'000'000}, 1999, {102, 499'000'000}},
      {{100, 999'999'999}, 1, {101, 999'999}},
      {{7, 0}, 50'000'000'000, {50'000'007, 0}},
      {{7, 0}, 50'000'000'999, {50'000'007, 999'000'000}},
      {{7, 0}, 60'000'000'000, {50'000'007, 0}},
      {{7, 250'000'000}, INT64_MAX, {50'000'008, 57'000'000}},
  };
  for (const Case& c : cases) {
    timespec result = Event::deadlineAfter(c.now, c.timeout);
    EXPECT_EQ(result.tv_sec, c.expected.tv_sec) << c.timeout;
    EXPECT_EQ(result.tv_nsec, c.expected.tv_nsec) << c.timeout;
  }
}

TEST(Event, DeadlineReadsTheMonotonicClock) {
  timespec before, reading, after;
  clock_gettime(CLOCK_MONOTONIC, &before);
  // Taken between two direct readings of the clock, so it must lie between them. A deadline based
  // on the wall clock would fall outside.
  Event::deadline(&reading);
  clock_gettime(CLOCK_MONOTONIC, &after);
  auto nanos = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
  EXPECT_LE(nanos(before), nanos(reading));
  EXPECT_LE(nanos(reading), nanos(after));
}

// Short timed waits race with sets of an auto-reset event. The setter sets
// the event only while it is clear, so no set is merged into another: every
// set must be seen by exactly one wait answering "signalled", or still be
// pending at the end. A set lost by a timed-out waiter leaves the count short;
// a wait answering "signalled" without a set leaves a surplus.
TEST(Event, SetsRacingWithShortTimedWaitsAreEachSeenExactlyOnce) {
  constexpr int kWaiters = 3;
  constexpr int64_t kMinimumWaits = 100'000;
  ScopedEvent event(false);
  std::atomic<int64_t> waits{0};
  std::atomic<int64_t> seen{0};
  std::atomic<bool> stop{false};

  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&, w] {
      // A fixed seed for each thread keeps the choice of timeouts repeatable, while the threads
      // still differ from one another.
      std::minstd_rand random(1234 + w);
      while (!stop.load(std::memory_order_acquire)) {
        // Mostly 0 ms, which releases the mutex inside the wait and times
        // out at once: the widest window for a set to meet a timeout.
        unsigned pick = random() % 8;
        // Picks 0 to 5 give 0 ms, 6 gives 1 ms and 7 gives 2 ms.
        int64_t timeout = pick < 6 ? 0 : pick - 5;  // 0, 1 or 2 ms
        if (Event::timedWait(event.get(), timeout) == Event::kSignalled) seen.fetch_add(1);
        waits.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }

  std::minstd_rand random(99);
  int64_t sets = 0;
  // The loop ends on the number of waits and not of sets, so the waiters alone decide how long the
  // race lasts.
  while (waits.load(std::memory_order_relaxed) < kMinimumWaits) {
    if (random() % 512 == 0) {
      // Now and then pause up to 2 ms, so that waits of 1 and 2 ms expire
      // around the next set as well.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    // The flag is read under the event's own lock because waiters clear it at the same time.
    Event::lock(event.get());
    bool clear = event->signalled == 0;
    Event::unlock(event.get());
    if (clear) {  // only this thread sets, so the flag is still clear
      Event::set(event.get());
      ++sets;
    } else {
      std::this_thread::yield();
    }
  }
  // Set only after the last set was made. Waiters need no wake-up, since their waits last 2 ms at
  // most before they look at the flag again.
  stop.store(true, std::memory_order_release);
  for (std::thread& waiter : waiters) waiter.join();

  EXPECT_GE(waits.load(), kMinimumWaits);
  // Guards against an empty success: with hardly any sets the balance below would hold without a
  // race having taken place.
  EXPECT_GT(sets, kMinimumWaits / 10);
  // The flag counts as 1 for a set that no wait has consumed. It is read without the lock, which
  // is fine once the waiters have been joined.
  EXPECT_EQ(seen.load() + event->signalled, sets);
}

TEST(Event, GCAwareTwinsBehaveAsPlainInsideBalancedRegions) {
  GCSafeCounter counter;
  Event event;
  Event::init_gc_aware(&event, false);
  EXPECT_EQ(Event::timedWait_gc_aware(&event, 0), Event::kTimedOut);
  Event::set_gc_aware(&event);
  EXPECT_EQ(Event::timedWait_gc_aware(&event, 0), Event::kSignalled);
  EXPECT_EQ(Event::timedWait_gc_aware(&event, 0), Event::kTimedOut);
  Event::set_gc_aware(&event);
  EXPECT_EQ(Event::wait_gc_aware(&event), Event::kSignalled);
  Event::set_gc_aware(&event);
  Event::reset_gc_aware(&event);
  // The plain poll, which adds no region to the count checked at the end.
  EXPECT_FALSE(Event::poll(&event));
  Event::lock_gc_aware(&event);
  Event::unlock_gc_aware(&event);
  timespec now;
  Event::deadline_gc_aware(&now);
  EXPECT_GT(now.tv_sec, 0);
  Event::destroy_gc_aware(&event);
  EXPECT_EQ(counter.enters(), 13);  // one region per call
  EXPECT_TRUE(counter.balanced());
}

TEST(Event, NewEventFillsTheSlotAndDeleteLeavesIt) {
  Event* slot = nullptr;
  // The new event is returned and also stored in the slot. It is of the auto-reset kind, as the
  // two polls after one set show.
  Event* event = Event::newEvent(&slot);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(slot, event);
  EXPECT_EQ(Event::get(&slot), event);
  EXPECT_EQ(event->manualReset, 0);
  EXPECT_EQ(event->signalled, 0);
  Event::set(event);
  EXPECT_TRUE(Event::poll(event));
  EXPECT_FALSE(Event::poll(event));
  Event::deleteEvent(&slot);
  // Only the pointer value is compared. The slot is not cleared, so it must not be used to reach
  // the event after the delete.
  EXPECT_EQ(slot, event);
}

TEST(EventDeathTest, DestroyingAHeldEventIsAFatalOSFailure) {
  // The block runs in a process of its own, which must end with code 9 and write this message to
  // standard error. Destroying a locked mutex is reported as EBUSY, which is errno 16. The pattern
  // accepts whatever number follows the source name.
  EXPECT_EXIT(
      {
        Event event;
        Event::init(&event, false);
        Event::lock(&event);
        Event::destroy(&event);
      },
      testing::ExitedWithCode(9),
      "runtime error at runtime/os/Event:[0-9]+\n"
      "Unexpected OS failure: pthread_mutex_destroy\\(\\) failed: Device or resource busy "
      "\\(errno 16\\)\n");
}

}  // namespace
