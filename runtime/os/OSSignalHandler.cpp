#include "runtime/os/OSSignalHandler.h"

#include <signal.h>

#include <atomic>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/SignalDispatcher.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/OSSignalHandler";

constinit std::atomic<pthread_t> breakThreadHandle{0};
constinit Event installed{};

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void* breakThreadBody(void*) noexcept {
  sigset_t mask;
  if (sigfillset(&mask) != 0) OSFailure::reportErrno("sigfillset(...) failed", kModule, __LINE__);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGSEGV, SIGILL, SIGTRAP}) {
    if (sigdelset(&mask, signal) != 0) {
      OSFailure::reportErrno("sigdelset(...) failed", kModule, __LINE__);
    }
  }
  int rc = ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_sigmask(...) failed", kModule, __LINE__);
  // Everything is blocked while a handler runs except the fault signals: a
  // fault in the dispatcher must reach the fault handler and its crash
  // report, where a blocked one would end the process without a word.
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  for (int fault : {SIGSEGV, SIGILL, SIGFPE, SIGBUS}) sigdelset(&action.sa_mask, fault);
  action.sa_flags = SA_RESTART;
  action.sa_handler = [](int signal) { OSSignalHandler::breakHandler(signal); };
  int failed = 0;
  for (int signal : kBreakSignals) {
    // INT, TERM and HUP that the process inherited as ignored (nohup, a
    // background job) stay ignored: no handler, and their Java state is 1.
    if (signal != SIGQUIT) {
      struct sigaction inherited {};
      failed |= sigaction(signal, nullptr, &inherited);
      if (inherited.sa_handler == SIG_IGN) {
        signals::SignalDispatcher::inheritIgnored(signal);
        continue;
      }
    }
    failed |= sigaction(signal, &action, nullptr);
  }
  if (failed != 0) OSFailure::reportErrno("sigaction(...) failed", kModule, __LINE__);
  Event::set(&installed);
  for (;;) ::sigsuspend(&mask);
}

}  // namespace

void OSSignalHandler::start() noexcept {
  Event::init(&installed, false);
  pthread_attr_t attributes;
  int rc = ::pthread_attr_init(&attributes);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_init() failed", kModule, __LINE__);
  pthread_t handle;
  rc = ::pthread_create(&handle, &attributes, breakThreadBody, nullptr);
  if (rc != 0) OSFailure::report(rc, "pthread_create() failed", kModule, __LINE__);
  ::pthread_attr_destroy(&attributes);
  breakThreadHandle.store(handle, std::memory_order_release);
  Event::wait(&installed);
}

void OSSignalHandler::breakHandler(int signal) noexcept {
  const pthread_t breaker = breakThreadHandle.load(std::memory_order_acquire);
  if (!::pthread_equal(breaker, ::pthread_self())) {
    // A thread that does not block the signal hands it on.
    if (breaker != 0) ::pthread_kill(breaker, signal);
    return;
  }
  switch (signal) {
    case SIGINT:
      signals::SignalDispatcher::raiseSignal(2);
      break;
    case SIGTERM:
      signals::SignalDispatcher::raiseSignal(15);
      break;
    case SIGHUP:
      signals::SignalDispatcher::raiseSignal(1);
      break;
    case SIGQUIT:
      break;
    default:
      errorhandling::report::FatalErrors::fatalError("Unexpected signal %d in break handler",
                                                     signal);
  }
}

pthread_t OSSignalHandler::breakThread() noexcept {
  return breakThreadHandle.load(std::memory_order_acquire);
}

bool OSSignalHandler::isBreakThread() noexcept {
  const pthread_t breaker = breakThread();
  return breaker != 0 && ::pthread_equal(breaker, ::pthread_self());
}

}  // namespace qkrn::os
