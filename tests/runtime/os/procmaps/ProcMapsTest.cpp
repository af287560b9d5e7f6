/*
 * Tests the reading of memory maps at three levels: a single line, a walk over prepared text, and
 * a walk over the live process. A walk is opened on a stream or on the maps file, yields one
 * record per next() call, and finishes with an end or error record before it is closed. Records
 * point at the caller's path buffer, which is reused from step to step. Without paths, the walk
 * returns only private mappings that no file backs. Live results are compared with mappings made
 * here and with a separate, simpler reader.
 */
#include "runtime/os/ProcMaps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::os::ProcMaps;
using qkrn::util::BStringBuffer;
using Mapping = ProcMaps::Mapping;

constexpr uint32_t kPrivateRW =
    ProcMaps::PARSED | ProcMaps::PRIVATE | ProcMaps::READABLE | ProcMaps::WRITABLE;

// All records of a walk over the given text, the final end or error record
// included.
std::vector<Mapping> walkText(const std::string& text, bool withPaths, BStringBuffer* path,
                              std::vector<std::string>* paths = nullptr) {
  // The stream reads directly from the string's memory, so the text must outlive it; the cast only
  // satisfies the signature, since mode "r" never writes.
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ProcMaps it;
  ProcMaps::openStream(&it, stream, withPaths, path);
  std::vector<Mapping> records;
  for (;;) {
    Mapping m;
    ProcMaps::next(&m, &it);
    records.push_back(m);
    // The text is copied at once because the next step overwrites the shared buffer; the pointers
    // kept in the records do not preserve older paths.
    if (paths != nullptr) paths->push_back(m.path != nullptr ? m.path->chars() : "<null>");
    if (m.endsWalk()) break;
  }
  ProcMaps::close(&it);
  return records;
}

TEST(ProcMaps, PermissionsGiveTheirBits) {
  struct Case {
    const char* text;
    uint32_t flags;
  };
  // Sharing has no bit of its own: "---s" gives 0, and a shared mapping is known by the missing
  // PRIVATE bit.
  const Case cases[] = {
      {"---s", 0},
      {"---p", ProcMaps::PRIVATE},
      {"r--p", ProcMaps::READABLE | ProcMaps::PRIVATE},
      {"rw-s", ProcMaps::READABLE | ProcMaps::WRITABLE},
      {"r-xp", ProcMaps::READABLE | ProcMaps::EXECUTABLE | ProcMaps::PRIVATE},
      {"rwxp", ProcMaps::READABLE | ProcMaps::WRITABLE | ProcMaps::EXECUTABLE | ProcMaps::PRIVATE},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcMaps::parsePermissions(c.text), c.flags) << c.text;
}

TEST(ProcMaps, LinesParseIntoRangeFlagsAndPath) {
  struct Case {
    const char* line;
    bool ok;
    uint64_t start, end;
    uint32_t flags;
    const char* path;
  };
  // A nonzero inode sets FILE_BACKED, whatever the path says: "[stack]" with inode 0 lacks it,
  // while the deleted file with inode 77 has it. The fourth row shows that neither a path nor a
  // final newline is required. Among the malformed rows, the 23-digit inode and the 17-digit
  // addresses fail because they exceed 64 bits.
  const Case cases[] = {
      {"00400000-0040b000 r-xp 00000000 08:01 1234      /usr/bin/cat\n", true, 0x400000, 0x40b000,
       ProcMaps::PARSED | ProcMaps::READABLE | ProcMaps::EXECUTABLE | ProcMaps::PRIVATE |
           ProcMaps::FILE_BACKED,
       "/usr/bin/cat"},
      {"7ffd1000-7ffd3000 rw-p 00000000 00:00 0                          [stack]\n", true,
       0x7ffd1000, 0x7ffd3000, kPrivateRW, "[stack]"},
      {"7f0000000000-7f0000001000 rw-s 00000000 00:05 77 /dev/zero (deleted)\n", true,
       0x7f0000000000, 0x7f0000001000,
       ProcMaps::PARSED | ProcMaps::READABLE | ProcMaps::WRITABLE | ProcMaps::FILE_BACKED,
       "/dev/zero (deleted)"},
      {"1000-2000 ---p 00000000 00:00 0", true, 0x1000, 0x2000,
       ProcMaps::PARSED | ProcMaps::PRIVATE, ""},
      {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]\n", true,
       0xffffffffff600000, 0xffffffffff601000,
       ProcMaps::PARSED | ProcMaps::EXECUTABLE | ProcMaps::PRIVATE, "[vsyscall]"},
      // Addresses of different widths, as the kernel writes a mapping that
      // straddles 4 GiB.
      {"7fff7000-2008fff7000 rw-p 00000000 00:00 0\n", true, 0x7fff7000, 0x2008fff7000, kPrivateRW,
       ""},
      // Malformed: no dash, bad digits, short permissions, missing fields, an
      // inode that is no number.
      {"10000 rw-p 00000000 00:00 0\n", false, 0, 0, 0, nullptr},
      {"1000-2g00 rw-p 00000000 00:00 0\n", false, 0, 0, 0, nullptr},
      {"0x10-0x20 rw-p 00000000 00:00 0\n", false, 0, 0, 0, nullptr},
      {"-1000-2000 rw-p 00000000 00:00 0\n", false, 0, 0, 0, nullptr},
      {"1000-2000 rw 00000000 00:00 0\n", false, 0, 0, 0, nullptr},
      {"1000-2000 rw-p 00000000 00:00\n", false, 0, 0, 0, nullptr},
      {"1000-2000 rw-p 00000000 00:00 x12 /a\n", false, 0, 0, 0, nullptr},
      {"1000-2000 rw-p 00000000 00:00 99999999999999999999999 /a\n", false, 0, 0, 0, nullptr},
      {"10000000000000000-20000000000000000 rw-p 0 0:0 0\n", false, 0, 0, 0, nullptr},
      {"", false, 0, 0, 0, nullptr},
      {"\n", false, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    BStringBuffer path;
    // Stale text shows that a line without a path leaves the buffer empty instead of keeping the
    // previous content.
    path.append("stale");
    Mapping m = {};
    ASSERT_EQ(ProcMaps::parseLine(&m, c.line, true, &path), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(m.start, c.start) << c.line;
    EXPECT_EQ(m.end, c.end) << c.line;
    EXPECT_EQ(m.flags, c.flags) << c.line;
    EXPECT_STREQ(path.chars(), c.path) << c.line;
    // The record refers to the caller's buffer and holds no copy, so it is usable only as long as
    // that buffer is.
    EXPECT_EQ(m.path, &path);
    path.free();
  }
}

TEST(ProcMaps, WithoutPathsTheBufferIsClearedAndNoPathIsGiven) {
  BStringBuffer path;
  path.append("stale");
  Mapping m;
  // The line does carry a path and an inode; parsing still succeeds, because filtering out file
  // mappings is left to the walk.
  ASSERT_TRUE(ProcMaps::parseLine(&m, "1000-2000 r--p 00000000 08:01 5 /lib/x.so\n", false, &path));
  EXPECT_EQ(m.path, nullptr);
  EXPECT_STREQ(path.chars(), "");
}

TEST(ProcMaps, AddressesGoingBackwardsEndTheWalkWithTheErrorRecord) {
  // The fourth line starts at 0x4800, below the end 0x5000 already returned, so the walk stops
  // there and never reaches the fifth. With the empty range skipped, that leaves two mappings and
  // the error record.
  const std::string text =
      "1000-2000 rw-p 00000000 00:00 0\n"
      "3000-3000 rw-p 00000000 00:00 0\n"  // empty: skipped
      "4000-5000 rw-p 00000000 00:00 0 [heap]\n"
      "4800-6000 rw-p 00000000 00:00 0\n"
      "7000-8000 rw-p 00000000 00:00 0\n";
  for (bool withPaths : {true, false}) {
    BStringBuffer path;
    std::vector<std::string> paths;
    std::vector<Mapping> records = walkText(text, withPaths, &path, &paths);
    ASSERT_EQ(records.size(), 3u) << withPaths;
    EXPECT_EQ(records[0].start, 0x1000u);
    EXPECT_EQ(records[1].start, 0x4000u);
    EXPECT_TRUE(records[2].isError());
    EXPECT_EQ(records[2].start, 0x5000u);  // the last end returned
    EXPECT_EQ(records[2].end, ProcMaps::ALL_ONES);
    // The error record names the buffer even in a walk without paths, because the buffer carries
    // the message.
    EXPECT_EQ(records[2].path, &path);
    if (withPaths) {
      EXPECT_EQ(paths[1], "[heap]");
      EXPECT_EQ(paths[2], "/proc/self/maps file was updated during parsing.");
    }
    path.free();
  }
}

TEST(ProcMaps, WalkEndsWithTheEndRecordAndStaysEnded) {
  const std::string text = "1000-2000 rw-p 00000000 00:00 0\n";
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ProcMaps it;
  ProcMaps::openStream(&it, stream, false, nullptr);
  Mapping m;
  // next() returns the record it filled, which lets callers test for the end within the loop
  // condition.
  EXPECT_FALSE(ProcMaps::next(&m, &it)->endsWalk());
  for (int i = 0; i < 3; ++i) {
    ProcMaps::next(&m, &it);
    EXPECT_TRUE(m.isEnd());
    EXPECT_EQ(m.path, nullptr);
  }
  // With the last end at the highest address no further mapping could follow, and repeated calls
  // keep giving the end record.
  EXPECT_EQ(it.lastEnd, ProcMaps::ALL_ONES);
  ProcMaps::close(&it);
}

TEST(ProcMaps, MalformedLineEndsTheWalkWithTheErrorRecord) {
  const std::string text =
      "1000-2000 rw-p 00000000 00:00 0\n"
      "garbage\n"
      "3000-4000 rw-p 00000000 00:00 0\n";
  // No buffer is passed, so the error has to be reported without a place for its message.
  std::vector<Mapping> records = walkText(text, false, nullptr);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].isError());
  // An error record starts at the last end returned, here 0x2000, so a caller knows how far the
  // walk is reliable.
  EXPECT_EQ(records[1].start, 0x2000u);
}

TEST(ProcMaps, LongLinesAreReadWhole) {
  std::string longPath = "/";
  while (longPath.size() < 3000) longPath += "very long directory name/";
  longPath += "file with blanks";
  // The short second line shows that reading resumes at the right place: a leftover piece of the
  // long line would be malformed and end the walk with an error.
  const std::string text = "1000-2000 r--p 00000000 08:01 77 " + longPath +
                           "\n"
                           "3000-4000 rw-p 00000000 00:00 0 [heap]\n";
  BStringBuffer path;
  std::vector<std::string> paths;
  std::vector<Mapping> records = walkText(text, true, &path, &paths);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(paths[0], longPath);
  EXPECT_EQ(records[1].start, 0x3000u);
  EXPECT_EQ(paths[1], "[heap]");
  EXPECT_TRUE(records[2].isEnd());
  path.free();

  // Without paths the long file-backed line is skipped whole.
  records = walkText(text, false, nullptr);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].start, 0x3000u);
  EXPECT_TRUE(records[1].isEnd());
}

// A file mapped from a path longer than 600 bytes: its line in the live maps
// file is read whole, so the walk finds it with its path and goes on.
TEST(ProcMaps, LiveMappingWithAPathLongerThan600Bytes) {
  char root[] = "/tmp/procmaps-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  std::string directory = root;
  std::vector<std::string> created;
  // The root has 20 characters and each level adds 101, so six levels give 626. Many short
  // components are needed because a single file name is limited to 255 bytes.
  while (directory.size() < 620) {
    directory += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    created.push_back(directory);
  }
  std::string file = directory + "/mapped file";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // A new file is empty; it is extended to cover the whole mapping of 8192 bytes.
  ASSERT_EQ(ftruncate(fd, 8192), 0);
  void* block = mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
  ASSERT_NE(block, MAP_FAILED);

  // The file must keep its name until the walk is over, since the kernel appends " (deleted)" to
  // the path of an unlinked one.
  BStringBuffer path;
  ProcMaps it;
  ProcMaps::open(&it, true, &path);
  bool found = false;
  int records = 0;
  Mapping m;
  while (!ProcMaps::next(&m, &it)->endsWalk()) {
    ++records;
    if (m.start == reinterpret_cast<uint64_t>(block)) {
      found = true;
      EXPECT_EQ(m.end, m.start + 8192);
      EXPECT_EQ(std::string(path.chars()), file);
      EXPECT_EQ(m.flags & (ProcMaps::FILE_BACKED | ProcMaps::WRITABLE), ProcMaps::FILE_BACKED);
    }
  }
  // After the loop the record holds whatever ended the walk, which tells a complete walk from one
  // cut short.
  EXPECT_TRUE(m.isEnd()) << "the walk ended with an error";
  EXPECT_TRUE(found);
  EXPECT_GT(records, 5);
  ProcMaps::close(&it);
  path.free();

  munmap(block, 8192);
  close(fd);
  unlink(file.c_str());
  // Deepest first, because rmdir removes only empty directories.
  for (auto d = created.rbegin(); d != created.rend(); ++d) rmdir(d->c_str());
  rmdir(root);
}

struct SnapshotLine {
  uint64_t start, end;
  bool anonymousPrivate;
};

// Reads the maps file with plain stream extraction, independent of the parser under test. Paths
// are ignored, and a line counts as anonymous and private when its inode is 0 and its fourth
// permission letter is 'p'.
std::vector<SnapshotLine> snapshot() {
  std::ifstream file("/proc/self/maps");
  std::vector<SnapshotLine> lines;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, device;
    unsigned long long inode = 0;
    in >> range >> perms >> offset >> device >> inode;
    size_t dash = range.find('-');
    lines.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                     std::stoull(range.substr(dash + 1), nullptr, 16),
                     inode == 0 && perms[3] == 'p'});
  }
  return lines;
}

TEST(ProcMaps, WithoutPathsOnlyAnonymousPrivateMappingsAreReturned) {
  // Three fresh pages with a read-only middle: the middle is a mapping of
  // its own that the walk must return exactly.
  long page = sysconf(_SC_PAGESIZE);
  auto* block = static_cast<char*>(
      mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(block, MAP_FAILED);
  // Changing the protection splits the block. The middle page cannot merge with its neighbours,
  // which stay writable, so its bounds are known exactly.
  ASSERT_EQ(mprotect(block + page, page, PROT_READ), 0);

  // The process may map more memory between this snapshot and the walk, so the two are not
  // compared for equality; the walk must only avoid what the snapshot shows as file-backed or
  // shared.
  std::vector<SnapshotLine> lines = snapshot();
  std::vector<Mapping> walked;
  ProcMaps it;
  ProcMaps::open(&it, false, nullptr);
  Mapping m;
  while (!ProcMaps::next(&m, &it)->endsWalk()) walked.push_back(m);
  ProcMaps::close(&it);
  EXPECT_TRUE(m.isEnd());

  bool middleFound = false;
  for (const Mapping& w : walked) {
    EXPECT_EQ(w.flags & (ProcMaps::PARSED | ProcMaps::PRIVATE | ProcMaps::FILE_BACKED),
              ProcMaps::PARSED | ProcMaps::PRIVATE);
    EXPECT_EQ(w.path, nullptr);
    for (const SnapshotLine& line : lines) {
      if (!line.anonymousPrivate) {
        // Ranges exclude their end, so mappings that merely touch do not overlap: 0x1000-0x2000
        // and 0x2000-0x3000 pass.
        EXPECT_FALSE(w.start < line.end && line.start < w.end)
            << std::hex << w.start << " overlaps a file or shared mapping";
      }
    }
    if (w.start == reinterpret_cast<uint64_t>(block + page)) {
      middleFound = true;
      EXPECT_EQ(w.end, w.start + page);
      EXPECT_EQ(w.flags & (ProcMaps::READABLE | ProcMaps::WRITABLE), ProcMaps::READABLE);
    }
  }
  EXPECT_TRUE(middleFound);
  munmap(block, 3 * page);
}

TEST(ProcMaps, AcceptsFollowsTheFilter) {
  // The two filters differ only in the third field, 1 against 0, which selects whether paths and
  // file mappings are wanted.
  ProcMaps withPaths = {0, nullptr, 1, nullptr};
  ProcMaps anonymousOnly = {0, nullptr, 0, nullptr};
  struct Case {
    Mapping m;
    bool withPaths, anonymousOnly;
  };
  // With paths, a nonempty range is enough, even without the PARSED bit. Without them the mapping
  // must be parsed, private and not file-backed. Empty and reversed ranges fail under both
  // filters.
  const Case cases[] = {
      {{0x1000, 0x2000, kPrivateRW, nullptr}, true, true},
      {{0x1000, 0x2000, kPrivateRW | ProcMaps::FILE_BACKED, nullptr}, true, false},
      {{0x1000, 0x2000, ProcMaps::PARSED | ProcMaps::READABLE, nullptr}, true, false},
      {{0x1000, 0x2000, ProcMaps::PRIVATE, nullptr}, true, false},
      {{0x2000, 0x2000, kPrivateRW, nullptr}, false, false},
      {{0x3000, 0x2000, kPrivateRW, nullptr}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcMaps::accepts(&withPaths, &c.m), c.withPaths) << std::hex << c.m.flags;
    EXPECT_EQ(ProcMaps::accepts(&anonymousOnly, &c.m), c.anonymousOnly) << std::hex << c.m.flags;
  }
}

// In a process whose root holds no /proc, opening fails with ENOENT: the
// latch is set, and every walk yields the end record at once.
TEST(ProcMaps, UnavailableMapsFileIsLatched) {
  // Skipped rather than failed for ordinary users, who may not change the root directory.
  if (geteuid() != 0) GTEST_SKIP() << "chroot needs root";
  char root[] = "/tmp/procmaps-root-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  // The new root and the latch both last for the life of a process; a child keeps them away from
  // the remaining tests. Its exit codes 2 to 6 tell which step went wrong.
  pid_t child = fork();
  if (child == 0) {
    // Changing the root leaves the working directory where it was, so it is moved inside the new
    // root as well.
    if (chroot(root) != 0 || chdir("/") != 0) _exit(2);
    // The fork inherits the latch, so it must still be clear here; otherwise the later check would
    // prove nothing about this open.
    if (ProcMaps::unavailable()) _exit(3);
    ProcMaps it;
    ProcMaps::open(&it, false, nullptr);
    Mapping m;
    if (!ProcMaps::next(&m, &it)->isEnd()) _exit(4);
    ProcMaps::close(&it);
    // Checked only after the walk was opened and closed, which shows that closing does not reset
    // the latch.
    if (!ProcMaps::unavailable()) _exit(5);
    // A stream that would work is refused while the latch is set.
    const char text[] = "1000-2000 rw-p 00000000 00:00 0\n";
    ProcMaps::openStream(&it, fmemopen(const_cast<char*>(text), sizeof text - 1, "r"), false,
                         nullptr);
    if (!ProcMaps::next(&m, &it)->isEnd()) _exit(6);
    ProcMaps::close(&it);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The directory can go once the child has ended; it was created empty and nothing was put into
  // it.
  rmdir(root);
  // A child killed by a signal has no exit code to read, so a normal exit is required first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
