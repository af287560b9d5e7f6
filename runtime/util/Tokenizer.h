// Splits option strings and environment values the way a command line is
// split. A byte is a delimiter when it occurs in the delimiter set (NUL never
// is). With quoting on, double quotes group delimiters into a token and are
// removed, and backslashes escape double quotes: 2n backslashes before a
// double quote give n backslashes and open or close quoting, 2n + 1 give n
// backslashes and a literal double quote; other backslashes stay as they are.
// A quote left open at the end of the text simply ends the last token there.
#pragma once

#include <cstdint>

#include "runtime/util/BStringBuffer.h"

namespace qkrn::util {

class Tokenizer {
 public:
  // Quoting on.
  void init(const char* text, const char* delimiters) noexcept { init(text, delimiters, true); }
  void init(const char* text, const char* delimiters, bool quoting) noexcept;
  // Releases the token buffer.
  void free() noexcept { token_.free(); }

  // Skips delimiters; true when a byte other than NUL remains.
  bool hasMoreTokens() noexcept;
  // The next token, valid until the next call, or null when none remains.
  const char* nextToken() noexcept;
  // Skips delimiters and gives the rest of the text unchanged; the cursor
  // moves to its end.
  const char* remainder() noexcept;

  void skipDelimiters() noexcept {
    while (isDelimiter(*cursor_)) ++cursor_;
  }
  bool isDelimiter(char c) const noexcept;
  char currentChar() const noexcept { return *cursor_; }
  void advance() noexcept { ++cursor_; }

 private:
  void readToken() noexcept;
  void appendBackslashes(std::int64_t n) noexcept;

  std::uint8_t quoting_ = 1;
  const char* delimiters_ = "";
  const char* cursor_ = "";
  BStringBuffer token_;
};

}  // namespace qkrn::util
