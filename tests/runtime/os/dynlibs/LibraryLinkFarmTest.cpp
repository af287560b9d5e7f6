// The library link farm: links to the shared libraries of a directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/LibraryLinkFarm.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

// Returns where a link points. readlink writes no terminating zero, so the string is built from
// the returned length. On failure the result is a text that cannot equal an absolute target path,
// so a comparison fails with a readable message.
std::string linkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? "<not a link>" : std::string(target, static_cast<size_t>(n));
}

// Names of the farm's entries that are symbolic links.
std::set<std::string> linksIn(const std::string& farm) {
  // The inner quotes keep the backslash from the shell, so that find itself turns it into a line
  // feed after each name.
  const std::string listing = testing::shellOutput(
      "find " + testing::shellQuote(farm) + " -mindepth 1 -maxdepth 1 -type l -printf '%f\\n'");
  std::set<std::string> names;
  size_t start = 0;
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    names.insert(listing.substr(start, end - start));
    // A last name without a line feed has been taken whole by now. Going on would add 1 to npos,
    // which wraps to 0 and starts the listing again without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

// Each test gets a fresh tree with an empty farm and a source directory holding two names that are
// to be linked and two that are not.
class LibraryLinkFarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    farm_ = tree_.dir("farm");
    natives_ = tree_.dir("natives");
    tree_.file("natives/liba.so", "a");
    tree_.file("natives/libb.so", "b");
    tree_.file("natives/readme.txt", "text");
    tree_.file("natives/libc.so.6", "versioned names are not linked");
  }
  // The directories are static state that outlives the fixture, so they are cleared before the
  // next test.
  void TearDown() override { LibraryLinkFarm::setDirectories(nullptr, nullptr); }
  TempTree tree_;
  std::string farm_;
  std::string natives_;
};

TEST_F(LibraryLinkFarmTest, LinksEachSharedLibraryOnceAndReplacesOlderLinks) {
  // A link of the same name already stands in the farm, so populating has to replace it rather
  // than give up on it.
  tree_.link("farm/liba.so", "/old/target/liba.so");
  tree_.file("farm/unrelated", "stays");
  LibraryLinkFarm::setDirectories(farm_.c_str(), nullptr);
  // The child process is there to capture the output. The links it makes are in the file system,
  // so the parent can check them afterwards.
  const auto run = qvm::testing::runInChild([&] { LibraryLinkFarm::populate(natives_.c_str()); });
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(linksIn(farm_), (std::set<std::string>{"liba.so", "libb.so"}));
  EXPECT_EQ(linkTarget(farm_ + "/liba.so"), natives_ + "/liba.so");
  EXPECT_EQ(linkTarget(farm_ + "/libb.so"), natives_ + "/libb.so");
  EXPECT_TRUE(testing::shellOutput("cat " + testing::shellQuote(farm_ + "/unrelated")) == "stays");
}

TEST_F(LibraryLinkFarmTest, ProblemsAreWarningsOnStandardOutput) {
  LibraryLinkFarm::setDirectories(farm_.c_str(), nullptr);
  // Makes libb.so a directory in the farm, with a file inside it.
  tree_.file("farm/libb.so/blocker", "a non-empty directory cannot be replaced by a link");
  auto run = qvm::testing::runInChild([&] { LibraryLinkFarm::populate(natives_.c_str()); });
  EXPECT_EQ(run.out, "Warning: Could not create symbolic link '" + farm_ + "/libb.so' to '" +
                         natives_ + "/libb.so'\n");
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(linkTarget(farm_ + "/liba.so"), natives_ + "/liba.so") << "the walk went on";

  run = qvm::testing::runInChild([&] { LibraryLinkFarm::populate(tree_.path("missing").c_str()); });
  EXPECT_EQ(run.out, "Warning: Could not access directory '" + tree_.path("missing") + "'\n");
}

TEST_F(LibraryLinkFarmTest, WithoutAFarmDirectoryNothingHappens) {
  LibraryLinkFarm::setDirectories(tree_.path("no-farm").c_str(), nullptr);
  const auto run = qvm::testing::runInChild([&] {
    // A missing source normally draws a warning, as the test above shows. Silence here means that
    // the absent farm settles the matter first.
    LibraryLinkFarm::populate(tree_.path("missing").c_str());
    LibraryLinkFarm::populate(natives_.c_str());
  });
  EXPECT_EQ(run.out, "");
  EXPECT_NE(::access(tree_.path("no-farm").c_str(), F_OK), 0) << "the farm is not created";
}

TEST_F(LibraryLinkFarmTest, CreateLinksTheNativeDirectoryAndItsShimSubdirectory) {
  tree_.file("natives/vexvm/libjvm.so", "shim");
  LibraryLinkFarm::setDirectories(farm_.c_str(), natives_.c_str());
  LibraryLinkFarm::create();
  // The library from the subdirectory appears directly in the farm under its plain file name,
  // while its target keeps the subdirectory.
  EXPECT_EQ(linksIn(farm_), (std::set<std::string>{"liba.so", "libb.so", "libjvm.so"}));
  EXPECT_EQ(linkTarget(farm_ + "/libjvm.so"), natives_ + "/vexvm/libjvm.so");
}

}  // namespace
}  // namespace qkrn::os
