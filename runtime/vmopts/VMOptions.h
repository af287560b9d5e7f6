// Options and properties that the operating-system layer and the fatal path
// read. For now each holds its default and tests may set it; the typed
// property registry takes them over.
#pragma once

namespace qkrn::vmopts {

struct VMOptions {
  // 1 when the configuration named the runtime directory (the application
  // was deployed with its own runtime), 0 when it was discovered.
  static bool runtimeDirectoryGiven() noexcept;
  static void setRuntimeDirectoryGiven(bool given) noexcept;

  // "vex.show.load.errors" (boolean, default false).
  static bool showLoadErrors() noexcept;
  static void setShowLoadErrors(bool show) noexcept;

  // "vex.runtime.error.message" (string, none by default: null).
  static const char* runtimeErrorMessage() noexcept;
  static void setRuntimeErrorMessage(const char* text) noexcept;

  // "vex.max.fd.limit" (boolean, default true).
  static bool maxFdLimit() noexcept;
  static void setMaxFdLimit(bool raise) noexcept;
};

}  // namespace qkrn::vmopts
