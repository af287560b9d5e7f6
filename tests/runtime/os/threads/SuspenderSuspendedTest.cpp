// A thread that suspends others may itself be suspended at any point of that
// work: thread C suspends A while A loops suspending and resuming B, then C
// suspends B as well. Every suspension must be acknowledged and every
// suspended thread must stand still, on two processors and on one (where the
// suspended suspender is always preempted mid-protocol). A suspender also
// stays suspendable while the thread it waits for cannot acknowledge yet
// (its signals blocked until the one who suspends the suspender lets it go).
// Each run is a child process with a watchdog, so a hang ends as a failure
// that names where it hung.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "runtime/os/OSThread.h"
#include "tests/runtime/os/threads/ThreadTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

using namespace std::chrono_literals;

constexpr int kRounds = 10'000;
// A round that makes no progress for this long is a hang.
constexpr auto kStallLimit = 30s;

struct Scenario {
  OSThread a{};
  OSThread b{};
  std::atomic<std::uint64_t> aRounds{0};
  std::atomic<std::uint64_t> bSpins{0};
  std::atomic<bool> stop{false};

  static void runA(void* self) noexcept {
    auto* s = static_cast<Scenario*>(self);
    while (!s->stop.load(std::memory_order_relaxed)) {
      OSThread::suspend(&s->b.suspendData);
      OSThread::resume(&s->b.suspendData);
      s->aRounds.fetch_add(1, std::memory_order_relaxed);
    }
  }
  static void runB(void* self) noexcept {
    auto* s = static_cast<Scenario*>(self);
    while (!s->stop.load(std::memory_order_relaxed)) {
      s->bSpins.fetch_add(1, std::memory_order_relaxed);
    }
  }
};

// The first `count` processors the process may run on, or an empty set when
// it may run on fewer.
std::vector<int> allowedProcessors(int count) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  std::vector<int> chosen;
  for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<int>(chosen.size()) < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) chosen.push_back(cpu);
  }
  if (static_cast<int>(chosen.size()) < count) chosen.clear();
  return chosen;
}

// The child's work: pins the process, runs the rounds and prints
// "rounds N frozenA N frozenB N" (how many rounds saw A, resp. B, stand still).
void runRounds(const std::vector<int>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : processors) CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    std::fprintf(stderr, "sched_setaffinity failed\n");
    _exit(2);
  }
  OSThread::initThreading();
  static Scenario scenario;
  OSThread::init(&scenario.a);
  OSThread::init(&scenario.b);
  if (OSThread::create(&scenario.b, Scenario::runB, &scenario, 128 * 1024, nullptr) != 0 ||
      OSThread::create(&scenario.a, Scenario::runA, &scenario, 128 * 1024, nullptr) != 0) {
    std::fprintf(stderr, "thread creation failed\n");
    _exit(2);
  }
  OSThread::resume(&scenario.b.suspendData);
  OSThread::resume(&scenario.a.suspendData);

  std::atomic<int> round{0};
  std::thread watchdog([&] {
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_for(20ms);
      const int now = round.load();
      if (now == kRounds) return;
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > kStallLimit) {
        std::fprintf(stderr, "hung in round %d\n", now);
        std::fflush(stderr);
        _exit(3);
      }
    }
  });
  watchdog.detach();

  int frozenA = 0;
  int frozenB = 0;
  std::minstd_rand random(20261217);
  for (int r = 0; r < kRounds; ++r) {
    // A short, varying pause, so C meets A at every point of its
    // suspend/resume pair.
    for (unsigned spin = random() % 512; spin > 0; --spin) __builtin_ia32_pause();
    OSThread::suspend(&scenario.a.suspendData);
    OSThread::suspend(&scenario.b.suspendData);
    const std::uint64_t a = scenario.aRounds.load();
    const std::uint64_t b = scenario.bSpins.load();
    for (int spin = 0; spin < 100; ++spin) __builtin_ia32_pause();
    if (scenario.aRounds.load() == a) ++frozenA;
    if (scenario.bSpins.load() == b) ++frozenB;
    OSThread::resume(&scenario.b.suspendData);
    OSThread::resume(&scenario.a.suspendData);
    round.store(r + 1);
  }
  std::printf("rounds %d frozenA %d frozenB %d\n", round.load(), frozenA, frozenB);
  std::fflush(stdout);
  // The threads are left running: the child ends with _exit, not by
  // unwinding them.
  _exit(0);
}

class SuspenderSuspended : public ::testing::TestWithParam<int> {};

TEST_P(SuspenderSuspended, EveryRoundAcknowledgedAndFrozenWithoutHanging) {
  const std::vector<int> processors = allowedProcessors(GetParam());
  if (processors.empty()) GTEST_SKIP() << "fewer than " << GetParam() << " processors allowed";
  qvm::testing::ChildResult result = qvm::testing::runInChild([&] { runRounds(processors); });
  ASSERT_TRUE(result.exited()) << "signal " << result.signal() << "\n" << result.err;
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  char expected[96];
  std::snprintf(expected, sizeof expected, "rounds %d frozenA %d frozenB %d\n", kRounds, kRounds,
                kRounds);
  EXPECT_EQ(result.out, expected);
}

// B blocks every signal until C lets it go; A suspends B and so waits for an
// acknowledgement that cannot come yet; C suspends A meanwhile, and only
// then lets B go. A suspender that waited with its own signals blocked would
// never acknowledge C, and C would never let B go.
struct Waiting {
  OSThread a{};
  OSThread b{};
  std::atomic<bool> bBlocked{false};
  std::atomic<bool> letBGo{false};
  std::atomic<bool> aWaiting{false};
  std::atomic<bool> aReturned{false};
  std::atomic<bool> stop{false};

  static void runA(void* self) noexcept {
    auto* w = static_cast<Waiting*>(self);
    while (!w->bBlocked.load()) sched_yield();
    w->aWaiting = true;
    OSThread::suspend(&w->b.suspendData);
    w->aReturned = true;
    OSThread::resume(&w->b.suspendData);
    while (!w->stop.load()) sched_yield();
  }
  static void runB(void* self) noexcept {
    auto* w = static_cast<Waiting*>(self);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    w->bBlocked = true;
    while (!w->letBGo.load()) sched_yield();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    while (!w->stop.load()) sched_yield();
  }
};

void runWaiting() {
  // A watchdog that needs no signal: every thread of the scenario may have
  // them blocked when it hangs.
  std::thread([] {
    std::this_thread::sleep_for(kStallLimit);
    std::fprintf(stderr, "hung\n");
    std::fflush(stderr);
    _exit(3);
  }).detach();
  OSThread::initThreading();
  static Waiting w;
  OSThread::init(&w.a);
  OSThread::init(&w.b);
  std::uint32_t aTid = 0;
  if (OSThread::create(&w.b, Waiting::runB, &w, 128 * 1024, nullptr) != 0 ||
      OSThread::create(&w.a, Waiting::runA, &w, 128 * 1024, &aTid) != 0) {
    std::fprintf(stderr, "thread creation failed\n");
    _exit(2);
  }
  OSThread::resume(&w.b.suspendData);
  OSThread::resume(&w.a.suspendData);
  // A sleeps: it waits for B's acknowledgement (it has nothing else to
  // sleep on).
  while (!w.aWaiting.load() || testing::taskState(aTid) != 'S') sched_yield();
  OSThread::suspend(&w.a.suspendData);
  const bool aStillWaited = !w.aReturned.load();
  w.letBGo = true;
  OSThread::resume(&w.a.suspendData);
  while (!w.aReturned.load()) sched_yield();
  std::printf("suspended while waiting %d, done\n", aStillWaited);
  std::fflush(stdout);
  _exit(0);
}

TEST(SuspenderWaiting, ASuspenderWaitingForAnAcknowledgementCanBeSuspended) {
  qvm::testing::ChildResult result = qvm::testing::runInChild([] { runWaiting(); });
  ASSERT_TRUE(result.exited()) << "signal " << result.signal() << "\n" << result.err;
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "suspended while waiting 1, done\n");
}

INSTANTIATE_TEST_SUITE_P(Processors, SuspenderSuspended, ::testing::Values(2, 1),
                         [](const auto& info) { return std::to_string(info.param) + "Cpus"; });

}  // namespace
}  // namespace qkrn::os
