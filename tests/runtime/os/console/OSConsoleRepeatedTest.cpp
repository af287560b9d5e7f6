/*
 * Checks that a repeated character leaves in blocks of at most 128 bytes. The writer gets one end
 * of a sequenced-packet socket pair, which keeps write boundaries, and the other end is then
 * drained into record sizes and joined bytes.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/os/OSConsole.h"

namespace {

using qkrn::os::OSConsole;

// The sizes of the writes, each one a record of a sequenced-packet socket.
std::vector<size_t> writesOf(void (*write)(int fd), std::string* bytes) {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
  write(pair[0]);
  // Closing the writing end lets recv return 0 after the last record; otherwise the loop would
  // block.
  close(pair[0]);
  std::vector<size_t> sizes;
  char record[1024];
  ssize_t n;
  while ((n = recv(pair[1], record, sizeof record, 0)) > 0) {
    sizes.push_back(static_cast<size_t>(n));
    bytes->append(record, static_cast<size_t>(n));
  }
  close(pair[1]);
  return sizes;
}

TEST(OSConsole, WriteRepeatedUsesBlocksOf128) {
  std::string bytes;
  // 300 splits into 128 + 128 + 44, while 256 below must not add an empty third write.
  EXPECT_EQ(writesOf([](int fd) { OSConsole::writeRepeated(fd, '-', 300); }, &bytes),
            (std::vector<size_t>{128, 128, 44}));
  EXPECT_EQ(bytes, std::string(300, '-'));
  bytes.clear();
  EXPECT_EQ(writesOf([](int fd) { OSConsole::writeRepeated(fd, '=', 256); }, &bytes),
            (std::vector<size_t>{128, 128}));
  EXPECT_EQ(bytes, std::string(256, '='));
  bytes.clear();
  // Zero and negative counts write nothing.
  EXPECT_TRUE(writesOf([](int fd) { OSConsole::writeRepeated(fd, 'x', 0); }, &bytes).empty());
  EXPECT_TRUE(writesOf([](int fd) { OSConsole::writeRepeated(fd, 'x', -5); }, &bytes).empty());
  EXPECT_EQ(writesOf([](int fd) { OSConsole::writeSpaces(fd, 3); }, &bytes),
            (std::vector<size_t>{3}));
  EXPECT_EQ(bytes, "   ");
}

}  // namespace
