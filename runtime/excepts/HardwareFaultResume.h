// TEMPORARY SEAM until the compiled-code support lands its exception path:
// the resume points of hardware faults. Each is
// an assembly entry that jumps through a replaceable target; the default
// target ends the process with "<name> is not available". Tests install an
// assembly double that records the thread record's exceptionIP,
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
