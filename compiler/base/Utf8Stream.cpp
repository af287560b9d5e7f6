/*
 * Decodes one-, two- and three-byte sequences from the range set by `open`, and steps over blanks
 * or tokens of an option line. A sequence cut off by the limit fails the check in `nextByte`.
 * Other lead bytes fail in `next`.
 */
#include "compiler/base/Utf8Stream.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::u {

namespace {
constexpr const char* kModule = "src/u/Utf8Stream";
}

void Utf8Stream::open(fe::Text data, int32_t from, int32_t to) {
  Assert::check(from >= 0, kModule, 40);
  Assert::check(from <= data.length, kModule, 41);
  Assert::check(to >= 0, kModule, 42);
  Assert::check(to <= data.length, kModule, 43);
  Assert::check(from <= to, kModule, 44);
  data_ = data;
  position_ = from;
  limit_ = to;
}

int32_t Utf8Stream::nextByte() {
  Assert::check(!atEnd(), kModule, 62);
  return data_.data[position_++];
}

int32_t Utf8Stream::continuation(int line) {
  int32_t c = nextByte();
  Assert::check((c & 0xC0) == 0x80, kModule, line);
  return c & 0x3F;
}

int32_t Utf8Stream::next() {
  int32_t b = nextByte();
  if (ErrorUtil::compareShort(b, 0x80) < 0) return b;
  if (b >= 0xC0 && b <= 0xDF) {
    int32_t c = continuation(81);
    return static_cast<int16_t>(((b & 0x1F) << 6) + c);
  }
  if (b >= 0xE0 && b <= 0xEF) {
    int32_t c = continuation(88);
    int32_t d = continuation(90);
    // E4 B8 AD gives 0x4E2D; EF BF BD gives 0xFFFD, which the signed 16-bit cast turns into -3.
    return static_cast<int16_t>(static_cast<uint16_t>(((((b & 0x0F) << 6) + c) << 6) + d));
  }
  Assert::failAt(kModule, 77);
}

void OptionText::nextToken(bool skipBlanks) {
  while (position_ < text_.length) {
    uint8_t c = text_.data[position_];
    bool blank = c == ' ' || c == '\t';
    // Stops at the first byte of the other kind, so one loop serves both uses.
    if (blank != skipBlanks) break;
    ++position_;
  }
}

}  // namespace qjit::u
