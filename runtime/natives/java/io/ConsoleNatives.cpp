/*
 * Answers whether the session is interactive and switches the terminal's echo, reporting system
 * call failures as a pending IOException.
 */
#include "runtime/natives/java/io/ConsoleNatives.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::natives::io {

uint8_t ConsoleNatives::istty(thread::ExecEnv* /*env*/) noexcept {
  return isatty(0) == 1 && isatty(1) == 1 ? 1 : 0;
}

uint8_t ConsoleNatives::echo(thread::ExecEnv* env, uint8_t on) noexcept {
  struct termios tio;
  // The settings are read first because tcsetattr writes the whole structure; only the ECHO bit
  // may differ afterwards.
  if (tcgetattr(0, &tio) == -1) {
    excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::IOException,
                                           std::strerror(errno));
    return 0;
  }
  // The old state is taken before the bit changes, since it is the result.
  const uint8_t was = (tio.c_lflag & ECHO) != 0 ? 1 : 0;
  if (on != 0) {
    tio.c_lflag |= ECHO;
  } else {
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  }
  if (tcsetattr(0, TCSANOW, &tio) == -1) {
    excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::IOException,
                                           std::strerror(errno));
    return 0;
  }
  return was;
}

}  // namespace qkrn::natives::io
