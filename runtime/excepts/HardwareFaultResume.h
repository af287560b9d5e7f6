// TEMPORARY SEAM until the standard exceptions can be created: the resume
// points of hardware faults, each an assembly entry that jumps through a
// replaceable target. A null dereference enters VR_ThrowNullPointerException
// as if called from the faulting instruction (the NullPointerException is
// the preallocated one of PreallocatedExceptions); a stack overflow forwards
// the pending StackOverflowError through ExceptionHandling_throw0; a division
// by zero still ends the process with "hardwareDivisionByZeroHandler is not
// available" (its ArithmeticException needs a new object). The fault tests of
// the thread layer install assembly doubles that record the thread record's
// exceptionIP, exceptionSegment and exceptionObj.
#pragma once

extern "C" {
// Entered by changing the interrupted instruction pointer, not called.
void hardwareNullPointerHandler() noexcept;
void hardwareDivisionByZeroHandler() noexcept;
void hardwareStackOverflowHandler() noexcept;
}

namespace qkrn::excepts {

struct HardwareFaultResume {
  enum Point : int {
    kNullPointer = 0,
    kDivisionByZero = 1,
    kStackOverflow = 2,
  };
  using Target = void (*)() noexcept;

  // Tests only: null restores the fatal default.
  static void setTarget(Point point, Target target) noexcept;
};

}  // namespace qkrn::excepts
