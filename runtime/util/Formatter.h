// The kernel's restricted formatter. It appends to a BStringBuffer, so it
// needs no fixed-size output array, and it accepts only a small, strictly
// checked set of specifications:
//
//   %[-][0][width][z]conversion
//
//   %   one '%' (width ignored)         c  one byte (width ignored)
//   d   signed decimal                  u  unsigned decimal
//   x X hexadecimal, no prefix          s  text, "<null>" for null
//   p   "0x" and 16 lower-case hexadecimal digits (width ignored)
//
// d, u, x and X take 32-bit arguments, 64-bit ones with 'z'. '0' is allowed
// with d u x X, '-' with s d u x X. Anything else is a kernel bug and ends
// the process with a fatal error that quotes the format string.
#pragma once

#include <cstdarg>

namespace qkrn::util {

class BStringBuffer;

struct Formatter {
  static void vformat(BStringBuffer* buffer, const char* format, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));
};

}  // namespace qkrn::util
