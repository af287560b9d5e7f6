// The run's temporary directory: made 0700 at both levels, an existing level
// checked (a real directory of the real user with mode 0700), a stale
// directory emptied, and the whole removed without following links.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace {

namespace fs = std::filesystem;
using qkrn::vmopts::VMOptions;

struct TempFixture : ::testing::Test {
  std::string root;
  std::string parent;
  std::string leaf;
  std::string victim;

  TempFixture() {
    char pattern[] = "/tmp/qvm-tempdir-XXXXXX";
    root = ::mkdtemp(pattern);
    parent = root + "/corvantis-vex-" + userName();
    leaf = parent + "/vex-" + std::to_string(::getpid());
    victim = root + "/victim";
    fs::create_directory(victim);
    std::ofstream(victim + "/precious") << "keep";
    VMOptions::setTempRootForTesting(root.c_str());
  }
  ~TempFixture() override {
    VMOptions::setTempRootForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static std::string userName() {
    const char* name = std::getenv("USER");
    struct passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? pw->pw_name : (name != nullptr ? name : "");
  }
  bool victimIntact() const { return fs::exists(victim + "/precious"); }
  static unsigned mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  bool init() { return VMOptions::initTempDirectory(&VMOptions::properties()); }
};

TEST_F(TempFixture, BothLevelsAreMadePrivateWhateverTheUmask) {
  const mode_t old = ::umask(0);
  ASSERT_TRUE(init());
  ::umask(old);
  EXPECT_EQ(VMOptions::tempDirectory(), leaf);
  EXPECT_EQ(mode(parent), 0700u);
  EXPECT_EQ(mode(leaf), 0700u);
  EXPECT_TRUE(VMOptions::removeTempDirectory());
  EXPECT_FALSE(fs::exists(leaf));
  EXPECT_TRUE(fs::exists(parent));  // shared by the user's runs
}

TEST_F(TempFixture, AStaleDirectoryIsEmptiedWithoutFollowingItsLinks) {
  fs::create_directories(leaf + "/sub/deeper");
  ::chmod(parent.c_str(), 0700);
  ::chmod(leaf.c_str(), 0700);
  std::ofstream(leaf + "/sub/deeper/file") << "x";
  fs::create_directory_symlink(victim, leaf + "/link-to-victim");
  fs::create_directory_symlink(victim, leaf + "/sub/link");
  ASSERT_TRUE(init());
  EXPECT_TRUE(fs::is_empty(leaf));
  EXPECT_TRUE(victimIntact());
  // Links planted while the run goes are removed as links at the end.
  fs::create_directory_symlink(victim, leaf + "/late-link");
  fs::create_symlink(victim + "/precious", leaf + "/file-link");
  EXPECT_TRUE(VMOptions::removeTempDirectory());
  EXPECT_FALSE(fs::exists(leaf));
  EXPECT_TRUE(victimIntact());
}

TEST_F(TempFixture, PlantedLevelsAreRefused) {
  struct Case {
    const char* what;
    void (*plant)(TempFixture&);
    bool atLeaf;
    const char* reason;
  };
  const Case cases[] = {
      {"parent is a link to another directory",
       [](TempFixture& f) { fs::create_directory_symlink(f.victim, f.parent); }, false,
       "not a directory"},
      {"parent is open to others",
       [](TempFixture& f) {
         fs::create_directory(f.parent);
         ::chmod(f.parent.c_str(), 0777);
       },
       false, "access mode is not 0700"},
      {"parent is a file", [](TempFixture& f) { std::ofstream(f.parent) << "x"; }, false,
       "not a directory"},
      {"leaf is a link to another directory",
       [](TempFixture& f) {
         fs::create_directory(f.parent);
         ::chmod(f.parent.c_str(), 0700);
         fs::create_directory_symlink(f.victim, f.leaf);
       },
       true, "not a directory"},
      {"leaf is group-readable",
       [](TempFixture& f) {
         fs::create_directory(f.parent);
         ::chmod(f.parent.c_str(), 0700);
         fs::create_directory(f.leaf);
         ::chmod(f.leaf.c_str(), 0750);
       },
       true, "access mode is not 0700"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(parent, ignored);
    fs::remove(parent, ignored);
    c.plant(*this);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(init()) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Unsafe temporary directory " + (c.atLeaf ? leaf : parent) + ": " + c.reason + "\n")
        << c.what;
    EXPECT_TRUE(victimIntact()) << c.what;
    EXPECT_TRUE(fs::is_directory(victim)) << c.what;
    // A refused directory is not the run's: nothing names it, and the exit
    // has nothing to remove (no warning), never going through a planted link.
    EXPECT_EQ(VMOptions::tempDirectory(), nullptr) << c.what;
    EXPECT_TRUE(VMOptions::removeTempDirectory()) << c.what;
    EXPECT_TRUE(victimIntact()) << c.what;
  }
}

TEST(TempDirectory, LibraryPathStartsWithTheTemporaryDirectory) {
  char pattern[] = "/tmp/qvm-libpath-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  VMOptions::setTempRootForTesting(root.c_str());
  const char* old = std::getenv("LD_LIBRARY_PATH");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("LD_LIBRARY_PATH", "/opt/lib", 1);
  ASSERT_TRUE(VMOptions::initTempDirectory(&VMOptions::properties()));
  ASSERT_TRUE(VMOptions::prependTempDirToLibraryPath());
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")),
            std::string(VMOptions::tempDirectory()) + "/:/opt/lib");
  ::unsetenv("LD_LIBRARY_PATH");
  ASSERT_TRUE(VMOptions::prependTempDirToLibraryPath());
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")),
            std::string(VMOptions::tempDirectory()) + "/");
  if (old != nullptr) {
    ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  } else {
    ::unsetenv("LD_LIBRARY_PATH");
  }
  EXPECT_TRUE(VMOptions::removeTempDirectory());
  VMOptions::setTempRootForTesting(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace
