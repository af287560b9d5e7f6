// Reads the compiler's modified-UTF-8 byte texts one 16-bit character at a
// time. Characters from 0x8000 up are answered as negative 32-bit numbers.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::u {

class Utf8Stream {
 public:
  void open(fe::Text data, int32_t from, int32_t to);
  bool atEnd() const noexcept { return position_ >= limit_; }
  int32_t nextByte();
  int32_t next();
  int32_t position() const noexcept { return position_; }

 private:
  int32_t continuation(int line);

  int32_t position_ = 0;
  fe::Text data_;
  int32_t limit_ = 0;
};

// Scans an option line: skips blanks (flag true) or a token (flag false).
class OptionText {
 public:
  OptionText(fe::Text text, int32_t position = 0) : position_(position), text_(text) {}
  void nextToken(bool skipBlanks);
  int32_t position() const noexcept { return position_; }
  void setPosition(int32_t p) noexcept { position_ = p; }

 private:
  int32_t position_;
  fe::Text text_;
};

}  // namespace qjit::u
