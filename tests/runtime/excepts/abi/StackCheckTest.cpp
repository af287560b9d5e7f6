// The explicit stack check of runtime code: the preallocated
// StackOverflowError exactly when 11,264 bytes or fewer remain above the
// stack base.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StackOverflowHandling.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"

namespace {

using qkrn::excepts::StackOverflowHandling;

TEST(StackCheck, ThrowsWithExactly11264BytesLeftAndNotWithOneMore) {
  qvm::testing::ExceptionObjects::get();
  alignas(16) static unsigned char bytes[0x800];
  std::memset(bytes, 0, sizeof bytes);
  auto* ee = reinterpret_cast<qkrn::jobject::ExecEnvLayout*>(bytes);
  const uint64_t soe = qkrn::excepts::PreallocatedExceptions::stackOverflowError();
  ASSERT_EQ(qvm::testing::ExceptionObjects::className(soe), "java.lang.StackOverflowError");
  const uint64_t frame = StackOverflowHandling::currentFrameAddress();
  EXPECT_EQ(frame, reinterpret_cast<uint64_t>(__builtin_frame_address(0)));
  struct Case {
    uint64_t left;  // bytes between the stack base and the frame
    bool passes;
  };
  const Case cases[] = {{11264, false}, {11265, true}, {0, false}, {1 << 20, true}, {100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    ee->exceptionObj = 0;
    ee->stackBase = frame - c.left;
    EXPECT_EQ(StackOverflowHandling::checkStackAt(ee, frame), c.passes);
    EXPECT_EQ(ee->exceptionObj, c.passes ? 0u : soe);
  }
  // The inline form measures the calling frame.
  ee->exceptionObj = 0;
  ee->stackBase = frame - 11264;
  EXPECT_FALSE(StackOverflowHandling::checkStack(ee));
  ee->stackBase = frame - 11264 - 64 * 1024;
  EXPECT_TRUE(StackOverflowHandling::checkStack(ee));
  // A frame inside the reserve of address 0 cannot wrap around.
  ee->stackBase = 0;
  EXPECT_FALSE(StackOverflowHandling::checkStackAt(ee, 4096));
}

}  // namespace
