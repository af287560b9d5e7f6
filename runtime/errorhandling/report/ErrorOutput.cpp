/*
 * Formats a diagnostic into a temporary string buffer, or takes finished text as it stands, and
 * hands it to the standard-error line writer in a single call.
 */
#include "runtime/errorhandling/report/ErrorOutput.h"

#include <cstring>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/StderrLine.h"

namespace qkrn::errorhandling::report {

void ErrorOutput::printf(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

void ErrorOutput::vprintf(const char* format, va_list args) noexcept {
  util::BStringBuffer text;
  text.appendFormatV(format, args);
  util::writeStderrLine(text.chars(), static_cast<std::size_t>(text.getLen()));
  text.free();
}

void ErrorOutput::print(const char* text) noexcept {
  // The text must be non-null and terminated, as strlen measures it.
  util::writeStderrLine(text, std::strlen(text));
}

}  // namespace qkrn::errorhandling::report
