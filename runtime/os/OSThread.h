// The record of one native thread: its handle and kernel id, its stack, its
// saved signal mask, and the suspend data through which other threads stop
// it and read its registers.
//
// A thread is created suspended: create() returns once the new thread is
// parked in the suspend-signal handler, so the creator can finish its
// bookkeeping before the thread runs anything of its own; resume() (signal
// 36) releases it. Suspension counts: a thread suspended n times (signal 35)
// runs again after n resumes.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "runtime/os/OSThreadSuspendResume.h"
#include "runtime/os/ThreadStack.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::os {

struct AuxThreadData;

struct OSThread {
  using Routine = void (*)(void* argument) noexcept;

  // Ends a bound thread at once (cancel). Bound threads keep it unblocked,
  // as they keep the suspend and resume signals.
  static constexpr int CANCEL_SIGNAL = 37;

  // The suspend data: acknowledgement, saved context and owner.
  OSThreadSuspendResume::SuspendData suspendData;
  ThreadStack stack;
  AuxThreadData* startData;  // only between creation and the routine's start
  pthread_t handle;          // 0 while no native thread is bound
  sigset_t savedMask;        // the thread's mask from before it was bound
  std::uint32_t threadId;    // kernel thread id

  // The record's declared size: its fields end here (the C++ object is
  // padded to 8).
  static constexpr std::size_t DECLARED_SIZE = 412;

  // The caller's kernel thread id.
  static std::uint32_t currentTid() noexcept;
  static std::uint32_t currentTid_gc_aware() noexcept;

  // Once, early in start-up: checks thread support, warms the thread
  // library up, initialises the stack pool and guard size, installs the
  // suspend and resume handlers, creates the OS-thread key and makes the
  // caller's cancellation asynchronous. Answers true. Later calls return
  // true at once.
  static bool initThreading() noexcept;

  // Initialises the record in place (no acknowledgement pending); answers
  // the record.
  static OSThread* init(OSThread* thread) noexcept;
  static OSThread* init_gc_aware(OSThread* thread) noexcept;
  // A new initialised record from the runtime allocator in the slot, or
  // null in the slot when allocation or initialisation fails.
  static OSThread* newRecord(OSThread** slot) noexcept;
  // Detaches and frees the record of the slot.
  static void deleteRecord(OSThread** slot) noexcept;

  // Binds the record to the calling native thread, reads its stack bounds
  // (the main thread's from its stack resource limit and stackSize) and
  // installs the alternate signal stack.
  static void attachCurrent(OSThread* thread, bool isMainThread, std::uint64_t stackSize) noexcept;
  // Unbinds: restores the thread's signal mask and its previous alternate
  // signal stack (when the caller is that thread), releases the stack,
  // handle := 0.
  static void detach(OSThread* thread) noexcept;
  static void detach_gc_aware(OSThread* thread) noexcept;
  // The calling thread's record, null for a thread never bound.
  static OSThread* current() noexcept;

  // Creates the native thread suspended; answers 0 or the error number of
  // the stack allocation or pthread_create, with the record back in its
  // initialised state. The new kernel id goes to *threadIdOut.
  static int create(OSThread* thread, Routine routine, void* argument, std::uint32_t stackSize,
                    std::uint32_t* threadIdOut) noexcept;
  static void resume(OSThreadSuspendResume::SuspendData* data) noexcept;
  static void resume_gc_aware(OSThreadSuspendResume::SuspendData* data) noexcept;
  // Stops another thread and waits for its acknowledgement, or, for the
  // calling thread itself, waits until another thread resumes it.
  static void suspend(OSThreadSuspendResume::SuspendData* data) noexcept;
  static void suspend_gc_aware(OSThreadSuspendResume::SuspendData* data) noexcept;
  // Around taking, holding and releasing a kernel lock that a collection
  // needs (the heap lock), on the calling thread; nothing for a thread
  // without a record. A Java suspension that stops a thread inside such a
  // section resumes it and tries again once the section is over
  // (memory/gc ThreadSuspension), so no collection waits for a lock whose
  // holder is suspended.
  static void enterNoSuspendSection() noexcept;
  static void leaveNoSuspendSection() noexcept;
  // Read by a suspender while the record's thread is stopped.
  static bool inNoSuspendSection(const OSThreadSuspendResume::SuspendData* data) noexcept;
  static void getSavedContext(thread::ThreadContext* destination,
                              const OSThreadSuspendResume::SuspendData* data) noexcept;
  // The saved context of the record's thread with the stack pointer clamped
  // to the record's stackStart.
  static void getSuspendedContext(thread::ThreadContext* destination, thread::ExecEnv* ee) noexcept;
  static bool isCurrent(const OSThreadSuspendResume::SuspendData* data) noexcept;
  // Whether the kernel thread still exists (asked by thread id, so a handle
  // whose thread has ended and been joined is never probed).
  static bool isAlive(const OSThread* thread) noexcept;
  // Ends the thread where it is, without unwinding its frames (a forced
  // unwind through the kernel's noexcept frames would end the process).
  static void cancel(OSThread* thread) noexcept;
  [[noreturn]] static void exit() noexcept;
  // The calling thread's lowest address for compiled code.
  static std::uint64_t stackLimit() noexcept;
  static pthread_t getHandle(const OSThread* thread) noexcept { return thread->handle; }
  static std::uint32_t getThreadId(const OSThread* thread) noexcept { return thread->threadId; }
  static OSThreadSuspendResume::SuspendData* getSuspendData(OSThread* thread) noexcept {
    return &thread->suspendData;
  }
  static void sleep(std::int64_t milliseconds) noexcept;
  static void sleep_gc_aware(std::int64_t milliseconds) noexcept;
  static void yield() noexcept;
  static void yield_gc_aware() noexcept;
};

static_assert(offsetof(OSThread, suspendData) == 0 && offsetof(OSThread, stack) == 240 &&
              offsetof(OSThread, startData) == 264 && offsetof(OSThread, handle) == 272 &&
              offsetof(OSThread, savedMask) == 280 && offsetof(OSThread, threadId) == 408);
static_assert(offsetof(OSThread, threadId) + sizeof(std::uint32_t) == OSThread::DECLARED_SIZE);

}  // namespace qkrn::os
