/*
 * Converts java strings to UTF-8 path bytes and back. append walks the UTF-16 units and writes
 * each character's bytes to the caller's buffer. newString goes the other way: it measures the
 * name, picks stack or heap scratch space, has decode fill it with one decodeOne call per
 * sequence, and builds the String from the units. No state is shared between calls. Malformed text
 * is replaced in both directions instead of refused, so newString alone reports failure.
 */
#include "runtime/natives/java/io/PathText.h"

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::natives::io {

namespace {

bool isHigh(uint32_t c) noexcept {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(uint32_t c) noexcept {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool isContinuation(uint32_t b) noexcept {
  return (b & 0xC0) == 0x80;
}

// The code point of the sequence at p (n bytes left) and its length in
// *length; -1 when the bytes there start no well-formed sequence, with
// *length the bytes that one U+FFFD stands for: java's rule, which takes the
// longest prefix that could still have been well formed (a sequence cut short
// by the end of the name is replaced whole; a surrogate's three bytes are one
// replacement).
int32_t decodeOne(const uint8_t* p, size_t n, int32_t* length) noexcept {
  const uint32_t b0 = p[0];
  *length = 1;
  if (b0 < 0x80) return static_cast<int32_t>(b0);
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (n < 2) return -1;
    if (!isContinuation(p[1])) return -1;
    *length = 2;
    return static_cast<int32_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // After E0 a second byte of 80 to 9F would spell a value below 0x800 in three bytes. A bad
    // second byte costs the lead alone: E0 80 80 gives three U+FFFD, since each 80 then fails as a
    // lead too.
    const bool badSecond =
        n >= 2 && ((b0 == 0xE0 && (p[1] & 0xE0) == 0x80) || !isContinuation(p[1]));
    if (badSecond) return -1;
    if (n < 3) {
      *length = static_cast<int32_t>(n);
      return -1;
    }
    if (!isContinuation(p[2])) {
      *length = 2;
      return -1;
    }
    *length = 3;
    const uint32_t c = ((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    return c >= 0xD800 && c <= 0xDFFF ? -1 : static_cast<int32_t>(c);
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // F0 needs at least 90 next (less is overlong) and F4 at most 8F, because F4 90 80 80 would be
    // 0x110000. A lone lead skips this test and is handled as cut short.
    const bool badSecond =
        n >= 2 && ((b0 == 0xF0 && (p[1] < 0x90 || p[1] > 0xBF)) ||
                   (b0 == 0xF4 && (p[1] & 0xF0) != 0x80) || !isContinuation(p[1]));
    if (badSecond) return -1;
    // Judged before the cut-short test, so F0 9F 41 at the end of a name uses up two bytes and
    // leaves the 41 to decode as 'A'.
    if (n >= 3 && !isContinuation(p[2])) {
      *length = 2;
      return -1;
    }
    if (n < 4) {
      *length = static_cast<int32_t>(n);
      return -1;
    }
    if (!isContinuation(p[3])) {
      *length = 3;
      return -1;
    }
    *length = 4;
    return static_cast<int32_t>(((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) |
                                ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu));
  }
  // Stray continuation bytes and the leads C0, C1 and F5 to FF end here, one byte each.
  return -1;
}

}  // namespace

void PathText::append(util::BStringBuffer& out, uint64_t string) noexcept {
  const uint16_t* c = jobject::JavaString::chars(string);
  const int32_t n = jobject::JavaString::count(string);
  char bytes[4];
  for (int32_t i = 0; i < n; ++i) {
    uint32_t u = c[i];
    size_t k;
    if (u < 0x80) {
      bytes[0] = static_cast<char>(u);
      k = 1;
    } else if (u < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (u >> 6));
      bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
      k = 2;
    } else if (isHigh(u) && i + 1 < n && isLow(c[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. The extra ++i
      // skips the low half, which would otherwise come out as '?'.
      u = 0x10000 + ((u - 0xD800) << 10) + (c[i + 1] - 0xDC00u);
      ++i;
      bytes[0] = static_cast<char>(0xF0 | (u >> 18));
      bytes[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (u & 0x3F));
      k = 4;
    } else if (isHigh(u) || isLow(u)) {
      bytes[0] = '?';
      k = 1;
    } else {
      bytes[0] = static_cast<char>(0xE0 | (u >> 12));
      bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
      k = 3;
    }
    out.append(bytes, k);
  }
}

// No sequence yields more units than it has bytes (four bytes make two units, a replacement makes
// one), which is why strlen(bytes) units are enough. Each step consumes at least one byte and
// never more than are left.
int32_t PathText::decode(const char* bytes, uint16_t* out) noexcept {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes);
  size_t left = std::strlen(bytes);
  int32_t count = 0;
  while (left > 0) {
    int32_t length = 1;
    const int32_t c = decodeOne(p, left, &length);
    if (c < 0) {
      out[count++] = 0xFFFD;
    } else if (c < 0x10000) {
      out[count++] = static_cast<uint16_t>(c);
    } else {
      out[count++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[count++] = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    p += length;
    left -= static_cast<size_t>(length);
  }
  return count;
}

uint64_t PathText::newString(thread::ExecEnv* env, const char* bytes) noexcept {
  const size_t n = std::strlen(bytes);
  constexpr size_t kInline = 512;
  uint16_t inlineUnits[kInline];
  uint16_t* units = inlineUnits;
  // n counts bytes, an upper bound for the units, so a name of exactly 512 bytes still fits on the
  // stack.
  if (n > kInline) {
    units = static_cast<uint16_t*>(
        memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocateChars(n));
    if (units == nullptr) {
      excepts::StandardExceptions::throwOutOfMemoryError(env);
      return 0;
    }
  }
  const int32_t count = decode(bytes, units);
  const uint64_t s = jobject::JavaString::newString(env, units, count);
  if (units != inlineUnits) memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(units);
  return s;
}

}  // namespace qkrn::natives::io
