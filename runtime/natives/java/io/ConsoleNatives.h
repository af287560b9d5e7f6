// The natives of java.io.Console: whether the session is a terminal, and the
// terminal's echo.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::io {

struct ConsoleNatives {
  // Whether standard input and standard output are both terminals.
  static uint8_t istty(thread::ExecEnv* env) noexcept;
  // Sets the echo of the terminal on standard input and answers whether it
  // was on; IOException with the system's text when it cannot be read or set.
  static uint8_t echo(thread::ExecEnv* env, uint8_t on) noexcept;
};

}  // namespace qkrn::natives::io
