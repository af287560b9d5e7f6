// The compiler's abort failures and the thread's last failure.
//
// LastFailure holds the failure that ended the thread's current request step;
// the driver records it and turns it into the request's error text.
#pragma once

#include <exception>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Name.h"

namespace qjit::u {

struct LastFailure {
  static void set(std::exception_ptr failure) noexcept;
  static std::exception_ptr get() noexcept;
  static void clear() noexcept;
};

struct CompilerErrors {
  static void init();
  static const ErrorMarker* newError();
  [[noreturn]] static void raise(const ErrorMarker* marker, std::string_view message);
  static bool pendingError(const ErrorMarker* marker);
  static bool isOutOfMemory();
  // The message of the last failure: "out of memory" for an out-of-memory
  // failure, else the failure's own text (made 7-bit leniently).
  static std::string messageOf();
};

}  // namespace qjit::u
