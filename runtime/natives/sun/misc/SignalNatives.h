// The natives of sun.misc.Signal over the kernel's signal dispatcher, and
// sun.misc.NativeSignalHandler's, which native handlers never reach here.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::misc {

struct SignalNatives {
  // "HUP" 1, "INT" 2, "TERM" 15, "BREAK" 21; -1 for any other name and when
  // Java signals are off.
  static int32_t findSignal(thread::ExecEnv* env, uint64_t name) noexcept;
  // Stores the state (0 default, 1 ignore, 2 Java handler) after starting
  // the dispatcher thread; the previous state, or -1 when Java signals are
  // off or the number or state is not supported.
  static int64_t handle0(thread::ExecEnv* env, int32_t number, int64_t state) noexcept;
  // Raises the number as the operating system's signal would.
  static void raise0(thread::ExecEnv* env, int32_t number) noexcept;
};

struct NativeSignalHandlerNatives {
  // Always the fatal error "Native signal handlers are not supported".
  [[noreturn]] static void handle0(thread::ExecEnv* env, int32_t number, int64_t handler) noexcept;
};

}  // namespace qkrn::natives::sun::misc
