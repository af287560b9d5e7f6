// The compiler's failures. Every assertion, trap and platform failure (index,
// cast, guard) is a C++ exception carrying its exact text; nothing of the
// compiler relies on undefined behaviour to stop.
//
// - InternalError: a failed assertion ("assert at src/fe/pcO:1427", "assert #60
//   at src/fe/pcO:1429"), ErrorUtil.fail ("should not ...") and
//   ErrorUtil.notImplemented.
// - Trap: a failed type guard ("Q2C_GUARD_TRAP"), a case without a label
//   ("Q2C_CASE_TRAP"), format and conversion errors, index and cast failures.
// - CompilerFailure: an abort raised by a party through CompilerErrors.raise,
//   carrying that party's marker.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qjit::u {

class CompilerException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InternalError : public CompilerException {
 public:
  using CompilerException::CompilerException;
};

class Trap : public CompilerException {
 public:
  using CompilerException::CompilerException;
};

// Identity of a party that raises aborts; made by CompilerErrors.newError.
struct ErrorMarker {
  int32_t serial;
};

class CompilerFailure : public CompilerException {
 public:
  CompilerFailure(const ErrorMarker* marker, const std::string& message)
      : CompilerException(message), marker_(marker) {}
  const ErrorMarker* marker() const noexcept { return marker_; }

 private:
  const ErrorMarker* marker_;
};

// Assertion helpers. `module` is the module path without extension
// ("src/fe/pcK"); paths and lines are literal constants at every call site.
struct Assert {
  [[noreturn]] static void failAt(const char* module, int line);
  [[noreturn]] static void failWithCode(int64_t code, const char* module, int line);
  // The bare "assert" of modules that report no position (the name table).
  [[noreturn]] static void failBare();

  static void check(bool condition, const char* module, int line) {
    if (!condition) failAt(module, line);
  }
  static void checkCode(bool condition, int64_t code, const char* module, int line) {
    if (!condition) failWithCode(code, module, line);
  }
  static void checkBare(bool condition) {
    if (!condition) failBare();
  }
};

struct Traps {
  [[noreturn]] static void caseTrap();
  [[noreturn]] static void guardTrap();
  [[noreturn]] static void indexOutOfBounds(int64_t index, int64_t length);
  [[noreturn]] static void classCast(const char* what);
  [[noreturn]] static void raise(const std::string& message);
};

}  // namespace qjit::u
