// The restricted formatter against glibc's snprintf for everything the two
// share, and hand-written expectations where the kernel's dialect differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/util/BStringBuffer.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/LineNumbers.h"

namespace {

using qkrn::util::BStringBuffer;
using qvm::testing::runInChild;

// Formats into a new buffer and copies exactly getLen() characters, so a NUL written by %c would
// survive. The copy must come before free(), because chars() points into the buffer.
template <typename... Args>
std::string kernelFormat(const char* format, Args... args) {
  BStringBuffer buffer;
  buffer.appendFormat(format, args...);
  std::string text(buffer.chars(), static_cast<std::size_t>(buffer.getLen()));
  buffer.free();
  return text;
}

// Called through a pointer, so that the compiler's own format checking does
// not second-guess the sizes computed at run time.
int (*volatile glibcSnprintf)(char*, std::size_t, const char*, ...) = std::snprintf;

// Formats in two passes. The first call, with no room, writes nothing and returns the length
// without the terminator; the second writes into a string one longer and the extra NUL is cut off
// again. For "%d" with -42 the length is 3, the string gets 4 bytes and ends with 3.
template <typename... Args>
std::string glibcFormat(const char* format, Args... args) {
  int n = glibcSnprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  glibcSnprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Expands its arguments twice, once for each formatter, so they must have no side effects. The
// format is printed on failure because the same line runs for many values.
#define EXPECT_AS_GLIBC(format, ...) \
  EXPECT_EQ(kernelFormat(format, __VA_ARGS__), glibcFormat(format, __VA_ARGS__)) << format

TEST(Formatter, SignedDecimalMatchesGlibc) {
  // INT32_MIN is in the list because its magnitude does not fit in an int32, so negating it in
  // that type would overflow.
  for (std::int32_t v : {0, 1, -1, 42, -42, 7, INT32_MAX, INT32_MIN}) {
    EXPECT_AS_GLIBC("%d", v);
    EXPECT_AS_GLIBC("[%5d]", v);
    EXPECT_AS_GLIBC("[%-5d]", v);
    EXPECT_AS_GLIBC("[%05d]", v);
    EXPECT_AS_GLIBC("[%012d]", v);
    // Both flags together: left justification wins and the zero is ignored, so 42 gives 42 and ten
    // spaces.
    EXPECT_AS_GLIBC("[%-012d]", v);
    // A width smaller than the text must not cut it: 42 still prints both digits.
    EXPECT_AS_GLIBC("[%1d]", v);
  }
  for (std::int64_t v :
       {std::int64_t{0}, std::int64_t{-1}, INT64_MAX, INT64_MIN, std::int64_t{-1234567890123}}) {
    // With z the argument is read as 64 bits. INT64_MIN takes 20 characters, so a width of 25
    // still leaves 5 to pad.
    EXPECT_AS_GLIBC("%zd", v);
    EXPECT_AS_GLIBC("[%25zd]", v);
    EXPECT_AS_GLIBC("[%025zd]", v);
    EXPECT_AS_GLIBC("[%-25zd]", v);
  }
}

TEST(Formatter, UnsignedAndHexMatchGlibc) {
  // 0xDEADBEEF and 0xFFFFFFFF have the top bit set and would print as negative numbers if they
  // were taken as signed.
  for (std::uint32_t v : {0u, 1u, 255u, 0xDEADBEEFu, 0xFFFFFFFFu, 1000000u}) {
    EXPECT_AS_GLIBC("%u", v);
    EXPECT_AS_GLIBC("%x", v);
    EXPECT_AS_GLIBC("%X", v);
    EXPECT_AS_GLIBC("[%08X]", v);
    EXPECT_AS_GLIBC("[%-10x]", v);
    EXPECT_AS_GLIBC("[%12u]", v);
  }
  for (std::uint64_t v : {std::uint64_t{0}, UINT64_MAX, std::uint64_t{0x123456789abcdef0}}) {
    EXPECT_AS_GLIBC("%zu", v);
    EXPECT_AS_GLIBC("%zx", v);
    // UINT64_MAX has 16 hex digits, so four zeros are put in front of it here.
    EXPECT_AS_GLIBC("[%020zX]", v);
    EXPECT_AS_GLIBC("[%-22zu]", v);
  }
}

TEST(Formatter, TextCharactersAndLiteralsMatchGlibc) {
  std::string longText(3000, 'q');
  // One different character in the middle reveals a piece that was lost, repeated or shifted,
  // which a run of equal characters would hide.
  longText[1500] = 'r';
  // The percent sign in "x%y" belongs to an argument and must be copied as text, not parsed as a
  // specification.
  for (const char* s : {"", "abc", "a b\tc", "x%y", longText.c_str()}) {
    EXPECT_AS_GLIBC("%s", s);
    EXPECT_AS_GLIBC("[%8s]", s);
    EXPECT_AS_GLIBC("[%-8s]", s);
    EXPECT_AS_GLIBC("<%s|%s>", s, s);
  }
  EXPECT_AS_GLIBC("%c%c%c", 'a', 'B', '~');
  EXPECT_AS_GLIBC("100%% of %d", 5);
  // The macro puts a comma before its arguments and so needs at least one; the closing %s gives it
  // a place.
  EXPECT_AS_GLIBC("no specifications at all%s", "");
  EXPECT_AS_GLIBC("%s=%d (%x) at %s:%u", "key", -3, 48879u, "file", 77u);
  // Many arguments: beyond the six register slots, the rest come from memory.
  EXPECT_AS_GLIBC("%d %d %d %d %d %d %d %d %s %zd", 1, 2, 3, 4, 5, 6, 7, 8, "nine",
                  std::int64_t{-10});
}

TEST(Formatter, DialectDiffersFromGlibcWhereDocumented) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  // Null text is padded like other text: "<null>" has 6 characters, so width 8 adds two spaces. %p
  // writes 16 hex digits after 0x whatever the width, and %c and %% ignore a width. For %c only
  // the low byte counts: 65 + 256 is 0x141, whose low byte 0x41 is 'A'.
  const Case cases[] = {
      {kernelFormat("%s", static_cast<const char*>(nullptr)), "<null>"},
      {kernelFormat("[%8s]", static_cast<const char*>(nullptr)), "[  <null>]"},
      {kernelFormat("%p", static_cast<void*>(nullptr)), "0x0000000000000000"},
      {kernelFormat("%p", reinterpret_cast<void*>(0x7fffdeadbeefULL)), "0x00007fffdeadbeef"},
      {kernelFormat("%20p", reinterpret_cast<void*>(0x10)), "0x0000000000000010"},
      {kernelFormat("[%5c]", 'A'), "[A]"},
      {kernelFormat("[%5%]", 0), "[%]"},
      {kernelFormat("%c", 65 + 256), "A"},
      {kernelFormat("%d", INT32_MIN), "-2147483648"},
      {kernelFormat("%zd", INT64_MIN), "-9223372036854775808"},
      {kernelFormat("%zu", UINT64_MAX), "18446744073709551615"},
      {kernelFormat("%zd", UINT64_MAX), "-1"},
      {kernelFormat("%u", 0xFFFFFFFFu), "4294967295"},
      {kernelFormat("%05d", -42), "-0042"},
      {kernelFormat("%-5d|", 42), "42   |"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);

  // %c of 0 appends a NUL byte as data.
  BStringBuffer buffer;
  buffer.appendFormat("a%cb", 0);
  ASSERT_EQ(buffer.getLen(), 3);
  // Both strings are built with an explicit length; comparing them as C strings would stop at the
  // NUL after 'a'.
  EXPECT_EQ(std::string(buffer.chars(), 3), std::string("a\0b", 3));
}

// Each call continues at the current length: "head:" ends at 5, the digit takes index 5, and
// "/tail" starts at 6.
TEST(Formatter, AppendsBehindExistingText) {
  BStringBuffer buffer;
  buffer.append("head:");
  buffer.appendFormat("%d", 7);
  buffer.appendFormat("/%s", "tail");
  EXPECT_STREQ(buffer.chars(), "head:7/tail");
}

TEST(Formatter, WidthLimitIsAccepted) {
  BStringBuffer buffer;
  // 214748364 is INT32_MAX / 10 rounded down and the largest width accepted; 214748365 is refused
  // in the next test. The number is right-aligned, so the last index holds the digit and the ones
  // before it spaces. The text alone needs over 200 MB.
  buffer.appendFormat("%214748364d", 1);
  EXPECT_EQ(buffer.getLen(), 214748364);
  EXPECT_EQ(buffer.chars()[214748362], ' ');
  EXPECT_EQ(buffer.chars()[214748363], '1');
  buffer.free();
}

// A rejected conversion in a format is a kernel bug: the process ends with status 9
// and a runtime error at the formatter that quotes the format.
TEST(Formatter, RejectedSpecificationsAreFatal) {
  struct Case {
    const char* format;
    std::string message;
  };
  const Case cases[] = {
      {"%05s", "Zero padding is not supported for s format specifier in format string '%05s'"},
      {"%0c", "Zero padding is not supported for c format specifier in format string '%0c'"},
      {"%-c", "Left justification is not supported for c format specifier in format string '%-c'"},
      {"%-p", "Left justification is not supported for p format specifier in format string '%-p'"},
      {"%zs",
       "Address-size modifier is not supported for s format specifier in format string "
       "'%zs'"},
      {"%lu", "Incorrect format specifier 'l' in format string '%lu'"},
      {"%f", "Incorrect format specifier 'f' in format string '%f'"},
      // A format that ends before its conversion character names its '%'.
      {"abc%", "Incorrect format specifier '%' in format string 'abc%'"},
      {"%-", "Incorrect format specifier '%' in format string '%-'"},
      {"x%07", "Incorrect format specifier '%' in format string 'x%07'"},
      {"%12z", "Incorrect format specifier '%' in format string '%12z'"},
      {"%2147483647d", "Width is too long in format string '%2147483647d'"},
      {"%214748365d", "Width is too long in format string '%214748365d'"},
  };
  for (const Case& c : cases) {
    // Each format runs in its own child, since a rejected one ends the process.
    auto result = runInChild([&] {
      BStringBuffer buffer;
      // All formats get the same int, even %05s and %zs, whose conversion takes a pointer. They
      // have to be refused before the argument is used as an address.
      buffer.appendFormat(c.format, 1);
    });
    EXPECT_EQ(result.exitCode(), 9) << c.format;
    // The line number after the path is replaced by N, so edits that move lines in the formatter
    // do not break the expected text.
    std::string heading = qvm::testing::withoutLineNumbers(result.err, "runtime/util/Formatter");
    EXPECT_NE(heading.find("UNRECOVERABLE ERROR: runtime error at runtime/util/Formatter:N\n" +
                           c.message + "\n"),
              std::string::npos)
        << c.format << "\n"
        << result.err;
  }
}

}  // namespace
