// The platform's form of file names, which java.io's natives hand to the
// file system and read back from it: UTF-8 (sun.jnu.encoding), as java
// converts them. A character outside the BMP is one four-byte sequence (not
// the six bytes of modified UTF-8), so a name means the same file to every
// program; a lone surrogate is written as '?', as java's encoder writes it.
// Reading back, bytes that form no character (overlong, a surrogate, beyond
// U+10FFFF, cut short) become U+FFFD, as many bytes for one replacement as
// java's decoder takes.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::natives::io {

struct PathText {
  // Appends the String's characters (a reference) in UTF-8.
  static void append(util::BStringBuffer& out, uint64_t string) noexcept;
  // The characters of UTF-8 bytes as UTF-16 units into out (room for
  // strlen(bytes) units); answers their count.
  static int32_t decode(const char* bytes, uint16_t* out) noexcept;
  // A new String of the NUL-terminated UTF-8 name; 0 with the exception
  // pending.
  static uint64_t newString(thread::ExecEnv* env, const char* bytes) noexcept;
};

}  // namespace qkrn::natives::io
