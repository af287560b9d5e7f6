#include "runtime/classload/classfile/ClassFileReader.h"

#include <cstring>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/ClassFormatMessages.h"

namespace qkrn::classload::classfile {

void ClassFileReader::truncated() const {
  ClassFormatMessages::truncatedClassFile(parser_);
}

ByteText ClassFileReader::readUtf8() {
  const uint32_t n = readU2();
  need(n);
  const uint8_t* start = bytes_ + position_;
  if (validateUtf8_) {
    // The ASCII prefix is skipped eight bytes at a time while no byte is 0
    // or above 0x7F (a byte minus one sets its top bit only from 0, and
    // every borrow starts at a 0 byte); a text of eight bytes or more ends
    // with its last eight bytes as one word, a shorter one byte by byte; the
    // rest is decoded.
    const uint8_t* p = start;
    const uint8_t* end = start + n;
    auto plain = [](const uint8_t* at) {
      uint64_t w;
      std::memcpy(&w, at, sizeof w);
      return ((w | (w - 0x0101010101010101ull)) & 0x8080808080808080ull) == 0;
    };
    while (end - p >= 8 && plain(p)) p += 8;
    if (p < end && n >= 8 && end - p < 8 && plain(end - 8)) p = end;
    while (p < end && *p != 0 && *p < 0x80) ++p;
    if (p < end && !isValidUtf8(p, end)) ClassFormatMessages::illegalUtf8(parser_);
  }
  position_ += n;
  return {start, n};
}

// 1..0x7F alone; 110xxxxx and 1110xxxx leads with 10xxxxxx continuations
// inside the range; a 0 byte, a lone continuation and 4-byte leads are
// illegal. Overlong forms (C0 80) and encoded surrogates are accepted.
bool ClassFileReader::isValidUtf8(const uint8_t* from, const uint8_t* end) noexcept {
  while (from < end) {
    const uint8_t b = *from++;
    if (b >= 0x01 && b <= 0x7F) continue;
    int continuations;
    if ((b & 0xE0) == 0xC0) {
      continuations = 1;
    } else if ((b & 0xF0) == 0xE0) {
      continuations = 2;
    } else {
      return false;
    }
    for (; continuations > 0; --continuations) {
      if (from >= end || (*from & 0xC0) != 0x80) return false;
      ++from;
    }
  }
  return true;
}

}  // namespace qkrn::classload::classfile
