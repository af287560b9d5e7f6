// Raising the errors of class loading with messages built on the fly. The
// exceptions' stand-in keeps a message's address, not its text, so each
// message is copied into one of a few per-thread buffers that live until the
// thread has raised that many more.
#pragma once

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::classload {

struct ClassLoadingErrors {
  static constexpr int kKept = 4;
  static constexpr std::size_t kLength = 1024;

  static void raise(void* ee, const char* className, const char* message) noexcept {
    if (message == nullptr) {
      excepts::StandardExceptions::raiseNamed(ee, className, nullptr);
      return;
    }
    static thread_local char buffers[kKept][kLength];
    static thread_local int next = 0;
    char* copy = buffers[next];
    next = (next + 1) % kKept;
    std::strncpy(copy, message, kLength - 1);
    copy[kLength - 1] = '\0';
    excepts::StandardExceptions::raiseNamed(ee, className, copy);
  }
};

}  // namespace qkrn::classload
