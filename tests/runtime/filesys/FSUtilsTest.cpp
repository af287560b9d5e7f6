// Reading text files whole and canonicalising paths of existing files.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/filesys/FSUtils.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::filesys {
namespace {

using os::testing::TempTree;
using util::BStringBuffer;

TEST(FSUtilsReadTextFile, ReadsTheWholeTextWhateverItsSize) {
  TempTree tree;
  std::string big;
  // Lines are added until the text reaches 10000 characters, well beyond the lengths around 1024
  // that the list also covers.
  for (int i = 0; big.size() < 10000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string sizes[] = {
      "", "x", std::string(1023, 'a'), std::string(1024, 'b'), std::string(1025, 'c'), big};
  for (const std::string& content : sizes) {
    const std::string path = tree.file("text", content);
    BStringBuffer out;
    // Text already in the buffer must be replaced, not appended to; the empty file shows this too,
    // since its result has to be empty.
    out.append("stale");
    ASSERT_TRUE(FSUtils::readTextFile(path.c_str(), out)) << content.size();
    EXPECT_EQ(std::string(out.chars(), static_cast<size_t>(out.getLen())), content);
    // The terminator stands just past the counted length, so chars() can also be used as a C
    // string.
    EXPECT_EQ(out.chars()[out.getLen()], '\0');
    out.free();
  }
}

TEST(FSUtilsReadTextFile, UnreadableFilesAnswerFalse) {
  TempTree tree;
  const std::string dir = tree.dir("dir");
  // Neither path gives text: one does not exist, the other is a directory.
  for (const std::string& path : {tree.path("missing"), dir}) {
    BStringBuffer out;
    EXPECT_FALSE(FSUtils::readTextFile(path.c_str(), out)) << path;
    out.free();
  }
  // A file that opens but cannot be read: a directory is refused at open, so
  // use a file whose reads fail.
  BStringBuffer out;
  // Opening this file for reading works, but a read at offset 0 fails because no memory is mapped
  // at address 0. A failed read must therefore not pass for an empty file.
  EXPECT_FALSE(FSUtils::readTextFile("/proc/self/mem", out));
  out.free();
}

TEST(FSUtilsCanonicalize, ExistingPathsAgreeWithRealpathAndMissingOnesFail) {
  TempTree tree;
  tree.file("real/file", "");
  // The link target is relative, so it resolves against the link's own directory: link/file is
  // real/file.
  tree.link("link", "real");
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {tree.path("link/file"), true},
      {tree.path("link/./../real//file"), true},
      {tree.path("link"), true},
      {"/", true},
      {tree.path("link/missing"), false},
      {tree.path("missing/../real/file"), true},  // ".." is removed as text
      {"/" + std::string(5000, 'x'), false},
  };
  for (const Case& c : cases) {
    BStringBuffer out;
    // Seeds the buffer to check both outcomes: success replaces the text, failure leaves it as it
    // was.
    out.append("untouched");
    // The long path is cut to 60 characters to keep a failure message readable.
    EXPECT_EQ(FSUtils::canonicalize(c.path.c_str(), out), c.exists) << c.path.substr(0, 60);
    if (c.exists) {
      // With -m, realpath accepts missing components, so it also gives an answer for
      // missing/../real/file.
      EXPECT_EQ(out.chars(),
                os::testing::shellOutput("realpath -m -- " + os::testing::shellQuote(c.path)));
    } else {
      EXPECT_STREQ(out.chars(), "untouched");
    }
    out.free();
  }
}

}  // namespace
}  // namespace qkrn::filesys

namespace qkrn::filesys {
namespace {

using os::testing::shellOutput;
using os::testing::shellQuote;
using os::testing::TempTree;
using util::BStringBuffer;

// Running find from inside the root yields relative names, so trees in different temporary
// directories compare equal. Sorting by byte value removes the dependence on directory order and
// locale.
std::string listing(const std::string& root) {
  return shellOutput("cd " + shellQuote(root) + " && find . | LC_ALL=C sort");
}

TEST(FSUtilsCreateDirectories, AgreesWithJavaFileMkdirs) {
  TempTree ours, theirs;
  // Both trees start out identical, and each implementation then changes its own.
  for (TempTree* t : {&ours, &theirs}) {
    t->dir("exists");
    t->file("file", "x");
    t->link("link", "exists");
  }
  // The order matters, since each case sees what earlier ones created: the first new/a/b answers
  // true, its repetition false because it exists by then, and new/a false as well.
  const std::vector<std::string> cases = {"new/a/b",   "new/a/b",     "new/a",  "file/sub",
                                          "file",      "link/deep/x", "exists", "new/a/b/",
                                          "exists//c", "link"};
  std::string javaArgs;
  // All paths go to one Java process in the same order, so its printed lines match the answers
  // collected below one for one.
  for (const std::string& c : cases) javaArgs += " " + shellQuote(theirs.path(c));
  // Error output is merged in, so a failure to start Java shows up in the comparison instead of as
  // missing text.
  const std::string java =
      shellOutput("java " + shellQuote(std::string(QVM_FILESYS_TEST_DIR) + "/Mkdirs.java") +
                  javaArgs + " 2>&1");
  std::string answers;
  for (const std::string& c : cases) {
    answers += FSUtils::createDirectories(ours.path(c).c_str(), true) ? "true\n" : "false\n";
  }
  // shellOutput returns its text without the final newline, so the last one is dropped here as
  // well.
  answers.pop_back();
  EXPECT_EQ(answers, java);
  // Equal answers are not enough: a call could answer false and still leave a partial path behind,
  // which the listings would reveal.
  EXPECT_EQ(listing(ours.root()), listing(theirs.root()));
  // Without mustCreate, an existing directory answers true as well; a path
  // through a regular file still fails and creates nothing below it.
  EXPECT_TRUE(FSUtils::createDirectories(ours.path("new/a/b").c_str(), false));
  EXPECT_FALSE(FSUtils::createDirectories(ours.path("file/x/y").c_str(), false));
  // The empty path names nothing to create: that counts as success when existence suffices and as
  // failure when a directory must be made.
  EXPECT_TRUE(FSUtils::createDirectories("", false));
  EXPECT_FALSE(FSUtils::createDirectories("", true));
}

TEST(FSUtilsRemoveDirectory, RemovesLinksButNotTheirTargets) {
  TempTree tree;
  tree.file("outside/keep", "k");
  tree.file("victim/a/b/c", "x");
  // One link leads to a directory with contents, the other to nothing. Both must be removed as
  // entries: following the first would delete outside/keep, and looking up the second through its
  // target would find nothing.
  tree.link("victim/a/to-outside", tree.path("outside"));
  tree.link("victim/dangling", tree.path("missing"));
  EXPECT_TRUE(FSUtils::removeDirectory(tree.path("victim").c_str()));
  struct stat st;
  // lstat looks at the entry itself and does not follow a link.
  EXPECT_NE(::lstat(tree.path("victim").c_str(), &st), 0);
  EXPECT_EQ(shellOutput("cat " + shellQuote(tree.path("outside/keep"))), "k");
  EXPECT_TRUE(FSUtils::removeDirectory(tree.path("victim").c_str()));  // absent: true
  // clearDirectory empties but keeps the directory.
  tree.file("full/x/y", "1");
  EXPECT_TRUE(FSUtils::clearDirectory(tree.path("full").c_str()));
  EXPECT_EQ(listing(tree.path("full")), ".");
  // Unlike removeDirectory, which answers true for an absent directory, clearing needs one to be
  // there.
  EXPECT_FALSE(FSUtils::clearDirectory(tree.path("nothing").c_str()));
}

// The path itself a link to a directory: the link goes, its target's
// contents stay; clearing through a link is refused.
TEST(FSUtilsRemoveDirectory, ALinkGivenAsTheDirectoryIsRemovedAsALink) {
  TempTree tree;
  tree.file("outside/keep", "k");
  tree.file("outside/inner/deep", "d");
  tree.link("link", tree.path("outside"));
  // Clearing is tried first, while the link still exists; the refusal must leave the link in place
  // for the removal that follows.
  EXPECT_FALSE(FSUtils::clearDirectory(tree.path("link").c_str()));
  EXPECT_TRUE(FSUtils::removeDirectory(tree.path("link").c_str()));
  struct stat st;
  // stat would fail as well if the link were left dangling, so only lstat shows that the link
  // itself is gone.
  EXPECT_NE(::lstat(tree.path("link").c_str(), &st), 0);
  // The full listing proves that neither call reached the nested file or the direct one through
  // the link.
  EXPECT_EQ(listing(tree.path("outside")), ".\n./inner\n./inner/deep\n./keep");
  // A trailing slash names the same entry.
  tree.file("plain/x", "1");
  EXPECT_TRUE(FSUtils::removeDirectory((tree.path("plain") + "/").c_str()));
  EXPECT_NE(::lstat(tree.path("plain").c_str(), &st), 0);
}

// A directory of the tree swapped for a link to another directory while
// the removal runs (renameat2 exchanging the two, as fast as it can): the
// walk opens every level below its parent without following a link and
// removes every entry relative to its directory's descriptor, so nothing in
// the other directory is touched, whatever the timing.
TEST(FSUtilsRemoveDirectory, ADirectorySwappedForALinkIsNeverEntered) {
  TempTree tree;
  // The other directory holds the same names as the swapped one: a removal
  // by path through the link would take them.
  std::filesystem::create_directories(tree.path("outside"));
  for (int i = 0; i < 40; ++i) std::ofstream(tree.path("outside/f" + std::to_string(i))) << "k";
  const std::string victim = tree.path("victim");
  constexpr int kRounds = 300;
  // The outcome depends on where in the walk a swap lands, so the race is repeated with a fresh
  // victim each round.
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::create_directories(victim + "/sub");
    for (int i = 0; i < 40; ++i) std::ofstream(victim + "/sub/f" + std::to_string(i)) << "x";
    std::filesystem::create_directory_symlink(tree.path("outside"), victim + "/spare");
    // Opened before the removal starts, so the exchanges name sub and spare relative to this
    // descriptor and do not look up the victim's path again.
    const int victimFd = ::open(victim.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(victimFd, 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      // Relaxed order is enough, as the flag carries no other data. Once either name is gone the
      // exchange simply fails, and the loop goes on until the flag is set.
      while (!done.load(std::memory_order_relaxed)) {
        ::syscall(SYS_renameat2, victimFd, "sub", victimFd, "spare", RENAME_EXCHANGE);
      }
    });
    // The answer is not checked, because a swap in the middle of the walk may legitimately make
    // the removal fail; what counts is the other directory.
    FSUtils::removeDirectory(victim.c_str());
    done.store(true);
    // Joined before the descriptor is closed, so the thread never issues a rename on a closed or
    // reused number.
    swapper.join();
    ::close(victimFd);
    // Counts the entries left in the other directory; a single deletion through the link would
    // make it 39.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(tree.path("outside")),
                            std::filesystem::directory_iterator()),
              40)
        << "round " << round;
    // Clears what an interrupted removal left, without throwing. A leftover spare would make
    // create_directory_symlink throw in the next round.
    std::error_code ignored;
    std::filesystem::remove_all(victim, ignored);
  }
}

TEST(FSUtilsRemoveDirectory, AnUndeletableEntryAnswersFalse) {
  // Root bypasses directory permissions, so the removal would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete anything";
  TempTree tree;
  tree.file("locked/inner/f", "x");
  // Deleting a file needs write permission on its directory, not on the file: 0500 still lets the
  // walk list and enter inner but not unlink f.
  ASSERT_EQ(::chmod(tree.path("locked/inner").c_str(), 0500), 0);
  EXPECT_FALSE(FSUtils::removeDirectory(tree.path("locked").c_str()));
  EXPECT_EQ(::access(tree.path("locked/inner/f").c_str(), F_OK), 0);
}

TEST(FSUtilsSearchPath, FindsTheFirstElementThatHasTheName) {
  TempTree tree;
  tree.file("one/tool");
  tree.file("two/tool");
  tree.file("two/other");
  struct Case {
    std::string list, name;
    bool found;
    std::string path;
  } cases[] = {
      {tree.path("none") + ":" + tree.path("one") + ":" + tree.path("two"), "tool", true,
       tree.path("one/tool")},
      {tree.path("one/") + ":" + tree.path("two"), "other", true, tree.path("two/other")},
      {tree.path("one"), "other", false, ""},
      // An empty element tries the name as it is.
      {"", tree.path("two/other"), true, tree.path("two/other")},
      {tree.path("none") + ":", tree.path("one/tool"), true, tree.path("one/tool")},
  };
  for (const Case& c : cases) {
    BStringBuffer out;
    // The old text must go even when nothing is found: that case expects an empty buffer.
    out.append("stale");
    EXPECT_EQ(FSUtils::searchPath(c.list.c_str(), c.name.c_str(), out), c.found) << c.list;
    EXPECT_EQ(out.chars(), c.path) << c.list;
    out.free();
  }
}

TEST(FSUtilsUniqueNames, NumbersFollowTheBareNameAndTheTempDirectoryIsPrivate) {
  TempTree tree;
  const std::string dir = tree.dir("u");
  // With a zero umask the mode bits seen below are exactly those requested. The mask belongs to
  // the whole process, so the old one is put back later.
  const mode_t old = ::umask(0);
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    BStringBuffer out;
    // The second round asks for a directory, the other two for files. Each call creates its entry,
    // so the next finds the name taken and moves on: a.b, a1.b, a2.b.
    EXPECT_TRUE(FSUtils::makeUniqueName_gc_aware(dir.c_str(), "a", ".b", i == 1, out));
    made.emplace_back(out.chars());
    out.free();
  }
  EXPECT_EQ(made, (std::vector<std::string>{dir + "/a.b", dir + "/a1.b", dir + "/a2.b"}));
  struct stat st;
  ASSERT_EQ(::stat(made[1].c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  ASSERT_EQ(::stat(made[2].c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  BStringBuffer out;
  // The first result is a regular file, so using it as the parent directory has to fail.
  EXPECT_FALSE(FSUtils::makeUniqueName_gc_aware(made[0].c_str(), "a", "", false, out));
  // The run's temporary directory: /tmp/vex<pid>.tmp[N], 0700 even under
  // umask 0.
  ASSERT_TRUE(FSUtils::makeTempFileName_gc_aware(out));
  ::umask(old);
  const std::string temp = out.chars();
  const std::string prefix = "/tmp/vex" + std::to_string(::getpid()) + ".tmp";
  EXPECT_EQ(temp.substr(0, prefix.size()), prefix);
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(FSUtils::removeDirectory(temp.c_str()));
  out.free();
}

TEST(FSUtilsUserTempPath, NamesTheUserAndTheExecutable) {
  BStringBuffer out;
  EXPECT_TRUE(FSUtils::makeUserTempPath(out));
  // The process id is spelled out because /proc/self, expanded in the shell's command, would name
  // readlink and not this test program.
  const std::string exe =
      shellOutput("basename " +
                  shellQuote(shellOutput("readlink /proc/" + std::to_string(::getpid()) + "/exe")));
  EXPECT_EQ(out.chars(), "/tmp/" + shellOutput("id -un") + "-" + exe);
  out.free();
}

// Only a dot after the last slash starts an extension, and only the last such dot counts: /a.b/c
// is unchanged and c.tar.gz loses .gz. For libzip.so the directory, the extension and then the
// leading lib go, leaving zip; in mylib the lib is not leading and stays.
TEST(FSUtilsTrimming, BuffersLoseTheNamedParts) {
  struct Case {
    void (*op)(BStringBuffer&) noexcept;
    const char* input;
    const char* output;
  } cases[] = {
      {FSUtils::removeLastComponent, "/a/b", "/a"},
      {FSUtils::removeLastComponent, "/a", ""},
      {FSUtils::removeLastComponent, "a", ""},
      {FSUtils::stripDirectory, "/x/y.z", "y.z"},
      {FSUtils::stripDirectory, "plain", "plain"},
      {FSUtils::stripDirectory, "dir/", ""},
      {FSUtils::removeExtension, "/a.b/c", "/a.b/c"},
      {FSUtils::removeExtension, "/a/c.tar.gz", "/a/c.tar"},
      {FSUtils::removeExtension, "c.d", "c"},
      {FSUtils::baseNameWithoutExtension, "/usr/lib/libzip.so", "zip"},
      {FSUtils::baseNameWithoutExtension, "lib.so", ""},
      {FSUtils::baseNameWithoutExtension, "/x/libfoo", "foo"},
      {FSUtils::baseNameWithoutExtension, "/x/mylib.so", "mylib"},
  };
  for (const Case& c : cases) {
    BStringBuffer b;
    b.append(c.input);
    c.op(b);
    EXPECT_STREQ(b.chars(), c.output) << c.input;
    // The stored length must shrink along with the text, or a later append would land in the wrong
    // place.
    EXPECT_EQ(b.getLen(), static_cast<int32_t>(std::strlen(c.output)));
    b.free();
  }
}

TEST(FSUtilsReadFileBytes, ReadsWholeFilesOnly) {
  TempTree tree;
  std::string content(70000, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values, zero bytes included, so the
  // length cannot be found by looking for a terminator.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  for (const std::string& c : {std::string(), std::string("a"), content}) {
    const std::string path = tree.file("bytes", c);
    FileBytes bytes;
    ASSERT_TRUE(FSUtils::readFileBytes_gc_aware(path.c_str(), bytes));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data), bytes.length), c);
    bytes.release();
  }
  FileBytes none;
  EXPECT_FALSE(FSUtils::readFileBytes_gc_aware(tree.path("missing").c_str(), none));
  EXPECT_FALSE(FSUtils::readFileBytes_gc_aware(tree.dir("directory").c_str(), none));
  // Failed reads leave the holder empty, so there is nothing to release here.
  EXPECT_EQ(none.data, nullptr);
}

TEST(FSUtilsReadFully, ShortFilesAnswerFalseWithTheReason) {
  TempTree tree;
  const int fd = ::open(tree.file("short", "abc").c_str(), O_RDONLY);
  char buffer[8];
  // A request for zero bytes succeeds without moving the file position, and the error holder may
  // be null.
  EXPECT_TRUE(FSUtils::readFully(fd, buffer, 0, nullptr));
  // Takes two of the three bytes, so the next request for two finds one and answers false.
  EXPECT_TRUE(FSUtils::readFully(fd, buffer, 2, nullptr));
  EXPECT_FALSE(FSUtils::readFully(fd, buffer, 2, nullptr));  // one byte left
  ::close(fd);
  os::OSErrorInfo info;
  // The descriptor is closed by now, so the read itself fails and its errno, EBADF, is handed over
  // through info.
  EXPECT_FALSE(FSUtils::readFully(fd, buffer, 1, &info));
  EXPECT_EQ(info.get(), EBADF);
}

TEST(FSUtilsFlags, AttributeSetsBecomeJavaIoFlags) {
  // Without bit 0x01 the result is 0, whatever else is set (0xFE). With it, the result is 1 plus 4
  // for 0x02, 2 for 0x80 and 8 for 0x10: 0x93 gives 1 + 4 + 2 + 8 = 15. Bit 0x08 adds nothing, so
  // 0x0B equals 0x03.
  const std::pair<uint32_t, int32_t> cases[] = {
      {0x00, 0}, {0xFE, 0}, {0x01, 1}, {0x03, 5}, {0x81, 3}, {0x11, 9}, {0x93, 15}, {0x0B, 5},
  };
  for (auto [attributes, flags] : cases) {
    EXPECT_EQ(FSUtils::toJavaIoFlags(attributes), flags) << attributes;
  }
  // 0x03 differs from 0x01 by bit 0x02 alone, so that bit is what makes a mode more than
  // read-only.
  EXPECT_TRUE(FSUtils::isReadOnlyMode(0x81));
  EXPECT_TRUE(FSUtils::isReadOnlyMode(0x01));
  EXPECT_FALSE(FSUtils::isReadOnlyMode(0x03));
}

}  // namespace
}  // namespace qkrn::filesys
