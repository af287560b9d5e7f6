// Java threads with hand-built thread objects: start, body, exit and join;
// stop before start; daemon counts and the shut-down wait; failed creation;
// native attach and detach; the testing hook; dead threads; the uncaught
// out-of-memory report.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jni/calls/NativeCall.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/JavaThreadAutoDetach.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/thread/SystemJavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/jni/JniTestLibrary.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
void shimRun() noexcept;
void shimExit() noexcept;
void shimDispatch() noexcept;
void shimThreadInit() noexcept;
void shimGroupInit() noexcept;
void shimChildGroupInit() noexcept;
void shimShutdown() noexcept;
extern uint64_t shimLastRbp, shimLastR15;
using ShimTarget = void (*)(qkrn::thread::ExecEnv*, uint64_t, uint64_t, uint64_t) noexcept;
extern ShimTarget shimRunTarget, shimExitTarget, shimDispatchTarget, shimThreadInitTarget,
    shimGroupInitTarget, shimChildGroupInitTarget, shimShutdownTarget;
}

namespace {

using namespace threadtest;
using qkrn::natives::JavaThreadObjects;
using qkrn::thread::ExecEnv;
using qkrn::thread::JavaThread;
using qkrn::thread::MainThread;
using qkrn::thread::ThreadList;
using qkrn::thread::ThreadSettings;
using qkrn::thread::sync::Synchronization;
using qkrn::thread::sync::WaitNotify;
using qvm::testing::runInChild;

// The thread object's body: lock word, eetop, priority, daemon, stillborn,
// threadStatus, tid, name (a C string here), throwableFromStop, and the
// procedure of a system thread.
constexpr int32_t kEetop = 8, kPriority = 16, kDaemon = 20, kStillborn = 21, kStatus = 24,
                  kTid = 32, kName = 40, kStop = 48, kProcedure = 56, kThreadBody = 64;

TestObjects* heap;
std::atomic<int64_t> nextTid{1};
std::function<void(ExecEnv*, uint64_t)> runBody;
std::atomic<int> exitCalls{0};
std::atomic<int> dispatchCalls{0};
std::atomic<uint64_t> lastDispatched{0};
std::vector<std::string> oomMessages;

// What the thread layer's managed calls did, in order, with "(fresh head)"
// where the thread's runtime-call record was a fresh head over the
// record's initial one (-3) when the call was made.
std::mutex eventsMutex;
std::vector<std::string> events;

std::string headNote(const ExecEnv* self) {
  const auto& head = self->rtCallList;
  const auto* saved = reinterpret_cast<const qkrn::jobject::RTCallListLayout*>(head.next);
  bool fresh = head.frameAddr == 0 && head.frameBase == 0 && saved != nullptr &&
               saved->frameAddr == RTCALL_NO_FRAMES;
  return fresh ? " (fresh head)" : " (no fresh head)";
}

void note(const ExecEnv* self, const std::string& what) {
  std::lock_guard<std::mutex> guard(eventsMutex);
  events.push_back(what + headNote(self));
}

std::vector<std::string> takeEvents() {
  std::lock_guard<std::mutex> guard(eventsMutex);
  return std::exchange(events, {});
}

// Stand-ins for the type descriptors of the managed classes (never read).
alignas(8) char javaThreadClass[8], mainThreadClass[8];
// Set by a test: the preparation of JavaThread throws this on a thread that
// runs a body or attaches.
std::atomic<uint64_t> preparationThrows{0};

void recordPreparation(qkrn::typedesc::ClassOrInterfTypeDesc* type) noexcept {
  ExecEnv* self = ExecEnv::current();
  bool thread = type == reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(javaThreadClass);
  note(self, thread ? "prepare JavaThread" : "prepare MainThread");
  if (thread && preparationThrows != 0 && !self->testTag(EXECENV_TAG_MAIN_THREAD)) {
    self->exceptionObj = preparationThrows;
  }
}

uint64_t newThreadObject(const char* name, bool daemon = false) {
  uint64_t t = heap->make(kThreadBody);
  JavaThreadObjects::name(t) = reinterpret_cast<uint64_t>(name);
  JavaThreadObjects::daemon(t) = daemon ? 1 : 0;
  JavaThreadObjects::tid(t) = nextTid++;
  return t;
}

void installBinding() {
  auto& b = JavaThreadObjects::binding;
  b.fields = {kEetop, kPriority, kName, kDaemon, kStillborn, kStop, kTid, kStatus, kProcedure};
  b.run = &shimRun;
  b.shutdown = &shimShutdown;
  b.exit = &shimExit;
  b.dispatchUncaughtException = &shimDispatch;
  b.threadConstructor = &shimThreadInit;
  b.threadGroupConstructor = &shimGroupInit;
  b.childThreadGroupConstructor = &shimChildGroupInit;
  b.allocateThread = [](ExecEnv*) noexcept { return heap->make(kThreadBody); };
  b.allocateThreadGroup = [](ExecEnv*) noexcept { return heap->make(16); };
  b.newThreadArray = [](ExecEnv*, int32_t n) noexcept {
    uint64_t a = heap->make(32 + 8 * static_cast<uint32_t>(n));
    *reinterpret_cast<int32_t*>(a - 1 + 16) = n;
    return a;
  };
  b.newString = [](ExecEnv*, const char* s) noexcept {
    // Strings live as long as the test's objects (a deque never moves them).
    static std::deque<std::string> strings;
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    strings.emplace_back(s);
    return reinterpret_cast<uint64_t>(strings.back().c_str());
  };
  b.nameOf = [](uint64_t t) noexcept {
    return reinterpret_cast<const char*>(JavaThreadObjects::name(t));
  };
  b.throwOutOfMemory = [](ExecEnv* self, const char* message) noexcept {
    oomMessages.emplace_back(message);
    self->exceptionObj = kOutOfMemoryMarker;
  };
  b.isExactlyOutOfMemoryError = [](uint64_t e) noexcept { return e == kOutOfMemoryMarker; };
  b.javaThreadClass = reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(javaThreadClass);
  b.mainThreadClass = reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(mainThreadClass);
  b.prepareType = &recordPreparation;
  preparationThrows = 0;
  takeEvents();
  shimRunTarget = [](ExecEnv* self, uint64_t thread, uint64_t, uint64_t) noexcept {
    note(self, "run");
    if (runBody) runBody(self, thread);
  };
  shimExitTarget = [](ExecEnv* self, uint64_t, uint64_t, uint64_t) noexcept {
    note(self, "exit");
    ++exitCalls;
  };
  shimDispatchTarget = [](ExecEnv*, uint64_t, uint64_t exception, uint64_t) noexcept {
    ++dispatchCalls;
    lastDispatched = exception;
  };
  shimThreadInitTarget = [](ExecEnv* self, uint64_t thread, uint64_t, uint64_t name) noexcept {
    note(self, "Thread(group, name)");
    JavaThreadObjects::name(thread) = name;
    JavaThreadObjects::tid(thread) = nextTid++;
  };
  shimGroupInitTarget = [](ExecEnv* self, uint64_t, uint64_t, uint64_t) noexcept {
    note(self, "ThreadGroup()");
  };
  shimChildGroupInitTarget = [](ExecEnv* self, uint64_t, uint64_t, uint64_t) noexcept {
    note(self, "ThreadGroup(parent, name)");
  };
  shimShutdownTarget = nullptr;
}

class JavaThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = &objects;
    installBinding();
    threadtest::startExceptions();
    // Core initialisation's order: native threads and the thread-local
    // storage first, then the Java thread layer.
    ASSERT_TRUE(qkrn::os::OSThread::initThreading());
    ASSERT_TRUE(qkrn::os::ThreadLocalStorage::init());
    JavaThread::initThreading();
    ASSERT_TRUE(MainThread::init(reinterpret_cast<uint64_t>(__builtin_frame_address(0))));
    main = MainThread::record();
    ASSERT_EQ(ExecEnv::current(), main);
    initEvents = takeEvents();
  }
  // Thread.join through the thread object's monitor, then the wait until the
  // ending thread has detached: after the terminated status it still clears
  // the object's record pointer (under the threads lock, with its record
  // leaving the list), and the test's objects must outlive that store.
  void join(uint64_t t) {
    ASSERT_TRUE(Synchronization::enter(main, t));
    while (JavaThreadObjects::threadStatus(t) != THREAD_STATE_TERMINATED) {
      WaitNotify::wait(main, t, 0, true);
    }
    ASSERT_TRUE(Synchronization::exit(main, t));
    waitUntilDetached(t);
  }
  static void waitUntilDetached(uint64_t t) {
    while (hasRecord(t)) std::this_thread::yield();
  }
  static bool hasRecord(uint64_t t) {
    qkrn::os::CriticalSectionGuard guard(JavaThread::threadsLock());
    qkrn::os::CriticalSectionGuard listGuard(ThreadList::lock());
    ThreadList::Iterator it;
    ThreadList::startIteration(&it);
    while (ExecEnv* r = ThreadList::next(&it)) {
      if (r->getThreadObject() == t) return true;
    }
    return false;
  }
  std::vector<std::string> initEvents;
  TestObjects objects;
  ExecEnv* main = nullptr;
};

TEST_F(JavaThreads, MainThreadIsAttachedWithItsGroups) {
  EXPECT_TRUE(main->testTag(EXECENV_TAG_MAIN_THREAD));
  EXPECT_NE(MainThread::systemGroup(), 0u);
  EXPECT_NE(MainThread::mainGroup(), 0u);
  uint64_t t = main->getThreadObject();
  ASSERT_NE(t, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(JavaThreadObjects::name(t)), "main");
  EXPECT_EQ(JavaThreadObjects::eetop(t), reinterpret_cast<uint64_t>(main));
  EXPECT_EQ(JavaThreadObjects::priority(t), 5);
  EXPECT_EQ(main->osThreadID, static_cast<uint32_t>(syscall(SYS_gettid)));
  EXPECT_NE(main->stackStart, 0u);
  EXPECT_LT(main->stackBase, main->stackStart);
  // Bound to the native-thread record: its lowest address for compiled code
  // is the record's stack base, and the fault handler finds the record in
  // the thread-local storage.
  EXPECT_EQ(main->stackBase, qkrn::os::OSThread::stackLimit());
  EXPECT_EQ(qkrn::os::OSThread::current(), main->osThread);
  EXPECT_EQ(qkrn::os::ThreadLocalStorage::get(), main);
  EXPECT_EQ(JavaThread::liveCount(), 1);
  EXPECT_EQ(JavaThread::nonDaemonCount(), 1);
  EXPECT_EQ(ThreadList::first(), main);
  qkrn::util::BStringBuffer name;
  name.init();
  JavaThread::queryName(main, &name);
  EXPECT_STREQ(name.chars(), "main");
  name.free();
}

// Runtime code runs managed code under a fresh head on the thread's chain of
// runtime-call records, with the managed class prepared first.
TEST_F(JavaThreads, MainThreadInitialisationPreparesItsClassesUnderAFreshHead) {
  const std::vector<std::string> expected = {
      "prepare MainThread (fresh head)",        "ThreadGroup() (fresh head)",
      "ThreadGroup(parent, name) (fresh head)", "prepare JavaThread (fresh head)",
      "Thread(group, name) (fresh head)",
  };
  EXPECT_EQ(initEvents, expected);
  EXPECT_EQ(main->rtCallList.frameAddr, RTCALL_NO_FRAMES) << "the head is put back";
  EXPECT_EQ(main->rtCallList.next, 0u);
}

TEST_F(JavaThreads, TheBodyAndTheEndOfAThreadPrepareJavaThreadFirst) {
  uint64_t t = newThreadObject("prepared");
  ASSERT_NE(JavaThread::start(main, t), nullptr);
  join(t);
  const std::vector<std::string> expected = {
      "prepare JavaThread (fresh head)",
      "run (fresh head)",
      "prepare JavaThread (fresh head)",
      "exit (fresh head)",
  };
  EXPECT_EQ(takeEvents(), expected);
}

// A class preparation that throws: the body is not run (the thread still
// ends through its exit), and an attaching thread gets no record.
TEST_F(JavaThreads, AFailedPreparationSkipsTheManagedCall) {
  preparationThrows = 0x7771;
  uint64_t t = newThreadObject("unprepared");
  ASSERT_NE(JavaThread::start(main, t), nullptr);
  join(t);
  EXPECT_EQ(exitCalls.load(), 1);
  EXPECT_EQ(dispatchCalls.load(), 0) << "a failed preparation is not an uncaught exception";
  std::vector<std::string> seen = takeEvents();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "run (fresh head)"), 0);
  ExecEnv* attached = reinterpret_cast<ExecEnv*>(1);
  bool stillCurrent = true;
  std::thread native([&] {
    uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    attached = JavaThread::attachCurrentThread(nullptr, "unprepared", 0, top, false, true);
    stillCurrent = ExecEnv::current() != nullptr;
  });
  native.join();
  EXPECT_EQ(attached, nullptr);
  EXPECT_FALSE(stillCurrent) << "the thread-local slot is cleared";
  seen = takeEvents();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "Thread(group, name) (fresh head)"), 0);
}

TEST_F(JavaThreads, BodyRunsWithTheRecordInR15AndJoinWorksThroughTheMonitor) {
  uint64_t t = newThreadObject("worker");
  std::atomic<ExecEnv*> ranWith{nullptr};
  std::atomic<uint64_t> rbp{1};
  std::atomic<bool> started{false};
  runBody = [&](ExecEnv* self, uint64_t thread) {
    ranWith = self;
    rbp = shimLastRbp;
    started = self->testTag(EXECENV_TAG_STARTED) && thread == self->getThreadObject() &&
              ExecEnv::current() == self && self->stackStart != 0 &&
              self->threadState == THREAD_STATE_RUNNABLE &&
              qkrn::os::ThreadLocalStorage::get() == self &&
              qkrn::os::OSThread::current() == self->osThread &&
              self->osThreadID == qkrn::os::OSThread::currentTid() &&
              self->stackBase == qkrn::os::OSThread::stackLimit() &&
              self->stackBase < reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  };
  EXPECT_EQ(JavaThread::getThreadStatus(t), 0) << "not started";
  ExecEnv* r = JavaThread::start(main, t);
  ASSERT_NE(r, nullptr);
  join(t);
  EXPECT_EQ(ranWith.load(), r);
  EXPECT_EQ(rbp.load(), 0u) << "the body starts a frame chain";
  EXPECT_TRUE(started.load());
  EXPECT_EQ(exitCalls.load(), 1);
  EXPECT_EQ(JavaThreadObjects::eetop(t), 0u);
  EXPECT_EQ(JavaThread::getThreadStatus(t), THREAD_STATE_TERMINATED);
  // The record leaves the list once the thread has detached.
  while (JavaThread::liveCount() != 1) std::this_thread::yield();
  EXPECT_EQ(ThreadList::last(), main);
  EXPECT_EQ(JavaThread::totalStarted(), 2);
  EXPECT_EQ(JavaThread::peakCount(), 2);
}

TEST_F(JavaThreads, StopBeforeStartNeverRunsTheBodyButWakesJoiners) {
  uint64_t t = newThreadObject("stillborn");
  JavaThreadObjects::stillborn(t) = 1;
  std::atomic<int> ran{0};
  runBody = [&](ExecEnv*, uint64_t) { ++ran; };
  ASSERT_NE(JavaThread::start(main, t), nullptr);
  join(t);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(exitCalls.load(), 1) << "it still passes through the thread's exit";
}

TEST_F(JavaThreads, AnUncaughtExceptionGoesToTheThreadsHandler) {
  uint64_t t = newThreadObject("thrower");
  runBody = [](ExecEnv* self, uint64_t) { self->exceptionObj = 0x4441; };
  ASSERT_NE(JavaThread::start(main, t), nullptr);
  join(t);
  EXPECT_EQ(dispatchCalls.load(), 1);
  EXPECT_EQ(lastDispatched.load(), 0x4441u);
}

TEST_F(JavaThreads, DaemonCountsAndTheShutDownWait) {
  std::atomic<bool> release{false};
  runBody = [&](ExecEnv*, uint64_t) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  uint64_t daemon = newThreadObject("daemon", true);
  uint64_t worker = newThreadObject("worker");
  ASSERT_NE(JavaThread::start(main, daemon), nullptr);
  EXPECT_EQ(JavaThread::daemonCount(), 1);
  EXPECT_EQ(JavaThread::nonDaemonCount(), 1) << "a daemon does not count";
  ASSERT_NE(JavaThread::start(main, worker), nullptr);
  EXPECT_EQ(JavaThread::nonDaemonCount(), 2);
  EXPECT_EQ(JavaThread::liveCount(), 3);
  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    JavaThread::waitForNonDaemonThreads();
    waited = true;
  });
  // The main thread detaches; the worker still runs.
  JavaThread::detachCurrentThread(main, false, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(waited.load());
  release = true;
  waiter.join();
  EXPECT_TRUE(waited.load());
  EXPECT_EQ(JavaThread::nonDaemonCount(), 0);
  waitUntilDetached(daemon);
  waitUntilDetached(worker);
  EXPECT_EQ(JavaThread::liveCount(), 0);
  EXPECT_EQ(JavaThread::daemonCount(), 0);
}

TEST_F(JavaThreads, AFailedNativeThreadCreationUndoesEverything) {
  uint64_t t = newThreadObject("unborn");
  int live = JavaThread::liveCount();
  JavaThread::failNextNativeThreadCreation(12);
  EXPECT_EQ(JavaThread::start(main, t), nullptr);
  ASSERT_EQ(oomMessages.size(), 1u);
  EXPECT_EQ(oomMessages[0], "Thread creation error: 12");
  EXPECT_EQ(main->exceptionObj, kOutOfMemoryMarker);
  main->exceptionObj = 0;
  EXPECT_EQ(JavaThreadObjects::eetop(t), 0u);
  EXPECT_EQ(JavaThread::liveCount(), live);
  EXPECT_EQ(ThreadList::last(), main);
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space limited, the thread's stack cannot be mapped.
TEST_F(JavaThreads, ALimitedAddressSpaceGivesThreadCreationError12) {
  auto result = runInChild([&] {
    uint64_t t = newThreadObject("big");
    ThreadSettings::stackSize = 512u << 20;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 256u << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    ExecEnv* r = JavaThread::start(main, t);
    std::printf("%s|%d|%d\n", r == nullptr && !oomMessages.empty() ? oomMessages[0].c_str() : "?",
                JavaThread::liveCount(), JavaThreadObjects::eetop(t) == 0 ? 0 : 1);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "Thread creation error: 12|1|0\n");
}
#endif

TEST_F(JavaThreads, NativeThreadsAttachAndDetachWhileTheListIsRead) {
  constexpr int kThreads = 8;
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> natives;
  for (int i = 0; i < kThreads; ++i) {
    natives.emplace_back([&] {
      while (!stop) {
        uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
        ExecEnv* r = JavaThread::attachCurrentThread(nullptr, "native", 0, top, false, false);
        if (r == nullptr || ExecEnv::current() != r || r->getThreadObject() == 0) {
          ++failures;
          return;
        }
        JavaThread::detachCurrentThread(r, false, false);
        if (ExecEnv::current() != nullptr) ++failures;
      }
    });
  }
  int arrays = 0;
  for (; arrays < 300; ++arrays) {
    uint64_t a = ThreadList::toThreadArray(main);
    ASSERT_NE(a, 0u);
    int32_t n = *reinterpret_cast<int32_t*>(a - 1 + 16);
    auto* e = reinterpret_cast<uint64_t*>(a - 1 + 32);
    bool seenNull = false;
    for (int32_t i = 0; i < n; ++i) {
      if (e[i] == 0) {
        seenNull = true;
      } else {
        ASSERT_FALSE(seenNull) << "nulls only at the end";
        ASSERT_EQ(e[i] & 1, 1u) << "a reference";
      }
    }
    ASSERT_GE(n, 1);
  }
  stop = true;
  for (auto& t : natives) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(JavaThread::liveCount(), 1);
  EXPECT_EQ(ThreadList::first(), main);
  EXPECT_EQ(ThreadList::last(), main);
}

// A thread that waits for the threads lock (here an attaching thread, whose
// thread object is linked under it) is GC-safe meanwhile, with its registers
// and stack end already saved, and managed again once it has the lock.
TEST_F(JavaThreads, AThreadWaitingForTheThreadsLockIsGCSafe) {
  std::atomic<bool> attached{false};
  std::atomic<uint8_t> after{0xff};
  std::atomic<uint64_t> frame{0};
  std::atomic<uint32_t> tid{0};
  JavaThread::threadsLock().enter();
  std::thread native([&] {
    frame = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    tid = qkrn::os::OSThread::currentTid();
    ExecEnv* r = JavaThread::attachCurrentThread(nullptr, "waiter", 0, frame, false, true);
    if (r == nullptr) return;
    attached = true;
    after = r->gcSafetyState();
    JavaThread::detachCurrentThread(r, false, false);
  });
  // The waiter's record: other threads of the runtime (the collector's
  // Invoker) may be listed and GC-safe too.
  ExecEnv* r = nullptr;
  for (;;) {
    {
      qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
      r = ThreadList::last();
      if (r != main && tid.load() != 0 && r->osThreadID == tid.load() &&
          r->gcSafetyState() == GC_SAFETY_SAFE) {
        break;
      }
    }
    std::this_thread::yield();
  }
  EXPECT_FALSE(attached.load());
  EXPECT_NE(r->stackEnd, 0u);
  EXPECT_LT(r->stackEnd, frame.load()) << "the waiting thread's own stack";
  EXPECT_EQ(r->regDumpSize, ExecEnv::kRegDumpSize);
  JavaThread::threadsLock().leave();
  native.join();
  EXPECT_TRUE(attached.load());
  EXPECT_EQ(after.load(), GC_SAFETY_UNSAFE);
}

TEST_F(JavaThreads, FindByIdAndInterruption) {
  std::atomic<bool> release{false};
  runBody = [&](ExecEnv*, uint64_t) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  uint64_t t = newThreadObject("findme");
  ExecEnv* r = JavaThread::start(main, t);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(JavaThread::findById(JavaThreadObjects::tid(t)), r);
  EXPECT_EQ(JavaThread::findById(99999), nullptr);
  EXPECT_TRUE(JavaThread::checkInterrupted(r));
  JavaThread::setInterrupted(r);
  JavaThread::signalInterruptEvent(r);
  std::string message;
  JavaThreadObjects::binding.throwInterrupted = [](ExecEnv* self, const char* m) noexcept {
    oomMessages.emplace_back(m);
    self->exceptionObj = 0x5551;
  };
  EXPECT_FALSE(JavaThread::checkInterrupted(r));
  EXPECT_EQ(r->exceptionObj, 0x5551u);
  EXPECT_EQ(oomMessages.back(), "operation interrupted");
  EXPECT_EQ(r->interrupted, 0);
  r->exceptionObj = 0;
  // A pending stop with a throwable hands that throwable over once.
  JavaThreadObjects::throwableFromStop(t) = 0x6661;
  r->setTag(EXECENV_TAG_STOP_PENDING);
  EXPECT_FALSE(JavaThread::checkInterrupted(r));
  EXPECT_EQ(r->exceptionObj, 0x6661u);
  EXPECT_EQ(JavaThreadObjects::throwableFromStop(t), 0u);
  EXPECT_FALSE(r->testTag(EXECENV_TAG_STOP_PENDING));
  r->exceptionObj = 0;
  release = true;
  join(t);
}

TEST_F(JavaThreads, TestingHookTexts) {
  struct Row {
    const char* path;
    const char* expected;
  };
  std::string missing = "/nonexistent/libhook.so";
  std::string noEntry = QVM_TEST_NO_ENTRY_LIBRARY;
  std::string hook = QVM_TEST_HOOK_LIBRARY;
  const Row rows[] = {
      {missing.c_str(),
       "Calling testing hook DLL: /nonexistent/libhook.so\n"
       "Failed to load /nonexistent/libhook.so\n"},
      {noEntry.c_str(), nullptr},
      {hook.c_str(), nullptr},
  };
  for (const Row& row : rows) {
    auto result = runInChild([&] {
      ThreadSettings::testingHookDll = row.path;
      MainThread::callTestingHook(main);
    });
    std::string expected =
        row.expected != nullptr
            ? row.expected
            : std::string("Calling testing hook DLL: ") + row.path + "\n" +
                  (row.path == noEntry
                       ? std::string("Unable to find HookEntry in ") + row.path + "\n"
                       : std::string("HookEntry called with the record\n"));
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitCode(), 0);
  }
}

TEST_F(JavaThreads, AThreadThatDiedWithoutDetachingIsReported) {
  ExecEnv* r = nullptr;
  std::thread native([&] {
    uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    r = JavaThread::attachCurrentThread(nullptr, "ghost", 0, top, false, true);
  });
  native.join();
  ASSERT_NE(r, nullptr);
  // The thread is gone (and joined); its id answers ESRCH.
  auto fatal = runInChild([&] { JavaThread::isMurdered(r); });
  EXPECT_EQ(fatal.exitCode(), 9);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "Thread %X [\"ghost\"] is terminated without notifying the JVM. Probably, "
                "\"DetachCurrentThread\" function was not called",
                r->osThreadID);
  EXPECT_NE(fatal.err.find(expected), std::string::npos) << fatal.err;
  ThreadSettings::skipDeadThreads = true;
  auto printed = runInChild([&] {
    bool murdered = JavaThread::isMurdered(r);
    std::printf("%d %d\n", murdered ? 1 : 0, r->murdered);
  });
  EXPECT_EQ(printed.out, std::string(expected) + "\n1 1\n");
  EXPECT_FALSE(JavaThread::isMurdered(main)) << "a live thread is not murdered";
}

TEST_F(JavaThreads, CancellingOtherThreadsNeedsNoProfilingComponent) {
  auto result = runInChild([&] {
    // The child's only thread is its main thread, under a new id.
    main->osThreadID = static_cast<uint32_t>(syscall(SYS_gettid));
    std::atomic<bool> forever{true};
    std::atomic<bool> running{false};
    // The victim spins outside any cancellation point, under the kernel's
    // noexcept frames: it ends where it is, and the process goes on.
    runBody = [&](ExecEnv*, uint64_t) {
      running = true;
      while (forever) sched_yield();
    };
    ExecEnv* victim = JavaThread::start(main, newThreadObject("victim"));
    if (victim == nullptr) _exit(2);
    while (!running) sched_yield();
    ThreadSettings::killThreadsOnExit = true;
    JavaThread::cancelOtherThreads();
    bool gone = false;
    for (int i = 0; i < 5000 && !gone; ++i) {
      gone = !qkrn::os::OSThread::isAlive(victim->osThread);
      if (!gone) usleep(1000);
    }
    std::printf("returned, list %s, victim %s\n",
                ThreadList::first() == nullptr ? "empty" : "not empty", gone ? "gone" : "alive");
  });
  EXPECT_EQ(result.exitCode(), 0) << result.out << result.err;
  EXPECT_EQ(result.out, "returned, list empty, victim gone\n");
}

TEST_F(JavaThreads, UncaughtOutOfMemoryIsFatalUnlessTheSettingsSayOtherwise) {
  uint64_t t = newThreadObject("oom");
  // Reported once or every time, the report is fatal; the Java handler
  // chain is not reached.
  for (bool onlyOnce : {false, true}) {
    auto fatal = runInChild([&] {
      JavaThread::setReportUncaughtOutOfMemoryOnlyOnce(onlyOnce);
      JavaThread::dispatchUncaughtException(main, t, kOutOfMemoryMarker);
      std::printf("dispatched %d\n", dispatchCalls.load());
    });
    EXPECT_EQ(fatal.exitCode(), 9) << onlyOnce;
    EXPECT_EQ(fatal.out, "") << onlyOnce;
    EXPECT_NE(fatal.err.find("Uncaught exception: Out of memory"), std::string::npos) << fatal.err;
  }
  // Another exception goes to the handler chain whatever the settings.
  JavaThread::dispatchUncaughtException(main, t, 0x4441);
  EXPECT_EQ(dispatchCalls.load(), 1);
  dispatchCalls = 0;
  JavaThread::setDoNotReportUncaughtOutOfMemory(true);
  JavaThread::dispatchUncaughtException(main, t, kOutOfMemoryMarker);
  EXPECT_EQ(dispatchCalls.load(), 1);
  EXPECT_EQ(lastDispatched.load(), kOutOfMemoryMarker);
  JavaThread::setDoNotReportUncaughtOutOfMemory(false);
}

// What a system thread's procedure saw, on its own thread.
struct SystemProcedureView {
  ExecEnv* self = nullptr;
  uint8_t gcSafety = 0xff;
  uint64_t stackEnd = 0;
  bool started = false;
};
SystemProcedureView systemView;

void systemProcedure(ExecEnv* self) noexcept {
  systemView.self = self;
  systemView.gcSafety = self->gcSafetyState();
  systemView.stackEnd = self->stackEnd;
  systemView.started = self->testTag(EXECENV_TAG_STARTED) && ExecEnv::current() == self;
}

// The runtime's own threads: run() calls the procedure of the thread object
// with the thread's record, in the native state (GC-safe, registers and stack
// end saved), and the thread then ends as any Java thread does.
TEST_F(JavaThreads, SystemThreadsRunTheirProcedureInTheNativeState) {
  JavaThreadObjects::binding.run = &SystemJavaThread_run;
  systemView = {};
  uint64_t t = newThreadObject("system", true);
  JavaThreadObjects::field<uint64_t>(t, kProcedure) = reinterpret_cast<uint64_t>(&systemProcedure);
  ExecEnv* r = JavaThread::start(main, t);
  ASSERT_NE(r, nullptr);
  join(t);
  EXPECT_EQ(systemView.self, r);
  EXPECT_EQ(systemView.gcSafety, GC_SAFETY_SAFE);
  EXPECT_NE(systemView.stackEnd, 0u);
  EXPECT_TRUE(systemView.started);
  EXPECT_EQ(exitCalls.load(), 1);
  // A thread object without a procedure runs nothing and ends.
  systemView = {};
  uint64_t empty = newThreadObject("system-without-procedure", true);
  ASSERT_NE(JavaThread::start(main, empty), nullptr);
  join(empty);
  EXPECT_EQ(systemView.self, nullptr);
  JavaThreadObjects::binding.run = &shimRun;
}

// What a procedure saw inside the native-call bridge.
struct NativeView {
  ExecEnv* self;
  int64_t frameAddr;
  uint64_t frameBase;
  uint64_t returnAddress;
  uint8_t gcSafety;
  uint64_t procedureFrame;
};

void nativeProcedure(void* argument) noexcept {
  auto* view = static_cast<NativeView*>(argument);
  ExecEnv* self = view->self;
  view->frameAddr = self->rtCallList.frameAddr;
  view->frameBase = self->rtCallList.frameBase;
  view->returnAddress = *reinterpret_cast<uint64_t*>(self->rtCallList.frameAddr);
  view->gcSafety = self->gcSafetyState();
  view->procedureFrame = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  // Local references made here are gone after the call; an exception stays.
  for (int i = 0; i < 3; ++i) qkrn::jni::LocalReference::add(self, 0x1001 + 16 * i);
  self->exceptionObj = 0x8881;
}

// The native-call bridge, called from managed code: while the procedure runs
// the thread is GC-safe and its runtime-call record notes the slot of the
// call's return address and the caller's frame base; afterwards the record
// says "running compiled code" again, the local references the procedure
// made are discarded and its exception is pending.
TEST_F(JavaThreads, TheNativeCallBridgeNotesTheLastJavaFrame) {
  NativeView view{};
  view.self = main;
  uint32_t references = main->localRefsPool.index;
  uint64_t next = 0;
  {
    qkrn::thread::JavaCall::ManagedScope scope(main, nullptr);
    next = main->rtCallList.next;
    qkrn::jni::NativeCallRecord call{&nativeProcedure, &view, 0};
    qkrn::jni::NativeCall::invoke(main, &call);
    EXPECT_EQ(main->rtCallList.frameAddr, 0);
    EXPECT_EQ(main->rtCallList.next, next) << "the chain below is untouched";
    EXPECT_EQ(main->gcSafetyState(), GC_SAFETY_UNSAFE);
    EXPECT_EQ(main->localRefsPool.index, references);
    EXPECT_EQ(main->exceptionObj, 0x8881u);
    main->exceptionObj = 0;
  }
  EXPECT_EQ(view.returnAddress, reinterpret_cast<uint64_t>(qkrn_nativeCallReturnPoint));
  EXPECT_EQ(view.gcSafety, GC_SAFETY_SAFE);
  // The slot lies just above the procedure's frame, below the caller's
  // frame base, which is inside this thread's stack.
  EXPECT_GT(static_cast<uint64_t>(view.frameAddr), view.procedureFrame);
  EXPECT_GT(view.frameBase, static_cast<uint64_t>(view.frameAddr));
  EXPECT_LT(view.frameBase, main->stackStart + 4096);
  EXPECT_EQ(view.frameBase & 7, 0u);
}

// Writes a line at once: termination ends the process without flushing.
void say(const char* line) noexcept {
  std::string text = std::string(line) + "\n";
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(2);
}

// Termination's hooks, each saying its name; the boot class path's shutdown,
// called directly between them, is said by the step after it when done.
void sayEveryTerminationStep() {
  using qkrn::classload::bootclassload::BootClassPathIndex;
  auto& t = qkrn::bootstrap::Term::services;
  t.writeTrialRunLog = [](ExecEnv*) noexcept {
    say(BootClassPathIndex::isShutDown() ? "boot class path already shut" : "trial-run log");
  };
  t.shutdownRemoteFileSystem = [](ExecEnv*) noexcept {
    if (BootClassPathIndex::isShutDown()) say("boot class path");
    say("remote file system");
  };
  t.saveStartupMap = []() noexcept { say("exit actions"); };
}

// DetachCurrentThread: not for a thread without a record, nor inside a call
// from Java code, nor for a started Java thread; an attached native thread
// detaches, also by itself at its exit when it asked for that.
TEST_F(JavaThreads, DetachCurrentThreadFollowsTheThreadsState) {
  using qkrn::jni::JavaVMSupport;
  int answer = 0;
  std::thread([&] { answer = JavaVMSupport::detach(); }).join();
  EXPECT_EQ(answer, JavaVMSupport::JNI_EDETACHED);

  static std::atomic<int> inside{0};
  qkrn::jni::NativeCallRecord call{[](void*) noexcept { inside = JavaVMSupport::detach(); },
                                   nullptr, 0};
  {
    qkrn::thread::JavaCall::ManagedScope scope(main, nullptr);
    qkrn::jni::NativeCall::invoke(main, &call);
  }
  EXPECT_EQ(inside.load(), JavaVMSupport::JNI_ERR) << "inside a native call";
  EXPECT_EQ(ExecEnv::current(), main);

  std::atomic<int> started{0};
  runBody = [&](ExecEnv*, uint64_t) { started = JavaVMSupport::detach(); };
  uint64_t t = newThreadObject("started");
  ASSERT_NE(JavaThread::start(main, t), nullptr);
  join(t);
  EXPECT_EQ(started.load(), JavaVMSupport::JNI_ERR) << "a started Java thread";

  uint64_t object = 0;
  std::thread([&] {
    uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    ExecEnv* r = JavaThread::attachCurrentThread(nullptr, "attached", 0, top, false, false);
    if (r == nullptr) return;
    object = r->getThreadObject();
    answer = JavaVMSupport::detach();
    if (ExecEnv::current() != nullptr) answer = 99;
  }).join();
  EXPECT_EQ(answer, JavaVMSupport::JNI_OK);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(JavaThreadObjects::eetop(object), 0u);
  EXPECT_EQ(JavaThreadObjects::threadStatus(object), THREAD_STATE_TERMINATED);

  // The thread-exit callback of a thread that asked to be detached.
  exitCalls = 0;
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, JavaThreadAutoDetach_onThreadExit), 0);
  std::thread([&] {
    uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    ExecEnv* r = JavaThread::attachCurrentThread(nullptr, "auto", 0, top, false, false);
    if (r == nullptr) return;
    object = r->getThreadObject();
    pthread_setspecific(key, reinterpret_cast<void*>(qkrn::os::JavaThreadAutoDetach::MARKER));
  }).join();
  pthread_key_delete(key);
  EXPECT_EQ(exitCalls.load(), 1) << "the thread's exit ran";
  EXPECT_EQ(JavaThreadObjects::eetop(object), 0u);
  EXPECT_EQ(JavaThread::liveCount(), 1);
  EXPECT_EQ(JavaThread::nonDaemonCount(), 1);
}

// The main thread's end: detaching with the shut-down wait returns only
// after the last non-daemon thread has ended and the Java-level shut-down
// (the class library's, then the release of resources) has run on the main
// thread; the start entry then ends the process with the stored status.
TEST_F(JavaThreads, TheMainThreadsEndWaitsThenShutsDownAndTheProcessEndsWithItsStatus) {
  auto result = runInChild([&] {
    static std::atomic<bool> release{false};
    static std::atomic<bool> workerDone{false};
    static std::atomic<bool> shutdownAfterWorker{false};
    static std::atomic<ExecEnv*> shutdownRecord{nullptr};
    runBody = [&](ExecEnv*, uint64_t) {
      while (!release) sched_yield();
      workerDone = true;
    };
    shimShutdownTarget = [](ExecEnv* self, uint64_t, uint64_t, uint64_t) noexcept {
      say("java.lang.Shutdown.shutdown()");
      shutdownAfterWorker = workerDone.load();
      shutdownRecord = self;
      self->exceptionObj = 0x9991;  // a hook's exception goes no further
    };
    sayEveryTerminationStep();
    if (JavaThread::start(main, newThreadObject("worker")) == nullptr) _exit(2);
    std::thread releaser([] {
      usleep(30000);
      release = true;
    });
    ExecEnv* self = main;
    JavaThread::detachCurrentThread(main, false, true);
    releaser.join();
    char line[120];
    std::snprintf(line, sizeof line, "returned: after the worker %d, on main %d, non-daemons %d",
                  shutdownAfterWorker ? 1 : 0, shutdownRecord.load() == self ? 1 : 0,
                  JavaThread::nonDaemonCount());
    say(line);
    qkrn::bootstrap::Term::setExitStatus(1);  // as after an uncaught exception in main
    qkrn::bootstrap::Term::exit();
  });
  EXPECT_EQ(result.exitCode(), 1) << result.err;
  EXPECT_EQ(result.out,
            "java.lang.Shutdown.shutdown()\n"
            "trial-run log\nboot class path\nremote file system\n"
            "returned: after the worker 1, on main 1, non-daemons 0\n"
            "exit actions\n");
}

// Runtime.halt: the thread leaves the managed state through the native-call
// bridge and terminates with the status; the signal thread's way out does
// not exist on this platform.
TEST_F(JavaThreads, HaltTerminatesFromTheNativeStateWithTheStatus) {
  struct Row {
    bool fromSignalThread;
    int status;
    const char* out;
    const char* err;
  };
  const Row rows[] = {
      {false, 5, "safe 1\nexit actions\n", ""},
      {true, 9, "safe 1\nexit actions\n",
       "SystemDependentTerm.exitProcessFromSignalThread() should not be called on Linux"},
  };
  for (const Row& row : rows) {
    auto result = runInChild([&] {
      sayEveryTerminationStep();
      qkrn::bootstrap::Term::services.saveStartupMap = []() noexcept {
        ExecEnv* self = ExecEnv::current();
        say(self->gcSafetyState() == GC_SAFETY_SAFE && self->rtCallList.frameAddr > 0 ? "safe 1"
                                                                                      : "safe 0");
        say("exit actions");
      };
      qkrn::thread::JavaCall::ManagedScope scope(main, nullptr);
      qkrn::bootstrap::Term::halt(main, 5, row.fromSignalThread);
    });
    EXPECT_EQ(result.exitCode(), row.status) << result.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
  }
}
// The invocation interface over the thread layer, through the JavaVM's own
// table as native code calls it (the C test library): attach before the
// machine starts, GetEnv, attach twice, detach, and DestroyJavaVM, which
// waits for the other non-daemon threads, shuts Java down, runs the exit
// actions and answers 0 (the documented API's value; -1 was a fault).
TEST_F(JavaThreads, TheInvocationInterfaceAttachesDetachesAndDestroys) {
  using qkrn::jni::JavaVMSupport;
  auto result = runInChild([&] {
    sayEveryTerminationStep();
    void* vm = JavaVMSupport::javaVM();
    void* env = reinterpret_cast<void*>(1);
    auto line = [](const char* what, int answer) {
      say((std::string(what) + " " + std::to_string(answer)).c_str());
    };
    std::thread([&] {
      line("attach before start", jnitest_attach(vm, &env, 0x10006, "early", 0));
      line("env null", env == nullptr);
    }).join();
    qkrn::bootstrap::Init::setStarted(true);
    std::thread([&] {
      env = reinterpret_cast<void*>(1);
      line("getenv 2.0", jnitest_getEnv(vm, &env, 0x20000));
      line("env null", env == nullptr);
      line("getenv unattached", jnitest_getEnv(vm, &env, 0x10006));
      line("detach unattached", jnitest_detach(vm));
      line("attach", jnitest_attach(vm, &env, 0x10006, "attached", 0));
      auto* self = static_cast<ExecEnv*>(env);
      line("is current", self == ExecEnv::current());
      line("safe", self->gcSafetyState() == GC_SAFETY_SAFE);
      void* again = nullptr;
      line("attach again", jnitest_attach(vm, &again, 0x10006, "other", 1));
      line("same env", again == env);
      void* got = nullptr;
      line("getenv", jnitest_getEnv(vm, &got, 0x10008));
      line("same env", got == env);
      line("detach", jnitest_detach(vm));
      line("getenv after", jnitest_getEnv(vm, &got, 0x10006));
      line("attach 2.0 args", jnitest_attach(vm, &env, 0x20000, "ignored", 1));
      line("detach", jnitest_detach(vm));
    }).join();
    // The main thread destroys the machine.
    line("destroy", jnitest_destroy(vm));
    line("destroyed", JavaVMSupport::isDestroyed());
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out,
            "attach before start -3\nenv null 1\n"
            "getenv 2.0 -1\nenv null 1\ngetenv unattached -2\ndetach unattached -2\n"
            "attach 0\nis current 1\nsafe 1\nattach again 0\nsame env 1\ngetenv 0\nsame env 1\n"
            "detach 0\ngetenv after -2\nattach 2.0 args 0\ndetach 0\n"
            "trial-run log\nboot class path\nremote file system\n"
            "exit actions\ndestroy 0\ndestroyed 1\n");
}
}  // namespace
