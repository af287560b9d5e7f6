// Growth, inline storage and the allocator contract of the 8-bit buffer,
// observed through a recording allocator.
#include "runtime/util/BStringBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "tests/runtime/util/rtalloc/testing/RecordingAllocator.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::memory::rtalloc::RuntimeAllocator;
using qkrn::memory::rtalloc::testing::RecordingAllocator;
using qkrn::util::BStringBuffer;
using qvm::testing::runInChild;
using Op = RecordingAllocator::Op;

// The inline capacity of 1024 includes the terminator, so 1023 characters fit. Constructing a
// buffer, with or without an explicit table, does not need the allocator, and a default one picks
// the checked malloc table.
TEST(BStringBuffer, NewBufferIsEmptyInlineAndTerminated) {
  RecordingAllocator recorder;
  BStringBuffer buffer(recorder.table());
  EXPECT_EQ(buffer.getLen(), 0);
  EXPECT_EQ(buffer.capacity(), 1024);
  EXPECT_STREQ(buffer.chars(), "");
  EXPECT_TRUE(buffer.isEmpty());
  EXPECT_EQ(buffer.firstChar(), '\0');
  EXPECT_FALSE(buffer.isOnHeap());
  EXPECT_EQ(BStringBuffer().allocator(), RuntimeAllocator::checkedMallocTable());
  EXPECT_TRUE(recorder.calls.empty());
}

// need = length + count + 1; growth makes the capacity twice the need.
TEST(BStringBuffer, GrowsToTwiceTheNeedWhenInlineStorageIsFull) {
  struct Case {
    int before;         // bytes appended first
    int appended;       // bytes appended then (0 = a single byte through append(char))
    int capacityAfter;  // 1024 = still inline
  };
  // Traced through the formula: 0 + 1023 + 1 = 1024 still fits, 0 + 1024 + 1 = 1025 gives 2050,
  // 1022 + 1 + 1 = 1024 fits, 1023 + 1 + 1 = 1025 gives 2050, and 5001 gives 10002.
  const Case cases[] = {
      {0, 1023, 1024}, {0, 1024, 2050}, {1022, 0, 1024}, {1023, 0, 2050}, {0, 5000, 10002},
  };
  for (const Case& c : cases) {
    RecordingAllocator recorder;
    BStringBuffer buffer(recorder.table());
    std::string expected(static_cast<std::size_t>(c.before), 'a');
    // At most 1023 bytes go in here, which stays inline, so an allocation recorded later must come
    // from the second append.
    buffer.append(expected.c_str());
    if (c.appended == 0) {
      buffer.append('b');
      expected += 'b';
    } else {
      std::string more(static_cast<std::size_t>(c.appended), 'c');
      buffer.append(more.data(), more.size());
      expected += more;
    }
    EXPECT_EQ(buffer.capacity(), c.capacityAfter) << c.before << "+" << c.appended;
    // Compares contents, not addresses, because the right side is a std::string. It shows that the
    // inline bytes were carried over to the heap block.
    EXPECT_EQ(buffer.chars(), expected);
    EXPECT_EQ(buffer.chars()[buffer.getLen()], '\0');
    if (c.capacityAfter == 1024) {
      EXPECT_TRUE(recorder.calls.empty());
    } else {
      // One call even for 5000 bytes: the capacity jumps straight to its final size and does not
      // double step by step.
      ASSERT_EQ(recorder.calls.size(), 1u);
      EXPECT_EQ(recorder.calls[0].op, Op::kMalloc);
      EXPECT_EQ(recorder.calls[0].size, static_cast<std::uint64_t>(c.capacityAfter));
    }
    // Comes after the checks on recorder.calls, because releasing a heap block records a further
    // call.
    buffer.free();
  }
}

// Leaving inline storage takes a malloc, since there is no block to resize yet: 2000 + 1 = 2001,
// doubled to 4002. The second append needs 2000 + 3000 + 1 = 5001, more than 4002, so the block is
// reallocated to 10002.
TEST(BStringBuffer, HeapGrowthReallocatesAndFreeReturnsToInline) {
  RecordingAllocator recorder;
  BStringBuffer buffer(recorder.table());
  std::string first(2000, 'x');
  std::string second(3000, 'y');
  buffer.append(first.c_str());
  buffer.append(second.c_str());
  EXPECT_EQ(buffer.chars(), first + second);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].op, Op::kMalloc);
  EXPECT_EQ(recorder.calls[0].size, 4002u);
  EXPECT_EQ(recorder.calls[1].op, Op::kRealloc);
  EXPECT_EQ(recorder.calls[1].size, 10002u);
  // Must be read before free, after which chars() points at the inline storage again.
  void* block = buffer.chars();
  buffer.free();
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[2].op, Op::kFree);
  EXPECT_EQ(recorder.calls[2].block, block);
  EXPECT_EQ(buffer.getLen(), 0);
  EXPECT_EQ(buffer.capacity(), 1024);
  EXPECT_FALSE(buffer.isOnHeap());
  // A freed buffer can be used again at once, and short text goes inline without another allocator
  // call.
  buffer.append("again");
  EXPECT_STREQ(buffer.chars(), "again");
  EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST(BStringBuffer, EditingOperations) {
  BStringBuffer buffer;
  buffer.append("one/two/three");
  buffer.replaceChar('/', '.');
  EXPECT_STREQ(buffer.chars(), "one.two.three");
  // The arguments are the start and the end of the part that is kept, not a count to delete:
  // positions 4 up to but not including 7 of "one.two.three" leave "two".
  buffer.deleteHead(4, 7);
  EXPECT_STREQ(buffer.chars(), "two");
  EXPECT_EQ(buffer.getLen(), 3);
  buffer.append("-tail");
  // Passing the current length as the end keeps the whole tail: "two-tail" has 8 characters, and
  // dropping the first 2 leaves "o-tail".
  buffer.deleteHead(2, buffer.getLen());
  EXPECT_STREQ(buffer.chars(), "o-tail");
  buffer.setLength(1);
  EXPECT_STREQ(buffer.chars(), "o");
  // Writing through chars() bypasses the stored length, which is still 1 here. syncLength finds
  // the new one, 16, from the terminator. The writer has to stay within the capacity.
  std::strcpy(buffer.chars(), "written directly");
  buffer.syncLength();
  EXPECT_EQ(buffer.getLen(), 16);
  char copy[32];
  // Filled with a visible byte so that the comparison below succeeds only if copyTo writes the
  // terminator as well.
  std::memset(copy, '#', sizeof copy);
  buffer.copyTo(copy);
  EXPECT_STREQ(copy, "written directly");
  // Bytes with NUL inside are appended by count.
  buffer.setLength(0);
  buffer.append("a\0b", 3);
  EXPECT_EQ(buffer.getLen(), 3);
  // Four bytes are compared, so the terminator after 'b' is covered too. An append that measured
  // the text itself would have stopped after 'a'.
  EXPECT_EQ(std::memcmp(buffer.chars(), "a\0b", 4), 0);
}

TEST(BStringBuffer, StrDupCopiesWithTerminator) {
  BStringBuffer empty;
  // An empty buffer still yields an allocated string holding just the terminator, not null. The
  // caller owns the copy and gives it back through the allocator table.
  char* copy = empty.strDup();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], '\0');
  RuntimeAllocator::checkedMallocTable()->free(copy);

  BStringBuffer text;
  text.append("abc");
  copy = text.strDup_gc_aware();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  RuntimeAllocator::checkedMallocTable()->free(copy);
}

// Each twin runs the plain operation inside one GC-safe region, and the
// allocator is called from inside it.
TEST(BStringBuffer, GcAwareTwinsCallTheAllocatorInsideOneRegion) {
  RecordingAllocator recorder;
  BStringBuffer buffer(recorder.table());
  std::string big(1500, 'z');
  buffer.append(big.c_str());  // on the heap now, plain call
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].gcDepth, 0);

  // Created after the plain append, so it counts the four twin calls below and nothing earlier.
  GCSafeCounter counter;
  // expand takes the need itself, with no length added: 4000 exceeds the current 3002 and becomes
  // 8000.
  buffer.expand_gc_aware(4000);
  // Needs 1500 + 1 + 1 = 1502 bytes and fits, so the allocator is not called, yet the region is
  // still entered. That is why four regions go with three allocator calls.
  buffer.append_gc_aware('!');
  std::string more(8000, 'w');
  // Needs 1501 + 8000 + 1 = 9502 bytes, above 8000, which forces the second reallocation.
  buffer.append_gc_aware(more.c_str());
  buffer.free_gc_aware();
  EXPECT_EQ(counter.enters(), 4);
  EXPECT_EQ(counter.leaves(), 4);
  EXPECT_TRUE(counter.balanced());
  ASSERT_EQ(recorder.calls.size(), 4u);
  // Starts at 1 because call 0 is the plain append, made at depth 0. A depth of 1 also shows that
  // the regions do not nest.
  for (std::size_t i = 1; i < recorder.calls.size(); ++i) EXPECT_EQ(recorder.calls[i].gcDepth, 1);
  EXPECT_EQ(recorder.calls[1].size, 8000u);
  EXPECT_EQ(recorder.calls[3].op, Op::kFree);
  EXPECT_EQ(buffer.getLen(), 0);
}

// Sizes near the 32-bit limit: capacities are computed in 64 bits, capped
// at INT32_MAX, and a need beyond that is the fatal out-of-memory error.
TEST(BStringBuffer, HugeNeedsAreCappedOrFatalNeverWrapped) {
  static char fakeStorage[64];
  RecordingAllocator recorder;
  // The recorder hands out this small block whatever size is asked for, so a capacity near 2 GiB
  // can be tested without that memory. Nothing may be appended to the buffer afterwards.
  recorder.fakeBlock = fakeStorage;
  BStringBuffer buffer(recorder.table());
  buffer.expand(0x60000000);  // twice is 0xC0000000, above INT32_MAX
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].size, static_cast<std::uint64_t>(INT32_MAX));
  EXPECT_EQ(buffer.capacity(), INT32_MAX);

  struct Case {
    std::int64_t need;
    std::string line;
  };
  // The message reports the doubled need: 2147483648 becomes 4294967296, and 4294967296 becomes
  // 8589934592. In 32-bit arithmetic both results would wrap to 0.
  const Case cases[] = {
      {std::int64_t{INT32_MAX} + 1, "allocation of 4294967296 bytes failed"},
      {std::int64_t{0x100000000}, "allocation of 8589934592 bytes failed"},
  };
  for (const Case& c : cases) {
    auto result = runInChild([&] {
      RecordingAllocator inChild;
      BStringBuffer fresh(inChild.table());
      fresh.expand(c.need);
    });
    EXPECT_EQ(result.exitCode(), 9);
    std::string expected = "Fatal error: out of memory at runtime/util/BStringBuffer:";
    // Searching backwards from position 0 can match only at the very start, so the error text has
    // to begin with this line.
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("\n" + c.line + "\n\n"), std::string::npos) << result.err;
  }
  // A count above INT32_MAX fails before any byte is copied.
  auto result = runInChild([] {
    BStringBuffer fresh;
    // Address 16 is not readable, so touching the source would crash the child before the message
    // appears. The message gives the count itself, not twice the need, and a count cut to 32 bits
    // would have been 0.
    fresh.append(reinterpret_cast<const char*>(16), std::size_t{1} << 32);
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("\nallocation of 4294967296 bytes failed\n"), std::string::npos)
      << result.err;
}

TEST(BStringBuffer, AllocatorFailureIsFatalOutOfMemory) {
  struct Case {
    int first;  // bytes appended before failing (0 = fail on leaving inline storage)
    std::string message;
  };
  // With nothing stored, 1024 bytes need 1025 and ask malloc for 2050. With 1500 stored the buffer
  // already has a heap block of 3002, and 3000 more need 4501, so the failing call is a realloc to
  // 9002.
  const Case cases[] = {
      {0, "allocation of 2050 bytes failed"},
      {1500, "reallocation to 9002 bytes failed"},
  };
  for (const Case& c : cases) {
    auto result = runInChild([&] {
      RecordingAllocator recorder;
      BStringBuffer buffer(recorder.table());
      buffer.append(std::string(static_cast<std::size_t>(c.first), 'a').c_str());
      // Switched on after the first append, so that the second case obtains its heap block before
      // the allocator starts to fail.
      recorder.fail = true;
      buffer.append(std::string(c.first == 0 ? 1024 : 3000, 'b').c_str());
    });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_NE(result.err.find("Fatal error: out of memory at runtime/util/BStringBuffer:"),
              std::string::npos);
    EXPECT_NE(result.err.find("\n" + c.message + "\n"), std::string::npos) << result.err;
  }
}

// Inline storage makes this allocator usable up to 1023 characters plus the terminator. The next
// byte calls its malloc, which raises the error itself, so the message names the allocator's
// source and not the buffer's.
TEST(BStringBuffer, BufferOnTheProhibitedAllocatorCannotGrow) {
  auto result = runInChild([] {
    BStringBuffer buffer(RuntimeAllocator::prohibitedMallocTable());
    buffer.append(std::string(1023, 'a').c_str());  // fits
    buffer.append('b');                             // does not
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("runtime error at runtime/util/rtalloc/RuntimeAllocator:"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("\nmalloc is called from prohibited allocator\n"), std::string::npos);
}

}  // namespace
