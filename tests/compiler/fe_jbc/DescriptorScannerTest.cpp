/*
 * Checks a scanner that steps through JVM type descriptors, one field type at a time, inside a
 * range of a text. A scan starts with init or initRange; hasMore and next then alternate, and
 * after a successful next the scanner reports that type's array depth, start and end. One test
 * compares whole scans as text, one pins the assertion raised by each query made at the wrong
 * moment, and one feeds seeded random bytes and checks that the types found lie back to back
 * within the range.
 */
#include "compiler/fe_jbc/DescriptorScanner.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::fe_jbc {
namespace {

std::string failureOf(auto&& call) {
  return testing::failureOf<u::InternalError>(call);
}

// Scans a whole text: each type as "start:dims:end", or "!" at a failure.
std::string scanAll(const std::string& text, int32_t from = 0, int32_t to = -1) {
  DescriptorScanner s;
  // A negative end stands for the end of the text, so a case can give -1 to scan everything from
  // its start.
  s.initRange(fe::Text::of(text), from, to < 0 ? static_cast<int32_t>(text.size()) : to);
  std::string out;
  while (s.hasMore()) {
    if (!s.next()) return out + "!";
    // typeStart(true) asserts on a type that is no array, so its argument has to follow isArray().
    // In "IJ[Lp/A;Z" the third type prints 2:1:8: its bracket is at 2, it has one dimension, and
    // the scan stops after the ';' at 7.
    out += std::to_string(s.isArray() ? s.typeStart(true) : s.typeStart(false)) + ":" +
           std::to_string(s.arrayDims()) + ":" + std::to_string(s.position()) + " ";
  }
  return out;
}

TEST(DescriptorScanner, StepsOverOneFieldTypeAtATime) {
  struct Case {
    std::string text;
    int32_t from, to;
    std::string expected;
  };
  const Case cases[] = {
      {"I", 0, -1, "0:0:1 "},
      {"[[J", 0, -1, "0:2:3 "},
      {"Ljava/lang/String;", 0, -1, "0:0:18 "},
      {"IJ[Lp/A;Z", 0, -1, "0:0:1 1:0:2 2:1:8 8:0:9 "},
      {"(I[D)V", 1, 4, "1:0:2 2:1:4 "},
      {"(I[D)V", 5, 6, "5:0:6 "},
      {"[V", 0, -1, "0:1:2 "},  // void is accepted at any depth
      {"L;", 0, -1, "0:0:2 "},
      {"La.b[(;", 0, -1, "0:0:7 "},
      {"", 0, -1, ""},
      {"[", 0, -1, "!"},
      {"[[", 0, -1, "!"},
      {"X", 0, -1, "!"},
      {"(", 0, -1, "!"},
      {";", 0, -1, "!"},
      {"Ljava/lang/String", 0, -1, "!"},
      {"(Lp/A;)V", 1, 4, "!"},  // the ';' lies beyond the range
      {"I[", 0, -1, "0:0:1 !"},
  };
  for (const Case& c : cases) EXPECT_EQ(scanAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(DescriptorScanner, ElementStartDepthAndCallerErrors) {
  std::string text = "[[Lp/A;";
  DescriptorScanner s;
  s.init(fe::Text::of(text));
  EXPECT_EQ(s.currentChar(), '[');
  // Until next() has succeeded there is no type to describe, so these three queries assert, while
  // currentChar() may already peek at the first character.
  EXPECT_EQ(failureOf([&] { s.isArray(); }), "assert at src/fe_jbc/JavaClassParser:1026");
  EXPECT_EQ(failureOf([&] { s.arrayDims(); }), "assert at src/fe_jbc/JavaClassParser:1034");
  EXPECT_EQ(failureOf([&] { s.typeStart(false); }), "assert at src/fe_jbc/JavaClassParser:1050");
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.typeStart(false), 2);
  EXPECT_EQ(s.typeStart(true), 0);
  // The single type used up the text, so there is neither a character to peek at nor a type to
  // step to.
  EXPECT_EQ(failureOf([&] { s.currentChar(); }), "assert at src/fe_jbc/JavaClassParser:1042");
  EXPECT_EQ(failureOf([&] { s.next(); }), "assert at src/fe_jbc/JavaClassParser:981");
  std::string plain = "I";
  s.init(fe::Text::of(plain));
  ASSERT_TRUE(s.next());
  EXPECT_EQ(failureOf([&] { s.typeStart(true); }), "assert at src/fe_jbc/JavaClassParser:1052");
  std::string bad = "Q";
  s.init(fe::Text::of(bad));
  EXPECT_FALSE(s.next());
  EXPECT_TRUE(s.failed());
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // After a failure even hasMore() and position() assert. The last three ranges are refused for a
  // text of one character: an end of 2, an end before the start, and a negative start.
  const Case cases[] = {
      {[&] { s.hasMore(); }, "assert at src/fe_jbc/JavaClassParser:971"},
      {[&] { s.next(); }, "assert at src/fe_jbc/JavaClassParser:980"},
      {[&] { s.isArray(); }, "assert at src/fe_jbc/JavaClassParser:1025"},
      {[&] { s.arrayDims(); }, "assert at src/fe_jbc/JavaClassParser:1033"},
      {[&] { s.currentChar(); }, "assert at src/fe_jbc/JavaClassParser:1041"},
      {[&] { s.typeStart(false); }, "assert at src/fe_jbc/JavaClassParser:1049"},
      {[&] { s.position(); }, "assert at src/fe_jbc/JavaClassParser:1063"},
      {[&] { s.initRange(fe::Text::of(bad), 0, 2); }, "assert at src/fe_jbc/JavaClassParser:953"},
      {[&] { s.initRange(fe::Text::of(bad), 1, 0); }, "assert at src/fe_jbc/JavaClassParser:953"},
      {[&] { s.initRange(fe::Text::of(bad), -1, 0); }, "assert at src/fe_jbc/JavaClassParser:953"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.call), c.message);
  s.init(fe::Text::of(plain));  // a restart clears the failure
  EXPECT_TRUE(s.next());
}

// Seeded random descriptors: the scan never reads outside its range, every
// successful type lies inside it, and a failure is final.
TEST(DescriptorScanner, RandomInputsStayInsideTheirRange) {
  std::mt19937 random(7);
  const char alphabet[] = "[[[LLBCDFIJSVZ;;()/aX";
  for (int round = 0; round < 200000; ++round) {
    size_t length = random() % 12;
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(alphabet[random() % (sizeof alphabet - 1)]);
    int32_t n = static_cast<int32_t>(length);
    // The start falls in 0..n and the end between the start and n, so empty ranges and ranges that
    // cut a type in two both occur.
    int32_t from = n == 0 ? 0 : static_cast<int32_t>(random() % (length + 1));
    int32_t to = from + (n == from ? 0 : static_cast<int32_t>(random() % (n - from + 1)));
    DescriptorScanner s;
    s.initRange(fe::Text{bytes.data(), n}, from, to);
    int32_t last = from;
    while (s.hasMore()) {
      if (!s.next()) break;
      int32_t start = s.isArray() ? s.typeStart(true) : s.typeStart(false);
      ASSERT_EQ(start, last);
      ASSERT_GT(s.position(), start);
      ASSERT_LE(s.position(), to);
      last = s.position();
    }
  }
}

}  // namespace
}  // namespace qjit::fe_jbc
