// Every class of our class library (the classes packed into rt.jar) written
// as an object module, one request per class with every other class of the
// library answering as compiled, and each module read back by the checking
// reader: checksums, numbering, targets in range, exports complete; each
// shard's modules linked by qlink and assembled by GNU as. The
// classes are split into shards, one test each, so that ctest runs them side
// by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfFormat.h"
#include "tests/compiler/omf/OmfTestSupport.h"
#include "tests/compiler/testing/SharedClassFiles.h"

namespace qvm::omf::testing {
namespace {

constexpr int kShards = 8;

// The classes below a directory, by internal name, sorted.
std::vector<std::string> classesBelow(const std::string& dir) {
  std::vector<std::string> found;
  const std::filesystem::path root(dir);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".class") {
      std::string name = std::filesystem::relative(e.path(), root).string();
      found.push_back(name.substr(0, name.size() - 6));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

const std::vector<std::string>& libraryClasses() {
  static const std::vector<std::string> names = classesBelow(QVM_CLASSLIB_CLASSES);
  return names;
}

// Writes every shard-th class of `classes` (served from `dirs`, with every
// class of `compiled` but the one written answering as compiled) and
// reads each module back.
void writeAndReadBack(const std::vector<std::string>& classes, const std::vector<std::string>& dirs,
                      const std::vector<std::string>& compiled, int shard) {
  ASSERT_NE(compilerFactory(), nullptr);
  qjit::testing::SharedClassFiles shared;
  TempDir dir;
  int written = 0;
  int refusedInBothModes = 0;
  std::vector<OmfFile> files;
  for (size_t i = static_cast<size_t>(shard); i < classes.size(); i += kShards) {
    const std::string& cls = classes[i];
    auto serve = [&](qjit::testing::FakeTypeInfoProvider& provider) {
      for (const std::string& d : dirs) provider.addClassDir(d);
      provider.shareClassFiles(shared);
      for (const std::string& other : compiled) {
        if (other != cls) provider.markCompiled(other);
      }
      provider.trust(cls);
    };
    FileRequest r(dir.path);
    serve(r.request.provider);
    std::string outcome = r.run(cls);
    EXPECT_TRUE(r.request.output.log.empty()) << cls;
    if (outcome != "ok") {
      // File mode fails exactly where memory mode does, with its text.
      qjit::testing::KernelRequest inMemory;
      serve(inMemory.provider);
      EXPECT_EQ(inMemory.run(compilerFactory(), cls), outcome) << cls;
      EXPECT_FALSE(std::filesystem::exists(dir.path + "/" + cls + ".obj")) << cls;
      ++refusedInBothModes;
      continue;
    }
    std::string path = dir.path + "/" + cls + ".obj";
    OmfFile file;
    try {
      file = readOmfFile(path);
    } catch (const OmfError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_FALSE(file.modules.empty());
    const OmfModule& m = file.modules[0];
    EXPECT_EQ(m.className, cls);
    EXPECT_EQ(m.segments.size() >= 9, true) << cls;
    // A class exports itself first: its descriptor is a public of kind 5.
    bool classPublic = std::any_of(m.publics.begin(), m.publics.end(),
                                   [](const OmfPublic& p) { return p.kind == kPublicClass; });
    EXPECT_TRUE(classPublic) << cls;
    // Segments from 10 are code, each null-check table right behind its
    // code; publics of code name the start of a code segment.
    for (size_t n = 10; n <= m.segments.size(); ++n) {
      uint8_t c = m.segments[n - 1].segmentClass;
      EXPECT_TRUE(c == kCode || (c == kNull && m.segments[n - 2].segmentClass == kCode))
          << cls << " segment " << n;
    }
    for (const OmfPublic& p : m.publics) {
      if (p.kind == kPublicCode) {
        EXPECT_GE(p.segment, kFirstCodeSegment) << cls << " " << p.name;
        EXPECT_EQ(p.offset, 0u) << cls << " " << p.name;
      }
    }
    ASSERT_TRUE(m.exportTable.has_value()) << cls;
    EXPECT_EQ(m.exportTable->classLinkName, m.linkName) << cls;
    ++written;
    files.push_back(std::move(file));
  }
  EXPECT_GT(written, 0);
  // The shard's modules link (every descriptor against its declared
  // layout, every fixup kind) and GNU as takes the result.
  try {
    // The library and the fake kernel's runtime classes are one image,
    // libqkrn, as in the build.
    link::LinkOptions options;
    options.allowUndefined = true;
    options.inKernel = true;
    options.selfComponents = {"compiled-component", "rt-component"};
    link::LinkResult linked = link::link(files, options);
    std::ofstream(dir.path + "/linked.S") << linked.assembly;
    const std::string command =
        "as --64 -o " + dir.path + "/linked.o " + dir.path + "/linked.S 2>&1 | head -5";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string errors;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) errors += buffer;
    ::pclose(pipe);
    EXPECT_EQ(errors, "");
  } catch (const link::LinkError& e) {
    ADD_FAILURE() << e.what();
  }
  // Every class compiles (Math and StrictMath did not while look-ups of a
  // compiled class's methods assumed them in name order).
  EXPECT_EQ(refusedInBothModes, 0);
}

class Library : public ::testing::TestWithParam<int> {};

TEST_P(Library, EveryClassIsWrittenAndReadsBackWhole) {
  ASSERT_GT(libraryClasses().size(), 500u);
  writeAndReadBack(libraryClasses(), {QVM_CLASSLIB_CLASSES}, libraryClasses(), GetParam());
}

// The developers' corpus of programs, over the library compiled.
class Corpus : public ::testing::TestWithParam<int> {};

TEST_P(Corpus, EveryClassIsWrittenAndReadsBackWhole) {
  std::vector<std::string> programs = classesBelow(CORPUS_CLASSES);
  ASSERT_GT(programs.size(), 50u);
  std::vector<std::string> compiled = libraryClasses();
  compiled.insert(compiled.end(), programs.begin(), programs.end());
  writeAndReadBack(programs, {CORPUS_CLASSES, QVM_CLASSLIB_CLASSES}, compiled, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shards, Corpus, ::testing::Range(0, kShards));

INSTANTIATE_TEST_SUITE_P(Shards, Library, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qvm::omf::testing
