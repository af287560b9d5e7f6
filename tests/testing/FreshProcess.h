// Runs the current test again, alone, in a new process of the same program.
// For tests whose forked children need a process in which no other thread
// runs: a forked child has only the thread that forked, while the modules
// that earlier tests of the same process started (the collector's threads
// among them) still take their threads for running, and a child that waits
// for one of them waits forever. Run alone, as CTest runs each test, the
// test's process starts with no such thread.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/testing/ChildProcess.h"

namespace qvm::testing {

// Whether this process runs a thread besides the calling one (the entries of
// /proc/self/task).
inline bool otherThreadsRun() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return true;
  int threads = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++threads;
  }
  closedir(dir);
  return threads > 1;
}

// When other threads run in this process, runs the current test alone in a
// new process of this program, reports its outcome here and answers true:
// the caller then returns. Otherwise (or in the process run for that) answers
// false and the caller goes on.
inline bool rerunAloneIfOtherThreadsRun() {
  constexpr const char* kMarker = "QVM_TEST_RERUN_ALONE";
  if (std::getenv(kMarker) != nullptr || !otherThreadsRun()) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const ChildResult result = runInChild([&filter, kMarker] {
    setenv(kMarker, "1", 1);
    execl("/proc/self/exe", "rerun-alone", filter.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out;
  return true;
}

}  // namespace qvm::testing
