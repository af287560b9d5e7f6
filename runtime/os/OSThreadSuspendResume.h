// Suspension and resumption of threads by real-time signals: 35 suspends,
// 36 resumes. The suspend handler saves the interrupted registers, adds one
// to the thread's acknowledgement count and waits synchronously (sigwait) for
// 36 or SIGTRAP; another 35 meanwhile opens a nested level, so n suspensions
// need n resumes. The handlers take no lock, allocate nothing, write no
// output and leave errno as they found it.
//
// The acknowledgement is a futex word, never a mutex: a suspender may itself
// be suspended at any point of its wait (a stop-the-world meeting a thread
// that suspends another), and a lock held there would block the handler of
// the thread it waits for.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "runtime/os/ThreadContext.h"

namespace qkrn::os {

struct OSThread;

struct OSThreadSuspendResume {
  static constexpr int SUSPEND_SIGNAL = 35;
  static constexpr int RESUME_SIGNAL = 36;

  struct SuspendData {
    // Counts acknowledgements not yet taken, so two suspensions acknowledged
    // before either suspender wakes give two acknowledgements. Raised by the
    // suspend handler (atomic add, futex wake), taken by a suspender (atomic
    // decrement of a positive count, futex wait while it is 0).
    std::uint32_t acknowledgements;
    // Kernel locks that a collection needs which the thread is taking,
    // holding or releasing (OSThread::enterNoSuspendSection): Thread.suspend
    // does not leave the thread stopped while this is above 0.
    std::uint32_t noSuspendDepth;
    // Not suspension data: the alternate signal stack the thread had before
    // its record's own (OSThread::attachCurrent, thread start), put back
    // when the thread unbinds itself; here, where the record's fixed layout
    // has room.
    stack_t previousAlternate;
    std::uint8_t reserved[64];  // keeps the context's place in the record
    thread::ThreadContext context;
    OSThread* owner;
  };

  // Installs both handlers and builds the wait set {35, 36, SIGTRAP}.
  static void installHandlers() noexcept;
  static void onSuspendSignal(int signal, siginfo_t* info, void* context) noexcept;
  static void onResumeSignal(int signal) noexcept;
  // Sets the count to 0 (a record before its thread starts).
  static void initAcknowledgements(SuspendData* data) noexcept;
  // One acknowledgement more (async-signal-safe); one taken (waits until
  // there is one, with the caller's signals as they are, so the waiting
  // thread can itself be suspended meanwhile).
  static void acknowledge(SuspendData* data) noexcept;
  static void awaitAcknowledgement(SuspendData* data) noexcept;

  // Waits at one suspension level of the calling thread until 36 or SIGTRAP
  // ends it; a 35 meanwhile saves `context` again, acknowledges, and waits
  // one level deeper first. All signals must be blocked.
  static void waitForResume(OSThread* thread, const ucontext_t* context) noexcept;
};

static_assert(offsetof(OSThreadSuspendResume::SuspendData, context) == 96 &&
              offsetof(OSThreadSuspendResume::SuspendData, owner) == 232 &&
              sizeof(OSThreadSuspendResume::SuspendData) == 240);

}  // namespace qkrn::os
