// A thread that suspends others may itself be suspended at any point of that
// work: thread C suspends A while A loops suspending and resuming B, then C
// suspends B as well. Every suspension must be acknowledged and every
// suspended thread must stand still, on two processors and on one (where the
// suspended suspender is always preempted mid-protocol). Each run is a child
// process with a watchdog, so a hang ends as a failure that names its round.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "runtime/os/OSThread.h"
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

INSTANTIATE_TEST_SUITE_P(Processors, SuspenderSuspended, ::testing::Values(2, 1),
                         [](const auto& info) { return std::to_string(info.param) + "Cpus"; });

}  // namespace
}  // namespace qkrn::os
