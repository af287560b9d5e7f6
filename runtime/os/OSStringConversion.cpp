// iconv-based conversion between UTF-16LE and the locale's code set.
#include "runtime/os/OSStringConversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "runtime/os/OSFailure.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/UStringBuffer.h"

namespace qkrn::os {

using util::runGCSafe;

namespace {

// The code set of Java text. The published name stays "UNICODELITTLE", but
// that code set is UCS-2 and refuses characters outside the basic plane, so
// the conversions themselves use UTF-16LE, which agrees with it on every
// character of the basic plane and also carries surrogate pairs.
constexpr char UTF16_CODESET[] = "UTF-16LE";
constexpr char PLATFORM_CODESET[] = "";

constexpr size_t TOO_SMALL = static_cast<size_t>(-1);

// How text that cannot be converted is replaced: what is written in its place
// and how many input bytes one replacement stands for.
struct Replacement {
  const char* bytes;
  size_t length;
  size_t inputUnit;
};

// One attempt to convert the whole input into output space of outBytes.
// Answers the number of bytes written, or TOO_SMALL when the output did not
// fit (the caller doubles the space and starts again).
size_t convertOnce(const char* toCode, const char* fromCode, const char* input, size_t inBytes,
                   char* output, size_t outBytes, const Replacement& replacement) noexcept {
  iconv_t cd = ::iconv_open(toCode, fromCode);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    QKRN_OS_FAILURE_ERRNO("iconv_open() failed");
  }
  char* in = const_cast<char*>(input);
  size_t inLeft = inBytes;
  char* out = output;
  size_t outLeft = outBytes;
  bool fits = true;
  while (inLeft > 0) {
    if (::iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
    const int error = errno;
    if (error == E2BIG) {
      fits = false;
      break;
    }
    if (error != EILSEQ && error != EINVAL) {
      QKRN_OS_FAILURE_ERRNO("iconv() failed");
    }
    // Invalid, cut short or unrepresentable: replace one unit and go on.
    if (outLeft < replacement.length) {
      fits = false;
      break;
    }
    std::memcpy(out, replacement.bytes, replacement.length);
    out += replacement.length;
    outLeft -= replacement.length;
    const size_t skip = inLeft < replacement.inputUnit ? inLeft : replacement.inputUnit;
    in += skip;
    inLeft -= skip;
  }
  if (fits && ::iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    if (errno != E2BIG) QKRN_OS_FAILURE_ERRNO("iconv() failed");
    fits = false;
  }
  if (::iconv_close(cd) != 0) {
    QKRN_OS_FAILURE_ERRNO("iconv_close() failed");
  }
  return fits ? static_cast<size_t>(out - output) : TOO_SMALL;
}

size_t utf16Length(const char16_t* text) noexcept {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

void OSStringConversion::toUnicode(const char* text, util::UStringBuffer& u) noexcept {
  static constexpr char replacementChar[] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
  static constexpr Replacement replacement{replacementChar, 2, 1};
  const size_t inBytes = std::strlen(text) + 1;
  u.setLength(0);
  for (;;) {
    char16_t* data = u.chars();
    const size_t capacity = static_cast<size_t>(u.capacity());
    const size_t written = convertOnce(UTF16_CODESET, PLATFORM_CODESET, text, inBytes,
                                       reinterpret_cast<char*>(data), capacity * 2, replacement);
    if (written != TOO_SMALL) {
      size_t units = written / 2;
      if (units > 0 && data[units - 1] == 0) --units;
      if (units < capacity) {
        u.setLength(static_cast<int32_t>(units));
        return;
      }
    }
    u.setLength(0);
    u.ensureCapacity(static_cast<int64_t>(u.capacity()) + 1);
  }
}

void OSStringConversion::toPlatform(const char16_t* text, util::BStringBuffer& b) noexcept {
  static constexpr Replacement replacement{"?", 1, 2};
  const size_t inBytes = (utf16Length(text) + 1) * 2;
  b.setLength(0);
  for (;;) {
    char* data = b.chars();
    const size_t capacity = static_cast<size_t>(b.capacity());
    const size_t written =
        convertOnce(PLATFORM_CODESET, UTF16_CODESET, reinterpret_cast<const char*>(text), inBytes,
                    data, capacity, replacement);
    if (written != TOO_SMALL) {
      size_t bytes = written;
      if (bytes > 0 && data[bytes - 1] == '\0') --bytes;
      if (bytes < capacity) {
        b.setLength(static_cast<int32_t>(bytes));
        b.syncLength();
        return;
      }
    }
    b.setLength(0);
    b.expand(b.capacity());
  }
}

const char* OSStringConversion::unicodeName() noexcept {
  return "UNICODELITTLE";
}

void OSStringConversion::toUnicode_gc_aware(const char* text, util::UStringBuffer& u) noexcept {
  runGCSafe([&] { return toUnicode(text, u); });
}

void OSStringConversion::toPlatform_gc_aware(const char16_t* text,
                                             util::BStringBuffer& b) noexcept {
  runGCSafe([&] { return toPlatform(text, b); });
}

}  // namespace qkrn::os
