// The managed side of hardware faults: a fault in compiled code becomes Java
// semantics. A null read resumes at the null-pointer resume point, a stack
// probe that touches the guard page below the thread's stack base is unwound
// and resumes at the stack-overflow resume point with the preallocated
// StackOverflowError pending, a read through the thread's trap addresses
// stops at the safepoint, an integer division by zero resumes at the
// division resume point, and the minimum value divided by -1 completes in
// place with the minimum value (HardwareFaultResume.h).
//
// The OS layer's fault handler (os/OSExceptionHandler) calls the resumer
// registered with it; start-up registers this one at the step that installs
// the handlers, and tests register it in their fixtures.
#pragma once

#include <signal.h>

namespace qkrn::excepts {

struct HardwareFaults {
  // Edits the interrupted registers so that the thread resumes in Java
  // semantics and returns true; false for a fault that is not managed
  // code's (a thread without a record, a fault outside compiled code that is
  // no safepoint read), which then takes the fatal path.
  static bool resume(int signal, siginfo_t* info, void* context) noexcept;
  // Registers resume with the OS layer's fault handler.
  static void installResumer() noexcept;
};

}  // namespace qkrn::excepts
