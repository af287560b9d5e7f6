// The class-to-library map file: line ends, shared component records,
// names with blanks, and the fatal texts of malformed lines.
#include <gtest/gtest.h>

#include <string>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bincomps::ClassToDllMapping;
using qkrn::bincomps::DllRecord;

// The tests feed map text to parse, or single entries to define, and read the result back by class
// name. The mapping is process-wide static state, so the fixture empties it before and after each
// test, and no test sees entries another one left.
struct MapFixture : ::testing::Test {
  MapFixture() { ClassToDllMapping::resetForTesting(); }
  ~MapFixture() override { ClassToDllMapping::resetForTesting(); }
  static bool parse(const std::string& text) {
    return ClassToDllMapping::parse(text.data(), text.size());
  }
  // A null lookup becomes "(none)", so a missing mapping fails as a readable string comparison
  // instead of a null dereference.
  static std::string owner(const char* cls) {
    const DllRecord* r = ClassToDllMapping::lookupClass(cls);
    return r == nullptr ? "(none)" : r->getText();
  }
};

TEST_F(MapFixture, LineEndsOfEveryKindParseAlike) {
  for (const char* eol : {"\n", "\r", "\r\n", "\n\r\n\n"}) {
    // Without this reset the entries of the previous line end would satisfy the lookups below and
    // hide a failure.
    ClassToDllMapping::resetForTesting();
    const std::string e = eol;
    // The text starts with a line end, uses a tab and a double blank as separators, has an empty
    // line in the middle, and ends without a line end after "Top".
    ASSERT_TRUE(parse(e + "D\tlibone.so" + e + "C a.b.C" + e + "P  x.y" + e + e + "D libtwo.so" +
                      e + "C Top"))
        << "line end " << e.size();
    // Names are dotted, compared as they are written.
    EXPECT_EQ(owner("a.b.C"), "libone.so");
    EXPECT_EQ(owner("a/b/C"), "(none)");
    EXPECT_EQ(owner("x.y.Any"), "libone.so");
    // A P line covers the classes directly in its package, not those in subpackages, unlike the
    // "*" form of define tested below.
    EXPECT_EQ(owner("x.y.z.Deeper"), "(none)");
    EXPECT_EQ(owner("Top"), "libtwo.so");
    EXPECT_EQ(ClassToDllMapping::componentCount(), 2u);
  }
}

TEST_F(MapFixture, RepeatedComponentsShareARecordAndNamesKeepTheirBlanks) {
  // The second "D libc.so" makes the existing record current again, so three D lines leave two
  // components and "Second" gets the same pointer as "First".
  ASSERT_TRUE(parse("D libc.so\nC First\nD other.so\nD libc.so\nC Second\nC With blanks  \n"));
  EXPECT_EQ(ClassToDllMapping::componentCount(), 2u);
  EXPECT_EQ(ClassToDllMapping::lookupClass("First"), ClassToDllMapping::lookupClass("Second"));
  EXPECT_EQ(owner("With blanks  "), "libc.so");
  EXPECT_EQ(owner("With blanks"), "(none)");
  // A lookup marks nothing: a component is used once it supplied a class.
  EXPECT_FALSE(ClassToDllMapping::isUsed(ClassToDllMapping::lookupClass("First")));
}

TEST_F(MapFixture, EmptyFilesAndDllOptions) {
  EXPECT_TRUE(parse(""));
  EXPECT_TRUE(parse("\n\r\n\r\r"));
  EXPECT_EQ(ClassToDllMapping::componentCount(), 0u);
  EXPECT_TRUE(ClassToDllMapping::define("com.acme.*", "libacme.so"));
  EXPECT_TRUE(ClassToDllMapping::define("org.One", "libone.so"));
  // "com.acme.*" is a prefix: subpackages match too, the package's own name
  // does not.
  EXPECT_EQ(owner("com.acme.Tool"), "libacme.so");
  EXPECT_EQ(owner("com.acme.deep.Tool"), "libacme.so");
  EXPECT_EQ(owner("com.acmeX"), "(none)");
  EXPECT_EQ(owner("org.One"), "libone.so");
  EXPECT_EQ(owner("org.One$Inner"), "(none)");
}

TEST_F(MapFixture, MalformedLinesAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"D\nC x", "Invalid class-to-DLL mapping file: whitespace expected after command"},
      {"D", "Invalid class-to-DLL mapping file: whitespace expected after command"},
      {"D   \n", "Invalid class-to-DLL mapping file: non-empty name should follow command"},
      {"D lib.so\nX name", "Invalid class-to-DLL mapping file: unexpected command X (0x58)"},
      {"C Early\nD lib.so", "Invalid class-to-DLL mapping file: C or P line before any D line"},
      {"P early\nD lib.so", "Invalid class-to-DLL mapping file: C or P line before any D line"},
  };
  for (const Case& c : cases) {
    // A malformed line ends the process with code 9, so each case runs in a child and is judged by
    // its exit code and error output.
    auto child = qvm::testing::runInChild([&] { parse(c.text); });
    EXPECT_EQ(child.exitCode(), 9) << c.text;
    EXPECT_NE(child.err.find(c.message), std::string::npos) << c.text << "\n" << child.err;
  }
}

}  // namespace
