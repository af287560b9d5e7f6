/*
 * Exercises the runtime's allocator tables through the calls their users make. The plain and
 * checked tables run against the real heap, while a recording table shows which requests get
 * through and with what byte counts. Calls that must end the process run in a child, so the test
 * process survives to inspect the exit code and error text.
 */
#include "runtime/util/rtalloc/RuntimeAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/runtime/util/rtalloc/testing/RecordingAllocator.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::rtalloc::RuntimeAllocator;
using qkrn::memory::rtalloc::testing::RecordingAllocator;
using qvm::testing::runInChild;

TEST(RuntimeAllocator, GettersInstallAndAnswerTheThreeInstances) {
  RuntimeAllocator::installMallocHooks();
  EXPECT_TRUE(RuntimeAllocator::hooksInstalled());
  EXPECT_EQ(RuntimeAllocator::checkedMallocTable(), &RuntimeAllocator::checkedInstance);
  EXPECT_EQ(RuntimeAllocator::plainMallocTable(), &RuntimeAllocator::plainInstance);
  EXPECT_EQ(RuntimeAllocator::prohibitedMallocTable(), &RuntimeAllocator::prohibitedInstance);
}

TEST(RuntimeAllocator, PlainAndCheckedAllocateFromTheCHeap) {
  for (const RuntimeAllocator* table :
       {RuntimeAllocator::plainMallocTable(), RuntimeAllocator::checkedMallocTable()}) {
    auto* block = static_cast<char*>(table->allocate(100));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'x', 100);
    // Growing from 100 to 100000 bytes may move the block, so the old pointer is replaced; byte 99
    // is the last one filled before the growth.
    block = static_cast<char*>(table->reallocate(block, 100000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[99], 'x');
    table->release(block);
    table->release(nullptr);  // freeing null does nothing
    char* copy = table->duplicate("text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    table->release(copy);
  }
}

// Byte counts that do not fit in 64 bits answer null without calling the
// instance.
TEST(RuntimeAllocator, OverflowingArraysAnswerNullWithoutAllocating) {
  RecordingAllocator recorder;
  const RuntimeAllocator* table = recorder.table();
  // Each product here is exactly 2^64, for example 2^61 words of 8 bytes, which would wrap to a
  // request for 0 bytes if multiplied unchecked.
  EXPECT_EQ(table->allocateWords(std::uint64_t{1} << 61), nullptr);
  EXPECT_EQ(table->allocateInts(std::uint64_t{1} << 62), nullptr);
  EXPECT_EQ(table->allocateArray(std::uint64_t{1} << 33, std::uint64_t{1} << 31), nullptr);
  // Address 8 is no real block; it serves because the size must be refused before the pointer is
  // used.
  EXPECT_EQ(table->reallocateWords(reinterpret_cast<void*>(8), std::uint64_t{1} << 61), nullptr);
  EXPECT_EQ(table->reallocateChars(reinterpret_cast<void*>(8), std::uint64_t{1} << 63), nullptr);
  EXPECT_TRUE(recorder.calls.empty());

  void* block = table->allocateChars(10);
  block = table->reallocateWords(block, 5);
  table->release(block);
  // Allocate, reallocate and release are one call each: 10 chars of 2 bytes give 20, and 5 words
  // of 8 give 40.
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0].size, 20u);
  EXPECT_EQ(recorder.calls[1].size, 40u);
}

TEST(RuntimeAllocator, ProhibitedInstanceIsFatalForEveryOperation) {
  struct Case {
    void (*use)();
    const char* message;
  };
  // Null is passed to realloc and free on purpose: this table must fail even where the plain and
  // checked ones accept a null release.
  const Case cases[] = {
      {[] { (void)RuntimeAllocator::prohibitedMallocTable()->allocate(1); },
       "malloc is called from prohibited allocator"},
      {[] { (void)RuntimeAllocator::prohibitedMallocTable()->reallocate(nullptr, 1); },
       "realloc is called from prohibited allocator"},
      {[] { RuntimeAllocator::prohibitedMallocTable()->release(nullptr); },
       "free is called from prohibited allocator"},
  };
  for (const Case& c : cases) {
    auto result = runInChild(c.use);
    EXPECT_EQ(result.exitCode(), 9);
    // Position 0 means the error output begins with this banner, so nothing may be printed before
    // it.
    EXPECT_EQ(result.err.find("\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error at "
                              "runtime/util/rtalloc/RuntimeAllocator:"),
              0u);
    EXPECT_NE(result.err.find(std::string("\n") + c.message + "\n"), std::string::npos)
        << result.err;
  }
}

TEST(RuntimeAllocator, PlainReallocOfNullIsFatal) {
  // Standard C realloc treats null as a fresh allocation; this table ends the process instead.
  auto result =
      runInChild([] { (void)RuntimeAllocator::plainMallocTable()->reallocate(nullptr, 8); });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("runtime error at runtime/util/rtalloc/OSMalloc:"), std::string::npos);
}

}  // namespace
