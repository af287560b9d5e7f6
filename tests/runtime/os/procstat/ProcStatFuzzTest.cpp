// Seeded fuzz test of the stat field locator: random command names (with
// parentheses and blanks) and random numbers, checked against an independent
// parse that splits after the line's last ')'; and every text cut at every
// position, held in a buffer of exactly its size, so that a read past the NUL
// is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/ProcStat.h"

namespace {

using qkrn::os::OSErrorInfo;
using qkrn::os::ProcStat;

struct Generated {
  std::string text;
  std::vector<size_t> fieldStarts;  // of fields 1 .. count
};

Generated generate(std::mt19937_64& random) {
  static const char kCommandChars[] = "ab) (x1 -";
  Generated g;
  g.fieldStarts.push_back(0);
  g.text = std::to_string(random() % 100000);
  g.text += " ";
  g.fieldStarts.push_back(g.text.size());
  g.text += "(";
  size_t commandLength = random() % 16;
  for (size_t i = 0; i < commandLength; ++i) {
    g.text += kCommandChars[random() % (sizeof kCommandChars - 1)];
  }
  g.text += ") ";
  g.fieldStarts.push_back(g.text.size());
  g.text += "RSDZT"[random() % 5];
  size_t fields = 3 + random() % 50;
  for (size_t n = 4; n <= fields; ++n) {
    g.text += " ";
    g.fieldStarts.push_back(g.text.size());
    if (random() % 8 == 0) g.text += "-";
    uint64_t value = random() >> (random() % 64);
    g.text += std::to_string(value);
  }
  if (random() % 2) g.text += "\n";
  return g;
}

// Independent oracle: fields after the command name start after the last ')'.
std::vector<size_t> independentFieldStarts(const std::string& text) {
  std::vector<size_t> starts = {0, text.find('(')};
  size_t close = text.rfind(')');
  size_t p = close + 2;
  while (p <= text.size() && p < text.size() && text[p] != '\n') {
    starts.push_back(p);
    size_t blank = text.find(' ', p);
    if (blank == std::string::npos) break;
    p = blank + 1;
  }
  return starts;
}

TEST(ProcStatFuzz, LocatorAgreesWithAnIndependentParseAndNeverReadsPastTheText) {
  std::mt19937_64 random(20240305);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int lines = 0;
  while (std::chrono::steady_clock::now() < until || lines < 200) {
    Generated g = generate(random);
    ++lines;
    std::vector<size_t> oracle = independentFieldStarts(g.text);
    ASSERT_EQ(oracle, g.fieldStarts) << g.text;
    for (size_t n = 1; n <= g.fieldStarts.size(); ++n) {
      ASSERT_EQ(ProcStat::fieldAt(g.text.c_str(), static_cast<int>(n)),
                g.text.c_str() + g.fieldStarts[n - 1])
          << g.text << " field " << n;
    }
    // Cut anywhere: every answer lies within the text, NUL included.
    size_t cut = random() % (g.text.size() + 1);
    auto piece = std::make_unique<char[]>(cut + 1);
    std::memcpy(piece.get(), g.text.data(), cut);
    piece[cut] = '\0';
    for (int n = 1; n <= 56; ++n) {
      const char* field = ProcStat::fieldAt(piece.get(), n);
      ASSERT_GE(field, piece.get());
      ASSERT_LE(field, piece.get() + cut);
      OSErrorInfo error;
      ProcStat::parseField(piece.get(), n, &error);
    }
    ProcStat::userTime(piece.get());
    ProcStat::systemTime(piece.get());
    ProcStat::startStack(piece.get());
  }
  EXPECT_GE(lines, 200);
}

TEST(ProcStatFuzz, ArbitraryBytesNeverReadPastTheText) {
  std::mt19937_64 random(77);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    size_t length = random() % 80;
    auto text = std::make_unique<char[]>(length + 1);
    for (size_t i = 0; i < length; ++i) {
      text[i] = "0123456789 ()-\nSx"[random() % 17];
    }
    text[length] = '\0';
    for (int n = 1; n <= 40; ++n) {
      const char* field = ProcStat::fieldAt(text.get(), n);
      ASSERT_LE(field, text.get() + length);
    }
  }
}

}  // namespace
