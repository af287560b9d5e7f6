// The copying and appending forms of text unmasking, and the plain XOR rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/natives/ImportNameKey.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/TextScrambler.h"

namespace {

using qkrn::util::TextScrambler;

// Unmasks the plain text to get its masked form, so the tests rely on unscrambleByte being its own
// inverse. A byte equal to the key stays as it is, because XOR would turn it into a NUL and cut
// the C string that the callers pass on.
std::string masked(const std::string& plain, std::uint8_t key) {
  std::string text = plain;
  for (char& c : text) c = static_cast<char>(TextScrambler::unscrambleByte(c, key));
  return text;
}

TEST(TextMasking, CopyAndAppendGiveThePlainText) {
  // "a" under key 'a' meets that unchanged byte, and the empty text leaves just a terminator to
  // write.
  const std::string plains[] = {"java.lang.Object", "a", "", "with space/and\x7f"};
  for (std::uint8_t key :
       {std::uint8_t{0}, std::uint8_t{'a'}, qkrn::natives::kImportNameKey, std::uint8_t{0xFF}}) {
    for (const std::string& plain : plains) {
      const std::string stored = masked(plain, key);
      // Room for the longest text, 16 characters, with its terminator and the guard byte checked
      // below.
      char copy[64];
      std::memset(copy, 0x55, sizeof copy);
      TextScrambler::unscrambleCopy(stored.c_str(), copy, key);
      EXPECT_STREQ(copy, plain.c_str()) << int{key};
      EXPECT_EQ(copy[plain.size() + 1], 0x55) << "wrote past the terminator";

      qkrn::util::BStringBuffer out;
      out.append("prefix:");
      TextScrambler::unscrambleAppend(stored.c_str(), &out, key);
      EXPECT_EQ(std::string(out.chars()), "prefix:" + plain) << int{key};
      // 7 is the length of "prefix:", which the append must keep.
      EXPECT_EQ(out.getLen(), static_cast<std::int32_t>(7 + plain.size()));
      out.free();
    }
  }
}

TEST(TextMasking, ByteKeyPassesUnchangedButXorRowsChangeEveryByte) {
  const std::uint8_t key = 0x41;
  // "AB" masked with 'A': 'A' stays, 'B' becomes 0x03.
  char copy[3];
  TextScrambler::unscrambleCopy("A\x03", copy, key);
  EXPECT_STREQ(copy, "AB");
  EXPECT_EQ(TextScrambler::xorByte(0x41, key), 0x00);
  EXPECT_EQ(TextScrambler::xorByte(0x00, key), 0x41);
  // Rows may hold zero bytes before or after the XOR, so their length is passed: 0x41 ^ 0x41 is
  // 0x00 and 0x42 ^ 0x41 is 0x03.
  const std::uint8_t source[] = {0x00, 0x41, 0x42};
  std::uint8_t destination[3];
  TextScrambler::xorBytesCopy(source, destination, 3, key);
  EXPECT_EQ(destination[0], 0x41);
  EXPECT_EQ(destination[1], 0x00);
  EXPECT_EQ(destination[2], 0x03);
}

}  // namespace
