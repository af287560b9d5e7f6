// Formatted console output straight to a descriptor: each text leaves in
// one write.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/os/OSConsole.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

// The sizes of the messages waiting on a sequenced-packet socket: one
// message per write call.
std::vector<size_t> messageSizes(int fd) {
  std::vector<size_t> sizes;
  char buffer[4096];
  for (;;) {
    // The writing end is still open, so a blocking recv would hang once the queue is empty;
    // MSG_DONTWAIT makes it return -1 instead.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    sizes.push_back(static_cast<size_t>(n));
  }
  return sizes;
}

TEST(OSConsoleWrite, AFormattedLineIsOneWrite) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
  const std::string longText(3000, 'x');
  EXPECT_TRUE(OSConsole::fprintf(pair[0], "%s and %d", longText.c_str(), -7));
  // 3,000 characters, 5 for " and " and 2 for "-7" make 3,007 bytes, which fit the 4,096-byte
  // buffer; a longer record would be cut and its size misread.
  EXPECT_EQ(messageSizes(pair[1]), (std::vector<size_t>{3007}));
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(OSConsoleWrite, LinesGoToStandardOutputWithALineFeed) {
  // A child process gives the output its own descriptors, so both streams can be compared whole.
  const auto run = qvm::testing::runInChild([] {
    OSConsole::println("Warning: %s %d", "value", 42);
    OSConsole::printlnFromAnyState("from any state %s", "too");
  });
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(run.out, "Warning: value 42\nfrom any state too\n");
  EXPECT_EQ(run.err, "");
}

TEST(OSConsoleWrite, ALineTooLongForTheInlineStorageIsFatalFromAnyState) {
  // The process ends with code 9, so this runs in a child. Standard output stays empty: no part of
  // the line is written before the failure.
  const auto run = qvm::testing::runInChild(
      [] { OSConsole::printlnFromAnyState("%s", std::string(2000, 'y').c_str()); });
  EXPECT_EQ(run.exitCode(), 9);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("malloc is called from prohibited allocator"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace qkrn::os
