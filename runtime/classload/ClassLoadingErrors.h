// Raising the errors of class loading with messages built on the fly. The
// exceptions' stand-in keeps a message's address, not its text, so each
// message is copied; the copies wait in a ring of the last 64 and are freed
// as the ring comes round.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct ClassLoadingErrors {
  static constexpr unsigned kKept = 64;

  static void raise(thread::ExecEnv* ee, const char* className, const char* message) noexcept;
  // Makes an exception object pending; its class name and message are kept
  // for the tests' view of the last raise.
  static void raiseObject(thread::ExecEnv* ee, const char* className, uint64_t exception,
                          const char* message) noexcept;
};

}  // namespace qkrn::classload
