/*
 * Checks the text that ErrorUtil produces and the comparisons and conversions beside it.
 * Formatting expands specifiers and escapes into a TextBuffer and raises a Trap for a bad format
 * or argument, while the "should not" family and Assert raise InternalError. The exact messages
 * are compared, so changing any wording breaks these tests.
 */
#include "compiler/base/ErrorUtil.h"

#include <gtest/gtest.h>

#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/TextBuffer.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using fe::Name;
using fe::NameTable;
using fe::Text;

// One row of the table: a format, its arguments and the outcome.
struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;  // the text, or the trap message when `traps`
  bool traps;
};

TEST(ErrorUtil_Format, EverySpecifierEscapeAndTrap) {
  // The scope is opened before the names are interned and lasts until all the cases have run.
  testing::RequestScope request;
  Name a = NameTable::intern("a");
  Name b = NameTable::intern("b");
  // The bytes have no terminating zero; Text carries the length 3 itself.
  static const uint8_t bytes[] = {'x', 'y', 'z'};
  Text text{bytes, 3};
  // Escapes are doubled in the source, so format() receives a backslash and a letter and expands
  // them itself. %d is signed and %x unsigned: -1 prints as ffffffff under %x. %g keeps six
  // significant digits, so -0.000123456789 becomes -0.000123457. Too few arguments trap, while
  // surplus ones don't.
  const FormatCase cases[] = {
      {"%S@%S", {a, b}, "a@b", false},
      {"100%%", {}, "100%", false},
      {"x\\ty", {}, "x\ty", false},
      {"x\\ny\\rz\\\\", {}, "x\ny\rz\\", false},
      {"%d", {int32_t{-5}}, "-5", false},
      {"%d|%d", {int32_t{INT32_MIN}, int32_t{0}}, "-2147483648|0", false},
      {"<%s>", {text}, "<xyz>", false},
      {"%g", {1.5}, "1.5", false},
      {"%g", {1e20}, "1e+20", false},
      {"%g", {-0.000123456789}, "-0.000123457", false},
      {"%S", {a, b}, "a", false},  // arguments left over are ignored
      {"plain", {}, "plain", false},
      {"", {}, "", false},
      {"%d", {text}, "invalid format argument, type byte[] (expected int)", true},
      {"%S", {int32_t{1}}, "invalid format argument, type Integer (expected JString)", true},
      {"%s", {a}, "invalid format argument, type JString (expected byte[])", true},
      {"%g", {a}, "invalid format argument, type JString (expected double)", true},
      {"%x", {int32_t{0x221}}, "221", false},
      {"%x|%x", {int32_t{0}, int32_t{-1}}, "0|ffffffff", false},
      {"%x", {a}, "invalid format argument, type JString (expected int)", true},
      {"%x", {}, "invalid format string: too few arguments", true},
      {"%q", {}, "invalid format conversion %q", true},
      {"50%", {}, "invalid format string: '%' at end of string", true},
      {"a\\", {}, "invalid format string: '\\' at end of string", true},
      {"\\q", {}, "unsupported escape sequence \\q", true},
      {"%S and %S", {a}, "invalid format string: too few arguments", true},
      {"%d", {}, "invalid format string: too few arguments", true},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    // Each case gets a new buffer, so text written before a trap can't leak into the next
    // comparison.
    fe::TextBuffer buffer;
    if (c.traps) {
      try {
        ErrorUtil::format(buffer, c.format, c.args);
        ADD_FAILURE() << "no trap";
      } catch (const Trap& t) {
        EXPECT_STREQ(t.what(), c.expected);
      }
    } else {
      ErrorUtil::format(buffer, c.format, c.args);
      EXPECT_EQ(buffer.view(), c.expected);
    }
  }
}

TEST(ErrorUtil_Fail, MessagesOfTheShouldNotFamily) {
  // Catches InternalError only; a Trap or another exception would escape and fail the test.
  auto message = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const InternalError& e) {
      return e.what();
    }
    return "no failure";
  };
  // The first argument completes "should not ...", and the second is added in parentheses as extra
  // information.
  EXPECT_EQ(message([] { ErrorUtil::fail("reach here", "x"); }),
            "should not reach here (extra information: x)");
  EXPECT_EQ(message([] { ErrorUtil::shouldNotReachHere(); }), "should not reach here");
  EXPECT_EQ(message([] { ErrorUtil::shouldNotCallThis("y"); }),
            "should not call this (extra information: y)");
  EXPECT_EQ(message([] { ErrorUtil::shouldNotCallThisNoInfo(); }), "should not call this");
  EXPECT_EQ(message([] { ErrorUtil::notImplemented("vectors"); }),
            "not implemented feature vectors");
  EXPECT_EQ(message([] { Assert::failAt("src/fe/pcO", 1427); }), "assert at src/fe/pcO:1427");
  EXPECT_EQ(message([] { Assert::failWithCode(60, "src/fe/pcO", 1429); }),
            "assert #60 at src/fe/pcO:1429");
}

TEST(ErrorUtil_Compare, UnsignedThreeWay) {
  struct Case {
    int32_t (*compare)(int32_t, int32_t);
    int32_t a, b, expected;
  };
  // Values compare as unsigned, so -1 is 0xffffffff and greater than 1. The narrow versions look
  // only at the low bits: compareByte sees 0x180 as 0x80, which is 128 and above 0x7F, and sees
  // 0x100 as 0. compareShort reduces 0x10001 to 1, which is below 2.
  const Case cases[] = {
      {ErrorUtil::compareInt, -1, 1, 1},        {ErrorUtil::compareInt, 1, -1, -1},
      {ErrorUtil::compareInt, 7, 7, 0},         {ErrorUtil::compareInt, INT32_MIN, INT32_MAX, 1},
      {ErrorUtil::compareByte, 0x180, 0x7F, 1}, {ErrorUtil::compareByte, 0x100, 0, 0},
      {ErrorUtil::compareShort, 0x8000, 1, 1},  {ErrorUtil::compareShort, 0x10001, 2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.compare(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(ErrorUtil_ToAscii, LenientReplacesStrictTraps) {
  // In lenient mode a character outside ASCII becomes '?' (0x3F) and the rest is kept.
  EXPECT_EQ(ErrorUtil::toAscii(u"a\u00e9", true), (std::vector<uint8_t>{0x61, 0x3F}));
  try {
    // Strict mode stops at the first such character. Its position counts from 0, so the second
    // character is 1, and the message quotes the string in UTF-8, where U+00E9 is the bytes C3 A9.
    ErrorUtil::toAscii(u"a\u00e9", false);
    ADD_FAILURE() << "no trap";
  } catch (const Trap& t) {
    EXPECT_STREQ(t.what(), "Unrecognized char at position 1 of string \"a\xC3\xA9\"");
  }
  // The way back is just as strict about ASCII: byte 0xE9 is not read as Latin-1 but becomes '?'.
  EXPECT_EQ(ErrorUtil::bytesToString(std::vector<uint8_t>{'o', 'k', 0xE9}), u"ok?");
}

}  // namespace
}  // namespace qjit::u
