// Suspension under load with real signals: eight targets spin in a
// lock-free loop, one more loops on a failing open(), and four suspenders
// stop and resume them (often the same target at once, so suspensions nest).
// While any suspension is outstanding the target's counter stands still; its
// saved instruction pointer lies in the loop and its stack pointer in its
// stack; the failing open always reads ENOENT, whatever interrupts it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSThread.h"

extern "C" {
void spinLoop(std::uint64_t* counter, const volatile std::uint8_t* stop);
extern const char spinLoop_loopStart[];
extern const char spinLoop_loopEnd[];
}

namespace qkrn::os {
namespace {

struct Target {
  OSThread thread{};
  alignas(8) std::uint64_t counter = 0;
  volatile std::uint8_t stop = 0;
  std::atomic<std::uint64_t> wrongErrno{0};
  bool opens = false;

  static void run(void* self) noexcept {
    auto* t = static_cast<Target*>(self);
    if (!t->opens) {
      spinLoop(&t->counter, &t->stop);
      return;
    }
    while (t->stop == 0) {
      errno = 0;
      int fd = ::open("/nonexistent/qvm-suspension-stress", O_RDONLY);
      if (fd >= 0) ::close(fd);
      // errno is read again and again after the call, so that most
      // suspensions land between the failure and a read of its number.
      for (int i = 0; i < 2000; ++i) {
        asm volatile("" ::: "memory");
        if (fd >= 0 || errno != ENOENT) {
          t->wrongErrno.fetch_add(1, std::memory_order_relaxed);
          break;
        }
      }
      __atomic_fetch_add(&t->counter, 1, __ATOMIC_RELAXED);
    }
  }
  std::uint64_t count() const { return __atomic_load_n(&counter, __ATOMIC_RELAXED); }
};

struct Failures {
  std::atomic<std::uint64_t> moved{0};
  std::atomic<std::uint64_t> ripOutside{0};
  std::atomic<std::uint64_t> rspOutside{0};
};

TEST(SuspensionStress, FrozenWhileSuspendedAndCountedAcrossConcurrentSuspenders) {
  OSThread::initThreading();
  constexpr int kSpinners = 8;
  constexpr int kSuspenders = 4;
  const char* pairsText = std::getenv("QVM_SUSPENSION_PAIRS");
  const int pairsPerSuspender = (pairsText != nullptr ? std::atoi(pairsText) : 20000) / kSuspenders;

  std::vector<Target> targets(kSpinners + 1);
  targets[kSpinners].opens = true;
  for (Target& t : targets) {
    OSThread::init(&t.thread);
    ASSERT_EQ(OSThread::create(&t.thread, Target::run, &t, 128 * 1024, nullptr), 0);
    OSThread::resume(&t.thread.suspendData);
  }
  // Every target is in its loop before the first suspension: on a machine
  // with few cores a new thread may not have reached it yet, and its saved
  // instruction pointer would lie in the thread's start.
  for (Target& t : targets) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (t.count() == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(t.count(), 0u) << "a target never started";
  }
  Failures failures;
  std::atomic<std::uint64_t> pairs{0};
  auto suspender = [&](int id) {
    std::mt19937 random(static_cast<unsigned>(1234 + id));
    for (int i = 0; i < pairsPerSuspender; ++i) {
      // One target in four is the shared one, so suspensions of it nest.
      const std::size_t index = random() % 4 == 0 ? 0 : random() % targets.size();
      Target& t = targets[index];
      OSThread::suspend(&t.thread.suspendData);
      const std::uint64_t before = t.count();
      thread::ThreadContext context;
      OSThread::getSavedContext(&context, &t.thread.suspendData);
      for (int spin = 0; spin < 200; ++spin) __builtin_ia32_pause();
      if (t.count() != before) failures.moved.fetch_add(1);
      if (!t.opens && (context.rip < reinterpret_cast<std::uint64_t>(spinLoop_loopStart) ||
                       context.rip >= reinterpret_cast<std::uint64_t>(spinLoop_loopEnd))) {
        failures.ripOutside.fetch_add(1);
      }
      if (context.rsp < ThreadStack::getManagedLimit(&t.thread.stack) ||
          context.rsp >= t.thread.stack.base + t.thread.stack.size) {
        failures.rspOutside.fetch_add(1);
      }
      // Suspender 0 ends some of its suspensions with SIGTRAP; the others
      // always with the resume signal.
      if (id == 0 && i % 8 == 0) {
        pthread_kill(t.thread.handle, SIGTRAP);
      } else {
        OSThread::resume(&t.thread.suspendData);
      }
      pairs.fetch_add(1);
    }
  };
  std::vector<std::thread> suspenders;
  for (int id = 0; id < kSuspenders; ++id) suspenders.emplace_back(suspender, id);
  for (std::thread& s : suspenders) s.join();

  EXPECT_EQ(pairs.load(), static_cast<std::uint64_t>(pairsPerSuspender) * kSuspenders);
  EXPECT_EQ(failures.moved.load(), 0u);
  EXPECT_EQ(failures.ripOutside.load(), 0u);
  EXPECT_EQ(failures.rspOutside.load(), 0u);
  EXPECT_EQ(targets[kSpinners].wrongErrno.load(), 0u);
  // Every suspension was matched by one resume: all targets run again (a
  // loaded machine may take a while to schedule them).
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::uint64_t before = targets[i].count();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (targets[i].count() == before && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(targets[i].count(), before) << "target " << i << " still stopped";
  }
  for (Target& t : targets) {
    t.stop = 1;
    while (OSThread::isAlive(&t.thread)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OSThread::detach(&t.thread);
  }
  while (FreeThreadStackPool::take(1) != nullptr) {
  }
}

}  // namespace
}  // namespace qkrn::os
