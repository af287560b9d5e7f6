// The run's temporary directory: made 0700 at both levels, an existing level
// checked (a real directory of the real user with mode 0700), a stale
// directory emptied, and the whole removed without following links; a
// refused level replaced by a private directory, dead runs' directories
// removed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Runs the setup and removal of the temporary directory inside a throwaway root, so that hostile
// or stale layouts can be built without touching the real one. Below the root lies a level per
// user, and below that a level per process, named by its pid. Links planted in the tests lead to a
// separate victim directory holding one file, whose survival shows that no link was followed. A
// test prepares a layout, calls init(), looks at the result and then removes the directory; the
// fixture's destructor lifts the root override and deletes the rest.
struct TempFixture : ::testing::Test {
  std::string root;
  std::string parent;
  std::string leaf;
  std::string victim;

  TempFixture() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/qvm-tempdir-XXXXXX";
    root = ::mkdtemp(pattern);
    // These two names must match the ones initTempDirectory builds, or the tests would plant their
    // levels where nobody looks.
    parent = root + "/corvantis-vex-" + userName();
    leaf = parent + "/vex-" + std::to_string(::getpid());
    victim = root + "/victim";
    fs::create_directory(victim);
    std::ofstream(victim + "/precious") << "keep";
    VMOptions::setTempRootForTesting(root.c_str());
  }
  ~TempFixture() override {
    VMOptions::setTempRootForTesting(nullptr);
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the process.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static std::string userName() {
    const char* name = std::getenv("USER");
    struct passwd* pw = ::getpwuid(::getuid());
    // The password database comes first; USER counts only when the user has no entry there.
    return pw != nullptr ? pw->pw_name : (name != nullptr ? name : "");
  }
  bool victimIntact() const { return fs::exists(victim + "/precious"); }
  static unsigned mode(const std::string& path) {
    // lstat describes a link itself, not its target. The zeroed structure makes a missing path
    // read as mode 0, which fails a check for 0700.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  bool init() { return VMOptions::initTempDirectory(&VMOptions::properties()); }
};

TEST_F(TempFixture, BothLevelsAreMadePrivateWhateverTheUmask) {
  // With a umask of 0 nothing is masked out, so 0700 can come only from the mode the code itself
  // asks for. The umask belongs to the whole process and is put back afterwards.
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
  // The leaf carries this process's own pid, as if an earlier process with the same number had
  // left it behind. Both levels are then set to 0700 explicitly, since any other mode would have
  // them refused instead of emptied.
  fs::create_directories(leaf + "/sub/deeper");
  ::chmod(parent.c_str(), 0700);
  ::chmod(leaf.c_str(), 0700);
  std::ofstream(leaf + "/sub/deeper/file") << "x";
  // One link at the top and one further down, so that both the first level and the recursion meet
  // one.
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

// TMPDIR unset for the fixture's lifetime, or set to the given directory.
struct TmpdirScope {
  std::string saved;
  // Tells an unset variable from an empty one, so that the destructor restores exactly the state
  // found.
  bool had;
  explicit TmpdirScope(const char* value) {
    const char* old = std::getenv("TMPDIR");
    had = old != nullptr;
    if (had) saved = old;
    if (value != nullptr) {
      ::setenv("TMPDIR", value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~TmpdirScope() {
    if (had) {
      ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
};

// A planted level is refused and never entered; the run goes on in a fresh
// private directory (mkdtemp, 0700) with one warning, and that directory
// goes at the exit while the planted one stays as it was.
TEST_F(TempFixture, PlantedLevelsAreRefusedForAPrivateDirectory) {
  struct Case {
    const char* what;
    void (*plant)(TempFixture&);
    // Says which level was planted, and so which path the warning must name and which one must
    // survive.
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
      {"parent is another user's",
       [](TempFixture& f) {
         fs::create_directory(f.parent);
         ::chmod(f.parent.c_str(), 0700);
         // Giving a directory away needs privilege. Without it the case falls back to an open
         // mode, and the expected reason below is chosen by the effective user to match.
         if (::chown(f.parent.c_str(), 65534, 65534) != 0) ::chmod(f.parent.c_str(), 0777);
       },
       false, ::geteuid() == 0 ? "owned by another user" : "access mode is not 0700"},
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
  // With TMPDIR unset the private directory lands under the test root, which the prefix check
  // below relies on.
  TmpdirScope noTmpdir(nullptr);
  for (const Case& c : cases) {
    std::error_code ignored;
    // Clears what the previous case planted. A link is removed as a link, so the victim survives
    // this step too.
    fs::remove_all(parent, ignored);
    fs::remove(parent, ignored);
    c.plant(*this);
    // Taken before init() and without following links, for comparison with the state after
    // removal.
    const auto planted = fs::symlink_status(c.atLeaf ? leaf : parent);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(init()) << c.what;
    const std::string warning = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(VMOptions::tempDirectory(), nullptr) << c.what;
    const std::string own = VMOptions::tempDirectory();
    const std::string ownParent = fs::path(own).parent_path();
    // Comparing the whole text shows that the warning appears once and nothing else is printed.
    EXPECT_EQ(warning, "Warning: unsafe temporary directory " + (c.atLeaf ? leaf : parent) + ": " +
                           c.reason + "; using " + own + " instead\n")
        << c.what;
    // The private parent has the usual name plus "-" and a suffix, so it can sit beside the
    // refused level.
    EXPECT_EQ(ownParent.rfind(root + "/corvantis-vex-" + userName() + "-", 0), 0u) << own;
    EXPECT_EQ(fs::path(own).filename(), "vex-" + std::to_string(::getpid()));
    EXPECT_EQ(mode(ownParent), 0700u) << c.what;
    EXPECT_EQ(mode(own), 0700u) << c.what;
    EXPECT_TRUE(victimIntact()) << c.what;
    // The exit removes the private directory whole and leaves the planted
    // level as it was.
    EXPECT_TRUE(VMOptions::removeTempDirectory()) << c.what;
    // symlink_status makes even a dangling link count as present, where exists() on the path would
    // follow it and report nothing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ownParent))) << c.what;
    EXPECT_EQ(fs::symlink_status(c.atLeaf ? leaf : parent).type(), planted.type()) << c.what;
    EXPECT_TRUE(victimIntact()) << c.what;
    // Still a single entry: nothing was created in the victim through a link.
    EXPECT_EQ(std::distance(fs::directory_iterator(victim), fs::directory_iterator()), 1) << c.what;
  }
}

// The private directory goes where TMPDIR names, when it names a directory.
TEST_F(TempFixture, ThePrivateDirectoryGoesWhereTmpdirNames) {
  const std::string elsewhere = root + "/elsewhere";
  fs::create_directory(elsewhere);
  // A link in place of the parent forces the fallback; otherwise TMPDIR would not come into play
  // here.
  fs::create_directory_symlink(victim, parent);
  TmpdirScope tmpdir(elsewhere.c_str());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(init());
  ::testing::internal::GetCapturedStderr();
  const std::string own = VMOptions::tempDirectory();
  EXPECT_EQ(own.rfind(elsewhere + "/corvantis-vex-" + userName() + "-", 0), 0u) << own;
  EXPECT_TRUE(VMOptions::removeTempDirectory());
  // Both private levels are gone, unlike the ordinary parent, which stays for the user's other
  // runs.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(victimIntact());
}

// Run directories of the user's dead processes go at the next start,
// without following their links; a living process keeps its own.
TEST_F(TempFixture, DeadRunsDirectoriesAreRemoved) {
  // A child that exits at once yields the pid of a dead process. It must be reaped first, because
  // an unreaped child still exists as a zombie and its pid would look alive.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and stream buffers copied from the test process.
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::create_directory(parent);
  ::chmod(parent.c_str(), 0700);
  const std::string dead = parent + "/vex-" + std::to_string(child);
  // Process 1 lives as long as the system or container does, so its directory stands for a running
  // process.
  const std::string alive = parent + "/vex-1";
  // This name does not have the form of a run directory, so the cleanup must pass it by.
  const std::string other = parent + "/not-a-run";
  fs::create_directories(dead + "/sub");
  fs::create_directory_symlink(victim, dead + "/sub/link");
  fs::create_symlink(victim + "/precious", dead + "/file-link");
  fs::create_directory(alive);
  fs::create_directory(other);
  TmpdirScope noTmpdir(nullptr);
  ASSERT_TRUE(init());
  EXPECT_EQ(VMOptions::tempDirectory(), leaf);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dead)));
  EXPECT_TRUE(fs::is_directory(alive));
  EXPECT_TRUE(fs::is_directory(other));
  EXPECT_TRUE(victimIntact());
  EXPECT_TRUE(VMOptions::removeTempDirectory());
}

TEST(TempDirectory, LibraryPathStartsWithTheTemporaryDirectory) {
  char pattern[] = "/tmp/qvm-libpath-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  VMOptions::setTempRootForTesting(root.c_str());
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // A copy, because the setenv below may invalidate the text getenv pointed to. Afterwards the old
  // pointer is only compared with null.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("LD_LIBRARY_PATH", "/opt/lib", 1);
  ASSERT_TRUE(VMOptions::initTempDirectory(&VMOptions::properties()));
  ASSERT_TRUE(VMOptions::prependTempDirToLibraryPath());
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")),
            std::string(VMOptions::tempDirectory()) + "/:/opt/lib");
  ::unsetenv("LD_LIBRARY_PATH");
  // With the variable unset no colon may follow: the dynamic loader takes an empty element of the
  // list as the current directory.
  ASSERT_TRUE(VMOptions::prependTempDirToLibraryPath());
  EXPECT_EQ(std::string(std::getenv("LD_LIBRARY_PATH")),
            std::string(VMOptions::tempDirectory()) + "/");
  if (old != nullptr) {
    ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  } else {
    ::unsetenv("LD_LIBRARY_PATH");
  }
  // Removal comes while the root override still holds; only then is the override lifted and the
  // root deleted.
  EXPECT_TRUE(VMOptions::removeTempDirectory());
  VMOptions::setTempRootForTesting(nullptr);
  std::filesystem::remove_all(root);
}

}  // namespace
