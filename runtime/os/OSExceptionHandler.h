// The handlers of hardware faults: SIGSEGV, SIGFPE and SIGILL.
//
// A fault in compiled code becomes Java semantics: a null read resumes at
// the null-pointer resume point, a stack probe that touches the guard page
// below the thread's stack base is unwound and resumes at the stack-overflow
// resume point with the preallocated StackOverflowError pending, a read
// through the thread's trap addresses stops at the safepoint, an integer
// division by zero resumes at the division resume point, and the minimum
// value divided by -1 completes in place with the minimum value. Everything
// else records the signal for the crash report and resumes the thread in
// the fatal path, which writes the report on the thread's own stack.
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
};

}  // namespace qkrn::os
