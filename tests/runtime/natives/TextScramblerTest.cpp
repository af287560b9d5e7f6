#include "runtime/util/TextScrambler.h"

#include "runtime/natives/ImportNameKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qkrn::natives::kImportNameKey;
using qkrn::util::TextScrambler;

TEST(TextScrambler, ByteRuleKeepsZeroAndTheKey) {
  struct Case {
    std::uint8_t b, key, expected;
  } cases[] = {
      {0x00, 0x5A, 0x00},                      // the terminator stays
      {0x5A, 0x5A, 0x5A},                      // the key itself stays
      {0x41, 0x5A, 0x1B},                      // anything else is XORed
      {0xFF, 0x5A, 0xA5}, {0x41, 0x00, 0x41},  // key 0: unmasked text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextScrambler::unscrambleByte(c.b, c.key), c.expected)
        << int{c.b} << "^" << int{c.key};
  }
}

// Masking is unmasking: for every key and every byte the rule is its own
// inverse and never turns a non-zero byte into 0, so a masked text keeps its
// length.
TEST(TextScrambler, ByteRuleIsAnInvolutionThatKeepsTextsNulFree) {
  for (int key = 0; key < 256; ++key) {
    for (int b = 0; b < 256; ++b) {
      auto k = static_cast<std::uint8_t>(key), x = static_cast<std::uint8_t>(b);
      std::uint8_t masked = TextScrambler::unscrambleByte(x, k);
      ASSERT_EQ(TextScrambler::unscrambleByte(masked, k), x) << key << " " << b;
      ASSERT_EQ(masked == 0, x == 0) << key << " " << b;
    }
  }
}

TEST(TextScrambler, UnscrambleRewritesTheTextInPlace) {
  const std::string plain = "java/lang/Object";
  for (std::uint8_t key : {std::uint8_t{0}, std::uint8_t{'a'}, kImportNameKey}) {
    std::string masked = plain;
    for (char& c : masked) c = static_cast<char>(TextScrambler::unscrambleByte(c, key));
    std::vector<char> text(masked.begin(), masked.end());
    text.push_back(0);
    text.push_back('!');  // after the terminator: never touched
    TextScrambler::unscramble(text.data(), key);
    EXPECT_STREQ(text.data(), plain.c_str()) << int{key};
    EXPECT_EQ(text.back(), '!');
    if (key == 'a') {
      EXPECT_NE(masked.find('a'), std::string::npos);  // the key byte passed as is
    }
  }
}

TEST(TextScrambler, XorBytesCopiesEveryByteIncludingZeros) {
  const std::uint8_t source[] = {0x00, 0x9D, 0x41, 0xFF};
  std::uint8_t destination[5] = {0, 0, 0, 0, 0xEE};
  TextScrambler::xorBytes(source, destination, 4, 0x9D);
  const std::uint8_t expected[] = {0x9D, 0x00, 0xDC, 0x62, 0xEE};
  EXPECT_EQ(std::memcmp(destination, expected, sizeof expected), 0);
  // In place.
  TextScrambler::xorBytes(destination, destination, 4, 0x9D);
  EXPECT_EQ(std::memcmp(destination, source, 4), 0);
}

TEST(TextScrambler, ImportNameKeyMasksEveryAsciiByte) {
  EXPECT_NE(kImportNameKey, 0);
  for (int b = 1; b < 0x80; ++b) {
    EXPECT_NE(TextScrambler::unscrambleByte(static_cast<std::uint8_t>(b), kImportNameKey), b);
  }
}

}  // namespace
