/*
 * Funnels fatal failures into reportAndExit, which leaves managed state, writes the report and
 * runs the exit hook. The entry points differ in the kind, location and message they pass on.
 * Out-of-memory failures get a short console line, the other kinds the stepped crash report. A
 * hardware fault takes two calls: saveSignalContext stores the fault first, and systemException
 * reports it afterwards, when the heading reads the saved address.
 */
#include "runtime/errorhandling/report/FatalErrors.h"

#include <sys/ucontext.h>

#include <cstring>

#include "runtime/errorhandling/report/CrashReport.h"
#include "runtime/errorhandling/report/FatalErrorHooks.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::errorhandling::report {

namespace {

constexpr int kOutOfMemoryAtLine = 158;

// Gives callers without a message a valid va_list, since reportAndExit takes one even when the
// format is null.
[[noreturn]] __attribute__((format(printf, 4, 5))) void reportAndExitWith(
    FatalErrorKind kind, const char* path, int line, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  FatalErrors::reportAndExit(kind, path, line, format, args);
}

}  // namespace

void FatalErrors::runtimeErrorAt(const char* path, int line) noexcept {
  reportAndExitWith(FatalErrorKind::kRuntimeError, path, line, nullptr);
}

void FatalErrors::runtimeError(const char* path, int line, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  reportAndExit(FatalErrorKind::kRuntimeError, path, line, format, args);
}

void FatalErrors::fatalError(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  reportAndExit(FatalErrorKind::kRuntimeError, nullptr, 0, format, args);
}

void FatalErrors::outOfMemoryAt(const char* path) noexcept {
  reportAndExitWith(FatalErrorKind::kOutOfMemory, path, kOutOfMemoryAtLine, nullptr);
}

void FatalErrors::outOfMemory(const char* path, int line, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  reportAndExit(FatalErrorKind::kOutOfMemory, path, line, format, args);
}

void FatalErrors::outOfMemoryError(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  reportAndExit(FatalErrorKind::kOutOfMemory, nullptr, 0, format, args);
}

__attribute__((force_align_arg_pointer)) void FatalErrors::systemException() noexcept {
  // The interrupted code may have left the floating-point unit in a different state, so it is put
  // back before the report code runs.
  FatalErrorHooks::current().resetFloatingPoint();
  reportAndExitWith(FatalErrorKind::kSystemException, nullptr, 0, nullptr);
}

void FatalErrors::reportAndExit(FatalErrorKind kind, const char* path, int line, const char* format,
                                va_list args) noexcept {
  // A thread in managed state leaves it first, so that a collection
  // requested elsewhere can proceed and the collector can scan this thread.
  thread::ExecEnv* ee = nullptr;
  util::GCSafeHooks::current().enter(&ee);
  writeCrashReport(kind, path, line, format, args);
  FatalErrorHooks::current().exitOnError();
  __builtin_unreachable();
}

void FatalErrors::saveSignalContext(int signal, const siginfo_t* info,
                                    const ucontext_t* context) noexcept {
  // The claim swaps 0 for the thread id and is not given back, so a later fault, even on the same
  // thread, leaves the first record intact.
  if (!CrashReport::claimSignalRecord()) return;
  CrashReport::savedIp = static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
  CrashReport::savedSignal = signal;
  std::memcpy(&CrashReport::savedSigInfo, info, sizeof(siginfo_t));
}

void FatalErrors::writeCrashReport(FatalErrorKind kind, const char* path, int line,
                                   const char* format, va_list args) noexcept {
  // This branch neither claims the reporting thread nor moves the step counter; both belong to
  // CrashReport::write.
  if (kind == FatalErrorKind::kOutOfMemory) {
    // The memory map of the out-of-memory report joins here with the full
    // report; the console line is all there is for now.
    CrashReport::outOfMemoryLine(path, line, format, args);
    return;
  }
  CrashReport::write(kind, path, line, format, args);
}

void FatalErrors::appendErrorHeading(util::BStringBuffer* text, FatalErrorKind kind,
                                     const char* path, int line, const char* format,
                                     va_list args) noexcept {
  text->append(fatalErrorKindText(kind));
  if (path != nullptr) {
    text->appendFormat(" at %s:%d", path, line);
  } else if (isMachineLevel(kind)) {
    text->appendFormat(" at %p", reinterpret_cast<void*>(CrashReport::savedIp));
  }
  text->append('\n');
  if (format != nullptr) {
    // Formatting uses up a va_list, so it works on a copy and the caller's list can still serve a
    // later report step.
    va_list copy;
    va_copy(copy, args);
    text->appendFormatV(format, copy);
    va_end(copy);
    text->append('\n');
  }
}

void QX_ASSERTION_FAILED(const char* path, int line, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  FatalErrors::reportAndExit(FatalErrorKind::kAssertionFailed, path, line, format, args);
}

}  // namespace qkrn::errorhandling::report

void VR_FatalError(const char* message) noexcept {
  // Passing the message as the argument of "%s" keeps percent signs in it from being read as
  // format directives.
  qkrn::errorhandling::report::FatalErrors::fatalError(
      "%s", message != nullptr ? message : "fatal error (no detail message)");
}
