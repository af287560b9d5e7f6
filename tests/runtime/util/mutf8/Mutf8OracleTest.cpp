// The codec against Java itself: DataOutputStream.writeUTF gives the encoded
// bytes and String.hashCode the hash, for special strings (U+0000, U+FFFF,
// paired and lone surrogates) and 1,000 random strings.
#include "runtime/util/ModifiedUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qkrn::util::ModifiedUtf8;
using qkrn::util::ModifiedUtf8Reader;

// Carries two hashes because a hash over NUL-terminated text cannot go past an encoded U+0000.
// They are equal when the string has none.
struct OracleString {
  std::vector<std::uint16_t> units;
  std::vector<std::uint8_t> bytes;
  std::int32_t hash;           // String.hashCode of the whole string
  std::int32_t hashBeforeNul;  // of the part before the first U+0000
};

// Splits a field into groups of the given number of hex digits: "c3a9" with 2 gives C3 and A9,
// with 4 the single value C3A9. A lone "-" stands for an empty list, since reading with >> cannot
// return an empty token. Leftover digits short of a group are dropped.
std::vector<unsigned> parseHex(const std::string& field, std::size_t digits) {
  std::vector<unsigned> values;
  if (field == "-") return values;
  for (std::size_t i = 0; i + digits <= field.size(); i += digits) {
    values.push_back(static_cast<unsigned>(std::stoul(field.substr(i, digits), nullptr, 16)));
  }
  return values;
}

// Runs the javac-built oracle once per process and parses its lines.
const std::vector<OracleString>& oracle() {
  static const std::vector<OracleString> strings = [] {
    std::vector<OracleString> result;
    std::string command = std::string(QVM_JAVA) + " -cp " + MUTF8_ORACLE_CLASSPATH + " Mutf8Oracle";
    FILE* pipe = popen(command.c_str(), "r");
    // Failures here return an empty list, because a fatal gtest assertion cannot be used in a
    // function that returns a value. The size check at the start of each test reports them.
    if (pipe == nullptr) return result;
    std::string output;
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    // A non-zero exit status discards the output already read, so a run that failed midway is not
    // taken for a full one.
    if (pclose(pipe) != 0) return std::vector<OracleString>{};
    std::istringstream lines(output);
    std::string units, bytes;
    long long hash, hashBeforeNul;
    // Stops at the first line that does not parse. The list then comes out short, which the size
    // checks also catch.
    while (lines >> units >> bytes >> hash >> hashBeforeNul) {
      OracleString s;
      for (unsigned u : parseHex(units, 4)) s.units.push_back(static_cast<std::uint16_t>(u));
      for (unsigned b : parseHex(bytes, 2)) s.bytes.push_back(static_cast<std::uint8_t>(b));
      s.hash = static_cast<std::int32_t>(hash);
      s.hashBeforeNul = static_cast<std::int32_t>(hashBeforeNul);
      result.push_back(std::move(s));
    }
    return result;
  }();
  return strings;
}

// Prints units as hex for failure messages, since lone surrogates and U+0000 have no readable
// form. Four digits, a space and the terminator fit in the 8 bytes.
std::string show(const std::vector<std::uint16_t>& units) {
  std::string text;
  char hex[8];
  for (std::uint16_t u : units) {
    std::snprintf(hex, sizeof hex, "%04x ", u);
    text += hex;
  }
  return text;
}

TEST(Mutf8Oracle, EncodingEqualsWriteUtf) {
  const auto& strings = oracle();
  ASSERT_EQ(strings.size(), 1010u) << "the Java oracle did not run";
  for (const OracleString& s : strings) {
    const auto count = static_cast<std::int32_t>(s.units.size());
    // Must be a fatal check: the buffer below is sized from Java's bytes, and encode is given no
    // capacity, so a longer encoding would write past its end.
    ASSERT_EQ(ModifiedUtf8::length(s.units.data(), count),
              static_cast<std::int64_t>(s.bytes.size()))
        << show(s.units);
    std::vector<std::uint8_t> out(s.bytes.size());
    ASSERT_EQ(ModifiedUtf8::encode(s.units.data(), count, out.data()),
              static_cast<std::int64_t>(s.bytes.size()));
    ASSERT_EQ(out, s.bytes) << show(s.units);
  }
}

TEST(Mutf8Oracle, DecodingGivesBackTheJavaString) {
  const auto& strings = oracle();
  ASSERT_EQ(strings.size(), 1010u) << "the Java oracle did not run";
  for (const OracleString& s : strings) {
    // 8-byte aligned copies, so that all-ASCII texts take the fast path.
    std::vector<std::uint64_t> storage(s.bytes.size() / 8 + 1);
    // The division plus one leaves at least one zero byte after the copy as terminator: 8 bytes of
    // text get two words, 16 bytes.
    char* text = reinterpret_cast<char*>(storage.data());
    std::copy(s.bytes.begin(), s.bytes.end(), text);
    ModifiedUtf8Reader reader;
    ModifiedUtf8::initReader(&reader, text);
    ASSERT_EQ(reader.count, static_cast<std::int32_t>(s.units.size())) << show(s.units);
    bool ascii = true;
    // U+0000 is excluded although it is below 0x80, because its encoded form C0 80 is not ASCII.
    for (std::uint16_t u : s.units) ascii = ascii && u >= 1 && u <= 0x7F;
    EXPECT_EQ(reader.allAscii != 0, ascii);
    EXPECT_EQ(ModifiedUtf8::isAscii(text), ascii);

    // Four units fit in each 64-bit word, so this destination is 8-byte aligned like the source
    // and has room for every unit.
    std::vector<std::uint64_t> decoded(s.units.size() / 4 + 1);
    auto* units = reinterpret_cast<std::uint16_t*>(decoded.data());
    ModifiedUtf8::decode(&reader, units);
    ASSERT_TRUE(std::equal(s.units.begin(), s.units.end(), units)) << show(s.units);

    std::vector<std::uint16_t> general(s.units.size());
    EXPECT_EQ(ModifiedUtf8::decodeSequences(text, reader.count, general.data()), reader.count);
    EXPECT_EQ(general, s.units);

    // Mask 0xC0 stores the lead byte of an encoded U+0000 as 0, which must not end the text.
    // Java's encoding holds no zero byte, so none unmasks to 0 and the whole length is decoded.
    for (std::uint8_t mask : {0x01, 0x5A, 0xC0, 0xFF}) {
      std::vector<std::uint8_t> stored = s.bytes;
      for (auto& b : stored) b ^= mask;
      const auto length = static_cast<std::int32_t>(stored.size());
      EXPECT_EQ(ModifiedUtf8::countCharsMasked(stored.data(), length, mask), reader.count);
      std::vector<std::uint16_t> unmasked(s.units.size());
      EXPECT_EQ(ModifiedUtf8::decodeMasked(stored.data(), length, mask, unmasked.data()),
                reader.count);
      EXPECT_EQ(unmasked, s.units) << "mask " << int{mask};
    }
  }
}

TEST(Mutf8Oracle, HashEqualsStringHashCode) {
  const auto& strings = oracle();
  ASSERT_EQ(strings.size(), 1010u) << "the Java oracle did not run";
  int withoutNul = 0;
  for (const OracleString& s : strings) {
    std::string text(s.bytes.begin(), s.bytes.end());
    bool hasNul = std::find(s.units.begin(), s.units.end(), 0) != s.units.end();
    // The walk stops at U+0000: the hash is that of the text before it.
    EXPECT_EQ(ModifiedUtf8::javaHashCode(text.c_str()), s.hashBeforeNul) << show(s.units);
    // String.hashCode covers the whole string, so it can be compared only where no U+0000 cuts the
    // walk short.
    if (!hasNul) {
      EXPECT_EQ(ModifiedUtf8::javaHashCode(text.c_str()), s.hash);
      ++withoutNul;
    }
  }
  // Keeps the comparison with the full Java hash from passing merely because nearly every string
  // was skipped.
  EXPECT_GT(withoutNul, 100);
}

}  // namespace
