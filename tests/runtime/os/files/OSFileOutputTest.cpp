// The open of the files the kernel writes (OSFile::openOutputFile), in a
// directory of the user's and in a sticky directory that others may write
// to (as /tmp): a fresh or own file is used and truncated; a planted link,
// a FIFO, another user's file, a hard link and a directory are refused
// without touching what they lead to, and the open never blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Plant {
  const char* what;
  // Plants at path what the case needs; target is a file outside.
  void (*plant)(const std::string& path, const std::string& target);
  bool rootOnly;
};

const Plant kRefused[] = {
    {"a link to a file",
     [](const std::string& path, const std::string& target) {
       ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
     },
     false},
    {"a dangling link",
     [](const std::string& path, const std::string& target) {
       ASSERT_EQ(::symlink((target + ".absent").c_str(), path.c_str()), 0);
     },
     false},
    {"a FIFO with no reader",
     [](const std::string& path, const std::string&) {
       ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
     },
     false},
    {"a hard link to a file",
     [](const std::string& path, const std::string& target) {
       ASSERT_EQ(::link(target.c_str(), path.c_str()), 0);
     },
     false},
    {"a directory",
     [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
     false},
    {"another user's file",
     [](const std::string& path, const std::string&) {
       std::ofstream(path) << "theirs";
       ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
       ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
     },
     true},
};

void expectRefusals(const std::string& directory) {
  for (const Plant& p : kRefused) {
    if (p.rootOnly && ::geteuid() != 0) continue;
    const std::string target = directory + "/../target-" + std::to_string(&p - kRefused);
    std::ofstream(target) << "precious";
    const std::string path = directory + "/vex.properties.dump";
    p.plant(path, target);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0) << p.what;
    OSErrorInfo info;
    const int32_t fd = OSFile::openOutputFile(path.c_str(), &info);
    EXPECT_LT(fd, 0) << p.what;
    if (fd >= 0) ::close(fd);
    EXPECT_NE(info.get(), 0) << p.what;
    EXPECT_EQ(contents(target), "precious") << p.what;
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0) << p.what << ": the planted entry went";
    EXPECT_EQ(after.st_ino, before.st_ino) << p.what;
    EXPECT_EQ(after.st_mode, before.st_mode) << p.what;
    if (std::string(p.what) == "another user's file") {
      EXPECT_EQ(contents(path), "theirs");
    }
    if (S_ISDIR(after.st_mode)) {
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
}

TEST(OSFileOutput, AFreshFileIsMadeWithTheUmasksMode) {
  TempTree tree;
  const mode_t old = ::umask(022);
  for (const std::string& directory : {tree.dir("own"), tree.dir("sticky")}) {
    if (directory == tree.path("sticky")) {
      ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
    }
    const std::string path = directory + "/vex.timings.log";
    const int32_t fd = OSFile::openOutputFile(path.c_str(), nullptr);
    ASSERT_GE(fd, 0) << directory;
    EXPECT_TRUE(OSFile::write(fd, "report\n", 7, nullptr));
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_WRONLY);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << directory;
    EXPECT_EQ(contents(path), "report\n");
  }
  ::umask(old);
}

// An own file that is there already: truncated in place in the user's
// directory; in a sticky directory removed and made anew (O_EXCL).
TEST(OSFileOutput, AnOwnLeftoverIsTruncated) {
  TempTree tree;
  for (const std::string& directory : {tree.dir("own"), tree.dir("sticky")}) {
    const bool sticky = directory == tree.path("sticky");
    if (sticky) {
      ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
    }
    const std::string path = directory + "/vex.gc.heap";
    std::ofstream(path) << "an earlier run's long content";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int32_t fd = OSFile::openOutputFile(path.c_str(), nullptr);
    ASSERT_GE(fd, 0) << directory;
    EXPECT_TRUE(OSFile::write(fd, "new", 3, nullptr));
    ::close(fd);
    EXPECT_EQ(contents(path), "new") << directory;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    if (!sticky) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

TEST(OSFileOutput, PlantedEntriesAreRefusedInTheUsersDirectory) {
  TempTree tree;
  expectRefusals(tree.dir("own"));
}

TEST(OSFileOutput, PlantedEntriesAreRefusedInASharedStickyDirectory) {
  TempTree tree;
  const std::string directory = tree.dir("sticky");
  ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
  expectRefusals(directory);
}

}  // namespace
}  // namespace qkrn::os
