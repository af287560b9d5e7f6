// Raising the errors of class loading with messages built on the fly. The
// exceptions' stand-in keeps a message's address, not its text, so each
// message is copied; the copies wait in a ring of the last 64 and are freed
// as the ring comes round.
#pragma once

namespace qkrn::classload {

struct ClassLoadingErrors {
  static constexpr unsigned kKept = 64;

  static void raise(void* ee, const char* className, const char* message) noexcept;
};

}  // namespace qkrn::classload
