/*
 * Checks the codec against hand-worked tables of bytes and 16-bit units, in both directions. The
 * helpers encode() and decode() wrap the raw-pointer calls in vectors, and the tables run through
 * them. Decoding has a fixed order: initReader scans the text and sets count and allAscii, the
 * caller sizes its destination from count, and only then does decode write the units. Later tests
 * compare the ways to the same result with each other: aligned against unaligned destinations,
 * decode against decodeSequences, and masked bytes with a length against plain NUL-terminated
 * text.
 */
#include "runtime/util/ModifiedUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qkrn::util::ModifiedUtf8;
using qkrn::util::ModifiedUtf8Reader;
using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<std::uint16_t>;

// Sizes the output with length() and then expects encode() to report the same number, so a
// disagreement between the two fails in whichever test calls this.
Bytes encode(const Units& units) {
  Bytes out(static_cast<std::size_t>(ModifiedUtf8::length(units.data(), units.size())));
  std::int64_t n = ModifiedUtf8::encode(units.data(), units.size(), out.data());
  EXPECT_EQ(n, static_cast<std::int64_t>(out.size()));
  return out;
}

// Decodes a NUL-terminated copy of bytes through the reader.
Units decode(const Bytes& bytes, ModifiedUtf8Reader* reader) {
  // The string supplies the terminator that Bytes lacks. It dies on return, so callers may
  // afterwards read the reader's count and allAscii but must not decode from it again.
  std::string text(bytes.begin(), bytes.end());
  ModifiedUtf8::initReader(reader, text.c_str());
  Units units(static_cast<std::size_t>(reader->count));
  ModifiedUtf8::decode(reader, units.data());
  return units;
}

TEST(ModifiedUtf8, EncodesUnitsAsSpecified) {
  struct Case {
    Units units;
    Bytes bytes;
  } cases[] = {
      {{0x0000}, {0xC0, 0x80}},
      {{0x00E9}, {0xC3, 0xA9}},
      {{0x20AC}, {0xE2, 0x82, 0xAC}},
      {{0xD83D, 0xDE00}, {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},  // U+1F600
      {{0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
       {0x41, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
      {{}, {}},
  };
  // Each row is checked both ways. U+0000 survives the NUL-terminated copy only because it is
  // encoded as C0 80, and a surrogate pair takes three bytes for each half, six in all.
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.units), c.bytes);
    ModifiedUtf8Reader reader;
    EXPECT_EQ(decode(c.bytes, &reader), c.units);
  }
}

TEST(ModifiedUtf8, MalformedInputDecodesByteByByte) {
  struct Case {
    const char* what;
    Bytes bytes;
    Units units;
  } cases[] = {
      {"stray byte between letters", {0x41, 0xFF, 0x42}, {0x41, 0xFF, 0x42}},
      {"three-byte lead cut by the end", {0xE2, 0x82}, {0xE2, 0x82}},
      {"two-byte lead cut by the end", {0xC3}, {0xC3}},
      {"lone continuation bytes", {0x80, 0xBF}, {0x80, 0xBF}},
      {"four-byte lead is not a lead here", {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
      {"three-byte lead with a non-continuation third byte",
       {0xE2, 0x82, 0x41},
       {0xE2, 0x82, 0x41}},
      {"overlong forms decode as they are", {0xC1, 0x81, 0xE0, 0x80, 0x80}, {0x41, 0x00}},
  };
  // In the overlong row, C1 81 gives (0x01 << 6) | 0x01 = 0x41 and E0 80 80 gives 0, so five bytes
  // make two units. allAscii is still false there: it follows the bytes, not the decoded values.
  for (const Case& c : cases) {
    ModifiedUtf8Reader reader;
    EXPECT_EQ(decode(c.bytes, &reader), c.units) << c.what;
    EXPECT_EQ(reader.count, static_cast<std::int32_t>(c.units.size())) << c.what;
    EXPECT_FALSE(reader.allAscii) << c.what;
  }
}

TEST(ModifiedUtf8, InvalidByteValueKeepsItsByte) {
  const std::uint8_t stray[] = {0xFF, 0x00};
  std::int32_t decoded = ModifiedUtf8::decodeOne(stray);
  EXPECT_LT(decoded, 0);  // bit 31 marks the invalid-byte form
  EXPECT_EQ(decoded & 0xFF, 0xFF);
  EXPECT_EQ(ModifiedUtf8::codeUnitOf(decoded), 0x00FF);
  EXPECT_EQ(ModifiedUtf8::sequenceLength(stray), 1);
  std::uint8_t out[3] = {};
  // The flagged value is written back as its one raw byte, so a stray byte survives decoding and
  // encoding unchanged.
  EXPECT_EQ(ModifiedUtf8::encodeOne(decoded, out), 1);
  EXPECT_EQ(out[0], 0xFF);

  // A valid character of the same unit encodes in two bytes.
  EXPECT_EQ(ModifiedUtf8::encodeOne(0x00FF, out), 2);
  // 0x00FF splits into 0xC0 | 3 and 0x80 | 0x3F.
  EXPECT_EQ(out[0], 0xC3);
  EXPECT_EQ(out[1], 0xBF);
}

// The rows sit on both sides of each length boundary. Zero is the exception to the ranges: it
// takes two bytes although it lies below 0x80.
TEST(ModifiedUtf8, EncodedLengthOfEachRange) {
  struct Case {
    std::uint16_t unit;
    int length;
  } cases[] = {{0x0000, 2}, {0x0001, 1}, {0x007F, 1}, {0x0080, 2},
               {0x07FF, 2}, {0x0800, 3}, {0xD800, 3}, {0xFFFF, 3}};
  for (const Case& c : cases) EXPECT_EQ(ModifiedUtf8::encodedLengthOf(c.unit), c.length) << c.unit;
}

TEST(ModifiedUtf8, HashStopsAtEncodedNul) {
  EXPECT_EQ(ModifiedUtf8::javaHashCode(""), 0);
  // The literal is split because a hex escape takes in every hex digit that follows, and a, b and
  // c are hex digits.
  EXPECT_EQ(ModifiedUtf8::javaHashCode("\xC0\x80"
                                       "abc"),
            0);
  // "ab" then U+0000: the hash of "ab" (31 * 'a' + 'b').
  EXPECT_EQ(ModifiedUtf8::javaHashCode("ab\xC0\x80zz"), 31 * 'a' + 'b');
  // A stray byte hashes as its own unit.
  EXPECT_EQ(ModifiedUtf8::javaHashCode("\xFF"), 0xFF);
}

TEST(ModifiedUtf8, IsAsciiLooksOnlyBeforeTheTerminator) {
  EXPECT_TRUE(ModifiedUtf8::isAscii(""));
  EXPECT_TRUE(ModifiedUtf8::isAscii("java/lang/Object"));
  EXPECT_FALSE(ModifiedUtf8::isAscii("caf\xC3\xA9"));
  const char text[] = {'a', 0, '\xFF'};
  EXPECT_TRUE(ModifiedUtf8::isAscii(text));
}

TEST(ModifiedUtf8, AlignedAsciiFastPathEqualsBytewiseDecoding) {
  // Lengths around the 16-character threshold and the 8-byte blocks.
  for (int length : {15, 16, 17, 20, 23, 24, 64, 1001}) {
    alignas(8) char source[1024] = {};
    // The values run from 0x20 to 0x7E, never 0, so the text ends exactly at length, where the
    // zero-filled rest of the array begins.
    for (int i = 0; i < length; ++i) source[i] = static_cast<char>(0x20 + (i * 7) % 95);
    ModifiedUtf8Reader reader;
    ModifiedUtf8::initReader(&reader, source);
    ASSERT_EQ(reader.count, length);
    ASSERT_TRUE(reader.allAscii);
    alignas(8) std::uint16_t fast[1024];
    std::uint16_t general[1024];
    ModifiedUtf8::decode(&reader, fast);
    // decodeSequences takes the text and count directly, which gives a second result to hold the
    // aligned decode against.
    EXPECT_EQ(ModifiedUtf8::decodeSequences(source, reader.count, general), length);
    for (int i = 0; i < length; ++i) {
      ASSERT_EQ(fast[i], static_cast<std::uint8_t>(source[i])) << length << " at " << i;
      ASSERT_EQ(general[i], fast[i]);
    }
  }
}

TEST(ModifiedUtf8, DecodeWritesExactlyTheCount) {
  // The destination holds exactly count units; a guard after it stays intact
  // on the fast path and on the general path (unaligned destination).
  alignas(8) char source[32] = "abcdefghijklmnopqrstuvwx";  // 24 ASCII characters
  ModifiedUtf8Reader reader;
  ModifiedUtf8::initReader(&reader, source);
  for (int offset : {0, 1}) {
    // 28 units leave room for offset 1, the 24 characters and the guard. Offset 1 starts two bytes
    // past an 8-byte boundary.
    alignas(8) std::uint16_t storage[28];
    std::fill(std::begin(storage), std::end(storage), 0xBEEF);
    // The same reader serves both passes, so decode must leave it fit for another run.
    ModifiedUtf8::decode(&reader, storage + offset);
    EXPECT_EQ(storage[offset + 23], 'x');
    EXPECT_EQ(storage[offset + 24], 0xBEEF);
  }
}

TEST(ModifiedUtf8, MaskedFormsEqualPlainForms) {
  const Bytes plain = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xFF, 0xE2, 0x82};
  // Masks 0xA9 and 0xFF each turn a byte of the text into a stored 0, so the masked forms must be
  // bounded by the length and not by a zero in storage. The plain bytes decode to six units, the
  // last two from the cut E2 82.
  for (int mask : {0x00, 0x01, 0x5A, 0x80, 0xA9, 0xFF}) {
    Bytes stored = plain;
    for (auto& b : stored) b ^= static_cast<std::uint8_t>(mask);
    ModifiedUtf8Reader reader;
    Units expected = decode(plain, &reader);
    const std::int32_t n = static_cast<std::int32_t>(stored.size());
    EXPECT_EQ(ModifiedUtf8::countCharsMasked(stored.data(), n, mask), reader.count) << mask;
    Units units(expected.size());
    EXPECT_EQ(ModifiedUtf8::decodeMasked(stored.data(), n, mask, units.data()), reader.count);
    EXPECT_EQ(units, expected) << mask;
  }
}

TEST(ModifiedUtf8, MaskedFormsStopAtTheirLength) {
  // The stored length cuts a three-byte sequence: like a cut by the NUL, it
  // falls back to single bytes, and nothing after the length is read.
  const Bytes stored = {'a' ^ 0x5A, 0xE2 ^ 0x5A, 0x82 ^ 0x5A, 0xAC ^ 0x5A};
  Units units(3);
  // Reading the fourth byte would complete U+20AC and give 2 characters instead of 3.
  EXPECT_EQ(ModifiedUtf8::countCharsMasked(stored.data(), 3, 0x5A), 3);
  EXPECT_EQ(ModifiedUtf8::decodeMasked(stored.data(), 3, 0x5A, units.data()), 3);
  EXPECT_EQ(units, (Units{'a', 0xE2, 0x82}));
  EXPECT_EQ(ModifiedUtf8::countCharsMasked(stored.data(), 0, 0x5A), 0);
  // A byte that unmasks to 0 ends the text as the plain text's NUL would.
  const Bytes withNul = {'a' ^ 0x5A, 0x5A, 'b' ^ 0x5A};
  EXPECT_EQ(ModifiedUtf8::countCharsMasked(withNul.data(), 3, 0x5A), 1);
  EXPECT_EQ(ModifiedUtf8::decodeMasked(withNul.data(), 3, 0x5A, units.data()), 1);
  // A negative length counts as empty.
  EXPECT_EQ(ModifiedUtf8::countCharsMasked(stored.data(), -1, 0x5A), 0);
}

}  // namespace
