// The reader's name and descriptor checks under each version and option.
#include <gtest/gtest.h>

#include <string>

#include "compiler/base/NameTable.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/fe_jbc/ParserTesting.h"

namespace qjit::fe_jbc {
namespace {

using testing::ParserOptions;

// Runs tables of names and descriptors through the static checks of JavaClassParser and compares
// both the returned answer and the text left in lastError. The reader keeps its class-file
// version, options and last error as state shared between calls, so the fixture clears the error
// before a test and resets the version after it, and the loops clear the error again before each
// row. Strings are interned first, since the checks take names, and the fixture's own request
// provides the name table for that.
class NameChecks : public ::testing::Test {
 protected:
  // Runs before the first fixture object, and with it request_, is constructed, which keeps the
  // module set-up ahead of the first name table.
  static void SetUpTestSuite() { JavaClassParser::init(); }
  void SetUp() override { JavaClassParser::clearLastError(); }
  void TearDown() override { JavaClassParser::setVersionForChecks(0); }

  static std::string error() {
    fe::Name e = JavaClassParser::lastError();
    return e.isNone() ? "" : e.str();
  }
  static fe::Name n(const std::string& s) { return fe::NameTable::intern(s); }

  // Built before SetUp and destroyed after TearDown, so both of them and the test body run inside
  // this request.
  testing::ParserRequest request_;
};

// checkName: (major, VerifyAll, kind, name) -> the recorded text, "" when valid.
TEST_F(NameChecks, NamesByVersionKindAndOption) {
  struct Case {
    int major;
    bool verifyAll;
    int kind;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {45, false, kMethodName, "<clinit>", ""},
      {52, false, kMethodName, "<clinit>", ""},
      {52, false, kMethodName, "<init>", ""},
      {52, false, kMethodName, "<foo>", "Invalid method name: <foo>"},
      {45, false, kMethodName, "<foo>", "Invalid method name: <foo>"},
      {52, false, kMethodName, "", "Invalid method name: "},
      {48, false, kMethodName, "", "Invalid method name: "},
      {49, false, kFieldName, "a.b", "Invalid field name: a.b"},
      {48, false, kFieldName, "a.b", ""},
      {48, true, kFieldName, "a.b", "Invalid field name: a.b"},
      {48, true, kClassName, "java/lang/Object", ""},
      {48, true, kFieldName, "java/lang", "Invalid field name: java/lang"},
      {48, true, kMethodName, "1x", "Invalid method name: 1x"},
      {49, false, kClassName, "java/lang/Object", ""},
      {49, false, kFieldName, "a/b", "Invalid field name: a/b"},
      {49, false, kMethodName, "a>b", "Invalid method name: a>b"},
      {49, false, kClassName, "a//b", "Invalid class name: a//b"},
      {49, false, kFieldName, "", "Invalid field name: "},
      {49, false, kClassName, "", "Invalid class name: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.major));
    // The defaults come back when the row ends, so a VerifyAll row cannot affect the next one. In
    // 48 the field name a.b passes by default and fails under VerifyAll.
    ParserOptions options(c.verifyAll, false);
    JavaClassParser::setVersionForChecks(c.major);
    JavaClassParser::clearLastError();
    bool valid = JavaClassParser::checkName(n(c.name), c.kind);
    EXPECT_EQ(valid, c.expected.empty());
    EXPECT_EQ(error(), c.expected);
  }
}

TEST_F(NameChecks, FieldDescriptors) {
  struct Case {
    int major;
    std::string descriptor;
    bool valid;
  };
  // A descriptor may have at most 255 array dimensions, so these two strings sit on either side of
  // the limit.
  const std::string deep255 = std::string(255, '[') + "I";
  const std::string deep256 = std::string(256, '[') + "I";
  const Case cases[] = {
      {52, "[[I", true},       {52, deep255, true},
      {52, deep256, false},    {52, "I;", false},
      {52, "V", false},        {52, "[V", false},
      {52, "", false},         {52, "Ljava/lang/String;", true},
      {48, "Lfoo/Bar;", true}, {48, "L1foo;", false},
      {49, "L1foo;", true},    {49, "Lfoo/Bar;", true},
      {49, "La.b;", false},    {48, "La.b;", false},
      {52, "L;", false},       {52, "La//b;", false},
      {52, "L/a;", false},     {45, "L;", false},
      {52, "Q", false},        {52, "[", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor + " in " + std::to_string(c.major));
    JavaClassParser::setVersionForChecks(c.major);
    JavaClassParser::clearLastError();
    // The plain check must leave no text behind. It runs before the reported one, whose text for a
    // bad descriptor would make the empty comparison fail.
    EXPECT_EQ(JavaClassParser::checkFieldDescriptor(n(c.descriptor)), c.valid);
    EXPECT_EQ(error(), "");
    EXPECT_EQ(JavaClassParser::checkFieldDescriptorReported(n(c.descriptor)), c.valid);
    EXPECT_EQ(error(), c.valid ? "" : "Invalid field decriptor: " + c.descriptor);
  }
}

TEST_F(NameChecks, MethodDescriptorsCountArgumentSlots) {
  struct Case {
    std::string descriptor;
    bool isStatic;
    // A long or double takes two slots, a reference or array one, and an instance method adds one
    // for this: (IJ)V gives 1 + 1 + 2 = 4, or 3 when static.
    int32_t slots;  // -1 invalid
  };
  std::string many = "(" + std::string(255, 'I') + ")V";
  // 127 longs and one int make 127 * 2 + 1 = 255 slots, the largest total accepted.
  std::string longs = "(" + std::string(127, 'J') + "I)V";
  const Case cases[] = {
      {"(IJ)V", false, 4}, {"(IJ)V", true, 3},   {"(I)", false, -1},
      {"I)V", false, -1},  {"(I)VV", false, -1}, {"()[I", false, 1},
      {"()V", true, 0},    {"([J[D)J", true, 2}, {"(Lp/A;D)Lp/B;", false, 4},
      {"(V)V", true, -1},  {"()", true, -1},     {"", true, -1},
      {"(I)I;", true, -1}, {"(L;)V", true, -1},  {"(La.b;)V", true, -1},
      {longs, true, 255},  {many, true, 255},
  };
  JavaClassParser::setVersionForChecks(52);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    JavaClassParser::clearLastError();
    EXPECT_EQ(JavaClassParser::checkMethodDescriptor(n(c.descriptor), c.isStatic), c.slots);
    EXPECT_EQ(error(), c.slots < 0 ? "Invalid method decriptor: " + c.descriptor : "");
  }
  // Too many slots keeps its own text, not the generic one.
  JavaClassParser::clearLastError();
  // The 255 ints that fit a static method become 256 slots here, because this takes one more.
  EXPECT_EQ(JavaClassParser::checkMethodDescriptor(n(many), false), -1);
  EXPECT_EQ(error(), "Invalid method arguments number: 256");
  // A text recorded before is not overwritten.
  JavaClassParser::clearLastError();
  // Leaves a text in place on purpose: the descriptor check after it still returns -1 but keeps
  // the earlier text, which is also why the loops clear the error before each row.
  JavaClassParser::checkName(n("<x>"), kMethodName);
  EXPECT_EQ(JavaClassParser::checkMethodDescriptor(n("(I"), true), -1);
  EXPECT_EQ(error(), "Invalid method name: <x>");
}

}  // namespace
}  // namespace qjit::fe_jbc
