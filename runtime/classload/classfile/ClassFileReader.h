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

  uint32_t readU1();
  uint32_t readU2();
  int32_t readS2() { return static_cast<int16_t>(readU2()); }
  int32_t readS4() { return static_cast<int32_t>(readU4()); }
  uint32_t readU4();
  void skip(uint64_t n);
  uint32_t remaining() const noexcept { return length_ - position_; }
  uint32_t position() const noexcept { return position_; }
  // A u2 length, then that many bytes as a text over the file's bytes.
  ByteText readUtf8();

  // True when [from, end) is modified UTF-8 as class files accept it (see
  // the .cpp): the pure test behind the check of readUtf8.
  static bool isValidUtf8(const uint8_t* from, const uint8_t* end) noexcept;

 private:
  void need(uint64_t n);

  const ClassFileParser& parser_;
  const uint8_t* bytes_;
  uint32_t length_;
  uint32_t position_ = 0;
  bool validateUtf8_;
};

}  // namespace qkrn::classload::classfile
