// The kernel's class-file name checks and the run-time compiler's class-file
// reader must agree on every character of an old class file's names: both
// are asked about every code point, by class and through their name checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compiler/fe_jbc/IdentifierChars.h"
#include "compiler/fe_jbc/JavaIdentifier.h"
#include "runtime/classload/classfile/ByteText.h"
#include "runtime/classload/classfile/DescriptorChecks.h"

namespace {

using qjit::fe_jbc::IdentifierChars;
using qjit::fe_jbc::JavaIdentifier;
using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::DescriptorChecks;

// Modified UTF-8 of one code point; beyond 16 bits, a surrogate pair (a
// surrogate given alone is written as one unit).
std::string utf8(int32_t c) {
  std::string s;
  auto unit = [&s](int32_t u) {
    if (u != 0 && u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      s += static_cast<char>(0xC0 | (u >> 6));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (u >> 12));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
  };
  if (c >= 0x10000) {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    unit(c);
  }
  return s;
}

bool kernelAccepts(const std::string& s) {
  return DescriptorChecks::isValidIdentifier(
      ByteText{reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint32_t>(s.size())}, false);
}

bool compilerAccepts(const std::string& s) {
  return JavaIdentifier::isJavaIdentifier(qjit::fe::Text::of(s), 0, static_cast<int32_t>(s.size()),
                                          false);
}

TEST(IdentifierTables, KernelAndCompilerClassEveryCodePointAlike) {
  IdentifierChars::init();
  int32_t starts = 0, parts = 0;
  for (int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const int32_t kernel = DescriptorChecks::identifierClass(cp);
    ASSERT_EQ(kernel, IdentifierChars::classOf(cp)) << std::hex << cp;
    starts += (kernel & 2) != 0;
    parts += (kernel & 1) != 0;
  }
  // Not an empty table on both sides: Unicode 13.0 has over 100,000 letters.
  EXPECT_GT(starts, 100000);
  EXPECT_GT(parts, starts);
}

TEST(IdentifierTables, KernelAndCompilerNameChecksAgreeOnEveryCodePoint) {
  JavaIdentifier::init();
  int32_t supplementaryStarts = 0;
  for (int32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // halves of pairs, not characters
    // Below 0x80 each library keeps its own rule; the compiler's reader also
    // takes '+' as a letter (pinned by its own tests).
    if (c == '+') continue;
    const std::string ch = utf8(c);
    const bool start = kernelAccepts(ch);
    ASSERT_EQ(start, compilerAccepts(ch)) << "first " << std::hex << c;
    ASSERT_EQ(kernelAccepts("a" + ch), compilerAccepts("a" + ch)) << "after " << std::hex << c;
    supplementaryStarts += c >= 0x10000 && start;
  }
  // Beyond 16 bits both read the pair as one letter (U+10400 and the rest).
  EXPECT_GT(supplementaryStarts, 1000);
  // A lone surrogate, or a high one followed by anything but a low one, is
  // refused by both.
  for (const std::string& s :
       {utf8(0xD800), "a" + utf8(0xDC00), utf8(0xD801) + "a", utf8(0xD801) + utf8(0xD801)}) {
    EXPECT_FALSE(kernelAccepts(s));
    EXPECT_FALSE(compilerAccepts(s));
  }
}

}  // namespace
