// Conversion between the platform encoding and UTF-16, against iconv.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/OSStringConversion.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/UStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using util::BStringBuffer;
using util::UStringBuffer;

// Runs the test body in the given locale and restores the previous one.
class InLocale {
 public:
  // The name is copied at once, since a later setlocale may overwrite the string it returned. An
  // unknown locale gives null and leaves the current one in place, so tests check ok() before
  // relying on it.
  explicit InLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_;
};

// The result is built from the buffer's own length, and the terminator is checked separately. The
// buffer is released by hand after the copy.
std::u16string toUnicode(const std::string& text) {
  UStringBuffer u;
  OSStringConversion::toUnicode(text.c_str(), u);
  std::u16string result(u.chars(), static_cast<size_t>(u.getLen()));
  EXPECT_EQ(u.chars()[u.getLen()], 0) << "terminated";
  u.free();
  return result;
}

std::string toPlatform(const std::u16string& text) {
  BStringBuffer b;
  OSStringConversion::toPlatform(text.c_str(), b);
  std::string result(b.chars(), static_cast<size_t>(b.getLen()));
  EXPECT_EQ(b.chars()[b.getLen()], '\0') << "terminated";
  b.free();
  return result;
}

// UTF-16LE of a UTF-8 text, as the iconv program converts it.
std::u16string iconvOracle(const std::string& utf8) {
  // shellOutput drops one trailing newline byte. The final echo supplies one to drop, so the
  // converted bytes themselves stay whole.
  const std::string bytes = testing::shellOutput("printf '%s' " + testing::shellQuote(utf8) +
                                                 " | iconv -f UTF-8 -t UTF-16LE; echo");
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Joins two bytes, low one first: E9 00 becomes 0x00E9. The unsigned casts stop bytes from
    // 0x80 up from being sign-extended into the other half.
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return units;
}

TEST(OSStringConversion, UTF8TextConvertsLikeIconvBothWays) {
  InLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  // Every third character takes two bytes, so 1,500 units come from 2,000 bytes and the two
  // lengths differ.
  std::string longName;
  for (int i = 0; i < 1500; ++i) longName += i % 3 == 0 ? "\xC3\xA9" : "x";  // é and x
  const std::string texts[] = {
      "plain.txt",
      "caf\xC3\xA9",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",  // three CJK characters
      "emoji \xF0\x9F\x98\x80 outside the basic plane",
      "",
      longName,
      std::string(5000, 'y'),
  };
  for (const std::string& text : texts) {
    const std::u16string unicode = toUnicode(text);
    EXPECT_EQ(unicode, iconvOracle(text)) << text.substr(0, 30);
    EXPECT_EQ(toPlatform(unicode), text) << text.substr(0, 30);
  }
  EXPECT_STREQ(OSStringConversion::unicodeName(), "UNICODELITTLE");
}

TEST(OSStringConversion, BadOrCutBytesBecomeReplacementCharacters) {
  InLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  // Each rejected byte gives its own U+FFFD, not one for a whole sequence: ED A0 80 yields three.
  struct Case {
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},  // cut short at the end
      {"\xE2\x82"
       "c",
       u"\uFFFD\uFFFDc"},                       // cut short in the middle
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong NUL is invalid UTF-8
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(toUnicode(c.bytes), c.expected) << c.bytes;

  // Long invalid input forces restarts with doubled room for the replacements.
  const std::u16string many = toUnicode(std::string(3000, '\xFF'));
  EXPECT_EQ(many, std::u16string(3000, u'\uFFFD'));
}

TEST(OSStringConversion, UnrepresentableUnitsBecomeQuestionMarks) {
  {
    // The inner block ends this locale before the next one is set, so each scope restores what it
    // found.
    InLocale locale("C");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(toPlatform(u"\u00e9"), "?");
    EXPECT_EQ(toPlatform(u"a\u00e9b"), "a?b");
    // U+1F600 is the surrogate pair D83D DE00, and each unit is replaced by itself.
    EXPECT_EQ(toPlatform(u"\U0001F600"), "??") << "one per unit of the pair";
    EXPECT_EQ(toPlatform(std::u16string(2000, u'\u00e9')), std::string(2000, '?'));
    EXPECT_EQ(toUnicode("\xC3\xA9"), u"\uFFFD\uFFFD") << "not ASCII in the C locale";
  }
  {
    InLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(toPlatform(u"\xD800x"), "?x") << "a lone high surrogate";
    EXPECT_EQ(toPlatform(u"x\xDC00"), "x?") << "a lone low surrogate";
  }
}

}  // namespace
}  // namespace qkrn::os
