// The shared thread layouts: what an assembly file reads through the
// preprocessor equals what C++ code reads through the records.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/ThreadContext.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Monitor.h"

// Checks one table of layout numbers, emitted by an assembly file, against two independent
// sources: offsets the compiler computes from the C++ records, and the same numbers written as
// literals. The three lists are matched purely by position, so a value added, removed or moved in
// one must change in the others too. A second test pins the record sizes, which the offsets alone
// would not reveal.
extern "C" const int64_t threadLayoutAsmValues[];

namespace {

using qkrn::thread::ExecEnv;
using qkrn::thread::sync::Monitor;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TEST(ThreadLayout, AssemblyConstantsMatchTheRecords) {
  // A field inside a nested record is the sum of two offsets: memoryManagerData starts at 0x150,
  // so 0x150 + 0xc8 gives 0x218.
  const int64_t expected[] = {
      0x79c,
      1954,
      offsetof(ExecEnv, exceptionObj),
      offsetof(ExecEnv, tmaskFree),
      offsetof(ExecEnv, tmaskLocked1),
      offsetof(ExecEnv, tmaskOther),
      offsetof(ExecEnv, threadState),
      offsetof(ExecEnv, lockObj),
      offsetof(ExecEnv, blockedCount),
      offsetof(ExecEnv, regDump),
      offsetof(ExecEnv, regDumpSize),
      offsetof(ExecEnv, stackEnd),
      offsetof(ExecEnv, memoryManagerData) + 0xc8,
      offsetof(ExecEnv, memoryManagerData) + 0xd8,
      offsetof(ExecEnv, waiting),
      offsetof(ExecEnv, interrupted),
      offsetof(Monitor, lock) + offsetof(qkrn::jobject::CountingCriticalSectionLayout, lockCount),
      offsetof(Monitor, lock) + offsetof(qkrn::jobject::CountingCriticalSectionLayout, owner),
      offsetof(Monitor, lock) + offsetof(qkrn::jobject::CountingCriticalSectionLayout, lock),
      offsetof(Monitor, monitorID),
      0xfffc0100,
      0x3f9ff,
  };
  // Offsets that the record tables fix, written out once more by hand.
  const int64_t declared[] = {0x79c, 1954, 0x8,   0x10, 0x14,       0x18,   0x1c,  0x20,
                              0x28,  0x80, 0x100, 0x48, 0x218,      0x228,  0x799, 0x79a,
                              8,     16,   24,    80,   0xfffc0100, 0x3f9ff};
  size_t n = sizeof expected / sizeof expected[0];
  // Fatal on mismatch, because the loop indexes both arrays up to n.
  ASSERT_EQ(n, sizeof declared / sizeof declared[0]);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(threadLayoutAsmValues[i], expected[i]) << "value " << i;
    EXPECT_EQ(threadLayoutAsmValues[i], declared[i]) << "value " << i;
  }
  // The table ends with -1, which no offset can equal; with 22 expected values it must sit at
  // index 22.
  EXPECT_EQ(threadLayoutAsmValues[n], -1) << "the assembly table has more values than the test";
}
#pragma GCC diagnostic pop

TEST(ThreadLayout, RecordSizes) {
  EXPECT_EQ(sizeof(ExecEnv), 0x7a0u);  // 0x79c rounded to the 8-byte alignment
  EXPECT_EQ(sizeof(qkrn::thread::ThreadContext), 136u);
  EXPECT_EQ(sizeof(qkrn::jobject::CountingCriticalSectionLayout), 56u);
  // The identifier at 80 ends at 84, which 8-byte alignment pads to 88.
  EXPECT_EQ(offsetof(Monitor, monitorID) + 4, 84u);
  EXPECT_EQ(sizeof(Monitor), 88u);
}

}  // namespace
