// The runtime side of Java threads: creating the record of a
// java.lang.Thread, starting its native thread, running its body with
// uncaught-exception dispatch, attaching native threads, and ending,
// detaching and freeing threads, with the counters that the management
// interface and the shut-down wait read.
//
// Lock order, outermost first: thread objects' monitors, the threads lock,
// the heap lock, the thread-list lock, the thread-number lock. The counters
// lock and the out-of-memory report lock are leaves.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::thread {

struct ExecEnv;

struct JavaThread {
  // A lock taken as managed code takes it: the thread is GC-safe, with its
  // registers saved, while it waits (the GC-aware form of every blocking
  // lock of this layer), and the lock is released plainly.
  class LockGuard {
   public:
    explicit LockGuard(os::CriticalSection& section) noexcept;
    ~LockGuard() { section_.leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

   private:
    os::CriticalSection& section_;
  };

  // Start-up: the locks, the no-non-daemon event, the thread list and the
  // thread numbers.
  static void initThreading() noexcept;

  // A new record for the thread object (0 for none yet), or null.
  static ExecEnv* create(uint64_t thread) noexcept;
  static ExecEnv* create_gc_aware(uint64_t thread) noexcept;
  static void free(ExecEnv* record) noexcept;

  // Creates the native thread suspended; null with OutOfMemoryError pending
  // ("Not enough memory to create thread", "Thread creation error: <n>").
  static ExecEnv* createNativeThread(ExecEnv* self, uint64_t thread) noexcept;
  // Tests: the next native thread creation fails with `error`.
  static void failNextNativeThreadCreation(int error) noexcept;
  // createNativeThread, then lets the new thread run.
  static ExecEnv* start(ExecEnv* self, uint64_t thread) noexcept;
  // The body of a created native thread.
  static void javaThreadBody(void* record) noexcept;
  static void runThreadBody(ExecEnv* self) noexcept;

  static ExecEnv* attachCurrentThread(ExecEnv* record, const char* name, uint64_t group,
                                      uint64_t stackTop, bool isMain, bool daemon) noexcept;
  static void initThreadObjectForAttachedThread(ExecEnv* self, uint64_t group, const char* name,
                                                bool daemon) noexcept;
  // Ends the calling thread's Java side and frees its record. With
  // waitForShutdown (the main thread at the end of main, DestroyJavaVM) it
  // first waits for the last non-daemon thread and runs the Java-level
  // shut-down, then returns; the caller ends the process.
  static void detachCurrentThread(ExecEnv* record, bool exitNativeThread,
                                  bool waitForShutdown) noexcept;
  static void javaThreadExit(ExecEnv* self, bool attachedMain, bool daemon,
                             bool waitForShutdown) noexcept;
  static void unregister(ExecEnv* record) noexcept;
  static void waitForNonDaemonThreads() noexcept;
  static void cancelOtherThreads() noexcept;

  // Thread.dispatchUncaughtException on the thread object. An exception
  // that escapes it is not pending afterwards: it is reported as
  // 'Exception: <class> thrown from the UncaughtExceptionHandler in thread
  // "<name>"' on standard error.
  static void dispatchUncaughtException(ExecEnv* self, uint64_t thread,
                                        uint64_t exception) noexcept;
  static void reportEscapedFromHandler(uint64_t thread, uint64_t escaped) noexcept;
  static bool checkInterrupted(ExecEnv* record) noexcept;
  static void setInterrupted(ExecEnv* record) noexcept;
  static void signalInterruptEvent(ExecEnv* record) noexcept;
  static void clearInterrupted(ExecEnv* record) noexcept;

  static int32_t getThreadStatus(uint64_t thread) noexcept;
  static ExecEnv* findById(int64_t tid) noexcept;
  static bool isStarted(const ExecEnv* record) noexcept;
  static void queryName(const ExecEnv* record, util::BStringBuffer* buffer) noexcept;
  static bool isMurdered(ExecEnv* record) noexcept;
  static void reportUnnotifiedTermination(ExecEnv* record) noexcept;

  // Counters.
  static int32_t liveCount() noexcept { return live; }
  static int32_t peakCount() noexcept { return peak; }
  static int32_t daemonCount() noexcept { return daemons; }
  static int32_t totalStarted() noexcept { return started; }
  static int32_t nonDaemonCount() noexcept { return nonDaemons; }
  static void resetPeak() noexcept { peak = live; }
  static void threadStarted(bool daemon) noexcept;
  static void threadEnded(bool daemon) noexcept;

  // The uncaught out-of-memory settings (set by the options).
  static void setDoNotReportUncaughtOutOfMemory(bool value) noexcept {
    doNotReportUncaughtOutOfMemory = value;
  }
  static void setReportUncaughtOutOfMemoryOnlyOnce(bool value) noexcept {
    reportUncaughtOutOfMemoryOnlyOnce = value;
  }

  static os::CriticalSection& threadsLock() noexcept { return threads; }

  // Tests: what the profiling component's KillProfileThreads would be.
  using KillProfileThreadsEntry = void (*)() noexcept;
  static constinit inline KillProfileThreadsEntry killProfileThreads = nullptr;

 private:
  static constinit inline os::CriticalSection threads{};
  static constinit inline os::CriticalSection counters{};
  static constinit inline os::CriticalSection oomReport{};
  static constinit inline int32_t live = 0;
  static constinit inline int32_t peak = 0;
  static constinit inline int32_t daemons = 0;
  static constinit inline int32_t started = 0;
  static constinit inline int32_t nonDaemons = 0;
  static constinit inline bool doNotReportUncaughtOutOfMemory = false;
  static constinit inline bool reportUncaughtOutOfMemoryOnlyOnce = false;
  static constinit inline bool uncaughtOutOfMemoryReported = false;
};

}  // namespace qkrn::thread
