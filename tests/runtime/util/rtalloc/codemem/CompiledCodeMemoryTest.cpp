// Compiled-code memory as the run-time compiler interface sets it up:
// reserved without access, committed zero-filled with the protection asked
// for (read from /proc/self/maps), and java.lang.OutOfMemoryError with its
// message when the system refuses and no collection can help.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/testing/AddressSpace.h"

namespace {

using qkrn::excepts::StandardExceptions;
using qkrn::memory::rtalloc::RuntimeAllocator;
using qvm::testing::ExceptionObjects;

using qvm::testing::permissionsAt;

// Makes the record the calling thread's current environment for one test. The destructor body
// empties the thread slot while the record member still exists, so the slot is not left pointing
// at a dead record.
struct CurrentThread {
  qvm::testing::ThreadRecord record;
  CurrentThread() {
    // The heap and the exception classes: the refusals raise real objects.
    qvm::testing::ExceptionObjects::get();
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::ThreadLocalStorage::set(record.ee());
  }
  ~CurrentThread() { qkrn::os::ThreadLocalStorage::set(nullptr); }
};

TEST(CompiledCodeMemory, ReservedThenCommittedWithTheProtectionAskedFor) {
  CurrentThread t;
  const uint64_t size = 1 << 20;
  const uint64_t area = RuntimeAllocator::reserveCompiledCodeMemory(size);
  ASSERT_NE(area, 0u);
  EXPECT_EQ(t.record.pending(), 0u);
  EXPECT_EQ(permissionsAt(area), "---p");
  // The last byte is probed as well as the first, because a mapping shorter than asked for would
  // still pass at its start.
  EXPECT_EQ(permissionsAt(area + size - 1), "---p");
  // The ranges are [0, 65536), [65536, 81920) and [131072, 135168). The first two touch, so the
  // second commit must not alter the protection of the first one's last byte; the third leaves a
  // reserved gap before it.
  const struct {
    uint64_t offset;
    uint64_t size;
    int protection;
    const char* perms;
  } cases[] = {{0, 65536, PROT_READ | PROT_EXEC, "r-xp"},
               {65536, 16384, PROT_READ | PROT_WRITE, "rw-p"},
               {131072, 4096, PROT_READ, "r--p"}};
  for (const auto& c : cases) {
    // An ASSERT, because the reads below would fault on memory that is still without access.
    ASSERT_TRUE(RuntimeAllocator::commitCompiledCodeMemory(area + c.offset, c.size, c.protection));
    EXPECT_EQ(permissionsAt(area + c.offset), c.perms);
    EXPECT_EQ(permissionsAt(area + c.offset + c.size - 1), c.perms);
    const auto* bytes = reinterpret_cast<const unsigned char*>(area + c.offset);
    for (uint64_t i = 0; i < c.size; i += 512) ASSERT_EQ(bytes[i], 0) << c.perms;
  }
  // 65536 + 16384 = 81920 is the first byte past the second commit, so a commit that ran too far
  // would show here.
  EXPECT_EQ(permissionsAt(area + 81920), "---p") << "between the commits";
  EXPECT_EQ(t.record.pending(), 0u);
  munmap(reinterpret_cast<void*>(area), size);
}

TEST(CompiledCodeMemory, RefusalsRaiseOutOfMemoryErrorWithTheirMessages) {
  CurrentThread t;
  // More address space than a process has: the system refuses, and without
  // collections the retry gives up at once.
  const uint64_t impossible = uint64_t{1} << 50;
  // A refused reservation answers 0 and leaves the exception pending in the thread's record
  // instead of throwing a C++ exception.
  EXPECT_EQ(RuntimeAllocator::reserveCompiledCodeMemory(impossible), 0u);
  EXPECT_NE(t.record.pending(), 0u);
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.OutOfMemoryError");
  EXPECT_STREQ(StandardExceptions::lastMessage,
               "Not enough memory for JIT compilation - reserve failed.");
  EXPECT_EQ(ExceptionObjects::className(t.record.pending()), "java.lang.OutOfMemoryError");
  EXPECT_EQ(ExceptionObjects::message(t.record.pending()),
            "Not enough memory for JIT compilation - reserve failed.");
  // Without this the exception of the reserve would still be pending and would satisfy the check
  // after the commit.
  t.record.clearPending();
  const uint64_t area = RuntimeAllocator::reserveCompiledCodeMemory(65536);
  ASSERT_NE(area, 0u);
  // The start is a valid reservation and only the length is impossible. The commit has to fail as
  // a whole: the first page is checked below to be still without access.
  EXPECT_FALSE(RuntimeAllocator::commitCompiledCodeMemory(area, impossible, PROT_READ));
  EXPECT_NE(t.record.pending(), 0u);
  EXPECT_STREQ(StandardExceptions::lastMessage,
               "Not enough memory for JIT compilation - commit failed.");
  EXPECT_EQ(ExceptionObjects::message(t.record.pending()),
            "Not enough memory for JIT compilation - commit failed.");
  EXPECT_EQ(permissionsAt(area), "---p") << "nothing committed";
  t.record.clearPending();
  munmap(reinterpret_cast<void*>(area), 65536);
}

}  // namespace
