/*
 * Turns error numbers into text: report and reportErrno hand it to FatalErrors::runtimeError with
 * the module and line of the failed call, while describeErrno leaves it in a caller's buffer and
 * returns.
 */
#include "runtime/os/OSFailure.h"

#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

// The C library's text for an error number (thread-safe form).
const char* errorText(int code, char* scratch, std::size_t size) noexcept {
  // This form of strerror_r returns the text and may leave scratch unused, so callers must take
  // the result and not read scratch.
  return ::strerror_r(code, scratch, size);
}

}  // namespace

void OSFailure::report(int code, const char* callText, const char* module, int line) noexcept {
  char scratch[256];
  errorhandling::report::FatalErrors::runtimeError(
      module, line, "Unexpected OS failure: %s: %s (errno %d)", callText,
      errorText(code, scratch, sizeof scratch), code);
}

void OSFailure::reportErrno(const char* callText, const char* module, int line) noexcept {
  // errno is read before any other call can change it; callers must likewise come here straight
  // after the failure.
  report(errno, callText, module, line);
}

void OSFailure::describeErrno(const OSErrorInfo* info, util::BStringBuffer* text) noexcept {
  char scratch[256];
  text->setLength(0);
  text->append(errorText(info->get(), scratch, sizeof scratch));
}

void OSFailure::describeErrno_gc_aware(const OSErrorInfo* info,
                                       util::BStringBuffer* text) noexcept {
  util::runGCSafe([&] { describeErrno(info, text); });
}

}  // namespace qkrn::os
