// Suspension and resumption of threads by real-time signals: 35 suspends,
// 36 resumes. The suspend handler saves the interrupted registers, sets the
// thread's acknowledgement and waits synchronously (sigwait) for 36 or
// SIGTRAP; another 35 meanwhile opens a nested level, so n suspensions need
// n resumes. The handlers take no lock of their own, allocate nothing, write
// no output and leave errno as they found it.
#pragma once

#include <signal.h>

#include <cstddef>

#include "runtime/os/Event.h"
#include "runtime/thread/ThreadContext.h"

namespace qkrn::os {

struct OSThread;

struct OSThreadSuspendResume {
  static constexpr int SUSPEND_SIGNAL = 35;
  static constexpr int RESUME_SIGNAL = 36;

  struct SuspendData {
    // Counts acknowledgements not yet taken: its flag byte is a count, so
    // two suspensions acknowledged before either suspender wakes give two
    // acknowledgements. Touched by the thread only with all signals blocked.
    Event acknowledgement;
    thread::ThreadContext context;
    OSThread* owner;
  };

  // Installs both handlers and builds the wait set {35, 36, SIGTRAP}.
  static void installHandlers() noexcept;
  static void onSuspendSignal(int signal, siginfo_t* info, void* context) noexcept;
  static void onResumeSignal(int signal) noexcept;
  // One acknowledgement more; one taken (waits until there is one).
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
