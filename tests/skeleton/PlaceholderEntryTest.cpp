/*
 * Checks that the placeholder entry point prints its name followed by CR LF and ends the process
 * with code 42. Because it exits, each call runs in a forked child whose output comes back through
 * a pipe.
 */
#include "runtime/bootstrap/PlaceholderEntry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

struct ChildResult {
  int status;
  std::string out;
};

// Runs placeholderEntry(name) in a child and collects its standard output.
ChildResult runPlaceholder(const char* name) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    qkrn::bootstrap::placeholderEntry(name);
  }
  // The parent has to drop its own write end, or the read loop would not see the end of the
  // output.
  close(fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {status, out};
}

TEST(PlaceholderEntry, WritesNameWithCrLfAndExits42) {
  for (const char* name : {"CheckJava", "InitializeRTPart00", "KillProfileThreads"}) {
    ChildResult result = runPlaceholder(name);
    ASSERT_TRUE(WIFEXITED(result.status)) << name;
    EXPECT_EQ(WEXITSTATUS(result.status), 42) << name;
    EXPECT_EQ(result.out, std::string(name) + "\r\n");
  }
}

}  // namespace
