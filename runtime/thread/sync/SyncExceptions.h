// TEMPORARY SEAM until the standard exceptions can create Java objects: the
// exceptions that the lock and monitor code throws. Throwing makes an
// exception pending in the thread record (exceptionObj), and the hand-written
// entries forward it. Until exception objects exist, a throw is fatal unless
// a raiser is installed; tests install one that stores a marker reference
// and records the kind and message.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

enum class SyncException : uint8_t { kIllegalMonitorState, kOutOfMemory };

struct SyncExceptions {
  using Raiser = void (*)(ExecEnv* self, SyncException kind, const char* message) noexcept;

  static void throwIllegalMonitorState(ExecEnv* self) noexcept;
  static void throwOutOfMemory(ExecEnv* self, const char* message) noexcept;
  static bool pending(const ExecEnv* self) noexcept;

  static void setRaiser(Raiser raiser) noexcept;
};

}  // namespace qkrn::thread::sync
