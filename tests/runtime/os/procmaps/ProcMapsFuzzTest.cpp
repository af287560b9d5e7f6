// Seeded fuzz test of the maps line parser. Well-formed lines generated from
// known fields, with random widths, padding and paths, parse back to those
// fields; mutated lines (bytes changed, inserted, dropped, cut) are accepted
// exactly when an independent regular-expression grammar accepts them, and
// never read outside their text (held in buffers of exactly their size).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <regex>
#include <string>

#include "runtime/os/ProcMaps.h"
#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::os::ProcMaps;
using qkrn::util::BStringBuffer;

std::string hex(uint64_t value, int width) {
  char text[32];
  // The width is a minimum: shorter values get leading zeros, and digits are never cut off.
  std::snprintf(text, sizeof text, "%0*llx", width, static_cast<unsigned long long>(value));
  return text;
}

// A generated line together with the fields it was built from, which serve as the expected parse
// result.
struct Line {
  std::string text;
  uint64_t start, end;
  std::string permissions;
  uint64_t inode;
  std::string path;
};

Line generate(std::mt19937_64& random) {
  static const char kPathChars[] = "abc/ .-[]()x_0";
  Line line;
  int width = 8 + static_cast<int>(random() % 9);  // 8 to 16 digits
  int endWidth = random() % 4 == 0 ? 8 + static_cast<int>(random() % 9) : width;
  // The shift leaves exactly the bits the digits can hold: width 8 shifts by 32 and keeps 32 bits,
  // width 16 shifts by 0. Start and end are drawn independently, so end may be the smaller;
  // parsing a single line must not depend on their order.
  line.start = random() >> (64 - 4 * width);
  line.end = random() >> (64 - 4 * endWidth);
  line.permissions = {"r-"[random() % 2], "w-"[random() % 2], "x-"[random() % 2],
                      "ps"[random() % 2]};
  // A third of the lines get inode 0 outright; the random shift spreads the others over all
  // lengths up to 64 bits.
  line.inode = random() % 3 == 0 ? 0 : random() >> (random() % 64);
  // A quarter of the lines have no path. Most others stay below 40 characters, and one in eight of
  // them may reach 1499.
  size_t pathLength = random() % 4 == 0 ? 0 : random() % (random() % 8 == 0 ? 1500 : 40);
  for (size_t i = 0; i < pathLength; ++i) line.path += kPathChars[random() % 14];
  while (!line.path.empty() && line.path.front() == ' ') line.path.erase(0, 1);
  line.text = hex(line.start, width) + "-" + hex(line.end, endWidth) + " " + line.permissions +
              " " + hex(random() % 100000, 8) + " " + hex(random() % 256, 2) + ":" +
              hex(random() % 256, 2) + " " + std::to_string(line.inode);
  // The parser skips the padding before the path, so blanks at the front of a path could not be
  // told from it; they were removed above. Blanks inside or at the end remain part of the path.
  if (!line.path.empty()) line.text += std::string(1 + random() % 30, ' ') + line.path;
  line.text += "\n";
  return line;
}

uint32_t expectedFlags(const Line& line) {
  return ProcMaps::parsePermissions(line.permissions.c_str()) | ProcMaps::PARSED |
         (line.inode != 0 ? ProcMaps::FILE_BACKED : 0);
}

// The grammar of a line, written independently of the parser.
bool grammarAccepts(const std::string& text) {
  // Only blanks and newlines separate fields; a tab counts as an ordinary field character.
  // Addresses have at most 16 digits, which always fit 64 bits.
  static const std::regex grammar(
      "[ \\n]*([0-9a-fA-F]{1,16})-([0-9a-fA-F]{1,16})[ \\n]+[^ \\n]{4}[ \\n]+[^ \\n]+[ \\n]+"
      "[^ \\n]+[ \\n]+([0-9]{1,23})([ \\n][\\s\\S]*)?");
  std::smatch match;
  if (!std::regex_match(text, match, grammar)) return false;
  std::string inode = match[3].str();
  // For an inode of zeros only, the search finds nothing and the minimum erases the whole string,
  // which then passes as short.
  inode.erase(0, std::min(inode.find_first_not_of('0'), inode.size()));
  // Up to 19 digits always fit 64 bits. With exactly 20, comparing the strings equals comparing
  // the numbers, so a last digit of 6 instead of 5 is already too large.
  return inode.size() < 20 || (inode.size() == 20 && inode <= "18446744073709551615");
}

TEST(ProcMapsFuzz, GeneratedLinesParseBackToTheirFields) {
  std::mt19937_64 random(424242);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int lines = 0;
  BStringBuffer path;
  // Runs for the full time and for at least 1000 lines, so a slow machine still gets enough cases.
  while (std::chrono::steady_clock::now() < until || lines < 1000) {
    Line line = generate(random);
    ++lines;
    ProcMaps::Mapping m;
    ASSERT_TRUE(ProcMaps::parseLine(&m, line.text.c_str(), true, &path)) << line.text;
    ASSERT_EQ(m.start, line.start);
    ASSERT_EQ(m.end, line.end);
    ASSERT_EQ(m.flags, expectedFlags(line)) << line.text;
    ASSERT_EQ(std::string(path.chars()), line.path) << line.text;
  }
  path.free();
}

TEST(ProcMapsFuzz, MutatedLinesFollowTheGrammarAndStayInBounds) {
  std::mt19937_64 random(777);
  static const char kNoise[] = "0123456789abcdefg- \n:xp\t";
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  int lines = 0, accepted = 0;
  BStringBuffer path;
  while (std::chrono::steady_clock::now() < until || lines < 1000) {
    Line line = generate(random);
    // Cutting long paths concentrates the mutations on the fields the grammar constrains.
    std::string text = line.text.substr(0, 120);
    int mutations = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < mutations && !text.empty(); ++i) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          // The array size less one leaves out the terminator, so no NUL is put into the text.
          text[at] = kNoise[random() % (sizeof kNoise - 1)];
          break;
        case 1:
          text.insert(at, 1, kNoise[random() % (sizeof kNoise - 1)]);
          break;
        case 2:
          text.erase(at, 1 + random() % 4);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    ++lines;
    // The block ends right at the terminator, so a read beyond it leaves the allocation, where a
    // memory checker can notice it.
    auto exact = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    ProcMaps::Mapping m;
    bool parsed = ProcMaps::parseLine(&m, exact.get(), true, &path);
    accepted += parsed;
    ASSERT_EQ(parsed, grammarAccepts(text)) << '"' << text << '"';
  }
  // Guards the test itself: if nearly all lines were rejected, or none, agreement with the grammar
  // would prove little.
  EXPECT_GT(accepted, lines / 10);
  EXPECT_LT(accepted, lines);
  path.free();
}

}  // namespace
