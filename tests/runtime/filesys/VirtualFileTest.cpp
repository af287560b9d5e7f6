// Open files: the packed channel's positions, reads and refusals (a memory
// image), real files through OSVirtualFile (oracles: stat, a pipe), in-memory
// node files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/filesys/vfs/InMemoryFile.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::filesys::vfs {
namespace {

using filesys::testing::FakeThread;
using os::testing::TempTree;

// The array holds 16 bytes with its terminator, while kImageSize counts only the 15 characters.
// The end-of-file checks below therefore expect 15, and the terminator still lets kImage be
// compared as a C string.
constexpr char kImage[] = "0123456789abcde";  // 15 bytes
constexpr int64_t kImageSize = 15;

class PackedChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel = MemoryFileChannel::create(ee(), kImage, kImageSize);
    ASSERT_NE(channel, nullptr);
  }
  void TearDown() override { VirtualFile::release(channel); }
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }

  // take() answers the pending exception as "class: message" and clears it, or gives an empty
  // string when none is pending. Each expected failure is taken before the next call, so that a
  // later check sees only its own exception.
  FakeThread thread;
  MemoryFileChannel* channel = nullptr;
};

TEST_F(PackedChannelTest, SeekAnswersThePositionOrRefusesAndKeepsIt) {
  // The cases share one channel, so their order matters. The position runs 0, 15, 4, 4 + 3 = 7, 7
  // - 7 = 0, and the refused cases then all start from 0. Whence 0 counts from the start, 1 from
  // the current position and 2 from the end; offset 15 itself is still allowed, 16 is not.
  struct Case {
    int32_t whence;
    int64_t offset;
    int64_t answer;  // -1: refused
    const char* error;
  } cases[] = {
      {2, 0, 15, ""},
      {0, 4, 4, ""},
      {1, 3, 7, ""},
      {1, -7, 0, ""},
      {0, -1, -1, "java.io.IOException: Seeking out of the file"},
      {2, 1, -1, "java.io.IOException: Seeking out of the file"},
      {1, INT64_MAX, -1, "java.io.IOException: Seeking out of the file"},
      {3, 0, -1, "java.io.IOException: Unknown seek mode"},
      {-1, 0, -1, "java.io.IOException: Unknown seek mode"},
  };
  for (const Case& c : cases) {
    // Taken before the call because a refused seek must leave the position where it was. Valid
    // positions are not negative, so -1 can stand for a refusal.
    const int64_t before = channel->position();
    EXPECT_EQ(channel->seek(ee(), c.whence, c.offset), c.answer) << c.whence << " " << c.offset;
    EXPECT_EQ(thread.take(), c.error);
    EXPECT_EQ(channel->position(), c.answer == -1 ? before : c.answer);
  }
}

TEST_F(PackedChannelTest, ReadsStopAtTheEndOfTheImage) {
  char buffer[32] = {};
  EXPECT_EQ(channel->read(ee(), buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(channel->available(ee()), 5);
  // Ten bytes are asked for but only 15 - 10 = 5 are left: a short read answers the count it got,
  // and -1 comes only when nothing is left.
  EXPECT_EQ(channel->read(ee(), buffer, 10), 5);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  // At the end: -1 and the position stays.
  EXPECT_EQ(channel->read(ee(), buffer, 10), -1);
  EXPECT_EQ(channel->nioRead(ee(), buffer, 10), -1);
  EXPECT_EQ(channel->position(), 15);
  // pread reads anywhere without moving the position.
  EXPECT_EQ(channel->pread(ee(), buffer, 4, 11), 4);
  EXPECT_EQ(std::string(buffer, 4), "bcde");
  // An offset equal to the size counts as end of file, not as an error: the answer is -1 with
  // nothing pending. Offsets 16 and -1 below also answer -1 but raise, so only the pending
  // exception tells the two apart.
  EXPECT_EQ(channel->pread(ee(), buffer, 4, 15), -1);
  EXPECT_EQ(channel->position(), 15);
  EXPECT_FALSE(thread.hasPending());
  for (int64_t outside : {int64_t{16}, int64_t{-1}}) {
    EXPECT_EQ(channel->pread(ee(), buffer, 4, outside), -1);
    EXPECT_EQ(thread.take(), "java.io.IOException: Trying to read outside of the file");
  }
  EXPECT_EQ(channel->size(ee()), 15);
}

TEST_F(PackedChannelTest, ScatterReadsStopAfterAShortRecord) {
  char a[10], b[10], c[10];
  // The array has three records whatever its name says; the count passed to readv decides how many
  // are used.
  const BufferRecord two[] = {{reinterpret_cast<uint64_t>(a), 10},
                              {reinterpret_cast<uint64_t>(b), 10},
                              {reinterpret_cast<uint64_t>(c), 10}};
  // The first record takes 10 bytes and the second the last 5. That short record ends the call, so
  // c is left alone and the answer is the total, 10 + 5 = 15, rather than the -1 of a further read
  // at the end.
  EXPECT_EQ(channel->readv(ee(), two, 3), 15);
  EXPECT_EQ(std::string(a, 10) + std::string(b, 5), kImage);
  EXPECT_EQ(channel->readv(ee(), two, 2), -1);
  EXPECT_FALSE(thread.hasPending());
}

TEST_F(PackedChannelTest, ScatterRecordLengthsBeyondTwoGigabytesAreCapped) {
  // Lengths from 2^31 on would read as negative 32-bit counts: they are
  // capped at 2^31-1 and read what the image holds.
  char buffer[16] = {};
  // The last length guards against plain truncation: the low 32 bits of 0x100000005 are 5, which
  // would read 5 bytes instead of 12.
  for (uint64_t length : {uint64_t{0x80000000}, uint64_t{0xFFFFFFFF}, uint64_t{0x100000005}}) {
    // Each round ends at position 15, so it must seek back first. From 3 there are 15 - 3 = 12
    // bytes left, which fit the 16-byte buffer although the record claims far more.
    ASSERT_EQ(channel->seek(ee(), 0, 3), 3);
    const BufferRecord record[] = {{reinterpret_cast<uint64_t>(buffer), length}};
    EXPECT_EQ(channel->readv(ee(), record, 1), 12) << length;
    EXPECT_EQ(std::string(buffer, 12), "3456789abcde");
    EXPECT_EQ(channel->position(), 15);
  }
  // A record of length 0 reads nothing; the next one still reads.
  ASSERT_EQ(channel->seek(ee(), 0, 0), 0);
  const BufferRecord records[] = {{reinterpret_cast<uint64_t>(buffer), 0},
                                  {reinterpret_cast<uint64_t>(buffer), 2}};
  EXPECT_EQ(channel->readv(ee(), records, 2), 2);
  // A negative count reads nothing and raises nothing; the position stays at the 2 left by the
  // scatter read.
  EXPECT_EQ(channel->read(ee(), buffer, -5), 0);
  EXPECT_EQ(channel->position(), 2);
  EXPECT_FALSE(thread.hasPending());
}

TEST_F(PackedChannelTest, WritesAreUnsupportedAndClosedChannelsRefuseReads) {
  char buffer[4] = {};
  const BufferRecord record[] = {{reinterpret_cast<uint64_t>(buffer), 4}};
  const std::string unsupported = "java.io.IOException: Unsupported operation";
  // Run once on the open channel and again after close. The same text is expected both times, so a
  // write must be refused as unsupported before the closed state is looked at. truncate and force
  // have no checked answer; their only sign of refusal is the pending exception.
  auto writes = [&] {
    EXPECT_EQ(channel->write(ee(), buffer, 4, false), -1);
    EXPECT_EQ(thread.take(), unsupported);
    EXPECT_EQ(channel->writev(ee(), record, 1), -1);
    EXPECT_EQ(thread.take(), unsupported);
    EXPECT_EQ(channel->pwrite(ee(), buffer, 4, 0), -1);
    EXPECT_EQ(thread.take(), unsupported);
    EXPECT_EQ(channel->nioWrite(ee(), buffer, 4, 0), -1);
    EXPECT_EQ(thread.take(), unsupported);
    channel->truncate(ee(), 0);
    EXPECT_EQ(thread.take(), unsupported);
    channel->force(ee(), true);
    EXPECT_EQ(thread.take(), unsupported);
  };
  writes();
  EXPECT_EQ(channel->lock(ee(), 0, 5, true, false), 0);
  EXPECT_EQ(channel->map(ee(), 0, 0, 15), nullptr);
  EXPECT_EQ(thread.take(), "java.io.IOException: Mapping for In-Memory files is not supported");
  FileIdentity identity;
  EXPECT_EQ(channel->fstat(ee(), &identity), nullptr);
  // A real exception object of the standard class.
  EXPECT_EQ(
      qvm::testing::ExceptionObjects::className(qkrn::excepts::StandardExceptions::pending(ee())),
      "java.lang.AbstractMethodError");
  EXPECT_EQ(thread.take(), "java.lang.AbstractMethodError: ");
  EXPECT_EQ(OSVirtualFile::nativeHandle(ee(), channel), -1);
  EXPECT_EQ(thread.take(),
            "java.io.IOException: This operation is not implemented for files packed into the "
            "executable");

  channel->close(ee());
  // Closing twice must be harmless: the second call raises nothing, unlike preClose on a closed
  // channel further down.
  channel->close(ee());
  EXPECT_FALSE(thread.hasPending());
  const std::string closed = "java.io.IOException: The file is closed";
  EXPECT_EQ(channel->read(ee(), buffer, 4), -1);
  EXPECT_EQ(thread.take(), closed);
  EXPECT_EQ(channel->seek(ee(), 0, 0), -1);
  EXPECT_EQ(thread.take(), closed);
  EXPECT_EQ(channel->size(ee()), -1);
  EXPECT_EQ(thread.take(), closed);
  EXPECT_EQ(channel->pread(ee(), buffer, 4, 0), -1);
  EXPECT_EQ(thread.take(), closed);
  EXPECT_EQ(channel->readv(ee(), record, 1), -1);
  EXPECT_EQ(thread.take(), closed);
  EXPECT_EQ(channel->available(ee()), -1);
  EXPECT_EQ(thread.take(), closed);
  channel->preClose(ee());
  EXPECT_EQ(thread.take(), closed);
  writes();
}

class OSVirtualFileTest : public ::testing::Test {
 protected:
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }
  FakeThread thread;
  TempTree disk;
};

TEST_F(OSVirtualFileTest, ReadsWritesAndIdentityAgreeWithTheFileSystem) {
  const std::string path = disk.file("f", "hello");
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The test never closes fd itself: file->close() does so, which is why the reads after it fail
  // with a bad descriptor.
  OSVirtualFile* file = OSVirtualFile::create(ee(), fd);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(OSVirtualFile::nativeHandle(ee(), file), fd);
  char buffer[16] = {};
  EXPECT_EQ(file->read(ee(), buffer, 16), 5);
  EXPECT_EQ(file->read(ee(), buffer, 16), -1);
  EXPECT_EQ(file->nioRead(ee(), buffer, 16), -1);
  EXPECT_EQ(file->pread(ee(), buffer, 3, 2), 3);
  EXPECT_EQ(std::string(buffer, 3), "llo");
  EXPECT_EQ(file->seek(ee(), 0, 1), 1);
  // Written at position 1, this turns "hello" into "hELlo" and leaves the position at 3.
  EXPECT_EQ(file->write(ee(), "EL", 2, false), 2);
  file->setAppend(true);
  // In append mode the byte goes to the end, not to position 3, giving "hELlo!" and size 6.
  // Without it the result would be "hEL!o" with size 5.
  EXPECT_EQ(file->write(ee(), "!", 1, false), 1);
  EXPECT_EQ(file->size(ee()), 6);
  // The offset must hold even after setAppend(true). On Linux, pwrite on a descriptor opened with
  // O_APPEND ignores its offset; the H would then land at the end and the final text would start
  // with "h".
  EXPECT_EQ(file->pwrite(ee(), "H", 1, 0), 1);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  FileIdentity identity{};
  EXPECT_EQ(file->fstat(ee(), &identity), &identity);
  EXPECT_EQ(identity.device, static_cast<uint64_t>(st.st_dev));
  EXPECT_EQ(identity.inode, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(file->lock(ee(), 0, INT64_MAX, false, false), 0);
  file->unlock(ee(), 0, INT64_MAX);
  file->force(ee(), true);
  file->truncate(ee(), 4);
  EXPECT_EQ(file->seek(ee(), 9, 0), -1);
  EXPECT_EQ(thread.take(), "java.io.IOException: Unknown seek mode");
  file->close(ee());
  EXPECT_FALSE(thread.hasPending());
  EXPECT_EQ(os::testing::shellOutput("cat " + path), "HELl");  // "hELlo!" cut to 4
  // Operations on the closed handle raise the OS text.
  EXPECT_EQ(file->read(ee(), buffer, 1), -1);
  EXPECT_EQ(thread.take(), "java.io.IOException: Bad file descriptor");
  // Channel reads keep -1 for end of file and -2 for no data yet, so a failure needs its own
  // answer, -5. The stream read above uses -1 for both end and failure, and the exception tells
  // them apart.
  EXPECT_EQ(file->nioRead(ee(), buffer, 1), -5);
  EXPECT_EQ(thread.take(), "java.io.IOException: Bad file descriptor");
  VirtualFile::release(file);
}

TEST_F(OSVirtualFileTest, ChannelReadsOfAnEmptyNonBlockingPipeAnswerUnavailable) {
  int fds[2];
  // Without O_NONBLOCK the first read would wait forever, as the pipe is empty and its write end
  // is open.
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  OSVirtualFile* in = OSVirtualFile::create(ee(), fds[0]);
  OSVirtualFile* out = OSVirtualFile::create(ee(), fds[1]);
  char buffer[8];
  EXPECT_EQ(in->nioRead(ee(), buffer, 8), -2);
  const BufferRecord record[] = {{reinterpret_cast<uint64_t>(buffer), 8}};
  EXPECT_EQ(in->readv(ee(), record, 1), -2);
  EXPECT_FALSE(thread.hasPending());
  EXPECT_EQ(out->nioWrite(ee(), "xy", 2, 0), 2);
  EXPECT_EQ(in->available(ee()), 2);
  EXPECT_EQ(in->nioRead(ee(), buffer, 8), 2);
  // A stream read of the empty pipe raises instead.
  EXPECT_EQ(in->read(ee(), buffer, 8), -1);
  EXPECT_EQ(thread.take(), "java.io.IOException: Resource temporarily unavailable");
  // The pipe is already drained, so closing the write end changes the answer from -2, nothing yet,
  // to -1, end of file.
  out->close(ee());
  EXPECT_EQ(in->nioRead(ee(), buffer, 8), -1);
  in->close(ee());
  VirtualFile::release(in);
  VirtualFile::release(out);
}

TEST(OSVirtualFileStandardStreams, OnlyTheFirstThreeExist) {
  FakeThread thread;
  for (int n = 0; n < 3; ++n) {
    OSVirtualFile* f = OSVirtualFile::standardStream(thread.ee(), n);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->handle(), n);
    VirtualFile::release(f);
  }
  // Asking for stream 3 ends the whole process, so it runs in a child, whose exit code and error
  // output are then checked.
  auto result = qvm::testing::runInChild([] {
    FakeThread child;
    OSVirtualFile::standardStream(child.ee(), 3);
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("unknown standard stream 3"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("filesys/vfs/VirtualFile"), std::string::npos) << result.err;
}

TEST(InMemoryFileTest, ReadOnlyUntilDeleted) {
  FakeThread thread;
  qkrn::thread::ExecEnv* ee = thread.ee();
  // The bytes are not copied: describe() below must print the address of this very array, so it
  // has to outlive the file. The length 9 leaves out the terminator.
  static const char bytes[] = "in memory";
  InMemoryFile* file = InMemoryFile::create(ee, bytes, 9);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->getAttributes(), 0x19u);
  EXPECT_FALSE(file->isDirectory());
  EXPECT_TRUE(file->isListed());
  EXPECT_FALSE(file->isFlushable());
  EXPECT_EQ(file->getLength(), 9);
  // A write or create bit is refused even next to OPEN_READ, while OPEN_CLOSE_ON_EXEC below is
  // accepted.
  for (uint32_t mode : {OPEN_WRITE, OPEN_READ | OPEN_WRITE, OPEN_READ | OPEN_CREATE}) {
    EXPECT_EQ(file->open(ee, mode), nullptr);
    EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: Unsupported open mode.");
  }
  VirtualFile* channel = file->open(ee, OPEN_READ | OPEN_CLOSE_ON_EXEC);
  ASSERT_NE(channel, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(channel->read(ee, buffer, 16), 9);
  EXPECT_STREQ(buffer, "in memory");
  VirtualFile::release(channel);
  EXPECT_FALSE(file->flushToDisk(ee, "/nowhere"));
  EXPECT_EQ(thread.take(), "java.io.IOException: In-Memory FS doesn't support flushing");
  util::BStringBuffer text;
  file->describe(text);
  char expected[64];
  // The runtime formatter writes an address as 0x and 16 digits.
  std::snprintf(expected, sizeof expected, "<MEMORY: 0x%016lx-9>",
                reinterpret_cast<unsigned long>(bytes));
  EXPECT_STREQ(text.chars(), expected);
  text.free();
  // Deletion is only a flag: the object stays usable, but reports no attributes, length -1 and a
  // missing file on open. Clearing the flag brings the old attributes back, so the file must still
  // be released by hand.
  file->setDeleted(true);
  EXPECT_EQ(file->getAttributes(), 0u);
  EXPECT_EQ(file->getLength(), -1);
  EXPECT_EQ(file->open(ee, OPEN_READ), nullptr);
  EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: File doesn't exist");
  file->setDeleted(false);
  EXPECT_EQ(file->getAttributes(), 0x19u);
  InMemoryFile::release(file);
}

}  // namespace
}  // namespace qkrn::filesys::vfs
