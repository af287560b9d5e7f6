#include "compiler/fe_jbc/JavaIdentifier.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/IdentifierChars.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::fe_jbc {
namespace {

// Modified UTF-8 of one 16-bit character.
std::string utf8(uint32_t c) {
  std::string s;
  if (c != 0 && c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

bool legal(const std::string& s, int32_t kind) {
  return JavaIdentifier::isLegalName(fe::Text::of(s), kind);
}

bool identifier(const std::string& s, bool slash) {
  return JavaIdentifier::isJavaIdentifier(fe::Text::of(s), 0, static_cast<int32_t>(s.size()),
                                          slash);
}

TEST(IdentifierChars, ClassesOfNamedCharacters) {
  IdentifierChars::init();
  struct Case {
    uint32_t c;
    int32_t cls;
  };
  // Java 17's classes (shared/JavaIdentifierChars.h); below 0x80 the callers
  // have their own rule and the table answers 0.
  const Case cases[] = {
      {'$', 0},
      {'A', 0},
      {'0', 0},
      {0x007F, 0},
      {0x00A2, 3},
      {0x00B7, 0},
      {0x00C9, 3},
      {0x00E9, 3},
      {0x0300, 1},
      {0x0080, 1},
      {0x009F, 1},
      {0x00D7, 0},
      {0x200C, 1},
      {0x200F, 1},
      {0xFEFF, 1},
      {0xD800, 0},
      {0xDFFF, 0},
      {0xE000, 0},
      {0xF8FF, 0},
      {0x3400, 3},
      {0x4E00, 3},
      {0xAC00, 3},
      {0xD7A3, 3},
      {0x0660, 1},
      {0x0903, 1},
      {0x2160, 3},
      {0x20AC, 3},
      {0x203F, 3},
      {0x2070, 0},
      {0xFFFF, 0},
      // Characters whose class changed after Unicode 3.0: added (U+0220,
      // U+034F, U+1700, U+FE00, U+9FA6), a mark become a letter (U+0B83), a
      // format character become a mark (U+180B), a connector become other
      // punctuation (U+30FB, U+FF65).
      {0x0220, 3},
      {0x034F, 1},
      {0x1700, 3},
      {0xFE00, 1},
      {0x9FA6, 3},
      {0x0B83, 3},
      {0x180B, 1},
      {0x30FB, 0},
      {0xFF65, 0},
      // Beyond 16 bits.
      {0x10400, 3},
      {0x1D7CE, 1},
      {0x1F600, 0},
      {0x10FFFF, 0},
  };
  for (const Case& c : cases) {
    const int32_t cp = static_cast<int32_t>(c.c);
    EXPECT_EQ(IdentifierChars::classOf(cp), c.cls) << std::hex << c.c;
    EXPECT_EQ(IdentifierChars::isStart(cp), c.cls == 3);
    EXPECT_EQ(IdentifierChars::isPart(cp), c.cls != 0);
  }
  // Every start character is a part character: class 2 never occurs.
  for (int32_t c = 0; c <= 0x10FFFF; ++c)
    ASSERT_NE(IdentifierChars::classOf(c), 2) << std::hex << c;
}

TEST(JavaIdentifier, LegalNamesByKind) {
  JavaIdentifier::init();
  struct Case {
    std::string name;
    bool cls, method, field;
  };
  const Case cases[] = {
      {"java/lang/Object", true, false, false},
      {"<init>", true, false, true},
      {"a.b", false, false, false},
      {"a;b", false, false, false},
      {"a[b", false, false, false},
      {"x", true, true, true},
      {"a-b c", true, true, true},  // other ASCII is legal in class files
      {utf8(0x00E9), true, true, true},
      {utf8(0x4E00) + "x", true, true, true},
      {utf8(0x002E), false, false, false},
      // An empty name and empty segments of a class name name nothing.
      {"", false, false, false},
      {"/a", false, false, false},
      {"a/", false, false, false},
      {"a//b", false, false, false},
      {"/", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(legal(c.name, JavaIdentifier::kClassName), c.cls) << c.name;
    EXPECT_EQ(legal(c.name, JavaIdentifier::kMethodName), c.method) << c.name;
    EXPECT_EQ(legal(c.name, JavaIdentifier::kFieldName), c.field) << c.name;
  }
}

TEST(JavaIdentifier, IdentifierRuleWithAndWithoutSlash) {
  JavaIdentifier::init();
  struct Case {
    std::string text;
    bool withSlash, withoutSlash;
  };
  const Case cases[] = {
      {"java/lang/Object", true, false},
      {"a$b", true, true},
      {"_x1", true, true},
      {"x+y", true, true},
      {"/a", false, false},
      {"a/", false, false},
      {"a//b", false, false},
      {"1a", false, false},
      {"a/1b", false, false},
      {"a-b", false, false},
      {utf8(0x00C9) + "1", true, true},
      {utf8(0x0300) + "a", false, false},
      {"a" + utf8(0x0300), true, true},
      {"a" + utf8(0x00B7), false, false},
      {utf8(0x00A2), true, true},
      {"a/" + utf8(0x0300), false, false},  // a segment starts again
      {"a/" + utf8(0x4E00), true, false},
      // A surrogate pair is one code point: U+10400 is a letter, U+1D7CE a
      // digit; a lone or unpaired surrogate is no identifier character.
      {utf8(0xD801) + utf8(0xDC00), true, true},
      {"a" + utf8(0xD835) + utf8(0xDFCE), true, true},
      {utf8(0xD835) + utf8(0xDFCE), false, false},
      {utf8(0xD801), false, false},
      {"a" + utf8(0xD801) + "b", false, false},
      {"a" + utf8(0xDC00), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identifier(c.text, true), c.withSlash) << c.text;
    EXPECT_EQ(identifier(c.text, false), c.withoutSlash) << c.text;
  }
  std::string text = "ab";
  EXPECT_FALSE(JavaIdentifier::isJavaIdentifier(fe::Text::of(text), 1, 1, true));
  // A range is read as given: "b" alone.
  EXPECT_TRUE(JavaIdentifier::isJavaIdentifier(fe::Text::of(text), 1, 2, false));
  EXPECT_EQ(testing::failureOf<u::InternalError>(
                [&] { JavaIdentifier::isJavaIdentifier(fe::Text::of(text), 2, 1, true); }),
            "assert at src/fe_jbc/JavaIdentifier:26");
}

}  // namespace
}  // namespace qjit::fe_jbc
