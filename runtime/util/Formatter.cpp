/*
 * Expands a format string into a growing buffer in one left-to-right pass: a literal run is
 * copied, then one specification is parsed, checked and rendered before the scan resumes behind
 * it. Numbers are first written into a small local array; numbers and texts then share one padding
 * routine that settles width, side and fill. A specification is checked before its argument is
 * fetched, so the argument list advances only for accepted ones.
 */
#include "runtime/util/Formatter.h"

#include <cstdint>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::util {

namespace {

// The limit is tested after each digit, so the width is at most 214748364 * 10 + 9 when tested and
// cannot overflow its 64 bits.
constexpr std::int64_t kMaxWidth = 214748364;
constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Digits of one number, produced from the least significant end.
struct NumberText {
  // Holds the longest results: 20 decimal digits of an unsigned 64-bit value, or a sign and 19
  // digits of a signed one. begin points into this array, so a copied struct would still refer to
  // the original's digits.
  char area[26];
  char* begin;
  char* end() { return area + sizeof area; }
  std::size_t length() { return static_cast<std::size_t>(end() - begin); }

  void convert(std::uint64_t value, bool negative, unsigned base, const char* digits) {
    begin = end();
    // Runs at least once, so 0 gives the digit '0' and not an empty text.
    do {
      *--begin = digits[value % base];
      value /= base;
    } while (value != 0);
    if (negative) *--begin = '-';
  }
};

void appendRepeated(BStringBuffer* buffer, char c, std::size_t count) {
  std::int32_t length = buffer->getLen();
  // Summed in 64 bits because the two lengths together can pass the 32-bit range. chars() is asked
  // for only afterwards, so the fill goes to the array in use after growth.
  buffer->ensureCapacity(static_cast<std::int64_t>(length) + static_cast<std::int64_t>(count) + 1);
  std::memset(buffer->chars() + length, c, count);
  buffer->setLength(length + static_cast<std::int32_t>(count));
}

// Appends text of n bytes padded to the width, as s, d, u, x and X are.
void appendPadded(BStringBuffer* buffer, const char* text, std::size_t n, std::int64_t width,
                  bool left, bool zero) {
  // A width of -1 means none was given. Text that reaches the width is written whole, never cut.
  if (width < 0 || static_cast<std::int64_t>(n) >= width) {
    buffer->append(text, n);
    return;
  }
  std::size_t pad = static_cast<std::size_t>(width) - n;
  // Left justification wins over zero fill: 42 under "%-05d" becomes "42" and three spaces, since
  // zeros behind it would change the number.
  if (left) {
    buffer->append(text, n);
    appendRepeated(buffer, ' ', pad);
    return;
  }
  // For -42 under "%05d" the pad is 5 - 3 = 2, taken before the sign is split off, which gives
  // "-0042".
  if (zero && text[0] == '-') {
    // The sign goes in front of the zeros and counts towards the width.
    buffer->append('-');
    ++text;
    --n;
  }
  appendRepeated(buffer, zero ? '0' : ' ', pad);
  buffer->append(text, n);
}

bool isNumeric(char conversion) {
  return conversion == 'd' || conversion == 'u' || conversion == 'x' || conversion == 'X';
}

}  // namespace

void Formatter::vformat(BStringBuffer* buffer, const char* format, va_list args) noexcept {
  const char* p = format;
  for (;;) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      buffer->append(p, std::strlen(p));
      return;
    }
    if (percent != p) buffer->append(p, static_cast<std::size_t>(percent - p));
    p = percent + 1;

    bool left = false;
    bool zero = false;
    bool wide = false;
    std::int64_t width = -1;
    // The flags are read in this order only. In "%0-5d" the '-' after the '0' is taken as the
    // conversion character and rejected.
    if (*p == '-') {
      left = true;
      ++p;
    }
    if (*p == '0') {
      zero = true;
      ++p;
    }
    if (*p >= '0' && *p <= '9') {
      width = 0;
      do {
        width = width * 10 + (*p - '0');
        if (width > kMaxWidth)
          QKRN_RUNTIME_ERROR("Width is too long in format string '%s'", format);
        ++p;
      } while (*p >= '0' && *p <= '9');
    }
    if (*p == 'z') {
      wide = true;
      ++p;
    }
    char conversion = *p;
    if (conversion == '\0') {
      // The format ends before its conversion character: the message names
      // the '%' that began it, never the terminating NUL.
      QKRN_RUNTIME_ERROR("Incorrect format specifier '%c' in format string '%s'", '%', format);
    }
    if (zero && !isNumeric(conversion)) {
      QKRN_RUNTIME_ERROR(
          "Zero padding is not supported for %c format specifier in format string '%s'", conversion,
          format);
    }
    if (left && conversion != 's' && !isNumeric(conversion)) {
      QKRN_RUNTIME_ERROR(
          "Left justification is not supported for %c format specifier in format string '%s'",
          conversion, format);
    }
    if (wide && !isNumeric(conversion)) {
      QKRN_RUNTIME_ERROR(
          "Address-size modifier is not supported for %c format specifier in format string '%s'",
          conversion, format);
    }
    ++p;

    NumberText number;
    switch (conversion) {
      case '%':
        buffer->append('%');
        break;
      case 'c':
        buffer->append(static_cast<char>(va_arg(args, int)));
        break;
      case 'd': {
        // The argument must be fetched with the width its caller passed, or it and those after it
        // would be misread. The 32-bit value is sign-extended here.
        std::int64_t value = wide ? va_arg(args, std::int64_t) : va_arg(args, std::int32_t);
        // Negated in unsigned arithmetic, so the minimum value converts too.
        std::uint64_t magnitude = static_cast<std::uint64_t>(value);
        if (value < 0) magnitude = 0 - magnitude;
        number.convert(magnitude, value < 0, 10, kLowerDigits);
        appendPadded(buffer, number.begin, number.length(), width, left, zero);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        // A 32-bit argument is zero-extended, so -1 under "%x" prints as ffffffff.
        std::uint64_t value = wide ? va_arg(args, std::uint64_t) : va_arg(args, std::uint32_t);
        if (conversion == 'u') {
          number.convert(value, false, 10, kLowerDigits);
        } else {
          number.convert(value, false, 16, conversion == 'x' ? kLowerDigits : kUpperDigits);
        }
        appendPadded(buffer, number.begin, number.length(), width, left, zero);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "<null>";
        appendPadded(buffer, text, std::strlen(text), width, left, false);
        break;
      }
      case 'p': {
        auto value = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
        // Filled from the last digit back to index 2, leading zeros included. The array has no
        // terminator, hence the explicit size below.
        char text[18] = {'0', 'x'};
        for (int i = 17; i >= 2; --i) {
          text[i] = kLowerDigits[value & 0xF];
          value >>= 4;
        }
        buffer->append(text, sizeof text);
        break;
      }
      default:
        QKRN_RUNTIME_ERROR("Incorrect format specifier '%c' in format string '%s'", conversion,
                           format);
    }
  }
}

}  // namespace qkrn::util
