// Stopping and resuming attached kernel threads: polling loops, GC-safe
// waiters, threads suspended through Thread.suspend while unsafe and while
// safe, a late non-polling spinner and a thread in the PROHIBITED state.
#include "runtime/memory/gc/StopTheWorld.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/Event.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/testing/ChildProcess.h"

namespace gctest {
namespace {

using qkrn::memory::gc::GCPoints;
using qkrn::memory::gc::StopTheWorld;
using qkrn::memory::gc::ThreadSuspension;
using qkrn::memory::gc::sections::runGCSafe;

constexpr int kRsp = 4;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text after the first line that starts with `prefix`, and that line's
// words after the prefix.
bool splitAt(const std::string& text, const std::string& prefix, std::string* line,
             std::string* rest) {
  const size_t at = text.rfind(prefix, 0) == 0 ? 0 : text.find("\n" + prefix);
  if (at == std::string::npos) return false;
  const size_t start = at == 0 ? 0 : at + 1;
  const size_t end = text.find('\n', start);
  if (end == std::string::npos) return false;
  *line = text.substr(start, end - start);
  *rest = text.substr(end + 1);
  return true;
}

// Blocks GC-safe on an event until the test ends, as a thread waiting for a
// monitor or sleeping does. A region entry marks the thread safe before its
// entry poll, and a stop armed in between holds the thread at that poll; the
// body therefore counts its progress inside the region, once the entry poll
// has passed, and `settled` waits for that.
struct SafeWaiter {
  qkrn::os::Event event{};
  SafeWaiter() { qkrn::os::Event::init(&event, true); }
  ~SafeWaiter() { qkrn::os::Event::destroy(&event); }
  Mutator::Body body() {
    return [this](Mutator& m) {
      runGCSafe([&] {
        m.progress.fetch_add(1);
        qkrn::os::Event::wait(&event);
      });
    };
  }
  static bool settled(const Mutator& m) {
    return m.progress.load() > 0 && qkrn::memory::gc::sections::GCSafe::isSafe(m.ee());
  }
  // Set on every exit path of a test, so the waiters end and can be joined.
  struct Release {
    SafeWaiter& waiter;
    ~Release() { qkrn::os::Event::set(&waiter.event); }
  };
};

// Stops the world for a scope and restarts it however the scope ends: a
// failed assertion must not leave threads stopped (and the thread-list lock
// held) for the watchdog to find.
class StoppedWorld {
 public:
  StoppedWorld() { StopTheWorld::stopAll(); }
  ~StoppedWorld() { restart(); }
  StoppedWorld(const StoppedWorld&) = delete;
  StoppedWorld& operator=(const StoppedWorld&) = delete;
  void restart() {
    if (!stopped_) return;
    stopped_ = false;
    StopTheWorld::restartAll();
  }

 private:
  bool stopped_ = true;
};

// Counts without ever polling, in the state the body sets.
Mutator::Body spinner(uint8_t state) {
  return [state](Mutator& m) {
    __atomic_store_n(&m.ee()->memoryManagerData[0xc8], state, __ATOMIC_SEQ_CST);
    while (!m.stop.load(std::memory_order_acquire)) m.progress.fetch_add(1);
    __atomic_store_n(&m.ee()->memoryManagerData[0xc8], uint8_t{GC_SAFETY_UNSAFE}, __ATOMIC_SEQ_CST);
  };
}

// Whether the thread's counter stays still for a while.
bool frozen(const Mutator& m, int milliseconds = 5) {
  const uint64_t before = m.progress.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return m.progress.load() == before;
}
bool advances(const Mutator& m) {
  const uint64_t before = m.progress.load();
  return waitFor([&] { return m.progress.load() > before + 2; });
}

class StopTheWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startThreadLayer();
    StopTheWorld::init();
  }
  void TearDown() override {
    StopTheWorld::setSuspendLateThreads(false);
    GCPoints::setSingleTrapPage(true);
  }
};

// Every cycle: each polling thread reports once and stays still while the
// world is stopped; safe waiters are not counted; all run again afterwards.
TEST_F(StopTheWorldTest, PollingThreadsStopOnceAndRunAgainEveryCycle) {
  // The watchdog ends a run that hangs; a loaded machine only makes it slow.
  Watchdog dog("stop and restart cycles", fullScale() ? 600 : 120);
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "shared trap page" : "a trap page per thread");
    GCPoints::setSingleTrapPage(single);
    // 16 pollers, 8 waiters and 10,000 cycles at full scale.
    const int kPollers = fullScale() ? 16 : 4;
    const int kCycles = fullScale() ? 10000 : 100;
    SafeWaiter waiter;
    std::vector<std::unique_ptr<Mutator>> pollers, waiters;
    SafeWaiter::Release release{waiter};
    for (int i = 0; i < kPollers; ++i) pollers.push_back(std::make_unique<Mutator>(pollingLoop()));
    for (int i = 0; i < (fullScale() ? 8 : 3); ++i) {
      waiters.push_back(std::make_unique<Mutator>(waiter.body()));
    }
    // Past their entry polls, the waiters are neither counted nor stopped.
    ASSERT_TRUE(waitFor([&] {
      for (auto& w : waiters)
        if (!SafeWaiter::settled(*w)) return false;
      return true;
    }));
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      StoppedWorld world;
      ASSERT_EQ(StopTheWorld::lastCountedThreads(), kPollers) << "cycle " << cycle;
      ASSERT_EQ(StopTheWorld::stoppedCount(), kPollers) << "cycle " << cycle;
      if (cycle % (kCycles / 5) == 0) {
        for (auto& p : pollers) {
          EXPECT_TRUE(frozen(*p, 2));
          // The trap path saved the registers the stack scan reads.
          EXPECT_EQ(p->ee()->stackEnd, p->ee()->regDump[kRsp]);
          EXPECT_GE(p->ee()->stackEnd, p->ee()->stackBase);
          EXPECT_LT(p->ee()->stackEnd, p->ee()->stackStart);
        }
      }
      world.restart();
      if (cycle % (kCycles / 5) == 0) {
        for (auto& p : pollers) EXPECT_TRUE(advances(*p));
      }
    }
  }
}

// Machine-code loops polling through the slow trap address, or through the
// fast one after saving their registers, as compiled code does; they answer
// a mask of the registers that lost their value (tests/runtime/memory/
// gcpoints/PollLoops.S).
extern "C" uint64_t pollLoop(qkrn::thread::ExecEnv* ee, uint64_t* iterations, const uint8_t* stop,
                             uint64_t fast);

// Each cycle of many: machine-code pollers (both trap addresses), GC-safe
// sleepers, two threads suspended through Thread.suspend (one unsafe, one
// safe) and threads starting and ending throughout. Every counted thread
// reports once, the pollers stay still while stopped and run again after
// the restart, the suspended threads stay suspended until resumed, and no
// poller loses a register. 10,000 cycles with 16 pollers at full scale.
TEST_F(StopTheWorldTest, MachineCodePollersSleepersSuspendedTargetsAndChurnEveryCycle) {
  Watchdog dog("machine-code pollers", fullScale() ? 900 : 120);
  const int kPollers = fullScale() ? 16 : 4;
  const int kCycles = fullScale() ? 10000 : 200;
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "shared trap page" : "a trap page per thread");
    GCPoints::setSingleTrapPage(single);
    uint8_t stop = 0;
    std::vector<uint64_t> iterations(kPollers, 0);
    std::vector<uint64_t> masks(kPollers, ~uint64_t{0});
    std::vector<std::unique_ptr<Mutator>> pollers, sleepers;
    for (int i = 0; i < kPollers; ++i) {
      pollers.push_back(std::make_unique<Mutator>(
          [&, i](Mutator& m) { masks[i] = pollLoop(m.ee(), &iterations[i], &stop, i % 2); }));
    }
    for (int i = 0; i < 4; ++i) {
      sleepers.push_back(std::make_unique<Mutator>([](Mutator& m) {
        while (!m.stop.load(std::memory_order_acquire)) {
          runGCSafe([] { std::this_thread::sleep_for(std::chrono::microseconds(300)); });
          m.progress.fetch_add(1);
        }
      }));
    }
    Mutator unsafe(pollingLoop());
    Mutator safe(spinner(GC_SAFETY_SAFE));
    // Whatever ends the scope, the pollers are told to stop and the
    // suspended threads are resumed before their records go.
    struct Release {
      uint8_t* stop;
      Mutator* targets[2];
      bool suspended = false;
      ~Release() {
        __atomic_store_n(stop, 1, __ATOMIC_RELEASE);
        if (!suspended) return;
        for (Mutator* m : targets) ThreadSuspension::resume(m->ee());
      }
    } release{&stop, {&unsafe, &safe}};
    ASSERT_TRUE(advances(unsafe));
    ASSERT_TRUE(advances(safe));
    ThreadSuspension::suspend(unsafe.ee());
    ThreadSuspension::suspend(safe.ee());
    release.suspended = true;
    auto count = [&](int i) { return __atomic_load_n(&iterations[i], __ATOMIC_ACQUIRE); };
    ASSERT_TRUE(waitFor([&] {
      for (int i = 0; i < kPollers; ++i)
        if (count(i) == 0) return false;
      return true;
    }));
    // The suspended unsafe thread runs into the trap once and blocks there.
    StopTheWorld::stopAll();
    const int settling = StopTheWorld::lastCountedThreads();
    StopTheWorld::restartAll();
    EXPECT_GE(settling, kPollers + 1);
    EXPECT_LE(settling, kPollers + 1 + 4);
    EXPECT_EQ(ThreadSuspension::state(unsafe.ee()), StopTheWorld::BLOCKED_AT_GC_POINT);
    const uint64_t unsafeAt = unsafe.progress.load();
    const uint64_t safeAt = safe.progress.load();

    // Threads start and end throughout; the churn ends with the scope, also
    // when an assertion leaves it.
    struct Churn {
      std::atomic<bool> over{false};
      std::atomic<int> churned{0};
      std::thread thread{[this] {
        while (!over.load()) {
          Mutator m(pollingLoop());
          ++churned;
        }
      }};
      void end() {
        over = true;
        if (thread.joinable()) thread.join();
      }
      ~Churn() { end(); }
    } churn;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      StopTheWorld::stopAll();
      // Sleepers between two sleeps and a churning thread may be counted
      // too (they report at their region's entry poll); every counted one
      // reported, and the suspended unsafe thread stays inside its handler.
      const int counted = StopTheWorld::lastCountedThreads();
      const int inside = StopTheWorld::stoppedCount();
      const bool sample = cycle % (kCycles / 10) == 0;
      std::vector<uint64_t> stopped(kPollers);
      std::vector<uint64_t> later(kPollers);
      if (sample) {
        for (int i = 0; i < kPollers; ++i) stopped[i] = count(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int i = 0; i < kPollers; ++i) later[i] = count(i);
      }
      StopTheWorld::restartAll();
      ASSERT_GE(counted, kPollers) << "cycle " << cycle;
      ASSERT_LE(counted, kPollers + 5) << "cycle " << cycle;
      // Sleepers and the churning thread that enter their region while the
      // points are armed wait at its entry poll, inside the handler but
      // never counted.
      ASSERT_GE(inside, counted + 1) << "cycle " << cycle;
      ASSERT_LE(inside, counted + 1 + 4 + 1) << "cycle " << cycle;
      if (sample) {
        for (int i = 0; i < kPollers; ++i) {
          EXPECT_EQ(later[i], stopped[i])
              << "poller " << i << " ran while stopped, cycle " << cycle;
          EXPECT_TRUE(waitFor([&] { return count(i) > stopped[i]; }))
              << "poller " << i << " did not run again, cycle " << cycle;
        }
        for (auto& sleeper : sleepers) EXPECT_TRUE(advances(*sleeper));
      }
    }
    churn.end();
    EXPECT_GT(churn.churned.load(), 0);
    EXPECT_EQ(unsafe.progress.load(), unsafeAt);
    EXPECT_EQ(safe.progress.load(), safeAt);
    EXPECT_EQ(ThreadSuspension::state(unsafe.ee()), StopTheWorld::BLOCKED_AT_GC_POINT);
    EXPECT_EQ(ThreadSuspension::state(safe.ee()), StopTheWorld::SUSPENDED_BY_OS);
    ThreadSuspension::resume(unsafe.ee());
    ThreadSuspension::resume(safe.ee());
    release.suspended = false;
    EXPECT_TRUE(advances(unsafe));
    EXPECT_TRUE(advances(safe));
    __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    pollers.clear();
    for (int i = 0; i < kPollers; ++i) EXPECT_EQ(masks[i], 0u) << "poller " << i << std::hex;
  }
}

// A region entry marks the thread safe first and polls second. When the stop
// arms the points in between, the thread is not counted (it is safe), yet its
// entry poll holds it inside the handler until the restart, without a report
// and with the roots it recorded left as they were; then it runs again. The
// thread here is safe when the stop counts and polls only once the points
// are armed, as a thread descheduled between the two steps does.
TEST_F(StopTheWorldTest, AThreadSafeBeforeTheStopIsHeldAtItsEntryPollUncounted) {
  Watchdog dog("entry poll", 60);
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "shared trap page" : "a trap page per thread");
    GCPoints::setSingleTrapPage(single);
    std::atomic<bool> armed{false};
    std::atomic<bool> polled{false};
    Mutator poller(pollingLoop());
    Mutator entering([&](Mutator& m) {
      ExecEnv* ee = m.ee();
      ee->enterGCSafeRegion();
      m.progress.fetch_add(1);
      while (!armed.load(std::memory_order_acquire) && !m.stop.load()) std::this_thread::yield();
      ee->gcPoll();
      polled = true;
      ee->leaveGCSafeRegion();
      pollingLoop()(m);
    });
    // However the test ends, the thread is let go.
    struct Release {
      std::atomic<bool>& armed;
      ~Release() { armed = true; }
    } release{armed};
    ASSERT_TRUE(waitFor([&] { return entering.progress.load() > 0; }));
    ASSERT_TRUE(advances(poller));
    ExecEnv* ee = entering.ee();
    const uint64_t stackEnd = ee->stackEnd;
    const uint64_t rsp = ee->regDump[kRsp];

    StoppedWorld world;
    EXPECT_EQ(StopTheWorld::lastCountedThreads(), 1);
    armed = true;
    ASSERT_TRUE(waitFor([] { return StopTheWorld::stoppedCount() == 2; }))
        << StopTheWorld::stoppedCount();
    EXPECT_FALSE(polled.load());
    EXPECT_EQ(ee->gcSafetyState(), GC_SAFETY_SAFE);
    EXPECT_EQ(ee->memoryManagerData[0xc9], 0) << "shouldSignalToGC";
    EXPECT_EQ(ee->stackEnd, stackEnd);
    EXPECT_EQ(ee->regDump[kRsp], rsp);
    EXPECT_TRUE(frozen(poller));
    world.restart();

    EXPECT_TRUE(waitFor([&] { return polled.load(); }));
    EXPECT_TRUE(advances(entering));
    EXPECT_TRUE(waitFor([] { return StopTheWorld::stoppedCount() == 0; }))
        << StopTheWorld::stoppedCount();
    // Unsafe and polling now, it is counted and reports like the poller.
    StoppedWorld again;
    EXPECT_EQ(StopTheWorld::lastCountedThreads(), 2);
    EXPECT_EQ(StopTheWorld::stoppedCount(), 2);
  }
}

// Threads starting and ending between stops, and a thread whose stack has
// not started, never hold a stop up.
TEST_F(StopTheWorldTest, ThreadsComingAndGoingAndUnstartedThreadsAreNotWaitedFor) {
  Watchdog dog("churn", 60);
  std::atomic<bool> over{false};
  std::thread churn([&] {
    while (!over.load()) Mutator m(pollingLoop());
  });
  Mutator unstarted([](Mutator& m) {
    m.ee()->stackStart = 0;
    while (!m.stop.load()) m.progress.fetch_add(1);
  });
  for (int cycle = 0; cycle < 300; ++cycle) {
    StopTheWorld::stopAll();
    EXPECT_LE(StopTheWorld::lastCountedThreads(), 1);
    StopTheWorld::restartAll();
  }
  over = true;
  churn.join();
}

TEST_F(StopTheWorldTest, SuspendedThreadsStaySuspendedAcrossCollections) {
  Watchdog dog("suspension", 60);
  Mutator unsafe(pollingLoop());
  Mutator safe(spinner(GC_SAFETY_SAFE));
  ASSERT_TRUE(advances(unsafe));
  ASSERT_TRUE(advances(safe));
  ThreadSuspension::suspend(unsafe.ee());
  ThreadSuspension::suspend(safe.ee());
  EXPECT_EQ(ThreadSuspension::state(unsafe.ee()), StopTheWorld::SUSPENDED_BY_OS);
  EXPECT_TRUE(frozen(unsafe));
  EXPECT_TRUE(frozen(safe));

  // The unsafe one is let run into the trap, reports, and blocks there; the
  // safe one is not counted and stays suspended by the system.
  StopTheWorld::stopAll();
  EXPECT_EQ(StopTheWorld::lastCountedThreads(), 1);
  EXPECT_EQ(ThreadSuspension::state(unsafe.ee()), StopTheWorld::BLOCKED_AT_GC_POINT);
  EXPECT_EQ(ThreadSuspension::state(safe.ee()), StopTheWorld::SUSPENDED_BY_OS);
  StopTheWorld::restartAll();
  EXPECT_TRUE(frozen(unsafe, 20));
  EXPECT_TRUE(frozen(safe, 20));

  // A second collection passes the blocked thread over.
  StopTheWorld::stopAll();
  EXPECT_EQ(StopTheWorld::lastCountedThreads(), 0);
  StopTheWorld::restartAll();

  ThreadSuspension::resume(unsafe.ee());
  ThreadSuspension::resume(safe.ee());
  EXPECT_EQ(ThreadSuspension::state(unsafe.ee()), StopTheWorld::NOT_SUSPENDED);
  EXPECT_TRUE(advances(unsafe));
  EXPECT_TRUE(advances(safe));
  StopTheWorld::stopAll();
  EXPECT_EQ(StopTheWorld::lastCountedThreads(), 1);
  StopTheWorld::restartAll();
}

// A counted thread that never polls is suspended after the time-out and
// scanned from its signal context; the restart resumes it.
TEST_F(StopTheWorldTest, ALateSpinnerIsSuspendedAndScannedFromItsSignalContext) {
  Watchdog dog("late suspension", 60);
  StopTheWorld::setSuspendLateThreads(true, 50);
  Mutator late(spinner(GC_SAFETY_UNSAFE));
  ASSERT_TRUE(advances(late));
  const auto start = std::chrono::steady_clock::now();
  StopTheWorld::stopAll();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  ExecEnv* ee = late.ee();
  EXPECT_TRUE(ee->testTag(EXECENV_TAG_GC_SUSPENDED));
  EXPECT_TRUE(ee->testTag(EXECENV_TAG_LATE_SUSPENDED));
  EXPECT_EQ(ee->memoryManagerData[0xc9], 0) << "shouldSignalToGC";
  EXPECT_EQ(ee->stackEnd, ee->regDump[kRsp]);
  EXPECT_GE(ee->stackEnd, ee->stackBase);
  EXPECT_LT(ee->stackEnd, ee->stackStart);
  EXPECT_TRUE(frozen(late));
  StopTheWorld::restartAll();
  EXPECT_FALSE(ee->testTag(EXECENV_TAG_GC_SUSPENDED | EXECENV_TAG_LATE_SUSPENDED));
  EXPECT_TRUE(advances(late));
}

// A thread in the PROHIBITED state is resumed after the late pass and ends
// the stop by leaving the state: it reports once through the trap path, which
// saves its registers.
TEST_F(StopTheWorldTest, AProhibitedThreadReportsOnceWhenItLeavesTheState) {
  Watchdog dog("prohibited region", 60);
  StopTheWorld::setSuspendLateThreads(true, 50);
  std::atomic<bool> leave{false};
  std::atomic<bool> inside{false};
  Mutator prohibited([&](Mutator& m) {
    StopTheWorld::enterProhibited(m.ee());
    inside = true;
    while (!leave.load()) m.progress.fetch_add(1);
    StopTheWorld::leaveProhibited(m.ee());
    pollingLoop()(m);
  });
  ASSERT_TRUE(waitFor([&] { return inside.load(); }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    leave = true;
  });
  StopTheWorld::stopAll();
  releaser.join();
  ExecEnv* ee = prohibited.ee();
  EXPECT_EQ(ee->gcSafetyState(), GC_SAFETY_UNSAFE);
  EXPECT_EQ(StopTheWorld::stoppedCount(), 1);
  EXPECT_EQ(ee->memoryManagerData[0xc9], 0) << "shouldSignalToGC";
  EXPECT_FALSE(ee->testTag(EXECENV_TAG_GC_SUSPENDED | EXECENV_TAG_LATE_SUSPENDED));
  EXPECT_EQ(ee->stackEnd, ee->regDump[kRsp]);
  EXPECT_TRUE(frozen(prohibited));
  StopTheWorld::restartAll();
  EXPECT_TRUE(advances(prohibited));
}

// The detailed safe-point log of a fixed scenario, thread ids replaced by
// their roles: one polling thread, one GC-safe waiter, one unstarted record.
TEST_F(StopTheWorldTest, TheDetailedLogOfAFixedScenario) {
  auto result = qvm::testing::runInChild([] {
    GCPoints::setLoggingLevel("detailed");
    SafeWaiter waiter;
    Mutator poller(pollingLoop());
    Mutator safe(waiter.body());
    Mutator unstarted([](Mutator& m) {
      m.ee()->stackStart = 0;
      while (!m.stop.load()) std::this_thread::yield();
    });
    while (!SafeWaiter::settled(safe)) std::this_thread::yield();
    std::printf("P=%X S=%X U=%X state=%d\n", poller.tid(), safe.tid(), unstarted.tid(),
                poller.ee()->threadState);
    std::fflush(stdout);
    StopTheWorld::stopAll();
    StopTheWorld::restartAll();
    advances(poller);
    std::fflush(stdout);
    GCPoints::setLoggingLevel("none");
    GCPoints::setLogSafePoints(false);
    qkrn::os::Event::set(&waiter.event);
  });
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  std::string line, out;
  ASSERT_TRUE(splitAt(result.out, "P=", &line, &out)) << result.out;
  char p[16], s[16], u[16];
  int state = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "P=%15s S=%15s U=%15s state=%d", p, s, u, &state), 4);
  for (auto [id, name] : {std::pair{p, "P"}, {s, "S"}, {u, "U"}})
    out = replaceAll(out, std::string("Thread ") + id + " ", std::string("Thread ") + name + " ");
  // Lines of threads other than the three (the test's own) are dropped.
  std::string mine;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Thread ", 0) == 0 && line.size() > 8 && line[8] != ' ') continue;
    mine += line + "\n";
  }
  // The trap handler's lines and the poller's report may interleave with
  // the collector's own lines, so both are checked apart.
  const std::string collector =
      "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\n"
      "GC points online\n"
      "Thread P is counted. state = " +
      std::to_string(state) + "\n" +
      "Thread S is in safe state, so it is not counted.\n"
      "Thread U shouldn't be suspended by GC.\n"
      "1 of threads are in unsafe state and should be scanned by GC\n"
      "There were no late threads.\n"
      "GC points offline\n"
      "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n";
  std::string collectorLines, poller;
  std::istringstream again(mine);
  for (std::string line; std::getline(again, line);) {
    if (line.rfind("Thread P is counted", 0) != 0 &&
        (line.rfind("Thread P ", 0) == 0 || line.find("gc-point handler") != std::string::npos)) {
      poller += line + "\n";
    } else {
      collectorLines += line + "\n";
    }
  }
  EXPECT_EQ(collectorLines, collector) << result.out;
  EXPECT_EQ(poller,
            "Entering gc-point handler\n"
            "Thread P notifies GC\n"
            "Thread P is waiting for GC\n"
            "Leaving gc-point handler\n")
      << result.out;
}

TEST_F(StopTheWorldTest, SuspensionLogsItsIgnoredCases) {
  auto result = qvm::testing::runInChild([] {
    Mutator target(pollingLoop());
    const uint32_t me = qkrn::os::OSThread::currentTid();
    std::printf("T=%X M=%X\n", target.tid(), me);
    std::fflush(stdout);
    GCPoints::setLogSafePoints(true);
    ThreadSuspension::suspend(target.ee());
    ThreadSuspension::suspend(target.ee());
    ThreadSuspension::resume(target.ee());
    Mutator self([](Mutator& m) {
      ThreadSuspension::resume(m.ee());
      std::printf("self=%X\n", m.tid());
      std::fflush(stdout);
    });
    self.join();
    std::fflush(stdout);
    GCPoints::setLogSafePoints(false);
  });
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  std::string line, out;
  ASSERT_TRUE(splitAt(result.out, "T=", &line, &out)) << result.out;
  char target[16], me[16];
  ASSERT_EQ(std::sscanf(line.c_str(), "T=%15s M=%15s", target, me), 2);
  out = replaceAll(out, std::string("Thread ") + target + " ", "Thread T ");
  std::string selfLine, after;
  ASSERT_TRUE(splitAt(out, "self=", &selfLine, &after)) << out;
  out = replaceAll(out.substr(0, out.size() - after.size() - selfLine.size() - 1),
                   "Thread " + selfLine.substr(5) + " ", "Thread M ");
  EXPECT_EQ(out,
            "Thread T suspend impl entered\n"
            "Thread T externally suspended\n"
            "Thread T suspend impl leaving\n"
            "Thread T suspend impl entered\n"
            "Thread T multiple suspended, ignoring\n"
            "Thread T suspend impl leaving\n"
            "Thread T resume impl entered\n"
            "Thread T resumed externally by OS\n"
            "Thread T resume impl leaving\n"
            "Thread M resume impl entered\n"
            "Thread M ignores self-resume\n");
}

}  // namespace
}  // namespace gctest
