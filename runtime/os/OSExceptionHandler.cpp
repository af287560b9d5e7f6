/*
 * Catches hardware fault signals and either resumes the thread or diverts it into a crash report.
 * faultEntry preserves errno around handleFault, which runs the observer and then dispatch; the
 * resumer has the first chance and fatalPath takes what it declines. fatalPath writes no report
 * itself: it saves the signal's data and changes the saved instruction pointer, so that returning
 * from the handler lands in FatalErrors::systemException. Both callbacks are atomics, stored with
 * release and loaded with acquire, as a fault may strike on another thread during registration.
 */
#include "runtime/os/OSExceptionHandler.h"

#include <pthread.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSThreadSuspendResume.h"

namespace qkrn::os {

namespace {

using errorhandling::report::FatalErrors;

constexpr const char* kModule = "runtime/os/OSExceptionHandler";

constinit std::atomic<OSExceptionHandler::FaultObserver> faultObserver{nullptr};
constinit std::atomic<OSExceptionHandler::FaultResumer> faultResumer{nullptr};

// A thread that faults again while it is already on the fatal path (its
// crash report faulted) ends by the signal's default action.
__attribute__((tls_model("initial-exec"))) constinit thread_local bool onFatalPath = false;

// Changes the saved context, not the live registers; the value takes effect when the handler
// returns and the kernel reloads them.
void setReg(ucontext_t* uc, int index, std::uint64_t value) noexcept {
  uc->uc_mcontext.gregs[index] = static_cast<greg_t>(value);
}

// A SIGFPE sent by kill or raise carries a sender code instead, matches no case and ends by the
// default action.
bool isRecordedFpeCode(int code) noexcept {
  switch (code) {
    case FPE_INTDIV:
    case FPE_INTOVF:
    case FPE_FLTDIV:
    case FPE_FLTUND:
    case FPE_FLTRES:
    case FPE_FLTINV:
    case FPE_FLTSUB:
      return true;
    default:
      return false;
  }
}

void fatalPath(int signal, siginfo_t* info, ucontext_t* uc) noexcept {
  const bool recorded = signal == SIGSEGV || signal == SIGILL ||
                        (signal == SIGFPE && isRecordedFpeCode(info->si_code));
  // raiseDefault does not return, so the lines below run only for the first recorded fault of a
  // thread.
  if (!recorded || onFatalPath) OSExceptionHandler::raiseDefault(signal);
  onFatalPath = true;
  FatalErrors::saveSignalContext(signal, info, uc);
  // The stack pointer keeps its value, so systemException runs on the interrupted stack. It is
  // entered by a jump with no return address pushed, and so must not return.
  setReg(uc, REG_RIP, reinterpret_cast<std::uint64_t>(&FatalErrors::systemException));
}

// The resumer turns a fault of managed code into Java semantics; every other
// fault, and every fault before a resumer is registered, takes the fatal path.
void dispatch(int signal, siginfo_t* info, ucontext_t* uc) noexcept {
  OSExceptionHandler::FaultResumer resumer = faultResumer.load(std::memory_order_acquire);
  if (resumer != nullptr && resumer(signal, info, uc)) return;
  fatalPath(signal, info, uc);
}

// The mask names signals to block while the handler runs, besides the handled one. sigaction
// copies it, so the caller's local set may go out of scope.
void installOne(int signal, void (*handler)(int, siginfo_t*, void*), int flags,
                const sigset_t* mask) noexcept {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = flags;
  action.sa_mask = *mask;
  if (sigaction(signal, &action, nullptr) != 0) {
    OSFailure::reportErrno("sigaction(...) failed", kModule, __LINE__);
  }
}

void faultEntry(int signal, siginfo_t* info, void* context) {
  // The interrupted code may stand between a failed call and its look at errno.
  const int savedErrno = errno;
  OSExceptionHandler::handleFault(signal, info, context);
  errno = savedErrno;
}

}  // namespace

void OSExceptionHandler::installAll() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigemptyset(&ignore.sa_mask) != 0) {
    OSFailure::reportErrno("sigemptyset(...) failed", kModule, __LINE__);
  }
  // With SIGPIPE ignored, writing to a pipe or socket without a reader fails with EPIPE instead of
  // ending the process.
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    OSFailure::reportErrno("sigaction(...) failed", kModule, __LINE__);
  }
  sigset_t segvMask;
  if (sigemptyset(&segvMask) != 0) {
    OSFailure::reportErrno("sigemptyset(...) failed", kModule, __LINE__);
  }
  // A suspend request that arrives during the handler waits until it returns, instead of nesting
  // on the alternate stack.
  if (sigaddset(&segvMask, OSThreadSuspendResume::SUSPEND_SIGNAL) != 0) {
    OSFailure::reportErrno("sigaddset(...) failed", kModule, __LINE__);
  }
  // A stack overflow leaves no room for a signal frame on the thread's own stack, hence
  // SA_ONSTACK. It takes effect only on threads that have set an alternate stack.
  installOne(SIGSEGV, faultEntry, SA_SIGINFO | SA_ONSTACK, &segvMask);
  sigset_t empty;
  if (sigemptyset(&empty) != 0) {
    OSFailure::reportErrno("sigemptyset(...) failed", kModule, __LINE__);
  }
  installOne(SIGFPE, faultEntry, SA_SIGINFO, &empty);
  installOne(SIGILL, faultEntry, SA_SIGINFO, &empty);
}

void OSExceptionHandler::handleFault(int signal, siginfo_t* info, void* context) noexcept {
  if (FaultObserver observer = faultObserver.load(std::memory_order_acquire); observer != nullptr) {
    observer(signal, info, context);
  }
  dispatch(signal, info, static_cast<ucontext_t*>(context));
}

void OSExceptionHandler::raiseDefault(int signal) noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action must be in place before the raise, or the signal would enter this handler
  // again.
  if (sigaction(signal, &action, nullptr) != 0) {
    OSFailure::reportErrno("sigaction() failed", kModule, __LINE__);
  }
  // The signal being handled stays blocked until the handler returns:
  // unblock it so that the raise below is delivered at once.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached for signals whose default action ends the process.
  ::_exit(128 + signal);
}

void OSExceptionHandler::setFaultObserver(FaultObserver observer) noexcept {
  faultObserver.store(observer, std::memory_order_release);
}

void OSExceptionHandler::setFaultResumer(FaultResumer resumer) noexcept {
  faultResumer.store(resumer, std::memory_order_release);
}

}  // namespace qkrn::os
