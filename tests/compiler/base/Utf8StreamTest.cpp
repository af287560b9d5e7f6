/*
 * Tests decoding of Java's modified UTF-8 into signed 16-bit units, and the splitting of option
 * text into tokens. A stream is opened on a range of bytes and then read with next until atEnd;
 * bad ranges fail in open, malformed bytes fail while reading. Each failure text ends in its own
 * number, so the tests can tell which check fired. A run of the real Java library supplies
 * expected results that do not depend on this decoder.
 */
#include "compiler/base/Utf8Stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"

namespace qjit::u {
namespace {

// Decodes the whole vector from its first byte. A malformed sequence throws out of the loop, so no
// partial result is returned.
std::vector<int32_t> decodeAll(const std::vector<uint8_t>& bytes) {
  Utf8Stream s;
  s.open(fe::Text{bytes.data(), static_cast<int32_t>(bytes.size())}, 0,
         static_cast<int32_t>(bytes.size()));
  std::vector<int32_t> out;
  while (!s.atEnd()) out.push_back(s.next());
  return out;
}

// Gives the text of the failure, or "no failure" if all bytes decode, so that an input wrongly
// accepted shows up in the comparison.
std::string failureOf(const std::vector<uint8_t>& bytes) {
  try {
    decodeAll(bytes);
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(Utf8Stream, DecodesOneTwoAndThreeByteForms) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> chars;
  };
  // E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. Results are signed 16-bit values, so 0xFFFF
  // comes back as -1 and 0x8000 as -32768. A surrogate pair stays two units: 0xD83D is 55357 -
  // 65536 = -10179, and 0xDE00 is -8704.
  const Case cases[] = {
      {{0xE2, 0x82, 0xAC}, {0x20AC}},
      {{0xC3, 0xA9}, {0xE9}},
      {{0xEF, 0xBF, 0xBF}, {-1}},
      {{0xC0, 0x80}, {0}},  // the two-byte form of 0
      {{'A', 0x7F, 0x00}, {'A', 0x7F, 0}},
      {{0xE8, 0x80, 0x80}, {-32768}},
      {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, {-10179, -8704}},  // a surrogate pair
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.chars);
}

TEST(Utf8Stream, MalformedInputFailsWithItsLine) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The number tells which byte was refused: 77 a lead byte, 81 the second byte of a two-byte
  // form, 88 and 90 the second and third of a three-byte form. Four-byte forms starting with F0
  // are refused at the lead, because this encoding writes such characters as two surrogates.
  const Case cases[] = {
      {{0x80}, "assert at src/u/Utf8Stream:77"},
      {{0xBF}, "assert at src/u/Utf8Stream:77"},
      {{0xF0, 0x90, 0x80, 0x80}, "assert at src/u/Utf8Stream:77"},
      {{0xF7}, "assert at src/u/Utf8Stream:77"},
      {{0xFF}, "assert at src/u/Utf8Stream:77"},
      {{0xC3, 0x41}, "assert at src/u/Utf8Stream:81"},
      {{0xE2, 0x41, 0x80}, "assert at src/u/Utf8Stream:88"},
      {{0xE2, 0x82, 0x41}, "assert at src/u/Utf8Stream:90"},
      {{0xC3}, "assert at src/u/Utf8Stream:62"},  // truncated: reading past the end
      {{0xE2, 0x82}, "assert at src/u/Utf8Stream:62"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.bytes), c.message);
}

TEST(Utf8Stream, OpenChecksTheRange) {
  uint8_t data[4] = {};
  fe::Text text{data, 4};
  struct Case {
    int32_t from, to;
    const char* message;
  };
  // The checks run in order and the first one broken is reported: 5..5 exceeds the length of 4 at
  // both ends but fails for its start.
  const Case cases[] = {{-1, 2, "assert at src/u/Utf8Stream:40"},
                        {5, 5, "assert at src/u/Utf8Stream:41"},
                        {0, -1, "assert at src/u/Utf8Stream:42"},
                        {0, 5, "assert at src/u/Utf8Stream:43"},
                        {3, 2, "assert at src/u/Utf8Stream:44"}};
  for (const Case& c : cases) {
    Utf8Stream s;
    try {
      s.open(text, c.from, c.to);
      ADD_FAILURE() << c.from << ".." << c.to;
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  Utf8Stream s;
  s.open(text, 1, 3);
  EXPECT_EQ(s.nextByte(), 0);
  // Positions count from the start of the text, not of the opened range: one byte read from 1
  // leads to 2.
  EXPECT_EQ(s.position(), 2);
}

// The oracle: `java` writes strings with DataOutputStream.writeUTF and prints
// their UTF-16 units; the stream must decode the bytes back to those units.
TEST(Utf8Stream, DecodesWhatJavaWriteUtfWrites) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qjit-utf8-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream src(dir / "WriteUtf.java");
    // The texts cover the borders between the encoded lengths (0, 0x7FF, 0x800), both ends of the
    // upper half and a surrogate pair. The generated last string steps through the units by 7 * 31
    // = 217 up to 61845, which includes surrogates without a partner.
    src << R"(import java.io.*;
public class WriteUtf {
  public static void main(String[] a) throws Exception {
    String[] texts = {"", "plain", "caf\u00e9", "\u0000nul", "\u20ac\u07ff\u0800",
        "\uffff\u8000", new String(Character.toChars(0x1F600)), "\u00ff\u0100\u3042"};
    StringBuilder r = new StringBuilder();
    for (int i = 0; i < 2000; i += 7) r.append((char) (i * 31));
    String[] all = new String[texts.length + 1];
    System.arraycopy(texts, 0, all, 0, texts.length);
    all[texts.length] = r.toString();
    try (DataOutputStream out = new DataOutputStream(new FileOutputStream(a[0]))) {
      for (String s : all) {
        out.writeUTF(s);
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < s.length(); i++) line.append((int) s.charAt(i)).append(' ');
        System.out.println(line.toString().trim());
      }
    }
  }
})";
  }
  fs::path bin = dir / "out.bin";
  // Given a source file, java compiles and runs it in one step, so the test needs a JDK with that
  // ability on the PATH.
  std::string command = "java " + (dir / "WriteUtf.java").string() + " " + bin.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  // pclose waits for the process and returns its status. Only after that is the binary file sure
  // to be complete.
  ASSERT_EQ(::pclose(pipe), 0) << "java failed";
  std::ifstream in(bin, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  std::istringstream lines(output);
  std::string line;
  size_t at = 0;
  int strings = 0;
  // One line belongs to one string. The empty string prints an empty line, which getline still
  // delivers, so lines and strings stay in step.
  while (std::getline(lines, line)) {
    ASSERT_LE(at + 2, bytes.size());
    // writeUTF puts a big-endian 16-bit length in front, counted in encoded bytes and not in
    // characters.
    size_t length = (static_cast<size_t>(bytes[at]) << 8) | bytes[at + 1];
    at += 2;
    ASSERT_LE(at + length, bytes.size());
    Utf8Stream s;
    s.open(fe::Text{bytes.data(), static_cast<int32_t>(bytes.size())}, static_cast<int32_t>(at),
           static_cast<int32_t>(at + length));
    // Java prints units as 0 to 65535 while next returns them signed, so the low 16 bits are taken
    // before comparing; -1 becomes 65535.
    std::vector<int32_t> decoded;
    while (!s.atEnd()) decoded.push_back(s.next() & 0xFFFF);
    std::vector<int32_t> expected;
    std::istringstream units(line);
    for (int32_t unit; units >> unit;) expected.push_back(unit);
    EXPECT_EQ(decoded, expected) << "string " << strings;
    at += length;
    ++strings;
  }
  // Eight listed texts and the generated one. Without this check, an empty output would pass with
  // nothing compared.
  EXPECT_EQ(strings, 9);
  // Ending exactly at the last byte shows that no length was misread along the way.
  EXPECT_EQ(at, bytes.size());
  fs::remove_all(dir);
}

TEST(OptionText, SkipsBlanksThenATokenToTheEnd) {
  const char* line = "  +GENDEBUG";
  OptionText t(fe::Text{reinterpret_cast<const uint8_t*>(line), 11});
  // With true the position moves over blanks, with false over the token up to the next blank or
  // the end. Here it goes from 0 to 2 and then to 11.
  t.nextToken(true);
  EXPECT_EQ(t.position(), 2);
  t.nextToken(false);
  EXPECT_EQ(t.position(), 11);
  // At the end of the text a further call stays where it is.
  t.nextToken(true);
  EXPECT_EQ(t.position(), 11);
  const char* two = "a\tb";
  OptionText u2(fe::Text{reinterpret_cast<const uint8_t*>(two), 3});
  // A tab ends a token just as a space does, and counts as a blank to be skipped.
  u2.nextToken(false);
  EXPECT_EQ(u2.position(), 1);
  u2.nextToken(true);
  EXPECT_EQ(u2.position(), 2);
}

}  // namespace
}  // namespace qjit::u
