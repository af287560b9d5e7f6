// Native threads: creation in the suspended state, the signal mask of bound
// threads, counted suspension with real signals 35 and 36, liveness by
// thread id, sleeping, and thread-local storage.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "tests/runtime/os/threads/ThreadTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

using namespace std::chrono_literals;
using Layout = jobject::ExportedDeclarations::ExecEnv;

template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct Spinner {
  std::atomic<std::uint64_t> counter{0};
  std::atomic<bool> stop{false};
  static void run(void* self) noexcept {
    auto* s = static_cast<Spinner*>(self);
    while (!s->stop.load(std::memory_order_relaxed))
      s->counter.fetch_add(1, std::memory_order_relaxed);
  }
};

// Ends a created thread: lets it finish, then hands its record (and stack)
// back; the pool joins the thread later.
void finish(OSThread* thread, Spinner* spinner) {
  spinner->stop = true;
  ASSERT_TRUE(waitFor([&] { return !OSThread::isAlive(thread); }));
  OSThread::detach(thread);
}

class OSThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OSThread::initThreading(); }
};

TEST_F(OSThreadTest, CreatedThreadRunsNothingBeforeResumeAndBlocksTheProcessSignals) {
  OSThread thread;
  ASSERT_NE(OSThread::init(&thread), nullptr);
  Spinner spinner;
  std::uint32_t tid = 0;
  // A one-byte request becomes one page, which the stack layer raises to its
  // minimum.
  ASSERT_EQ(OSThread::create(&thread, Spinner::run, &spinner, 1, &tid), 0);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(tid, OSThread::getThreadId(&thread));
  EXPECT_EQ(thread.stack.size, 98304 + 2 * testing::pageSize() + 8192);
  EXPECT_TRUE(OSThread::isAlive(&thread));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(spinner.counter.load(), 0u);
  EXPECT_EQ(testing::taskState(tid), 'S');

  const std::uint64_t blocked = testing::taskSignalMask(tid, "SigBlk");
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    EXPECT_TRUE(testing::maskHas(blocked, signal)) << signal;
  }
  // Parked in the suspend handler, which blocks everything while it waits:
  // the bound mask shows once the thread runs.
  OSThread::resume(&thread.suspendData);
  ASSERT_TRUE(waitFor([&] { return spinner.counter.load() > 0; }));
  const std::uint64_t running = testing::taskSignalMask(tid, "SigBlk");
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    EXPECT_TRUE(testing::maskHas(running, signal)) << signal;
  }
  EXPECT_FALSE(testing::maskHas(running, 35));
  EXPECT_FALSE(testing::maskHas(running, 36));
  const std::uint64_t caught = testing::taskSignalMask(tid, "SigCgt");
  EXPECT_TRUE(testing::maskHas(caught, 35));
  EXPECT_TRUE(testing::maskHas(caught, 36));

  finish(&thread, &spinner);
  // The pool joins the thread and unmaps its stack; the record's thread is
  // gone and is never probed through its handle.
  while (FreeThreadStackPool::take(1) != nullptr) {
  }
  EXPECT_FALSE(OSThread::isAlive(&thread));
}

TEST_F(OSThreadTest, ThreadsOfOneSizeReuseTheStackOfTheirPredecessor) {
  OSThread first;
  OSThread second;
  OSThread::init(&first);
  OSThread::init(&second);
  Spinner a;
  Spinner b;
  ASSERT_EQ(OSThread::create(&first, Spinner::run, &a, 200000, nullptr), 0);
  const std::uint64_t firstBase = first.stack.base;
  OSThread::resume(&first.suspendData);
  finish(&first, &a);
  ASSERT_EQ(OSThread::create(&second, Spinner::run, &b, 200000, nullptr), 0);
  EXPECT_EQ(second.stack.base, firstBase);
  OSThread::resume(&second.suspendData);
  finish(&second, &b);
  while (FreeThreadStackPool::take(1) != nullptr) {
  }
}

// Whether every page of [base, base + size) is mapped, by /proc/self/maps.
bool wholeAreaMapped(std::uint64_t base, std::uint64_t size) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::uint64_t covered = base;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  while (std::getline(maps, line)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &low, &high) == 2) ranges.emplace_back(low, high);
  }
  std::sort(ranges.begin(), ranges.end());
  for (const auto& [low, high] : ranges) {
    if (low <= covered && high > covered) covered = high;
  }
  return covered >= base + size;
}

// A thread that unbinds itself at its end, as Java threads do, and then
// leaves through the thread library's exit.
void detachItself(void* record) noexcept {
  OSThread::detach(static_cast<OSThread*>(record));
}

TEST_F(OSThreadTest, AThreadThatEndsLeavesItsWholeStackAreaMappedForTheNext) {
  // The record's alternate signal stack lies inside the area; the thread's
  // exit (under the sanitizers, which unmap the alternate stack they find
  // installed) must not take part of it away from the area's next thread.
  for (int round = 0; round < 3; ++round) {
    OSThread thread;
    OSThread::init(&thread);
    ASSERT_EQ(OSThread::create(&thread, detachItself, &thread, 200000, nullptr), 0);
    const std::uint64_t base = thread.stack.base;
    const std::uint64_t size = thread.stack.size;
    OSThread::resume(&thread.suspendData);
    ASSERT_TRUE(waitFor([] { return FreeThreadStackPool::count() > 0; }));
    // Joins the thread: its exit is over.
    void* area = FreeThreadStackPool::take(size);
    ASSERT_EQ(reinterpret_cast<std::uint64_t>(area), base);
    EXPECT_TRUE(wholeAreaMapped(base, size)) << "round " << round;
    ASSERT_EQ(::munmap(area, size), 0);
  }
}

TEST_F(OSThreadTest, SuspensionsCountAndEachNeedsItsResume) {
  OSThread thread;
  OSThread::init(&thread);
  Spinner spinner;
  ASSERT_EQ(OSThread::create(&thread, Spinner::run, &spinner, 0, nullptr), 0);
  OSThread::resume(&thread.suspendData);
  ASSERT_TRUE(waitFor([&] { return spinner.counter.load() > 0; }));

  // Two requests, two acknowledgements (each suspend returns only after its
  // own).
  OSThread::suspend(&thread.suspendData);
  OSThread::suspend(&thread.suspendData);
  const std::uint64_t frozen = spinner.counter.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(spinner.counter.load(), frozen);
  OSThread::resume(&thread.suspendData);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(spinner.counter.load(), frozen);
  OSThread::resume(&thread.suspendData);
  EXPECT_TRUE(waitFor([&] { return spinner.counter.load() > frozen; }));

  // The saved context, clamped to the record's stack start when the saved
  // stack pointer lies above it.
  OSThread::suspend(&thread.suspendData);
  thread::ThreadContext saved;
  OSThread::getSavedContext(&saved, &thread.suspendData);
  EXPECT_GE(saved.rsp, ThreadStack::getManagedLimit(&thread.stack));
  EXPECT_LT(saved.rsp, thread.stack.base + thread.stack.size);
  alignas(8) unsigned char ee[Layout::ALLOCATED_SIZE_VAL] = {};
  OSThread* record = &thread;
  std::memcpy(ee + Layout::osThread_OFFS, &record, sizeof record);
  struct Case {
    std::uint64_t stackStart;
    std::uint64_t expected;
  } cases[] = {
      {saved.rsp - 64, saved.rsp - 64}, {saved.rsp + 64, saved.rsp}, {saved.rsp, saved.rsp}};
  for (const Case& c : cases) {
    std::memcpy(ee + Layout::stackStart_OFFS, &c.stackStart, sizeof c.stackStart);
    thread::ThreadContext context;
    OSThread::getSuspendedContext(&context, reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    EXPECT_EQ(context.rsp, c.expected);
    EXPECT_EQ(context.rip, saved.rip);
  }
  OSThread::resume(&thread.suspendData);
  finish(&thread, &spinner);
}

struct SelfSuspender {
  OSThread* self = nullptr;
  std::atomic<bool> suspending{false};
  std::atomic<bool> returned{false};
  sigset_t before{};
  sigset_t after{};
  static void run(void* argument) noexcept {
    auto* s = static_cast<SelfSuspender*>(argument);
    pthread_sigmask(SIG_SETMASK, nullptr, &s->before);
    s->suspending = true;
    OSThread::suspend(&OSThread::current()->suspendData);
    pthread_sigmask(SIG_SETMASK, nullptr, &s->after);
    s->returned = true;
  }
};

TEST_F(OSThreadTest, SelfSuspensionEndsOnlyByResumeOrTrapAndKeepsTheMask) {
  for (int wake : {36, SIGTRAP}) {
    SCOPED_TRACE(wake);
    OSThread thread;
    OSThread::init(&thread);
    SelfSuspender body;
    std::uint32_t tid = 0;
    ASSERT_EQ(OSThread::create(&thread, SelfSuspender::run, &body, 0, &tid), 0);
    OSThread::resume(&thread.suspendData);
    ASSERT_TRUE(waitFor([&] { return body.suspending.load() && testing::taskState(tid) == 'S'; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(body.returned.load());
    // The process signals are blocked on bound threads; a stray one does not
    // end the suspension either.
    pthread_kill(thread.handle, SIGHUP);
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(body.returned.load());
    pthread_kill(thread.handle, wake);
    ASSERT_TRUE(waitFor([&] { return body.returned.load(); }));
    EXPECT_EQ(std::memcmp(&body.before, &body.after, sizeof(sigset_t)), 0);
    ASSERT_TRUE(waitFor([&] { return !OSThread::isAlive(&thread); }));
    OSThread::detach(&thread);
  }
  while (FreeThreadStackPool::take(1) != nullptr) {
  }
}

// The address space currently mapped, from /proc/self/status (VmSize, kB).
std::uint64_t mappedBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

TEST(OSThreadCreation, FailedStackAllocationReturnsItsErrorAndLeavesTheRecordAsItWas) {
  auto child = qvm::testing::runInChild([] {
    OSThread::initThreading();
    OSThread thread;
    OSThread::init(&thread);
    rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    rlimit tight = saved;
    tight.rlim_cur = mappedBytes() + 64 * 1024;
    setrlimit(RLIMIT_AS, &tight);
    std::uint32_t tid = 0;
    const int rc = OSThread::create(&thread, Spinner::run, nullptr, 1 << 20, &tid);
    setrlimit(RLIMIT_AS, &saved);
    std::string report;
    if (rc != ENOMEM) report += "rc " + std::to_string(rc) + " ";
    if (thread.stack.base != 0 || thread.stack.size != 0 || thread.stack.owned != 0)
      report += "stack ";
    if (thread.handle != 0 || thread.startData != nullptr || tid != 0) report += "thread ";
    fputs(report.empty() ? "ok" : report.c_str(), stdout);
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, "ok");
}

TEST(OSThreadSleep, LongSleepsDoNotWrapAndShortOnesLastTheirTime) {
  const auto before = std::chrono::steady_clock::now();
  OSThread::sleep(50);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);

  // 4,294,968 ms times 1000 wraps in 32 bits to 704 microseconds.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OSThread::sleep(4'294'968);
    _exit(0);
  }
  std::this_thread::sleep_for(300ms);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the sleep ended early";
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
}

TEST(ThreadLocalStorage, HoldsOneRecordPerThreadAndNothingBeforeInit) {
  auto child = qvm::testing::runInChild([] {
    int recordWord = 0;
    int otherWord = 0;
    auto* record = reinterpret_cast<qkrn::thread::ExecEnv*>(&recordWord);
    auto* other = reinterpret_cast<qkrn::thread::ExecEnv*>(&otherWord);
    std::string report;
    if (ThreadLocalStorage::get() != nullptr) report += "get before init ";
    ThreadLocalStorage::set(record);
    if (ThreadLocalStorage::get() != nullptr) report += "set before init ";
    if (!ThreadLocalStorage::init()) report += "init ";
    ThreadLocalStorage::set(record);
    if (ThreadLocalStorage::get() != record) report += "get ";
    std::thread([&] {
      if (ThreadLocalStorage::get() != nullptr) report += "other thread sees it ";
      ThreadLocalStorage::set(other);
      if (ThreadLocalStorage::get() != other) report += "other get ";
    }).join();
    if (ThreadLocalStorage::get() != record) report += "after other ";
    fputs(report.empty() ? "ok" : report.c_str(), stdout);
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, "ok");
}

}  // namespace
}  // namespace qkrn::os
