// The message formatter, number conversions and the locale and UTF-16
// conversions, the latter held against iconv(1).
#include <gtest/gtest.h>
#include <clocale>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {
namespace {

using ::uninstaller::testing::runShell;
using ::uninstaller::testing::shellQuoted;

class QString : public ::testing::Test {
 protected:
  void SetUp() override {
    clearLanguageSelection();
    selectLanguage(kLanguageEnglish);  // sets the locale from the environment
    // This has to follow selectLanguage, which would otherwise leave the environment's locale in
    // force and make the results depend on the machine.
    std::setlocale(LC_CTYPE, "C");
  }
  // Some tests switch to C.UTF-8, so the plain locale is restored for whatever runs next.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(QString, FormatsTheCatalogueConversions) {
  EXPECT_EQ(format(L"n=%d.", 7), L"n=7.");
  EXPECT_EQ(format(L"%s and %ls", L"wide", L"also"), L"wide and also");
  // 4000000000 is beyond the range of a 32-bit int and would come out negative if read as signed.
  EXPECT_EQ(format(L"%u %x %X %c%lc %%", 4000000000u, 255, 255, 'a', L'b'),
            L"4000000000 ff FF ab %");
  // The smallest int is written as a subtraction because 2147483648 alone does not fit the type.
  EXPECT_EQ(format(L"%d", -2147483647 - 1), L"-2147483648");
  EXPECT_EQ(format(L"plain"), L"plain");
}

TEST_F(QString, RejectsOtherConversionsNamingTheCharacter) {
  // Width, "%ld" and "%f" are refused although "%ls" and "%lc" are accepted. The message names the
  // first character that does not fit, so "%5d" is reported at the 5.
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"%5d", L"Invalid format conversion %5  in string %5d"},
      {L"x %ld", L"Invalid format conversion l%d in string x %ld"},
      {L"end %", L"Invalid format conversion %"},
      {L"%f", L"Invalid format conversion %f  in string %f"},
  };
  for (const auto& [text, expected] : rows) {
    try {
      (void)format(text, 1);
      ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
      // Only the beginning is compared, over the length of the expected text, so a row may leave
      // the rest of the message open.
      EXPECT_EQ(error.message().substr(0, std::wcslen(expected)), expected);
    }
  }
}

TEST_F(QString, NumbersAndPorts) {
  EXPECT_EQ(longToWide(-120), L"-120");
  EXPECT_EQ(longToWide(0), L"0");
  // The prefix decides the base: 0x1F is 16 + 15 = 31 and 010 is octal 8. Text after the number is
  // ignored, but text without a leading number raises.
  EXPECT_EQ(parseLong(L"0x1F"), 31);
  EXPECT_EQ(parseLong(L"010"), 8);
  EXPECT_EQ(parseLong(L"-42 rest"), -42);
  EXPECT_THROW(parseLong(L"abc"), AssertionFailedError);
  // Valid ports run from 1024 to 65535 and consist of digits only. The value is not enough:
  // "008080" is refused although it amounts to 8080.
  const std::pair<const wchar_t*, int> ports[] = {
      {L"1024", 1},  {L"65535", 1}, {L"8080", 1}, {L"1023", 0}, {L"65536", 0},
      {L"+8080", 0}, {L" 8080", 0}, {L"80x", 0},  {L"", 0},     {L"008080", 0},
  };
  for (const auto& [text, valid] : ports) EXPECT_EQ(isValidPort(text), valid) << text;
}

TEST_F(QString, TrimsJoinsAndGrows) {
  std::wstring text = L" \t a b \t";
  trimBlanks(text);
  EXPECT_EQ(text, L"a b");
  // The first argument is the number of strings that follow and has to match them; zero is an
  // assertion.
  EXPECT_EQ(concatWide(3, L"a", L"", L"bc"), L"abc");
  EXPECT_EQ(concatNarrow(2, "x", "y"), "xy");
  EXPECT_THROW(concatWide(0), AssertionFailedError);
  auto buffer = wideDup(L"abc");
  // The old size 4 covers "abc" and its terminator. Ownership moves into the call and returns with
  // the result, so `buffer` must not be read afterwards.
  auto grown = growWideBuffer(std::move(buffer), 4, 8);
  EXPECT_STREQ(grown.get(), L"abc");
  EXPECT_THROW(growWideBuffer(nullptr, 4, 2), AssertionFailedError);
  EXPECT_THROW(growWideBuffer(nullptr, 4, 8), AssertionFailedError);
  EXPECT_EQ(wideDup(nullptr), nullptr);
}

TEST_F(QString, LocaleConversionsRaise55ForUnencodableText) {
  const wchar_t* cyrillic = L"\u0416";
  try {
    (void)toNarrow(cyrillic);
    FAIL() << "converted";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message(), L"Invalid localized string");
  }
  // The query answers 0 where toNarrow would raise, so it can be asked before converting. Empty
  // and null texts count as displayable.
  EXPECT_EQ(isDisplayable(cyrillic), 0);
  EXPECT_EQ(isDisplayable(L""), 1);
  EXPECT_EQ(isDisplayable(nullptr), 1);
  EXPECT_THROW(toNarrow(static_cast<const wchar_t*>(nullptr)), AssertionFailedError);
  // Paths fall back to UTF-8 where the locale cannot encode them.
  EXPECT_EQ(toNativePath(L"/d\u00e9j\u00e0"), "/d\xc3\xa9j\xc3\xa0");
  EXPECT_EQ(fromNativePath("/d\xc3\xa9j\xc3\xa0"), L"/d\u00e9j\u00e0");
  // The same letter converts once the locale can encode it: U+0416 becomes the bytes D0 96. A lone
  // FF is no UTF-8 sequence, so widening it raises.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(toNarrow(cyrillic), "\xd0\x96");
  EXPECT_EQ(toWide("\xd0\x96"), cyrillic);
  EXPECT_THROW(toWide("\xff"), FatalError);
}

TEST_F(QString, Utf16MatchesIconv) {
  const wchar_t* texts[] = {L"A",
                            L"",
                            L"plain ascii",
                            L"gr\u00fc\u00dfe",
                            L"\u0416\u0438\u0437\u043d\u044c",
                            L"\u65e5\u672c\u8a9e",
                            L"tab\tand\nnewline"};
  // toNarrow below follows the locale, and the iconv command is told that its input is UTF-8, so
  // the locale has to be set first.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  for (const wchar_t* text : texts) {
    std::u16string units = wideToUtf16(text);
    // The units are viewed as raw bytes in the machine's order, two per unit, which equals
    // UTF-16LE on a little-endian machine. Neither side adds a mark.
    std::string bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    std::string oracle =
        runShell("printf %s " + shellQuoted(toNarrow(text)) + " | iconv -f UTF-8 -t UTF-16LE");
    EXPECT_EQ(bytes, oracle);
    // Back, little-endian, with a mark, and big-endian with a mark.
    EXPECT_EQ(utf16ToWide(units.c_str()), text);
    std::u16string marked = u"\xFEFF" + units;
    EXPECT_EQ(utf16ToWide(marked.c_str()), text);
    // Read in the machine's order, a swapped mark announces that the units after it are swapped
    // too; A, 0x0041, is therefore stored as 0x4100.
    std::u16string big = u"\xFFFE";
    for (char16_t unit : units) big.push_back(static_cast<char16_t>((unit >> 8) | (unit << 8)));
    EXPECT_EQ(utf16ToWide(big.c_str()), text);
  }
  // Spelled out as bytes, this is the little-endian mark, A and the terminator; the mark must not
  // appear in the result.
  const unsigned char bytes[] = {0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00};
  EXPECT_EQ(utf16ToWide(reinterpret_cast<const char16_t*>(bytes)), L"A");
  EXPECT_THROW(wideToUtf16(L"\U0001F600"), FatalError);  // needs two units
}

}  // namespace
}  // namespace uninstaller::util
