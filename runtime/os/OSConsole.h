// Unbuffered console output: text goes straight to the descriptor with no
// C stream buffering, so it survives an abrupt end of the process.
#pragma once

#include <cstddef>

namespace qkrn::os {

struct OSConsole {
  // Writes the text and a line feed to standard error. The kind (0, 1 or 2)
  // tells which entry the line came through and has no effect. errno is
  // preserved; write failures are ignored.
  static void errorLine(const char* text, int kind = 0) noexcept;
  static void errorLine_gc_aware(const char* text, int kind = 0) noexcept;
  // The same for text of a known length, which may contain NUL bytes.
  static void errorLineBytes(const char* text, std::size_t length) noexcept;
};

}  // namespace qkrn::os
