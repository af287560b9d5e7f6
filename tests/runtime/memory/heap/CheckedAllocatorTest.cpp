// The checked native allocator: refused on the collector's threads, and
// without collections a failed request answers null at once with the heap
// lock free.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::memory;

// Each refusal is provoked in a child process because it ends the process: exit code 9 and the
// message in the captured output prove it, while reaching `_exit(0)` would mean the call went
// through.
TEST(CheckedAllocator, RefusedOnCollectorThreads) {
  struct Case {
    bool realloc;
    const char* message;
  };
  const Case cases[] = {{false, "malloc is called from GC"}, {true, "realloc is called from GC"}};
  for (const Case& c : cases) {
    auto r = qvm::testing::runInChild([&] {
      const rtalloc::RuntimeAllocator* a = rtalloc::RuntimeAllocator::checkedMallocTable();
      // Taken before the thread is marked, so the realloc case has a real block and only the later
      // call can be refused.
      void* block = a->allocate(16);
      gc::CollectorThreads::markCurrentAsCollector(true);
      if (c.realloc) {
        a->reallocate(block, 32);
      } else {
        a->allocate(16);
      }
      _exit(0);
    });
    EXPECT_EQ(r.exitCode(), 9) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Other threads are not collector threads.
  gc::CollectorThreads::markCurrentAsCollector(true);
  void* fromOther = nullptr;
  // The mark belongs to one thread: this one stays marked while the new thread allocates, and the
  // join makes `fromOther` readable.
  std::thread([&] {
    fromOther = rtalloc::RuntimeAllocator::checkedMallocTable()->allocate(24);
  }).join();
  gc::CollectorThreads::markCurrentAsCollector(false);
  EXPECT_NE(fromOther, nullptr);
  std::free(fromOther);
}

TEST(CheckedAllocator, WithoutCollectionsAFailedRequestAnswersNull) {
  MemoryManager::init();
  const rtalloc::RuntimeAllocator* a = rtalloc::RuntimeAllocator::checkedMallocTable();
  // 2^62 bytes exceeds any usable address space, so the request fails whatever memory is
  // available.
  EXPECT_EQ(a->allocate(uint64_t{1} << 62), nullptr);
  void* block = a->allocate(8);
  ASSERT_NE(block, nullptr);
  // The failed reallocation leaves the old block allocated, hence the release below.
  EXPECT_EQ(a->reallocate(block, uint64_t{1} << 62), nullptr);
  EXPECT_FALSE(HeapLock::isHeld());
  a->release(block);
}

}  // namespace
