// The kernel's one way to stop itself after a failure it cannot turn into a
// Java exception. Every entry point ends in reportAndExit, which writes the
// crash report with its console banner and ends the process with status 9.
// None returns. They work at any moment: before initialisation, from any
// thread, from threads the kernel does not know.
//
// Kernel code normally reaches them through the macros of
// runtime/errorhandling/Assert.h, which supply the module path and line.
#pragma once

#include <signal.h>
#include <sys/ucontext.h>

#include <cstdarg>

#include "runtime/errorhandling/report/FatalErrorKind.h"
#include "runtime/util/Export.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::errorhandling::report {

struct FatalErrors {
  // Runtime error at path:line without a message.
  [[noreturn]] static void runtimeErrorAt(const char* path, int line) noexcept;
  // Runtime error at path:line with a formatted message.
  [[noreturn]] static void runtimeError(const char* path, int line, const char* format,
                                        ...) noexcept __attribute__((format(printf, 3, 4)));
  // Runtime error without a location.
  [[noreturn]] static void fatalError(const char* format, ...) noexcept
      __attribute__((format(printf, 1, 2)));
  // Out of memory, always reported at line 158 of the path.
  [[noreturn]] static void outOfMemoryAt(const char* path) noexcept;
  [[noreturn]] static void outOfMemory(const char* path, int line, const char* format, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  [[noreturn]] static void outOfMemoryError(const char* format, ...) noexcept
      __attribute__((format(printf, 1, 2)));
  // The resume point of a hardware fault that no handler claims: the fault
  // handler records the signal with saveSignalContext and sets the
  // interrupted instruction pointer here, so the faulting thread runs the
  // fatal path on its own stack, outside signal context. It realigns the
  // stack itself, since it is entered by a jump.
  [[noreturn]] static void systemException() noexcept;
  [[noreturn]] static void reportAndExit(FatalErrorKind kind, const char* path, int line,
                                         const char* format, va_list args) noexcept
      __attribute__((format(printf, 4, 0)));

  // Records the first fault of the process (later ones are ignored). Async-
  // signal-safe: it copies memory and uses one compare-and-swap.
  static void saveSignalContext(int signal, const siginfo_t* info,
                                const ucontext_t* context) noexcept;

  // Writes the report for one fatal error; returns when the report is
  // complete, and the caller exits.
  static void writeCrashReport(FatalErrorKind kind, const char* path, int line, const char* format,
                               va_list args) noexcept __attribute__((format(printf, 4, 0)));

  // The kind's text, " at path:line" (or, for kinds 3 and 4 without a path,
  // " at " and the faulting instruction address), "\n", then the message and
  // "\n" when there is a format. The argument list is not consumed.
  static void appendErrorHeading(util::BStringBuffer* text, FatalErrorKind kind, const char* path,
                                 int line, const char* format, va_list args) noexcept
      __attribute__((format(printf, 5, 0)));
};

// A broken assertion in the kernel's own code (kind "assertion failed").
[[noreturn]] QKRN_EXPORT void QX_ASSERTION_FAILED(const char* path, int line, const char* format,
                                                  ...) noexcept
    __attribute__((format(printf, 3, 4)));

}  // namespace qkrn::errorhandling::report

// Runtime entry: a runtime error without a location whose message is the
// text as it stands, or "fatal error (no detail message)" for null.
QKRN_ENTRY __attribute__((noreturn)) void VR_FatalError(const char* message) noexcept;
