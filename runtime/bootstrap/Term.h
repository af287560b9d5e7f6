// Termination of the process.
#pragma once

namespace qkrn::bootstrap {

inline constexpr int kFatalErrorExitStatus = 9;

struct Term {
  // Ends the process with status 9 after a fatal error or a failed start-up.
  [[noreturn]] static void exitOnError() noexcept;
};

}  // namespace qkrn::bootstrap
