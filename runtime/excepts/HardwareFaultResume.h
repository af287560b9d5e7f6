// The resume points of hardware faults, each an assembly entry that jumps
// through a replaceable target. A null dereference enters
// VR_ThrowNullPointerException and a division by zero
// VR_ThrowArithmeticException as if called from the faulting instruction; a
// stack overflow forwards the pending StackOverflowError through
// ExceptionHandling_throw0. The throw entries create the exceptions (a new
// NullPointerException with stack traces on, "/ by zero"). TEMPORARY SEAM
// until the fault tests of the thread layer run on compiled frames with
// landing pads: the targets are replaceable, so that those tests can install
// assembly doubles that record the thread record's exceptionIP,
// exceptionSegment and exceptionObj.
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
