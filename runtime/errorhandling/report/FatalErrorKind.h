// The kinds of fatal error; the value is shared with the crash report and
// compiled code, the text is what the banner prints.
#pragma once

#include <cstdint>

namespace qkrn::errorhandling::report {

enum class FatalErrorKind : std::uint32_t {
  kRuntimeError = 0,
  kOutOfMemory = 1,
  kAssertionFailed = 2,
  kSystemException = 3,
  kM2Trap = 4,
};

constexpr const char* fatalErrorKindText(FatalErrorKind kind) noexcept {
  switch (kind) {
    case FatalErrorKind::kRuntimeError:
      return "runtime error";
    case FatalErrorKind::kOutOfMemory:
      return "out of memory";
    case FatalErrorKind::kAssertionFailed:
      return "assertion failed";
    case FatalErrorKind::kSystemException:
      return "system exception";
    case FatalErrorKind::kM2Trap:
      return "M2 trap";
  }
  return "unknown error";
}

// Kinds 3 and 4 carry the saved machine state of a fault.
constexpr bool isMachineLevel(FatalErrorKind kind) noexcept {
  return kind == FatalErrorKind::kSystemException || kind == FatalErrorKind::kM2Trap;
}

}  // namespace qkrn::errorhandling::report
