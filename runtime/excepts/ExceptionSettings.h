// The settings that decide whether the virtual machine's
// NullPointerException and ArrayIndexOutOfBoundsException are new objects
// with their own stack trace or the shared preallocated ones. The option
// registry binds "vex.stack.trace" to `stackTraceOption`, and start-up copies
// the component configuration's NoStackTrace into `noStackTrace`; tests may
// set them directly.
#pragma once

namespace qkrn::excepts {

struct ExceptionSettings {
  // The boolean option "vex.stack.trace" (true by default).
  static constinit inline bool stackTraceOption = true;
  // The component configuration carries NoStackTrace.
  static constinit inline bool noStackTrace = false;

  static bool stackTracesOn() noexcept { return stackTraceOption && !noStackTrace; }
};

}  // namespace qkrn::excepts
