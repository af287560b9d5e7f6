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
  const Case cases[] = {
      {'$', 3},    {'A', 3},    {'Z', 3},    {'_', 3},    {'a', 3},    {'z', 3},    {'0', 1},
      {'9', 1},    {'+', 0},    {'-', 0},    {' ', 0},    {0x00A2, 3}, {0x00B7, 0}, {0x00C9, 3},
      {0x00E9, 3}, {0x0300, 1}, {0x0080, 0}, {0x009F, 0}, {0x03F4, 0}, {0x0220, 0}, {0x1700, 0},
      {0xFE00, 0}, {0x200C, 0}, {0x200F, 0}, {0xFEFF, 0}, {0xD800, 0}, {0xDFFF, 0}, {0xE000, 0},
      {0xF8FF, 0}, {0x0B83, 1}, {0x30FB, 3}, {0xFF65, 3}, {0x180B, 0}, {0x180D, 0}, {0x3400, 3},
      {0x4DB5, 3}, {0x4E00, 3}, {0x9FA5, 3}, {0x9FA6, 0}, {0xAC00, 3}, {0xD7A3, 3}, {0x0660, 1},
      {0x0903, 1}, {0x2160, 3}, {0x20AC, 3}, {0x203F, 3}, {0x00D7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentifierChars::classOf(static_cast<uint16_t>(c.c)), c.cls) << std::hex << c.c;
    EXPECT_EQ(IdentifierChars::isStart(static_cast<uint16_t>(c.c)), c.cls == 3);
    EXPECT_EQ(IdentifierChars::isPart(static_cast<uint16_t>(c.c)), c.cls != 0);
  }
  // Characters that Unicode 3.2 added next to 3.0 characters of their rows:
  // the additions are no identifier characters (see gen_identifier_chars.py).
  const Case additions[] = {{0x034E, 1}, {0x034F, 0}, {0x0362, 1}, {0x0363, 0},
                            {0x036F, 0}, {0x03D7, 3}, {0x03D8, 0}, {0x03D9, 0},
                            {0x03DA, 3}, {0x0500, 0}, {0x2071, 0}, {0x2070, 0}};
  for (const Case& c : additions) {
    EXPECT_EQ(IdentifierChars::classOf(static_cast<uint16_t>(c.c)), c.cls) << std::hex << c.c;
  }
  // Every start character is a part character: class 2 never occurs.
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    ASSERT_NE(IdentifierChars::classOf(static_cast<uint16_t>(c)), 2) << std::hex << c;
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
