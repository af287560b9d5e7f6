// Positioning, sizes, availability, mapping and record locks of open files.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

TEST(OSFileDescriptor, ReadWritePositionAndSizeAgreeWithTheSystem) {
  TempTree tree;
  const std::string path = tree.path("data");
  const int32_t fd = OSFile::open(path.c_str(), 0x7, nullptr);
  ASSERT_GE(fd, 0);

  ASSERT_TRUE(OSFile::write(fd, "0123456789", 10, nullptr));
  // Two bytes are written at offset 4 without moving the position, which stays at 10 after the
  // first write. The gathered write therefore lands at the end, and the file reads
  // "0123AB6789xyz", 13 bytes.
  EXPECT_EQ(OSFile::pwrite(fd, "AB", 2, 4, nullptr), 2);
  char gathered1[] = "xy";
  char gathered2[] = "z";
  struct iovec out[2] = {{gathered1, 2}, {gathered2, 1}};
  EXPECT_EQ(OSFile::writev(fd, out, 2, nullptr), 3);
  EXPECT_EQ(OSFile::size(fd, nullptr), 13);

  EXPECT_EQ(OSFile::seek(fd, 0, 0, nullptr), 0);
  char head[3] = {};
  EXPECT_EQ(OSFile::read(fd, head, 3, nullptr), 3);
  EXPECT_EQ(std::string(head, 3), "012");
  EXPECT_EQ(OSFile::seek(fd, 2, 1, nullptr), 5);
  EXPECT_EQ(OSFile::seek(fd, -3, 2, nullptr), 10);
  char a[2] = {};
  char b[1] = {};
  struct iovec in[2] = {{a, 2}, {b, 1}};
  // The buffers are filled in order, "xy" and then "z", which takes the position to 13, the end of
  // the file.
  EXPECT_EQ(OSFile::readv(fd, in, 2, nullptr), 3);
  EXPECT_EQ(std::string(a, 2) + b[0], "xyz");
  char middle[2] = {};
  // The positioned read leaves the position at 13, so the plain read after it finds the end of the
  // file and returns 0, not an error.
  EXPECT_EQ(OSFile::pread(fd, middle, 2, 4, nullptr), 2);
  EXPECT_EQ(std::string(middle, 2), "AB");
  EXPECT_EQ(OSFile::read(fd, head, 3, nullptr), 0) << "end of file";

  EXPECT_TRUE(OSFile::truncate(fd, 5, nullptr));
  EXPECT_EQ(OSFile::size(fd, nullptr), 5);
  EXPECT_TRUE(OSFile::sync(fd, true, nullptr));
  EXPECT_TRUE(OSFile::sync(fd, false, nullptr));

  FileKey key{};
  EXPECT_EQ(OSFile::fileKey(&key, fd, nullptr), &key);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(key.device, st.st_dev);
  EXPECT_EQ(key.inode, st.st_ino);
  OSFile::close(fd, nullptr);

  OSErrorInfo info;
  // Nothing has been opened since the close, so the number is still unused and gives EBADF.
  // Failure is -1 for the numeric results and null for the key.
  EXPECT_EQ(OSFile::read(fd, head, 1, &info), -1);
  EXPECT_EQ(info.get(), EBADF);
  EXPECT_EQ(OSFile::seek(fd, 0, 0, &info), -1);
  EXPECT_EQ(OSFile::size(fd, &info), -1);
  EXPECT_EQ(OSFile::fileKey(&key, fd, &info), nullptr);
}

TEST(OSFileDescriptorDeathTest, AnUnknownSeekModeIsFatal) {
  // EXPECT_EXIT runs the call in a child process, so the fatal exit with status 9 does not end the
  // test run.
  EXPECT_EXIT(OSFile::seek(0, 0, 3, nullptr), ::testing::ExitedWithCode(9), "unknown seek mode 3");
}

TEST(OSFileDescriptor, AvailableCountsBytesAheadAndNeverGoesNegative) {
  TempTree tree;
  const std::string path = tree.file("ten", "0123456789");
  const int32_t fd = OSFile::open(path.c_str(), OPEN_READ, nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OSFile::available(fd, nullptr), 10);
  OSFile::seek(fd, 3, 0, nullptr);
  EXPECT_EQ(OSFile::available(fd, nullptr), 7);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3) << "the position is kept";
  // Seeking past the end is allowed; 10 - 50 would be -40, but 0 is reported.
  OSFile::seek(fd, 50, 0, nullptr);
  EXPECT_EQ(OSFile::available(fd, nullptr), 0);
  OSFile::close(fd, nullptr);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "hello", 5), 5);
  // A pipe has no position or size to subtract, so the answer has to be the number of bytes queued
  // in it.
  EXPECT_EQ(OSFile::available(fds[0], nullptr), 5);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(OSFileDescriptor, MapModesGiveTheirProtectionAndSharing) {
  TempTree tree;
  // The file is as long as the mappings: touching a mapped page that lies wholly past the end of
  // the file raises SIGBUS.
  const std::string path = tree.file("mapped", std::string(4096, 'a'));
  const int32_t fd = OSFile::open(path.c_str(), OPEN_READ | OPEN_WRITE, nullptr);
  ASSERT_GE(fd, 0);

  char* shared = static_cast<char*>(OSFile::map(fd, MAP_READ_WRITE, 0, 4096, nullptr));
  ASSERT_NE(shared, nullptr);
  shared[0] = 'S';
  EXPECT_TRUE(OSFile::msync(fd, shared, 4096, nullptr));
  char first = 0;
  ASSERT_EQ(::pread(fd, &first, 1, 0), 1);
  EXPECT_EQ(first, 'S') << "shared writes reach the file";

  char* copy = static_cast<char*>(OSFile::map(fd, MAP_PRIVATE_COPY, 0, 4096, nullptr));
  ASSERT_NE(copy, nullptr);
  copy[1] = 'P';
  // Offset 1 still holds the original 'a', because a private mapping copies the page on the first
  // write.
  ASSERT_EQ(::pread(fd, &first, 1, 1), 1);
  EXPECT_EQ(first, 'a') << "private writes stay private";

  const char* readOnly = static_cast<const char*>(OSFile::map(fd, MAP_READ_ONLY, 0, 4096, nullptr));
  ASSERT_NE(readOnly, nullptr);
  // The read-only mapping sees the 'S' stored through the shared one, since both show the same
  // file pages.
  EXPECT_EQ(readOnly[0], 'S');
  // The protection as the kernel lists it in /proc/self/maps.
  const std::string maps =
      testing::shellOutput("cat /proc/" + std::to_string(::getpid()) + "/maps");
  char address[32];
  // A line in maps begins with the range as "start-end" in lower-case hexadecimal, so the start
  // followed by a dash finds the mapping's line.
  std::snprintf(address, sizeof address, "%lx-", reinterpret_cast<unsigned long>(readOnly));
  const size_t line = maps.find(address);
  ASSERT_NE(line, std::string::npos);
  // The four characters after the first space are the permissions: readable, not writable, not
  // executable, shared.
  EXPECT_EQ(maps.substr(maps.find(' ', line) + 1, 4), "r--s");

  EXPECT_TRUE(OSFile::unmap(shared, 4096, nullptr));
  EXPECT_TRUE(OSFile::unmap(copy, 4096, nullptr));
  EXPECT_TRUE(OSFile::unmap(const_cast<char*>(readOnly), 4096, nullptr));
  OSErrorInfo info;
  EXPECT_EQ(OSFile::map(-1, MAP_READ_ONLY, 0, 4096, &info), nullptr);
  EXPECT_EQ(info.get(), EBADF);
  OSFile::close(fd, nullptr);
}

std::atomic<int> interruptions{0};
// A handler has to be installed, because the default action of SIGUSR1 would end the process. The
// count itself is not checked.
void noteInterruption(int) {
  interruptions.fetch_add(1);
}

TEST(OSFileLock, ARangeHeldByAnotherProcessIsRefusedOrWaitedForUntilInterrupted) {
  TempTree tree;
  const std::string path = tree.file("locked", "0123456789");
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // Record locks belong to a process, and two requests from the same process do not conflict, so
  // the holder has to be a second process. The ready pipe reports that its lock is in place; the
  // release pipe keeps it alive until the parent has finished its checks.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int32_t fd = OSFile::open(path.c_str(), OPEN_READ | OPEN_WRITE, nullptr);
    // The lock covers 4 bytes from offset 2, that is bytes 2 to 5, exclusively; the fourth
    // argument asks to wait and the last one would make it shared.
    const int32_t granted = OSFile::lock(fd, 2, 4, true, nullptr, false);
    const char answer = granted == LOCK_GRANTED ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');

  const int32_t fd = OSFile::open(path.c_str(), OPEN_READ | OPEN_WRITE, nullptr);
  ASSERT_GE(fd, 0);
  OSErrorInfo info;
  // Bytes 0 to 2 overlap the held range in byte 2 alone, which is enough for a refusal. The range
  // from 6 below begins just after the last held byte and is granted.
  EXPECT_EQ(OSFile::lock(fd, 0, 3, false, &info, false), LOCK_HELD_ELSEWHERE);
  // POSIX lets a conflicting lock request fail with either code.
  EXPECT_TRUE(info.get() == EAGAIN || info.get() == EACCES);
  EXPECT_EQ(OSFile::lock(fd, 0, 3, false, &info, true), LOCK_HELD_ELSEWHERE) << "shared too";
  EXPECT_EQ(OSFile::lock(fd, 6, LOCK_TO_END, false, &info, false), LOCK_GRANTED);
  EXPECT_TRUE(OSFile::unlock(fd, 6, LOCK_TO_END, nullptr));

  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = noteInterruption;
  // sa_flags stays zero, so without SA_RESTART a blocked lock call ends with EINTR instead of
  // being resumed by the kernel.
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, &old);
  // -100 stands for "not returned yet" and must differ from every lock result. The signal is
  // repeated because one that arrives before the waiter blocks interrupts nothing.
  std::atomic<int32_t> waited{-100};
  std::thread waiter([&] { waited = OSFile::lock(fd, 0, LOCK_TO_END, true, nullptr, false); });
  while (waited == -100) {
    ::usleep(2000);
    ::pthread_kill(waiter.native_handle(), SIGUSR1);
  }
  waiter.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(waited.load(), LOCK_INTERRUPTED);

  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // The holder has exited and been waited for, and a process's record locks end with it, so the
  // whole range is now free.
  EXPECT_EQ(OSFile::lock(fd, 0, LOCK_TO_END, true, nullptr, false), LOCK_GRANTED);
  OSFile::close(fd, nullptr);
  for (int p : {ready[0], ready[1], release[0], release[1]}) ::close(p);
}

}  // namespace
}  // namespace qkrn::os
