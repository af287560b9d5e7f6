// Thread stacks: their layout with two guard pages as /proc/self/maps shows
// it, the pool of finished stacks, the main thread's bounds, and the
// thread-exit marker.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/JavaThreadAutoDetach.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadStack.h"
#include "tests/runtime/os/threads/ThreadTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

using testing::mappingAt;
using testing::pageSize;

void* endAtOnce(void*) {
  return nullptr;
}

pthread_t finishedThread() {
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, nullptr, endAtOnce, nullptr), 0);
  return thread;
}

// Whether any mapping covers the address (msync answers ENOMEM when none).
bool isMapped(std::uint64_t address) {
  return msync(reinterpret_cast<void*>(address & ~(pageSize() - 1)), pageSize(), MS_ASYNC) == 0;
}

class ThreadStackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OSThread::initThreading(); }
};

TEST_F(ThreadStackTest, AllocatedAreaHasGuardPagesAroundTheReserve) {
  const std::uint64_t g = pageSize();
  struct Case {
    std::uint64_t requested;
    std::uint64_t usable;
  } cases[] = {{4096, 98304}, {98304, 98304}, {49 * 4096, 49 * 4096}, {1 << 20, 1 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    ThreadStack stack{};
    ASSERT_EQ(ThreadStack::allocate(&stack, c.requested), 0);
    EXPECT_EQ(stack.size, c.usable + 2 * g + 8192);
    EXPECT_EQ(stack.owned, 1);
    struct Expect {
      std::uint64_t start;
      std::uint64_t end;
      const char* perms;
    } layout[] = {
        {stack.base, stack.base + g, "---p"},
        {stack.base + g, stack.base + g + 8192, "rwxp"},
        {stack.base + g + 8192, stack.base + 2 * g + 8192, "---p"},
        {stack.base + 2 * g + 8192, stack.base + stack.size, "rwxp"},
    };
    for (const Expect& e : layout) {
      testing::MapLine m = mappingAt(e.start);
      EXPECT_EQ(m.start, e.start);
      EXPECT_EQ(m.end, e.end);
      EXPECT_EQ(m.perms, e.perms);
    }
    EXPECT_EQ(ThreadStack::getManagedLimit(&stack), stack.base + 2 * g + 8192);
    EXPECT_EQ(ThreadStack::getStackBase(&stack), stack.base + g);
    EXPECT_EQ(ThreadStack::getSizeWithoutGuard(&stack), stack.size - g);

    // Released with the thread that ran on it; a take of another size joins
    // that thread and unmaps the area.
    const std::uint64_t base = stack.base;
    ThreadStack::release(&stack, finishedThread());
    EXPECT_EQ(stack.base, 0u);
    EXPECT_EQ(stack.size, 0u);
    EXPECT_EQ(stack.owned, 0);
    EXPECT_EQ(FreeThreadStackPool::count(), 1u);
    EXPECT_EQ(FreeThreadStackPool::take(1), nullptr);
    EXPECT_EQ(FreeThreadStackPool::count(), 0u);
    EXPECT_FALSE(isMapped(base));
  }
}

TEST_F(ThreadStackTest, PoolTakeJoinsUnmapsOthersAndStopsAtTheFirstExactSize) {
  // Entries are listed oldest first; the pool keeps the newest at its head.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> sizes;  // usable sizes, oldest first
    std::uint64_t take;                // usable size taken
    int takenIndex;                    // which entry is reused, -1 none
    std::vector<int> unmapped;         // entries unmapped on the way
    std::uint32_t remaining;
  } cases[] = {
      {"A then B, take A", {98304, 2 * 98304}, 98304, 0, {1}, 0},
      {"C, A, B, take A", {3 * 98304, 98304, 2 * 98304}, 98304, 1, {2}, 1},
      {"A, A, take A", {98304, 98304}, 98304, 1, {}, 1},
      {"A, B, take C", {98304, 2 * 98304}, 4 * 98304, -1, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All areas exist before the first release (an allocation would take
    // from the pool), then they are released oldest first.
    std::vector<ThreadStack> stacks(c.sizes.size());
    std::vector<std::uint64_t> bases;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      ASSERT_EQ(ThreadStack::allocate(&stacks[i], c.sizes[i]), 0);
      bases.push_back(stacks[i].base);
    }
    for (ThreadStack& stack : stacks) ThreadStack::release(&stack, finishedThread());
    ASSERT_EQ(FreeThreadStackPool::count(), c.sizes.size());
    void* taken = FreeThreadStackPool::take(ThreadStack::totalSizeFor(c.take));
    if (c.takenIndex < 0) {
      EXPECT_EQ(taken, nullptr);
    } else {
      EXPECT_EQ(reinterpret_cast<std::uint64_t>(taken), bases[static_cast<size_t>(c.takenIndex)]);
      EXPECT_TRUE(isMapped(bases[static_cast<size_t>(c.takenIndex)]));
      munmap(taken, ThreadStack::totalSizeFor(c.take));
    }
    for (int i : c.unmapped) EXPECT_FALSE(isMapped(bases[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(FreeThreadStackPool::count(), c.remaining);
    while (FreeThreadStackPool::take(1) != nullptr) {
    }
    EXPECT_EQ(FreeThreadStackPool::count(), 0u);
  }
}

TEST_F(ThreadStackTest, EmptyPoolAnswersWithoutWaitingForTheLock) {
  // A take blocks in pthread_join of a running thread while it holds the
  // pool lock; a second take meanwhile finds the pool empty and answers at
  // once.
  std::atomic<bool> release{false};
  pthread_t running;
  ASSERT_EQ(pthread_create(
                &running, nullptr,
                [](void* flag) -> void* {
                  auto* r = static_cast<std::atomic<bool>*>(flag);
                  while (!r->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  return nullptr;
                },
                &release),
            0);
  ThreadStack stack{};
  ASSERT_EQ(ThreadStack::allocate(&stack, 98304), 0);
  const std::uint64_t total = stack.size;
  ThreadStack::release(&stack, running);
  std::atomic<void*> firstTake{nullptr};
  std::atomic<bool> firstDone{false};
  std::atomic<std::uint32_t> firstTid{0};
  std::thread first([&] {
    firstTid = OSThread::currentTid();
    firstTake = FreeThreadStackPool::take(total);
    firstDone = true;
  });
  // Once the first take sleeps, it sleeps in the join, holding the lock.
  for (int i = 0; i < 5000 && testing::taskState(firstTid.load()) != 'S'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(testing::taskState(firstTid.load()), 'S');
  EXPECT_FALSE(firstDone.load());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(FreeThreadStackPool::take(total), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_FALSE(firstDone.load());
  release = true;
  first.join();
  ASSERT_NE(firstTake.load(), nullptr);
  munmap(firstTake.load(), total);
}

// The main thread's bounds, read in a child whose main thread is the
// process's initial thread: the record ends where the [stack] mapping ends,
// and both guard pages are PROT_NONE.
std::string mainThreadBoundsReport(std::uint64_t requested, rlim_t softLimit,
                                   std::uint64_t expectedSize) {
  rlimit limit;
  getrlimit(RLIMIT_STACK, &limit);
  if (softLimit != 0) {
    limit.rlim_cur = softLimit;
    if (setrlimit(RLIMIT_STACK, &limit) != 0) return "setrlimit failed";
  }
  OSThread::initThreading();
  ThreadStack stack{};
  ThreadStack::getBounds(&stack, true, requested);
  const std::uint64_t g = pageSize();
  std::string problems;
  if (stack.size != expectedSize) {
    problems += "size " + std::to_string(stack.size) + " ";
  }
  if (stack.owned != 0) problems += "owned ";
  std::uint64_t stackEnd = 0;
  for (const testing::MapLine& m : testing::readMaps()) {
    if (m.name == "[stack]") stackEnd = m.end;
  }
  if (stackEnd != stack.base + stack.size) problems += "end differs from [stack] ";
  for (std::uint64_t guard : {stack.base, stack.base + g + 8192}) {
    testing::MapLine m = mappingAt(guard);
    if (m.perms != "---p" || m.start != guard || m.end != guard + g) problems += "guard ";
  }
  if (mappingAt(stack.base + g).perms.substr(0, 2) != "rw") problems += "reserve ";
  return problems.empty() ? "ok" : problems;
}

TEST(ThreadStackMainThread, BoundsMatchTheStackMappingUnderTheResourceLimit) {
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  const std::uint64_t page = pageSize();
  const std::uint64_t eight = 8u << 20;
  auto capped = [&](std::uint64_t size) {
    return limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur ? limit.rlim_cur / page * page
                                                                    : size;
  };
  struct Case {
    const char* name;
    std::uint64_t requested;
    rlim_t softLimit;  // 0 keeps the inherited limit
    std::uint64_t expected;
  } cases[] = {
      {"requested size", 2u << 20, 0, capped(2u << 20)},
      {"size raised to a page", (2u << 20) + 100, 0, capped((2u << 20) + page)},
      {"lowered limit", eight, (1u << 20) + 100, 1u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (limit.rlim_max != RLIM_INFINITY && c.softLimit > limit.rlim_max) continue;
    auto child = qvm::testing::runInChild([&] {
      std::string report = mainThreadBoundsReport(c.requested, c.softLimit, c.expected);
      fputs(report.c_str(), stdout);
    });
    EXPECT_EQ(child.exitCode(), 0) << child.err;
    EXPECT_EQ(child.out, "ok");
  }
}

constinit std::atomic<int> detachAnswer{0};

TEST(JavaThreadAutoDetach, ExitCallbackChecksTheMarkerAndTheDetachResult) {
  struct Case {
    const char* name;
    std::uint64_t value;
    int detachResult;
    int exitCode;
    const char* message;
  } cases[] = {
      {"detached", JavaThreadAutoDetach::MARKER, 0, 0, nullptr},
      {"never attached", JavaThreadAutoDetach::MARKER, -2, 0, nullptr},
      {"failed detach", JavaThreadAutoDetach::MARKER, -1, 9, "wrong native thread state at exit"},
      {"wrong value", 0x1234, 0, 9,
       "wrong value: expected 0x000000004b544441, got 0x0000000000001234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = qvm::testing::runInChild([&] {
      detachAnswer = c.detachResult;
      JavaThreadAutoDetach::setDetachFunction([]() noexcept { return detachAnswer.load(); });
      // The callback runs as the destructor of a thread-specific key when a
      // native thread ends.
      pthread_key_t key;
      pthread_key_create(&key, JavaThreadAutoDetach_onThreadExit);
      std::thread native([&] { pthread_setspecific(key, reinterpret_cast<void*>(c.value)); });
      native.join();
      fputs("returned", stdout);
    });
    EXPECT_EQ(child.exitCode(), c.exitCode) << child.err;
    if (c.message == nullptr) {
      EXPECT_EQ(child.out, "returned");
    } else {
      EXPECT_NE(child.err.find(c.message), std::string::npos) << child.err;
      EXPECT_NE(child.err.find("runtime/os/JavaThreadAutoDetach"), std::string::npos) << child.err;
    }
  }
}

}  // namespace
}  // namespace qkrn::os
