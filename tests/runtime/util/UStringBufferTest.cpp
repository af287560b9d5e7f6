/*
 * Drives a growable buffer of 16-bit characters through an allocator table that records its calls,
 * so that growth can be checked by operation and byte count. The buffer starts with room for 1024
 * elements, moves to the heap by malloc on its first growth and grows there by realloc. The
 * gc-aware methods are checked by counting regions. Failed growth runs in a child because it ends
 * the process.
 */
#include "runtime/util/UStringBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "tests/runtime/util/rtalloc/testing/RecordingAllocator.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::memory::rtalloc::testing::RecordingAllocator;
using qkrn::util::UStringBuffer;
using qvm::testing::runInChild;
using Op = RecordingAllocator::Op;

std::u16string contents(const UStringBuffer& buffer) {
  return std::u16string(buffer.chars(), static_cast<std::size_t>(buffer.getLen()));
}

// Sizes count elements; the allocator sees bytes: twice the need in
// elements, four times in bytes.
TEST(UStringBuffer, GrowsToTwiceTheNeedInElements) {
  RecordingAllocator recorder;
  UStringBuffer buffer(recorder.table());
  EXPECT_EQ(buffer.getLen(), 0);
  EXPECT_EQ(buffer.capacity(), 1024);
  EXPECT_EQ(buffer.chars()[0], 0);
  // 1023 elements and the terminator fill the initial 1024 exactly, so the allocator is not called
  // yet.
  std::u16string expected(1023, u'\u00e9');
  buffer.append(expected.data(), expected.size());
  EXPECT_EQ(buffer.capacity(), 1024);
  EXPECT_TRUE(recorder.calls.empty());
  buffer.appendChar(u'\uffff');  // need 1025 elements
  expected += u'\uffff';
  EXPECT_EQ(buffer.capacity(), 2050);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].op, Op::kMalloc);
  EXPECT_EQ(recorder.calls[0].size, 4100u);
  EXPECT_EQ(contents(buffer), expected);
  EXPECT_EQ(buffer.chars()[buffer.getLen()], 0);

  std::u16string more(3000, u'x');
  buffer.append(more.c_str());
  expected += more;
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].op, Op::kRealloc);
  // 1024 + 3000 + 1 = 4025 elements are needed, 8050 are requested, which is 16100 bytes.
  EXPECT_EQ(recorder.calls[1].size, 4u * (1024 + 3000 + 1));
  EXPECT_EQ(contents(buffer), expected);

  buffer.setLength(2);
  EXPECT_EQ(contents(buffer), expected.substr(0, 2));
  // syncLength() finds the length again from the first zero, here at index 1.
  buffer.chars()[1] = 0;
  buffer.syncLength();
  EXPECT_EQ(buffer.getLen(), 1);
  buffer.free();
  EXPECT_EQ(recorder.calls.back().op, Op::kFree);
  EXPECT_EQ(buffer.capacity(), 1024);
  EXPECT_FALSE(buffer.isOnHeap());
}

TEST(UStringBuffer, GcAwareTwinsRunTheAllocatorInsideOneRegion) {
  RecordingAllocator recorder;
  UStringBuffer buffer(recorder.table());
  GCSafeCounter counter;
  std::u16string text(2000, u'a');
  buffer.append_gc_aware(text.c_str());
  buffer.appendChar_gc_aware(u'b');
  buffer.expand_gc_aware(9000);
  buffer.free_gc_aware();
  // Four calls enter four regions, but the allocator runs only three times: the first append
  // leaves room for 4002 elements, so the single character fits.
  EXPECT_EQ(counter.enters(), 4);
  EXPECT_TRUE(counter.balanced());
  ASSERT_EQ(recorder.calls.size(), 3u);
  for (const auto& call : recorder.calls) EXPECT_EQ(call.gcDepth, 1);
}

TEST(UStringBuffer, FailedGrowthReportsTheBytesRequested) {
  struct Case {
    std::int64_t need;
    bool onHeapFirst;
    std::string message;
  };
  // The bytes are the need times four. The last need is 2^31, so its size has to be computed in 64
  // bits.
  const Case cases[] = {
      {1025, false, "allocation of 4100 bytes failed"},
      {5000, true, "reallocation to 20000 bytes failed"},
      {std::int64_t{INT32_MAX} + 1, false, "allocation of 8589934592 bytes failed"},
  };
  for (const Case& c : cases) {
    auto result = runInChild([&] {
      RecordingAllocator recorder;
      UStringBuffer buffer(recorder.table());
      // Moves the buffer to the heap while the allocator still works, so that the later failure is
      // a reallocation.
      if (c.onHeapFirst) buffer.expand(2000);
      recorder.fail = true;
      buffer.expand(c.need);
    });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_EQ(result.err.find("Fatal error: out of memory at runtime/util/UStringBuffer:"), 0u)
        << result.err;
    EXPECT_NE(result.err.find("\n" + c.message + "\n"), std::string::npos) << result.err;
  }
}

}  // namespace
