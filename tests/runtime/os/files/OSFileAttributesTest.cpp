// Path-level operations: attributes, times, permissions, the current
// directory and path text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;
using util::BStringBuffer;

TEST(OSFileAttributes, BitsFollowTypeAndAccess) {
  TempTree tree;
  const std::string dir = tree.dir("d");
  const std::string file = tree.file("f", "abc");
  const std::string script = tree.file("s", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0500);
  const std::string readOnly = tree.file("r", "x");
  ::chmod(readOnly.c_str(), 0444);
  // Mode bits do not stop root from reading or writing, so the write bit is expected even for 0500
  // and 0444. Execution is different: root too needs at least one execute bit, which is why the
  // plain files never expect ATTR_EXECUTABLE.
  const bool root = ::geteuid() == 0;  // root may write anything

  struct Case {
    std::string path;
    // A missing path gives 0, while /dev/null has the exists bit but neither the regular nor the
    // directory bit, as it is a device.
    uint32_t bits;
  } cases[] = {
      {dir, 0x4F},
      {file, ATTR_EXISTS | ATTR_REGULAR | ATTR_READABLE | ATTR_WRITABLE},
      {script,
       ATTR_EXISTS | ATTR_REGULAR | ATTR_READABLE | ATTR_EXECUTABLE | (root ? ATTR_WRITABLE : 0u)},
      {readOnly, ATTR_EXISTS | ATTR_REGULAR | ATTR_READABLE | (root ? ATTR_WRITABLE : 0u)},
      {"/dev/null", ATTR_EXISTS | ATTR_READABLE | ATTR_WRITABLE},
      {tree.path("missing"), 0},
  };
  for (const Case& c : cases) {
    // The three queries have to agree: exists is true exactly when some bit is set, and
    // isDirectory follows the directory bit alone.
    EXPECT_EQ(OSFile::getAttributes(c.path.c_str()), c.bits) << c.path;
    EXPECT_EQ(OSFile::exists(c.path.c_str()), c.bits != 0) << c.path;
    EXPECT_EQ(OSFile::isDirectory(c.path.c_str()), (c.bits & ATTR_DIRECTORY) != 0) << c.path;
  }
  EXPECT_EQ(OSFile::getLength(file.c_str()), 3);
  // A missing file gives -1, which keeps it apart from an empty file of length 0.
  EXPECT_EQ(OSFile::getLength(tree.path("missing").c_str()), -1);
}

TEST(OSFileAttributes, ModificationTimesCountWholeSecondsAndKeepTheAccessTime) {
  TempTree tree;
  const std::string file = tree.file("f");
  // Modified at 10.750 s, accessed at 5.5 s.
  struct timespec times[2] = {{5, 500000000}, {10, 750000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The result is in milliseconds, but the fraction is dropped: 10.750 s gives 10000, not 10750.
  EXPECT_EQ(OSFile::getLastModified(file.c_str()), 10000);

  // Setting does keep milliseconds: 1234 becomes 1 s and 234,000,000 ns. The result is read with
  // stat because getLastModified would hide the fraction.
  ASSERT_TRUE(OSFile::setLastModified(file.c_str(), 1234));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1);
  EXPECT_EQ(st.st_mtim.tv_nsec, 234000000);
  EXPECT_EQ(st.st_atim.tv_sec, 5);
  EXPECT_EQ(st.st_atim.tv_nsec, 0) << "the access time loses its sub-second part";

  // For a missing file the time is 0, the same value as for a file modified at the epoch; only the
  // setter reports the failure as such.
  EXPECT_EQ(OSFile::getLastModified(tree.path("missing").c_str()), 0);
  EXPECT_FALSE(OSFile::setLastModified(tree.path("missing").c_str(), 1000));
}

TEST(OSFileAttributes, PermissionsAreRebuiltFromTheAccessKinds) {
  // The new mode depends on the old one as well as on the requested kinds. From 0640 with all
  // three kinds, the group, which could read, gains execute but not write, and others, who had
  // nothing, still get nothing: 0750. A kind that is not requested disappears for everyone, so
  // 0755 with read alone becomes 0444.
  struct Case {
    mode_t before;
    uint32_t bits;
    mode_t after;
  } cases[] = {
      {0755, ATTR_READABLE, 0444},
      {0755, ATTR_READABLE | ATTR_WRITABLE | ATTR_EXECUTABLE, 0755},
      {0600, ATTR_READABLE | ATTR_EXECUTABLE, 0500},
      {0640, ATTR_READABLE | ATTR_WRITABLE | ATTR_EXECUTABLE, 0750},
      {0666, ATTR_WRITABLE, 0222},
      {04755, ATTR_READABLE | ATTR_EXECUTABLE, 0555},  // set-user-id is cleared
      {0777, 0, 0},
  };
  TempTree tree;
  const std::string file = tree.file("f");
  for (const Case& c : cases) {
    // All cases share one file, so each sets its starting mode first; chmod, unlike file creation,
    // is not subject to the umask.
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    EXPECT_TRUE(OSFile::setPermission(file.c_str(), c.bits));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 07777 keeps the set-id and sticky bits in view; with 0777 a surviving set-user-id
    // bit would go unnoticed.
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before << " with " << c.bits;
  }
  EXPECT_FALSE(OSFile::setPermission(tree.path("missing").c_str(), ATTR_READABLE));
}

TEST(OSFileAttributes, NamesAndDirectoriesChange) {
  TempTree tree;
  const std::string a = tree.file("a", "x");
  EXPECT_TRUE(OSFile::rename(a.c_str(), tree.path("b").c_str()));
  // The first rename took the name "a" away, so the same source now fails.
  EXPECT_FALSE(OSFile::rename(a.c_str(), tree.path("c").c_str()));
  // A fixed umask makes the expected 0755 independent of the environment. It is put back before
  // the first ASSERT, whose early return would otherwise leave the changed mask to later tests.
  const mode_t oldMask = ::umask(022);
  EXPECT_TRUE(OSFile::makeDirectory(tree.path("d").c_str()));
  ::umask(oldMask);
  struct stat st;
  ASSERT_EQ(::stat(tree.path("d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(OSFile::makeDirectory(tree.path("d").c_str()));
  tree.file("d/inside");
  // remove handles files and directories alike, but a directory has to be emptied first, hence the
  // order of these calls.
  EXPECT_FALSE(OSFile::remove(tree.path("d").c_str())) << "not empty";
  EXPECT_TRUE(OSFile::remove(tree.path("d/inside").c_str()));
  EXPECT_TRUE(OSFile::remove(tree.path("d").c_str()));
  EXPECT_TRUE(OSFile::remove(tree.path("b").c_str()));
}

TEST(OSFilePaths, NormalizeRemovesRepeatedAndTrailingSeparators) {
  // Only separators are touched: "." and ".." stay as written. A trailing separator goes unless it
  // is all that is left, so "///" becomes "/" and not the empty string.
  struct Case {
    const char* path;
    const char* normalized;
  } cases[] = {
      {"//a///b/", "/a/b"}, {"a//b/", "a/b"},         {"/", "/"}, {"", ""}, {"///", "/"},
      {"a", "a"},           {"./x/../y", "./x/../y"},
  };
  for (const Case& c : cases) {
    BStringBuffer out;
    EXPECT_TRUE(OSFile::normalizePath(c.path, out));
    EXPECT_STREQ(out.chars(), c.normalized) << c.path;
    out.free();
  }
}

TEST(OSFilePaths, SeparatorsAndRoots) {
  EXPECT_TRUE(OSFile::isAbsolute("/x"));
  EXPECT_FALSE(OSFile::isAbsolute("x/"));
  EXPECT_TRUE(OSFile::isAbsolute(u"/x"));
  EXPECT_FALSE(OSFile::isAbsolute(u""));
  // The result is not a count of characters: an absolute path gives 0 and a relative one -1.
  EXPECT_EQ(OSFile::rootLength("/a"), 0);
  EXPECT_EQ(OSFile::rootLength("a"), -1);
  EXPECT_EQ(OSFile::indexOfSeparator("ab/c/d"), 2);
  // The optional argument is the index where the search begins, while the result still counts from
  // the start of the string: from 3 the separator at 4 is found, from 5 none. A start beyond the
  // end gives -1.
  EXPECT_EQ(OSFile::indexOfSeparator("ab/c/d", 3), 4);
  EXPECT_EQ(OSFile::indexOfSeparator("ab/c/d", 5), -1);
  EXPECT_EQ(OSFile::indexOfSeparator("ab", 10), -1);
  EXPECT_EQ(OSFile::lastIndexOfSeparator("ab/c/d"), 4);
  EXPECT_EQ(OSFile::lastIndexOfSeparator("abc"), -1);
  // The loop goes one step past both ends of the valid range 0 to 3.
  for (int32_t mode = -1; mode <= 4; ++mode) {
    EXPECT_EQ(OSFile::isValidMode(mode), mode >= 0 && mode <= 3) << mode;
  }
}

// Changes the current directory for the test's duration.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) {
    // The old directory has to be saved before the change. The current directory belongs to the
    // whole process, and a constructor cannot use ASSERT, so a failure aborts instead of letting
    // the test run in the wrong place.
    if (::getcwd(saved_, sizeof saved_) == nullptr) std::abort();
    if (::chdir(path.c_str()) != 0) std::abort();
  }
  ~InDirectory() { (void)!::chdir(saved_); }

 private:
  char saved_[PATH_MAX];
};

TEST(OSFilePaths, CurrentDirectoryLongerThanTheBufferIsReadWhole) {
  TempTree tree;
  // About 3,000 bytes: longer than the buffer's 1,024 inline bytes twice over.
  std::string relative;
  // Each component is 99 letters and a slash, so 30 of them make 3,000 bytes. A component stays
  // below the 255-byte name limit, and the whole leaves room for the tree's root under PATH_MAX.
  for (int i = 0; i < 30; ++i) relative += std::string(99, static_cast<char>('a' + i % 26)) + "/";
  const std::string deep = tree.dir(relative);
  // Declared after the tree, this object is destroyed first, so the process has left the directory
  // before the tree goes away.
  InDirectory inside(deep);

  BStringBuffer cwd;
  OSErrorInfo info;
  ASSERT_TRUE(OSFile::getCurrentDirectory(cwd, &info));
  // deep ends with the slash of its last component and the reported directory does not, hence the
  // added "/" here and the size less one below.
  EXPECT_EQ(std::string(cwd.chars()) + "/", deep);
  EXPECT_EQ(cwd.getLen(), static_cast<int32_t>(deep.size() - 1));

  BStringBuffer absolute;
  ASSERT_TRUE(OSFile::getAbsolutePath("x/y", absolute, &info));
  EXPECT_EQ(std::string(absolute.chars()), deep + "x/y");
  // The buffer still holds the long result of the previous call; an absolute path has to replace
  // it, not be appended to it.
  ASSERT_TRUE(OSFile::getAbsolutePath("/abs", absolute, &info));
  EXPECT_STREQ(absolute.chars(), "/abs");
  cwd.free();
  absolute.free();
}

TEST(OSFilePaths, ARemovedCurrentDirectoryIsReportedThroughTheErrorInfo) {
  TempTree tree;
  const std::string gone = tree.dir("gone");
  InDirectory inside(gone);
  // Linux allows removing the current directory. The process stays in it, but it no longer has a
  // path, so looking that path up fails with ENOENT.
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  BStringBuffer out;
  OSErrorInfo info;
  EXPECT_FALSE(OSFile::getCurrentDirectory(out, &info));
  EXPECT_EQ(info.get(), ENOENT);
  EXPECT_FALSE(OSFile::getAbsolutePath("x", out, &info));
  EXPECT_FALSE(OSFile::changeDirectory(tree.path("missing").c_str(), &info));
  EXPECT_EQ(info.get(), ENOENT);
  out.free();
}

}  // namespace
}  // namespace qkrn::os
