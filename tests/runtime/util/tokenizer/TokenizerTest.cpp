#include "runtime/util/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qkrn::util::Tokenizer;
using Tokens = std::vector<std::string>;

Tokens split(const char* text, const char* delimiters, bool quoting = true) {
  Tokenizer tokenizer;
  tokenizer.init(text, delimiters, quoting);
  Tokens tokens;
  while (const char* token = tokenizer.nextToken()) tokens.emplace_back(token);
  EXPECT_FALSE(tokenizer.hasMoreTokens());
  EXPECT_EQ(tokenizer.nextToken(), nullptr);
  tokenizer.free();
  return tokens;
}

TEST(Tokenizer, SplitsLikeACommandLine) {
  struct Case {
    const char* text;
    Tokens expected;
  } cases[] = {
      {R"(-Da=1 "-Db=x y")", {"-Da=1", "-Db=x y"}},
      {R"(a\\\"b)", {R"(a\"b)"}},            // 2n+1 backslashes: n and a literal quote
      {R"(c:\dir\)", {R"(c:\dir\)"}},        // backslashes not before a quote stay
      {R"(a\"b c)", {R"(a"b)", "c"}},        // one backslash: a literal quote
      {R"(a\\"b c" d)", {R"(a\b c)", "d"}},  // 2n backslashes: n, and quoting opens
      {R"(a\\\\"b c")", {R"(a\\b c)"}},      // four backslashes: two, and quoting
      {R"(x\\)", {R"(x\\)"}},                // backslashes before the end stay
      {R"("" b)", {"", "b"}},                // empty quotes make an empty token
      {R"(a"b"c)", {"abc"}},                 // quotes inside a token group only
      {R"(a "b c)", {"a", "b c"}},           // an unbalanced quote runs to the end
      {R"(")", {""}},                        // a lone quote is an empty token
      {R"(a" "  b)", {"a ", "b"}},
      {"   ", {}},  // delimiters only: no token
      {"", {}},
      {"  lead  and  trail  ", {"lead", "and", "trail"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text, " "), c.expected) << c.text;
}

TEST(Tokenizer, DelimiterSetsAndQuotingOff) {
  EXPECT_EQ(split("a\tb \t c", " \t"), (Tokens{"a", "b", "c"}));
  EXPECT_EQ(split("a:b::c", ":"), (Tokens{"a", "b", "c"}));
  EXPECT_EQ(split("a b", ""), (Tokens{"a b"}));  // no delimiters: one token
  EXPECT_EQ(split(R"("a b" c\")", " ", false), (Tokens{R"("a)", R"(b")", R"(c\")"}));
}

TEST(Tokenizer, RemainderGivesTheRestUnchanged) {
  Tokenizer tokenizer;
  tokenizer.init(R"(-jar  "app x.jar" --flag "q")", " ");
  EXPECT_STREQ(tokenizer.nextToken(), "-jar");
  EXPECT_STREQ(tokenizer.remainder(), R"("app x.jar" --flag "q")");
  EXPECT_FALSE(tokenizer.hasMoreTokens());
  EXPECT_STREQ(tokenizer.remainder(), "");
  tokenizer.free();
}

TEST(Tokenizer, CursorOperations) {
  Tokenizer tokenizer;
  tokenizer.init(",,ab", ",");
  EXPECT_TRUE(tokenizer.isDelimiter(','));
  EXPECT_FALSE(tokenizer.isDelimiter('a'));
  EXPECT_FALSE(tokenizer.isDelimiter('\0'));  // NUL never is
  EXPECT_EQ(tokenizer.currentChar(), ',');
  tokenizer.skipDelimiters();
  EXPECT_EQ(tokenizer.currentChar(), 'a');
  tokenizer.advance();
  EXPECT_STREQ(tokenizer.nextToken(), "b");
  tokenizer.free();
}

TEST(Tokenizer, LongTokensGrowTheBufferAndFreeReleasesIt) {
  std::string long1(5000, 'x'), long2(3000, 'y');
  std::string text = long1 + " \"" + long2 + " z\"";
  EXPECT_EQ(split(text.c_str(), " "), (Tokens{long1, long2 + " z"}));
}

}  // namespace
