/*
 * Helpers for wide, narrow and UTF-16 text: copying, trimming, joining, formatting and parsing.
 * The core is formatMessage, which accepts a small set of conversions, measures the result from
 * the actual arguments and then prints into a buffer of that size. Its own error texts go through
 * formatUnchecked, which skips this validation and finds the size by trial.
 */
#include "uninstaller/util/QString.h"

#include <cstring>
#include <cwchar>

#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

// Null gives null; the copy includes the terminator.
std::unique_ptr<wchar_t[]> wideDup(const wchar_t* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::wcslen(text);
  auto copy = std::make_unique<wchar_t[]>(length + 1);
  std::wmemcpy(copy.get(), text, length + 1);
  return copy;
}

std::unique_ptr<char[]> narrowDup(const char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  auto copy = std::make_unique<char[]>(length + 1);
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

void trimBlanks(std::wstring& text) {
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::size_t end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && blank(text[begin])) ++begin;
  // The tail goes first, because erasing the front would shift the position held in end. Text of
  // blanks only has end at 0 and becomes empty.
  text.erase(end);
  text.erase(0, begin);
}

template <typename T>
static std::unique_ptr<T[]> growBuffer(std::unique_ptr<T[]> buffer, long oldCapacity,
                                       long newCapacity) {
  // Capacities count elements and may not shrink. The new elements behind the old content are
  // zero, since make_unique value-initializes the array.
  UNINSTALLER_CHECK(oldCapacity >= 0 && newCapacity >= oldCapacity);
  if (newCapacity == oldCapacity) return buffer;
  UNINSTALLER_CHECK(oldCapacity == 0 || buffer != nullptr);
  auto grown = std::make_unique<T[]>(static_cast<std::size_t>(newCapacity));
  for (long i = 0; i < oldCapacity; ++i) grown[i] = buffer[i];
  return grown;
}

std::unique_ptr<wchar_t[]> growWideBuffer(std::unique_ptr<wchar_t[]> buffer, long oldCapacity,
                                          long newCapacity) {
  return growBuffer(std::move(buffer), oldCapacity, newCapacity);
}

std::unique_ptr<char[]> growNarrowBuffer(std::unique_ptr<char[]> buffer, long oldCapacity,
                                         long newCapacity) {
  return growBuffer(std::move(buffer), oldCapacity, newCapacity);
}

std::string concatNarrow(int count, ...) {
  // The count must match the arguments, each a non-null C string; nothing here can check that.
  UNINSTALLER_CHECK(count > 0);
  std::string result;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) result += va_arg(args, const char*);
  va_end(args);
  return result;
}

std::wstring concatWide(int count, ...) {
  UNINSTALLER_CHECK(count > 0);
  std::wstring result;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) result += va_arg(args, const wchar_t*);
  va_end(args);
  return result;
}

// The C library's wide print into a string of exactly the given capacity.
static std::wstring printWide(std::size_t capacity, const wchar_t* format, va_list args) {
  std::wstring buffer(capacity, L'\0');
  int written = std::vswprintf(buffer.data(), capacity, format, args);
  if (written < 0) UNINSTALLER_FAIL();
  buffer.resize(static_cast<std::size_t>(written));
  return buffer;
}

static std::wstring formatUnchecked(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::size_t capacity = 256;
  std::wstring result;
  for (;;) {
    std::wstring buffer(capacity, L'\0');
    va_list copy;
    // A va_list is used up by one print, so every attempt needs a fresh copy.
    va_copy(copy, args);
    int written = std::vswprintf(buffer.data(), capacity, format, copy);
    va_end(copy);
    if (written >= 0) {
      buffer.resize(static_cast<std::size_t>(written));
      result = std::move(buffer);
      break;
    }
    capacity *= 2;
  }
  va_end(args);
  return result;
}

// Accepts %%, %c, %s, %d, %u, %x, %X, %lc and %ls; flags, widths and precisions throw FatalError.
// For "%s: %d" with a three-letter string the count is 3 + 2 + 12 = 17, and the buffer gets 18
// with the terminator.
std::wstring formatMessage(const wchar_t* format, va_list args) {
  UNINSTALLER_CHECK(format != nullptr);
  // Pass 1: validate and count, consuming the arguments in order.
  va_list counting;
  va_copy(counting, args);
  std::size_t count = 0;
  std::wstring rewritten;
  for (const wchar_t* p = format; *p != L'\0'; ++p) {
    if (*p != L'%') {
      ++count;
      rewritten.push_back(*p);
      continue;
    }
    // A percent sign at the very end picks up the terminator here and is rejected by the default
    // case.
    wchar_t c = p[1];
    bool wideModifier = false;
    if (c == L'l') {
      wideModifier = true;
      c = p[2];
      if (c != L'c' && c != L's') {
        va_end(counting);
        throw FatalError(
            formatUnchecked(L"Invalid format conversion l%%%lc in string %ls", c, format));
      }
    }
    switch (c) {
      case L'%':
        count += 1;
        rewritten += L"%%";
        break;
      case L'c':
        (void)va_arg(counting, int);
        count += 1;
        rewritten += wideModifier ? L"%lc" : L"%c";
        break;
      case L's': {
        const wchar_t* text = va_arg(counting, const wchar_t*);
        // Six characters leave room for "(null)", which glibc prints for a null string.
        count += text != nullptr ? std::wcslen(text) : 6;
        // Both string forms take wide text, whereas a plain %s in the C library's wide print
        // expects a narrow string.
        rewritten += L"%ls";
        break;
      }
      case L'd':
      case L'u':
      case L'x':
      case L'X':
        (void)va_arg(counting, int);
        // An upper bound: the longest 32-bit value, -2147483648, takes 11 characters.
        count += 12;
        rewritten.push_back(L'%');
        rewritten.push_back(c);
        break;
      default:
        va_end(counting);
        throw FatalError(
            formatUnchecked(L"Invalid format conversion %%%lc  in string %ls", c, format));
    }
    // The loop's own increment steps over one more character, so only the rest of the conversion
    // is skipped here.
    p += wideModifier ? 2 : 1;
  }
  va_end(counting);
  // Pass 2: print within the counted size.
  va_list printing;
  va_copy(printing, args);
  std::wstring result;
  try {
    result = printWide(count + 1, rewritten.c_str(), printing);
  } catch (...) {
    va_end(printing);
    throw;
  }
  va_end(printing);
  return result;
}

std::wstring format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring result;
  try {
    result = formatMessage(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return result;
}

// The capacity includes the terminator. A result that does not fit gives a negative value, not the
// needed length.
int printf16(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vswprintf(buffer, capacity, format, args);
  va_end(args);
  return written;
}

std::wstring longToWide(std::int64_t value) {
  return std::to_wstring(value);
}

// The base follows the prefix: "0x1F" gives 31 and "010" gives 8. Leading white space is skipped
// and text behind the number is ignored; no number at all fails.
std::int64_t parseLong(const wchar_t* text) {
  UNINSTALLER_CHECK(text != nullptr);
  long long value = 0;
  if (std::swscanf(text, L"%lli", &value) != 1) UNINSTALLER_FAIL();
  return value;
}

int isValidPort(const wchar_t* text) {
  // Five digits at most keep the value below 100000, so the sum cannot overflow.
  if (text == nullptr || *text == L'\0' || std::wcslen(text) > 5) return 0;
  long value = 0;
  for (const wchar_t* p = text; *p != L'\0'; ++p) {
    if (*p < L'0' || *p > L'9') return 0;
    value = value * 10 + (*p - L'0');
  }
  return value >= 1024 && value <= 65535 ? 1 : 0;
}

// Counts code units up to the zero unit, so a surrogate pair counts as two.
std::size_t utf16Length(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Answers 0 for a big-endian mark and 1 for a little-endian mark or none, moving the pointer past
// a mark it finds. Comparing bytes keeps the result independent of the host's order; at least one
// unit must be readable.
int utf16ByteOrder(const char16_t** text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*text);
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
    ++*text;
    return 0;
  }
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) ++*text;
  return 1;
}

}  // namespace uninstaller::util
