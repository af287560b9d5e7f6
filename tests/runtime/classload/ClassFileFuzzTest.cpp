// Seeded, structure-aware mutation of real class files (the fixtures and the
// bad-input table's rows): u2 and u4 fields set to boundary values, bytes
// flipped, ranges cut, duplicated or spliced. The parser, with format checks
// on and off, must answer a parsed class or one of its own errors, never
// crash or read out of bounds (the asan preset runs the same cases). The
// name, descriptor and UTF-8 checks get random byte strings the same way.
//
// QVM_FUZZ_ROUNDS overrides the number of mutants per seed file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "tests/runtime/classload/ClassFileMutator.h"
#include "tests/runtime/classload/CorpusFiles.h"
#include "tests/runtime/classload/MutationTable.h"

namespace classfile_testing {
namespace {

using qkrn::classload::classfile::ClassFileReader;
using qkrn::classload::classfile::ClassFormatMessages;
using qkrn::classload::classfile::DescriptorChecks;

int rounds(int fallback) {
  const char* v = std::getenv("QVM_FUZZ_ROUNDS");
  return v != nullptr ? std::atoi(v) : fallback;
}

const std::set<std::string>& parserErrors() {
  static const std::set<std::string> errors = {
      "java.lang.ClassFormatError",
      "java.lang.UnsupportedClassVersionError",
      "java.lang.NoClassDefFoundError",
      "java.lang.IncompatibleClassChangeError",
      "java.lang.VerifyError",
      "java.lang.ClassCircularityError",
      "java.lang.ArrayIndexOutOfBoundsException",
  };
  return errors;
}

std::string classOf(const std::string& error) {
  return error.substr(0, error.find(':'));
}

TEST(ClassFileFuzz, MutatedClassFilesGiveParsedClassesOrParserErrors) {
  std::vector<Bytes> seeds;
  for (const ClassFile& f : fixtureClasses()) seeds.push_back(f.bytes);
  for (const MutationRow& row : mutationRows()) seeds.push_back(row.make());
  ParserHarness h(fixtureShape);
  std::mt19937 rng(20261217);
  const int perSeed = rounds(300);
  size_t parsed = 0, failed = 0;
  for (const Bytes& seed : seeds) {
    for (int i = 0; i < perSeed; ++i) {
      const Bytes m = mutate(seed, rng);
      for (bool checks : {true, false}) {
        const auto r = h.parse(m, checks);
        if (r.parser != nullptr) {
          ++parsed;
          h.drop(r.parser);
          continue;
        }
        ++failed;
        ASSERT_TRUE(parserErrors().count(classOf(r.error))) << r.error;
      }
    }
  }
  // Both outcomes occur: the mutants are neither all broken nor all harmless.
  EXPECT_GT(parsed, 0u);
  EXPECT_GT(failed, 0u);
}

TEST(ClassFileFuzz, NameDescriptorAndUtf8ChecksTakeAnyBytes) {
  ParserHarness h;
  ClassSpec s;
  std::vector<ClassFileParser*> parsers;
  for (uint32_t major : {45u, 48u, 49u, 52u}) {
    s.major = major;
    auto r = h.parse(build(s), true);
    ASSERT_NE(r.parser, nullptr) << r.error;
    parsers.push_back(r.parser);
  }
  std::mt19937 rng(7);
  const std::string alphabet = "LIJDV[();/.<>a$_0\xC3\xA9\xED\xA0\x80";
  const int n = rounds(60) * 300;
  size_t accepted = 0;
  for (int i = 0; i < n; ++i) {
    std::string t;
    const size_t length = rng() % 24;
    for (size_t k = 0; k < length; ++k)
      t += (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    if (rng() % 50 == 0) t = std::string(250 + rng() % 10, '[') + t;
    const ByteText bt{reinterpret_cast<const uint8_t*>(t.data()), static_cast<uint32_t>(t.size())};
    ClassFileReader::isValidUtf8(bt.data, bt.data + bt.length);
    for (ClassFileParser* p : parsers) {
      try {
        accepted += DescriptorChecks::isValidClassName(*p, bt);
        DescriptorChecks::isValidFieldName(*p, bt);
        DescriptorChecks::isValidMethodName(*p, bt);
        DescriptorChecks::checkMethodSignature(*p, ByteText::of("m"), bt, (i & 1) != 0);
        DescriptorChecks::checkFieldSignature(*p, ByteText::of("f"), bt);
      } catch (const ClassFormatMessages::Abort&) {
        ASSERT_EQ(classOf(h.takePending()), "java.lang.ClassFormatError");
      }
    }
  }
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace classfile_testing
