// Wide strings (32-bit wchar_t), the message formatter, number conversions and
// the conversions to the locale's multibyte encoding and to UTF-16. Texts are
// converted only at the edges: the console, system calls and the loader.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

namespace uninstaller::util {

// Copies; a null argument gives null.
std::unique_ptr<wchar_t[]> wideDup(const wchar_t* text);
std::unique_ptr<char[]> narrowDup(const char* text);

// Removes leading and trailing spaces and tabs, in place.
void trimBlanks(std::wstring& text);

// A buffer of `newCapacity` holding the first `oldCapacity` elements of
// `buffer`; equal capacities answer `buffer` itself.
std::unique_ptr<wchar_t[]> growWideBuffer(std::unique_ptr<wchar_t[]> buffer, long oldCapacity,
                                          long newCapacity);
std::unique_ptr<char[]> growNarrowBuffer(std::unique_ptr<char[]> buffer, long oldCapacity,
                                         long newCapacity);

// Joins `count` C strings given as further arguments.
std::string concatNarrow(int count, ...);
std::wstring concatWide(int count, ...);

// Formats a catalogue-style format: "%%", "%c", "%lc", "%s" and "%ls" (both
// take const wchar_t*), "%d", "%u", "%x", "%X" (32-bit). Anything else raises
// FatalError naming the offending character.
std::wstring formatMessage(const wchar_t* format, va_list args);
std::wstring format(const wchar_t* format, ...);

// The C library's wide print into a caller's buffer, unchecked.
int printf16(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...);

std::wstring longToWide(std::int64_t value);
// Decimal, octal with a leading 0 or hexadecimal with 0x; anything that does
// not start with a number raises AssertionFailedError.
std::int64_t parseLong(const wchar_t* text);
// 1 when the whole text is a decimal number from 1024 to 65535 without a
// leading '+' or blank.
int isValidPort(const wchar_t* text);

// Locale conversions; a character the locale cannot encode (or an invalid
// sequence) raises FatalError 55, a null argument AssertionFailedError.
std::string toNarrow(const wchar_t* text);
std::string toNarrow(const std::wstring& text);
std::string toNarrowChecked(const wchar_t* text);
std::wstring toWide(const char* text);
std::wstring toWide(const std::string& text);
// 1 for null or empty text or text that converts to the locale; else 0.
int isDisplayable(const wchar_t* text);

// Path bytes for system calls and the loader: the locale's encoding, or UTF-8
// where the locale cannot encode the path. The inverse accepts both forms.
std::string toNativePath(const std::wstring& path);
std::wstring fromNativePath(const std::string& path);
std::string toUtf8(const std::wstring& text);

// UTF-16 (UCS-2) texts ended by a zero unit, possibly with a byte-order mark.
std::size_t utf16Length(const char16_t* text);
// 0 big-endian (and skips the mark FE FF), 1 little-endian (skips FF FE when
// present).
int utf16ByteOrder(const char16_t** text);
std::wstring utf16ToWide(const char16_t* text);
// Little-endian units without a mark and without the terminating zero unit.
std::u16string wideToUtf16(const wchar_t* text);

}  // namespace uninstaller::util
