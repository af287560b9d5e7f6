/*
 * Checks how OS errors are reported, described, classified and preserved, and how the allocation
 * wrappers treat bad input. Fatal paths end the process, so they run in a child whose exit code
 * and standard error are inspected afterwards. The other tests run in place and compare with errno
 * or the C library's own text.
 */
#include "runtime/os/OSFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/OSMalloc.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::os::OSErrno;
using qkrn::os::OSErrorInfo;
using qkrn::os::OSFailure;
using qkrn::os::OSMalloc;
using qkrn::util::BStringBuffer;
using qvm::testing::runInChild;

TEST(OSFailure, ReportNamesTheCallTheErrorAndTheModule) {
  // A plain function pointer suffices because the lambdas capture nothing; whatever a failure
  // needs, such as errno, is set inside the child.
  struct Case {
    void (*fail)();
    std::string heading;
  };
  const Case cases[] = {
      {[] { OSFailure::report(EAGAIN, "pthread_create() failed", "runtime/os/OSThread", 77); },
       "runtime error at runtime/os/OSThread:77\nUnexpected OS failure: pthread_create() failed: "
       "Resource temporarily unavailable (errno 11)\n"},
      {[] {
         errno = EINVAL;
         OSFailure::reportErrno("sigaction(...) failed", "runtime/os/OSSignalHandler", 5);
       },
       "runtime error at runtime/os/OSSignalHandler:5\nUnexpected OS failure: sigaction(...) "
       "failed: Invalid argument (errno 22)\n"},
      {[] { OSFailure::report(9999, "x() failed", "runtime/os/X", 1); },
       "runtime error at runtime/os/X:1\nUnexpected OS failure: x() failed: Unknown error 9999 "
       "(errno 9999)\n"},
  };
  for (const Case& c : cases) {
    auto result = runInChild(c.fail);
    EXPECT_EQ(result.exitCode(), 9);
    // Position 0 requires the report to start with the heading but lets further output follow it.
    EXPECT_EQ(result.err.find("\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: " + c.heading), 0u)
        << result.err;
  }
}

TEST(OSFailure, DescribeErrnoGivesTheCLibraryText) {
  // 0 and 4242 cover the values that name no error; their text must match strerror as well.
  for (int code : {EPERM, ENOENT, ENOMEM, 0, 4242}) {
    OSErrorInfo info;
    info.code = code;
    BStringBuffer text;
    text.append("stale");
    OSFailure::describeErrno(&info, &text);
    EXPECT_STREQ(text.chars(), std::strerror(code));
    BStringBuffer twin;
    OSFailure::describeErrno_gc_aware(&info, &twin);
    EXPECT_STREQ(twin.chars(), std::strerror(code));
  }
}

TEST(OSErrorInfo, StatusAndSetRules) {
  struct Case {
    int code;
    int ioStatus;
    bool outOfMemory;
  };
  // Would-block gives -2, an interrupted call -3 and the remaining codes -5. Code 0 also gives -5,
  // so the status cannot tell success from failure. Out of memory is a separate question: ENOMEM
  // has the same -5 as EBADF.
  const Case cases[] = {
      {EAGAIN, -2, false}, {EWOULDBLOCK, -2, false}, {EINTR, -3, false},
      {EBADF, -5, false},  {ENOMEM, -5, true},       {0, -5, false},
  };
  for (const Case& c : cases) {
    OSErrorInfo info;
    OSErrorInfo::set(&info, c.code);
    EXPECT_EQ(info.get(), c.code);
    EXPECT_EQ(info.toIOStatus(), c.ioStatus) << c.code;
    EXPECT_EQ(info.isOutOfMemory(), c.outOfMemory) << c.code;
    info.init();
    EXPECT_EQ(info.get(), 0);
  }
  OSErrorInfo::set(nullptr, EIO);  // stores nothing, does not fail
}

TEST(OSErrno, SaveRestoreAndClear) {
  errno = ERANGE;
  std::int32_t saved = OSErrno::save();
  OSErrno::clear();
  EXPECT_EQ(errno, 0);
  // A different value in between proves that restore writes the saved one back, rather than
  // finding it still there.
  errno = EIO;
  OSErrno::restore(saved);
  EXPECT_EQ(errno, ERANGE);
}

TEST(OSMalloc, NullBlocksAreFatalImpossibleSizesAnswerNull) {
  // The request is 2^64 - 4097 bytes, which no allocator can satisfy; the answer is null and the
  // process goes on.
  EXPECT_EQ(OSMalloc::malloc(~std::uint64_t{0} - 4096), nullptr);
  void* block = OSMalloc::malloc(16);
  ASSERT_NE(block, nullptr);
  block = OSMalloc::realloc(block, 4096);
  ASSERT_NE(block, nullptr);
  OSMalloc::free(block);
  // The unary plus turns both lambdas into function pointers, giving the braced list the single
  // element type it needs.
  for (void (*misuse)() :
       {+[] { OSMalloc::free(nullptr); }, +[] { (void)OSMalloc::realloc(nullptr, 8); }}) {
    auto result = runInChild(misuse);
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_EQ(result.err.find("\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error at "
                              "runtime/util/rtalloc/OSMalloc:"),
              0u)
        << result.err;
  }
}

}  // namespace
