// Seeded fuzzing of the reader, the decoder and the hash on arbitrary bytes.
// Every text lives in a heap block of exactly its size plus the terminator, so
// that a read past the NUL is caught by AddressSanitizer; each result is held
// against a model that applies the decoding rule to an explicit byte vector.
#include "runtime/util/ModifiedUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using qkrn::util::ModifiedUtf8;
using qkrn::util::ModifiedUtf8Reader;

constexpr std::uint32_t kSeed = 0x5eed2127;
constexpr int kTexts = 60000;

// The decoding rule over bytes without a terminator: a two- or three-byte
// lead followed by enough continuation bytes forms one character, anything
// else is one character of its own byte.
std::vector<std::uint16_t> model(const std::vector<std::uint8_t>& b) {
  auto continuation = [&](std::size_t i) { return i < b.size() && (b[i] >> 6) == 2; };
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < b.size();) {
    if ((b[i] >> 5) == 6 && continuation(i + 1)) {
      units.push_back(static_cast<std::uint16_t>(((b[i] & 0x1F) << 6) | (b[i + 1] & 0x3F)));
      i += 2;
    } else if ((b[i] >> 4) == 14 && continuation(i + 1) && continuation(i + 2)) {
      units.push_back(static_cast<std::uint16_t>(((b[i] & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) |
                                                 (b[i + 2] & 0x3F)));
      i += 3;
    } else {
      units.push_back(b[i]);
      i += 1;
    }
  }
  return units;
}

std::int32_t modelHash(const std::vector<std::uint16_t>& units) {
  std::uint32_t h = 0;
  for (std::uint16_t u : units) {
    if (u == 0) break;
    h = h * 31 + u;
  }
  return static_cast<std::int32_t>(h);
}

// Non-zero bytes, drawn mostly from lead and continuation bytes so that
// well-formed, cut and malformed sequences all occur often.
std::vector<std::uint8_t> randomBytes(std::mt19937& random) {
  static constexpr std::uint8_t kInteresting[] = {0xC0, 0x80, 0xC3, 0xA9, 0xE2, 0x82, 0xAC,
                                                  0xED, 0xA0, 0xBF, 0xEF, 0xF0, 0xFF, 0xDF};
  std::vector<std::uint8_t> bytes(random() % 48);
  for (auto& b : bytes) {
    switch (random() % 4) {
      case 0:
        b = static_cast<std::uint8_t>(1 + random() % 0x7F);
        break;
      case 1:
        b = static_cast<std::uint8_t>(1 + random() % 0xFF);
        break;
      default:
        b = kInteresting[random() % std::size(kInteresting)];
        break;
    }
  }
  // Sometimes a long all-ASCII text, for the widening path.
  if (random() % 8 == 0) {
    bytes.resize(16 + random() % 80);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(0x20 + random() % 0x5F);
  }
  return bytes;
}

TEST(ModifiedUtf8Fuzz, ReaderDecoderAndHashFollowTheModel) {
  std::mt19937 random(kSeed);
  for (int n = 0; n < kTexts; ++n) {
    const std::vector<std::uint8_t> bytes = randomBytes(random);
    const std::vector<std::uint16_t> expected = model(bytes);
    // Exactly sized, 8-byte aligned storage (operator new[] aligns to 16).
    auto text = std::make_unique<char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), text.get());
    text[bytes.size()] = 0;

    ModifiedUtf8Reader reader;
    ModifiedUtf8::initReader(&reader, text.get());
    ASSERT_EQ(reader.count, static_cast<std::int32_t>(expected.size()))
        << "seed " << kSeed << " text " << n;
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
    ASSERT_EQ(reader.allAscii != 0, ascii);

    auto units = std::make_unique<std::uint16_t[]>(expected.size() + 1);
    ModifiedUtf8::decode(&reader, units.get());
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), units.get())) << "text " << n;
    ASSERT_EQ(ModifiedUtf8::javaHashCode(text.get()), modelHash(expected)) << "text " << n;

    // Walking by sequenceLength visits the same characters as decodeOne.
    std::size_t at = 0;
    for (std::uint16_t unit : expected) {
      auto p = reinterpret_cast<const std::uint8_t*>(text.get()) + at;
      ASSERT_EQ(ModifiedUtf8::codeUnitOf(ModifiedUtf8::decodeOne(p)), unit);
      at += static_cast<std::size_t>(ModifiedUtf8::sequenceLength(p));
    }
    ASSERT_EQ(at, bytes.size());

    // The masked forms read exactly the stored length.
    const auto mask = static_cast<std::uint8_t>(random());
    auto stored = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) stored[i] = bytes[i] ^ mask;
    const auto length = static_cast<std::int32_t>(bytes.size());
    ASSERT_EQ(ModifiedUtf8::countCharsMasked(stored.get(), length, mask), reader.count);
    auto unmasked = std::make_unique<std::uint16_t[]>(expected.size() + 1);
    ASSERT_EQ(ModifiedUtf8::decodeMasked(stored.get(), length, mask, unmasked.get()), reader.count);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), unmasked.get()));
  }
}

TEST(ModifiedUtf8Fuzz, EncodeThenDecodeGivesBackAnyUnits) {
  std::mt19937 random(kSeed + 1);
  for (int n = 0; n < kTexts / 4; ++n) {
    std::vector<std::uint16_t> units(random() % 40);
    for (auto& u : units)
      u = static_cast<std::uint16_t>(random() % 3 == 0 ? random() % 0x80 : random());
    const auto count = static_cast<std::int32_t>(units.size());
    const auto length = static_cast<std::size_t>(ModifiedUtf8::length(units.data(), count));
    auto text = std::make_unique<char[]>(length + 1);
    ASSERT_EQ(
        ModifiedUtf8::encode(units.data(), count, reinterpret_cast<std::uint8_t*>(text.get())),
        static_cast<std::int64_t>(length));
    text[length] = 0;
    ASSERT_EQ(std::find(text.get(), text.get() + length, 0), text.get() + length)
        << "a zero byte was encoded";
    ModifiedUtf8Reader reader;
    ModifiedUtf8::initReader(&reader, text.get());
    ASSERT_EQ(reader.count, count);
    auto decoded = std::make_unique<std::uint16_t[]>(units.size() + 1);
    ModifiedUtf8::decode(&reader, decoded.get());
    ASSERT_TRUE(std::equal(units.begin(), units.end(), decoded.get())) << "text " << n;
  }
}

}  // namespace
