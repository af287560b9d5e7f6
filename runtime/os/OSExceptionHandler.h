// The handlers of hardware faults: SIGSEGV, SIGFPE and SIGILL.
//
// A fault goes first to the registered resumer, which turns a fault of
// compiled code into Java semantics (excepts/HardwareFaults, registered by
// start-up at the step that installs these handlers). Every fault it does not
// resume, and every fault while none is registered, records the signal for
// the crash report and resumes the thread in the fatal path, which writes the
// report on the thread's own stack.
//
// The handler never unwinds or throws on the signal stack: it edits the
// interrupted registers and returns.
#pragma once

#include <signal.h>

namespace qkrn::os {

struct OSExceptionHandler {
  // SIGPIPE ignored; SIGSEGV (on the alternate stack, with signal 35
  // blocked), SIGFPE and SIGILL to handleFault.
  static void installAll() noexcept;
  static void handleFault(int signal, siginfo_t* info, void* context) noexcept;
  // Ends the process by the signal's default action.
  [[noreturn]] static void raiseDefault(int signal) noexcept;

  // Called on entry to every fault the handler takes, before anything else
  // (tests observe on which stack the handler runs). Async-signal-safe
  // observers only.
  using FaultObserver = void (*)(int signal, const siginfo_t* info, const void* context) noexcept;
  static void setFaultObserver(FaultObserver observer) noexcept;

  // Resumes the faulting thread by editing the interrupted registers and
  // returns true, or returns false to leave the fault to the fatal path.
  // Async-signal-safe resumers only; null registers none.
  using FaultResumer = bool (*)(int signal, siginfo_t* info, void* context) noexcept;
  static void setFaultResumer(FaultResumer resumer) noexcept;
};

}  // namespace qkrn::os
