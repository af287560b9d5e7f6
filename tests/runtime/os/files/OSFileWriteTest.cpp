// Writing: the whole count arrives even when the kernel accepts it in
// parts; a single-call write stays a single call.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

std::atomic<int> signalsSeen{0};

void countSignal(int) {
  signalsSeen.fetch_add(1, std::memory_order_relaxed);
}

// Installs a SIGUSR1 handler without SA_RESTART, so blocked calls return
// early, and restores the old one afterwards.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_;
};

std::vector<char> pattern(size_t size) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(OSFileWrite, OneMebibyteThroughASlowPipeUnderASignalStormArrivesWhole) {
  InterruptingSignal interrupting;
  signalsSeen = 0;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::vector<char> sent = pattern(1 << 20);

  std::atomic<bool> done{false};
  bool result = false;
  OSErrorInfo info;
  std::thread writer([&] {
    result = OSFile::write(fds[1], sent.data(), static_cast<uint32_t>(sent.size()), &info);
    done = true;
  });
  std::thread storm([&] {
    while (!done) {
      ::pthread_kill(writer.native_handle(), SIGUSR1);
      ::usleep(20);
    }
  });

  // The pipe is full before the reader starts, so the writer is blocked in
  // write when the first signals reach it; on a loaded machine the storm
  // thread might otherwise not run before the whole mebibyte has passed.
  for (int waited = 0; signalsSeen.load() == 0 && waited < 10000; ++waited) ::usleep(1000);

  std::vector<char> received;
  received.reserve(sent.size());
  char chunk[4096];
  while (received.size() < sent.size()) {
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    received.insert(received.end(), chunk, chunk + n);
    ::usleep(10);  // a slow reader keeps the pipe full, so writes block and get interrupted
  }
  writer.join();
  storm.join();
  ::close(fds[0]);
  ::close(fds[1]);

  EXPECT_TRUE(result) << "errno " << info.get();
  EXPECT_GT(signalsSeen.load(), 0);
  EXPECT_TRUE(received == sent);
}

TEST(OSFileWrite, AFileSizeLimitGivesFalseWithTheFirstPartWritten) {
  TempTree tree;
  const std::string path = tree.path("limited");
  const std::vector<char> data = pattern(3000);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      1000, 1000
    };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    const int32_t fd = OSFile::open(path.c_str(), 0x6, nullptr);
    if (fd < 0) ::_exit(11);
    OSErrorInfo info;
    const bool ok = OSFile::write(fd, data.data(), static_cast<uint32_t>(data.size()), &info);
    if (ok) ::_exit(12);
    if (info.get() != EFBIG) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1000);
}

TEST(OSFileWrite, WriteSomeIsOneCallAndWriteReportsAShortWriteAsFalse) {
  for (bool some : {true, false}) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    const int capacity = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const std::vector<char> data = pattern(64 * 1024);
    OSErrorInfo info;
    if (some) {
      EXPECT_EQ(OSFile::writeSome(fds[1], data.data(), static_cast<uint32_t>(data.size()), &info),
                capacity);
    } else {
      EXPECT_FALSE(OSFile::write(fds[1], data.data(), static_cast<uint32_t>(data.size()), &info));
      EXPECT_EQ(info.get(), EAGAIN);
    }
    int queued = 0;
    ASSERT_EQ(::ioctl(fds[0], FIONREAD, &queued), 0);
    EXPECT_EQ(queued, capacity) << (some ? "writeSome" : "write");
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(OSFilePreClose, ABlockedReaderSeesEndOfInputAndTheNumberStaysTaken) {
  InterruptingSignal interrupting;
  OSFile::initPreCloseFd();
  ASSERT_GE(OSFile::preClosedFd(), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);

  std::atomic<bool> reading{false};
  std::atomic<int64_t> result{-2};
  std::thread reader([&] {
    char c;
    reading = true;
    result = OSFile::read(fds[0], &c, 1, nullptr);
  });
  while (!reading) std::this_thread::yield();
  ::usleep(20000);  // let the reader block in read
  EXPECT_TRUE(OSFile::preClose(fds[0], nullptr));
  // The blocked call ends with EINTR; the retry reads the pre-closed socket.
  while (result == -2) {
    ::pthread_kill(reader.native_handle(), SIGUSR1);
    ::usleep(1000);
  }
  reader.join();
  EXPECT_EQ(result.load(), 0);

  struct stat st;
  ASSERT_EQ(::fstat(fds[0], &st), 0) << "the descriptor number stays allocated";
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_TRUE(OSFile::close(fds[0], nullptr));
  ::close(fds[1]);
}

}  // namespace
}  // namespace qkrn::os
