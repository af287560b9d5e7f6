// Real-world classes: every class of Debian's guava, commons-lang3 and
// commons-io jars parses with format checks on and off; java.base of the
// machine's JDK (version 61, read with the class-file version ignored)
// parses but for the listed rejections; every strict prefix of a sample of
// 300 of them is "Truncated class file".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/classload/classfile/SupertypeLoading.h"
#include "tests/runtime/classload/CorpusFiles.h"

namespace classfile_testing {
namespace {

using qkrn::classload::classfile::ClassFileSettings;

// Supertypes come from the same sets; a name none of them holds is missing.
struct IgnoreVersion {
  ClassFileSettings settings{true, 8091};
  IgnoreVersion() { ClassFileSettings::current = &settings; }
  ~IgnoreVersion() { ClassFileSettings::current = nullptr; }
};

TEST(ClassFileLibraries, EveryJarClassParsesWithChecksOnAndOff) {
  const std::vector<ClassFile> files = classesUnder(libraryRoots());
  ASSERT_GT(files.size(), 2000u);
  ParserHarness h(fixtureShape);
  size_t failures = 0;
  for (const ClassFile& f : files) {
    for (bool checks : {true, false}) {
      const auto r = h.parse(f.bytes, checks, f.internalName.c_str());
      if (r.parser == nullptr) {
        if (++failures < 10) ADD_FAILURE() << f.path << " (checks " << checks << "): " << r.error;
        continue;
      }
      for (uint32_t i = 0; i < r.parser->methodCount(); ++i) {
        const ParsedMethod& m = r.parser->methods()[i];
        EXPECT_EQ(r.parser->findMethod(m.name, m.descriptor), &m);
      }
      h.drop(r.parser);
    }
  }
  EXPECT_EQ(failures, 0u);
}

TEST(ClassFileLibraries, JavaBaseParsesButForListedRejections) {
  IgnoreVersion ignore;
  const std::vector<ClassFile> files = classesUnder({javaBaseRoot()});
  ASSERT_GT(files.size(), 3000u);
  // Rejections of the Java 8 parser on java.base of Java 17, by class.
  // (none: java.base of Java 17 uses no constant kind or attribute form that
  // a Java 8 parser refuses)
  const std::map<std::string, std::string> listed = {};
  ParserHarness h(fixtureShape);
  std::map<std::string, std::string> rejected;
  for (const ClassFile& f : files) {
    for (bool checks : {true, false}) {
      const auto r = h.parse(f.bytes, checks, f.internalName.c_str());
      if (r.parser == nullptr) {
        std::string key = f.internalName;
        if (!checks) key.append(" (checks off)");
        rejected[key] = r.error;
      } else {
        h.drop(r.parser);
      }
    }
  }
  EXPECT_EQ(rejected, listed);
}

TEST(ClassFileLibraries, EveryStrictPrefixOfASampleIsTruncated) {
  IgnoreVersion ignore;
  std::vector<ClassFile> files = classesUnder(libraryRoots());
  for (ClassFile& f : classesUnder({javaBaseRoot()})) files.push_back(std::move(f));
  // 300 classes under 3 KB, spread evenly over the sets.
  std::vector<const ClassFile*> small;
  for (const ClassFile& f : files)
    if (f.bytes.size() < 3072) small.push_back(&f);
  std::vector<const ClassFile*> sample;
  for (size_t k = 0; k < 300 && !small.empty(); ++k)
    sample.push_back(small[k * small.size() / 300]);
  ASSERT_EQ(sample.size(), 300u);
  ParserHarness h(fixtureShape);
  for (const ClassFile* f : sample) {
    for (bool checks : {true, false}) {
      size_t wrong = 0;
      for (size_t n = 0; n < f->bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(f->bytes.begin(),
                                          f->bytes.begin() + static_cast<long>(n));
        const auto r = h.parse(prefix, checks);
        if (r.error != "java.lang.ClassFormatError: Truncated class file" && ++wrong < 3) {
          ADD_FAILURE() << f->path << " prefix " << n << ": " << r.error;
        }
      }
      EXPECT_EQ(wrong, 0u) << f->path;
    }
  }
}

}  // namespace
}  // namespace classfile_testing
