// The kernel's printer of one diagnostic line on standard error (warnings,
// link errors). Each call writes its whole line with one write.
#pragma once

#include <cstdarg>

namespace qkrn::errorhandling::report {

struct ErrorOutput {
  // Formats with the restricted formatter and writes the text and "\n".
  static void printf(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  static void vprintf(const char* format, va_list args) noexcept
      __attribute__((format(printf, 1, 0)));
  // Writes the text and "\n".
  static void print(const char* text) noexcept;
};

}  // namespace qkrn::errorhandling::report
