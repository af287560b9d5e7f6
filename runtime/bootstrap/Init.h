// Core initialisation state that other modules consult.
#pragma once

#include <cstdint>

namespace qkrn::bootstrap {

// How the runtime was entered.
enum class EntryPointKind : std::uint32_t {
  kUnknown = 0,
  kInvocationInterface = 1,
  kExecutable = 2,
  kEclipseRcpExecutable = 3,
  kExecutableWithSplash = 5,
};

struct Init {
  // True once core initialisation has begun.
  static bool isStarted() noexcept;
  static void setStarted(bool started) noexcept;

  static EntryPointKind entryPointKind() noexcept;
  static void setEntryPointKind(EntryPointKind kind) noexcept;
};

}  // namespace qkrn::bootstrap
