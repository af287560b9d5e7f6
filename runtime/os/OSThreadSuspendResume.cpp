#include "runtime/os/OSThreadSuspendResume.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/Futex.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSThread.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/OSThreadSuspendResume";

// {35, 36, SIGTRAP}: what a suspended thread waits for.
constinit sigset_t waitSet{};

void saveAndAcknowledge(OSThread* thread, const ucontext_t* context) noexcept {
  thread->suspendData.context.init(context);
  OSThreadSuspendResume::acknowledge(&thread->suspendData);
}

}  // namespace

void OSThreadSuspendResume::installHandlers() noexcept {
  using errorhandling::report::FatalErrors;
  struct sigaction suspendAction {};
  if (sigfillset(&suspendAction.sa_mask) != 0) {
    FatalErrors::runtimeError(kModule, __LINE__,
                              "signals mask initialization failed - sigfillset()");
  }
  suspendAction.sa_flags = SA_RESTART | SA_SIGINFO;
  suspendAction.sa_sigaction = [](int signal, siginfo_t* info, void* context) {
    onSuspendSignal(signal, info, context);
  };
  if (sigemptyset(&waitSet) != 0 || sigaddset(&waitSet, SUSPEND_SIGNAL) != 0 ||
      sigaddset(&waitSet, RESUME_SIGNAL) != 0 || sigaddset(&waitSet, SIGTRAP) != 0) {
    FatalErrors::runtimeError(kModule, __LINE__, "signals mask initialization failed");
  }
  struct sigaction resumeAction {};
  if (sigfillset(&resumeAction.sa_mask) != 0) {
    FatalErrors::runtimeError(kModule, __LINE__, "signals mask initialization failed");
  }
  resumeAction.sa_flags = 0;
  resumeAction.sa_handler = [](int signal) { onResumeSignal(signal); };
  if (sigaction(SUSPEND_SIGNAL, &suspendAction, nullptr) != 0) {
    OSFailure::reportErrno("sigaction() failed", kModule, __LINE__);
  }
  if (sigaction(RESUME_SIGNAL, &resumeAction, nullptr) != 0) {
    OSFailure::reportErrno("sigaction() failed", kModule, __LINE__);
  }
}

void OSThreadSuspendResume::onSuspendSignal(int, siginfo_t*, void* context) noexcept {
  const int savedErrno = errno;
  OSThread* thread = OSThread::current();
  if (thread != nullptr) {
    const auto* interrupted = static_cast<const ucontext_t*>(context);
    saveAndAcknowledge(thread, interrupted);
    waitForResume(thread, interrupted);
  }
  errno = savedErrno;
}

void OSThreadSuspendResume::initAcknowledgements(SuspendData* data) noexcept {
  std::atomic_ref<std::uint32_t>(data->acknowledgements).store(0, std::memory_order_relaxed);
}

void OSThreadSuspendResume::acknowledge(SuspendData* data) noexcept {
  std::atomic_ref<std::uint32_t> count(data->acknowledgements);
  count.fetch_add(1, std::memory_order_release);
  // Wakes every waiter: two suspenders of one thread wait on one word, and
  // each takes one acknowledgement. A failing wake is not reported here (the
  // handler writes nothing); the waiters' own calls report.
  Futex::wake(&data->acknowledgements, INT_MAX);
}

void OSThreadSuspendResume::awaitAcknowledgement(SuspendData* data) noexcept {
  std::atomic_ref<std::uint32_t> count(data->acknowledgements);
  for (;;) {
    std::uint32_t seen = count.load(std::memory_order_acquire);
    while (seen != 0) {
      if (count.compare_exchange_weak(seen, seen - 1, std::memory_order_acquire,
                                      std::memory_order_acquire)) {
        return;
      }
    }
    // Sleeps while the word is still 0; a signal or an acknowledgement in
    // between ends the sleep and the count is read again.
    Futex::wait(&data->acknowledgements, 0u, kModule, __LINE__);
  }
}

void OSThreadSuspendResume::onResumeSignal(int) noexcept {
  // A resume that finds the thread running has nothing to do; errno stays as
  // the interrupted code left it.
}

void OSThreadSuspendResume::waitForResume(OSThread* thread, const ucontext_t* context) noexcept {
  for (;;) {
    int received = 0;
    int rc = ::sigwait(&waitSet, &received);
    if (rc != 0) OSFailure::report(rc, "sigwait() failed", kModule, __LINE__);
    if (received != SUSPEND_SIGNAL) return;
    // A nested suspension: acknowledged at once, ended by its own resume.
    saveAndAcknowledge(thread, context);
    waitForResume(thread, context);
  }
}

}  // namespace qkrn::os
