// The cursor through which the parser and the constant pool consume one
// class file: big-endian reads, skips and modified-UTF-8 texts that share the
// file's bytes. Every read past the end raises "Truncated class file"; lengths
// are unsigned, so a 32-bit length of 2^31 or more is a truncation too.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"

namespace qkrn::classload::classfile {

class ClassFileParser;

class ClassFileReader {
 public:
  ClassFileReader(const ClassFileParser& parser, const uint8_t* bytes, uint32_t length,
                  bool validateUtf8) noexcept
      : parser_(parser), bytes_(bytes), length_(length), validateUtf8_(validateUtf8) {}

  uint32_t readU1() {
    need(1);
    return bytes_[position_++];
  }
  uint32_t readU2() {
    need(2);
    const uint32_t v = (uint32_t{bytes_[position_]} << 8) | bytes_[position_ + 1];
    position_ += 2;
    return v;
  }
  int32_t readS2() { return static_cast<int16_t>(readU2()); }
  int32_t readS4() { return static_cast<int32_t>(readU4()); }
  uint32_t readU4() {
    need(4);
    const uint8_t* p = bytes_ + position_;
    position_ += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  void skip(uint64_t n) {
    need(n);
    position_ += static_cast<uint32_t>(n);
  }
  uint32_t remaining() const noexcept { return length_ - position_; }
  uint32_t position() const noexcept { return position_; }
  // The first byte of the file (texts are views from here on).
  const uint8_t* base() const noexcept { return bytes_; }
  // A u2 length, then that many bytes as a text over the file's bytes.
  ByteText readUtf8();

  // True when [from, end) is modified UTF-8 as class files accept it (see
  // the .cpp): the pure test behind the check of readUtf8.
  static bool isValidUtf8(const uint8_t* from, const uint8_t* end) noexcept;

 private:
  // The reads are inline, as the parser makes several per constant; only
  // the failure is out of line.
  void need(uint64_t n) {
    if (n > remaining()) [[unlikely]]
      truncated();
  }
  [[noreturn]] void truncated() const;

  const ClassFileParser& parser_;
  const uint8_t* bytes_;
  uint32_t length_;
  uint32_t position_ = 0;
  bool validateUtf8_;
};

}  // namespace qkrn::classload::classfile
