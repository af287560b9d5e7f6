// What the fatal-error path needs of the layers above the ground floor:
// start-up's termination (the exit actions, then the exit with the fatal
// status), the floating-point unit put back before a system exception is
// reported, and the options that choose the crash report's contact line.
//
// Start-up installs the kernel's bindings (bootstrap/Term.h,
// Term::installFatalErrorHooks) before its first step; tests install them,
// or their own, in their fixtures. Before any install the process ends with
// the fatal status at once, the unit is left as it is and the report names
// the runtime's support service, as a kernel that has not started would.
#pragma once

namespace qkrn::errorhandling::report {

struct FatalErrorHooks {
  // The status the default exit ends with: start-up's after a fatal error.
  static constexpr int kDefaultExitStatus = 9;

  // Ends the process after a fatal error's report; does not return.
  void (*exitOnError)() noexcept;
  // Puts the floating-point unit into the state the kernel's code expects.
  void (*resetFloatingPoint)() noexcept;
  // The text of "vex.runtime.error.message", or null when not given.
  const char* (*runtimeErrorMessage)() noexcept;
  // Whether the application named its own runtime directory.
  bool (*runtimeDirectoryGiven)() noexcept;

  // The hooks in force.
  static const FatalErrorHooks& current() noexcept;
  // Installs bindings; null restores the defaults.
  static void install(const FatalErrorHooks* hooks) noexcept;
};

}  // namespace qkrn::errorhandling::report
