/*
 * Compares process and processor facts with what getconf and the system calls report, and checks
 * immediate process exit and thread ids. Facts that depend on the process, and exits that would
 * end the test run, are exercised in a child. The package count has no outside reference, so it is
 * only bounded there and its arithmetic is tested separately on plain numbers.
 */
#include "runtime/os/OSInfo.h"

#include <thread>

#include "runtime/os/OSProcess.h"
#include "runtime/os/OSThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::OSInfo;

// The value getconf prints for a variable.
long getconf(const char* variable) {
  std::string command = std::string("getconf ") + variable;
  FILE* pipe = popen(command.c_str(), "r");
  // Stays -1 when the command cannot run or prints no number, so the comparison fails instead of
  // using an unset value.
  long value = -1;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%ld", &value) != 1) value = -1;
    pclose(pipe);
  }
  return value;
}

TEST(OSInfo, FactsMatchGetconfAndTheProcess) {
  EXPECT_EQ(OSInfo::pid(), getpid());
  EXPECT_EQ(OSInfo::pageSize(), getconf("PAGESIZE"));
  EXPECT_EQ(OSInfo::configuredProcessors(), getconf("_NPROCESSORS_CONF"));
  EXPECT_EQ(OSInfo::onlineProcessors(), getconf("_NPROCESSORS_ONLN"));
  // Packages are counted from the logical processors per package that
  // processor detection reports, so there are between one and all of them.
  EXPECT_GE(OSInfo::physicalProcessors(), 1);
  EXPECT_LE(OSInfo::physicalProcessors(), getconf("_NPROCESSORS_CONF"));
  EXPECT_EQ(OSInfo::isMultiprocessor(), getconf("_NPROCESSORS_CONF") > 1);

  // A child has its own pid; its record is filled afresh there.
  auto result = qvm::testing::runInChild([] {
    GCSafeCounter counter;
    OSInfo::init_gc_aware();
    std::printf("%d %d %d", OSInfo::pid(), counter.enters(), counter.balanced() ? 1 : 0);
  });
  int childPid = 0;
  int enters = 0;
  int balanced = 0;
  // All three numbers must be read before they are compared; missing child output stops the test
  // here.
  ASSERT_EQ(std::sscanf(result.out.c_str(), "%d %d %d", &childPid, &enters, &balanced), 3);
  EXPECT_NE(childPid, getpid());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(balanced, 1);
}

TEST(OSInfo, PhysicalProcessorsFromConfiguredAndLogicalCounts) {
  struct Case {
    int configured;
    int logical;
    int physical;
  };
  // The quotient is rounded up: 9 configured with 2 per package gives 5. A logical count of 0 or
  // less counts as 1, so 8 and -3 give 8, and the result is at least 1. The last row gives
  // 1073741824, though adding 1 to the configured count would already overflow an int.
  const Case cases[] = {
      {1, 1, 1},
      {1, 2, 1},
      {0, 1, 1},
      {-1, 1, 1},
      {8, 2, 4},
      {8, 1, 8},
      {9, 2, 5},
      {8, 0, 8},
      {8, -3, 8},
      {3, 4, 1},
      {2147483647, 2, 1073741824},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OSInfo::physicalProcessorsOf(c.configured, c.logical), c.physical)
        << c.configured << "/" << c.logical;
  }
}

// VRS_ExitProcess ends the process at once: no exit handlers, no flushing
// of the C library's buffers.
TEST(VRS_ExitProcess, EndsWithTheCodeAndNothingElse) {
  for (int code : {0, 1, 37, 255}) {
    auto result = qvm::testing::runInChild([&] {
      // Both the handler and the unflushed text would leave a trace on an ordinary exit; the empty
      // outputs below show that neither ran.
      std::atexit([] { std::fputs("exit handler ran", stderr); });
      std::fputs("buffered text", stdout);
      VRS_ExitProcess(code);
    });
    EXPECT_EQ(result.exitCode(), code);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace

namespace {

TEST(OSThread, CurrentTidIsTheKernelThreadId) {
  EXPECT_EQ(qkrn::os::OSThread::currentTid(), static_cast<std::uint32_t>(gettid()));
  // Thread id and process id agree only on the main thread, so this test has to run there.
  EXPECT_EQ(qkrn::os::OSThread::currentTid(), static_cast<std::uint32_t>(getpid()));
  std::uint32_t other = 0;
  std::thread thread([&] { other = qkrn::os::OSThread::currentTid(); });
  // The join makes the other thread's write to the captured variable visible before it is read.
  thread.join();
  EXPECT_NE(other, qkrn::os::OSThread::currentTid());
  EXPECT_NE(other, 0u);
}

}  // namespace
