// Raising a standard exception whose message is formatted (an index, a
// capacity): the text is kept with the exception for tests until the class
// library builds real message Strings.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct FormattedExceptions {
  static void raise(void* ee, const char* className, const char* format, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  // "String index out of range: %d".
  static void stringIndexOutOfBounds(void* ee, int32_t index) noexcept;
  // StringIndexOutOfBoundsException without an index.
  static void stringIndexOutOfBounds(void* ee) noexcept;
};

}  // namespace qkrn::excepts
