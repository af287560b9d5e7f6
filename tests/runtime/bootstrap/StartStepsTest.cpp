// The core initialisation runs once: a second call after a failure answers
// false without running a step, and the steps that ran came in order up to
// the failing one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "runtime/bootstrap/Init.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bootstrap::Init;

void printStep(int number, const char*) noexcept {
  std::printf("%d ", number);
  std::fflush(stdout);
}

TEST(StartSteps, AFailedStartIsNeverRetried) {
  auto child = qvm::testing::runInChild([] {
    // No configured Java home and no installation marker on PATH: the
    // runtime-directory step (16) fails after the steps before it.
    ::setenv("PATH", "/nonexistent", 1);
    Init::setStepTrace(&printStep);
    const bool first = Init::initRuntime();
    std::printf("| %d ", first);
    const bool second = Init::initRuntime();
    std::printf("| %d started %d\n", second, Init::isStarted());
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, "1 2 3 6 7 8 9 10 11 14 15 16 | 0 | 0 started 1\n");
  EXPECT_NE(child.err.find("installation cannot be found"), std::string::npos) << child.err;
}

}  // namespace
