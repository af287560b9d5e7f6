#include "runtime/os/OSThreadSuspendResume.h"

#include <pthread.h>

#include <cerrno>

#include "runtime/errorhandling/report/FatalErrors.h"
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

void OSThreadSuspendResume::acknowledge(SuspendData* data) noexcept {
  Event* ack = &data->acknowledgement;
  Event::lock(ack);
  ++ack->signalled;
  int rc = ::pthread_cond_signal(&ack->condition);
  if (rc != 0) OSFailure::report(rc, "pthread_cond_signal() failed", kModule, __LINE__);
  Event::unlock(ack);
}

void OSThreadSuspendResume::awaitAcknowledgement(SuspendData* data) noexcept {
  Event* ack = &data->acknowledgement;
  Event::lock(ack);
  while (ack->signalled == 0) {
    int rc = ::pthread_cond_wait(&ack->condition, &ack->mutex);
    if (rc != 0) OSFailure::report(rc, "pthread_cond_wait() failed", kModule, __LINE__);
  }
  --ack->signalled;
  Event::unlock(ack);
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
