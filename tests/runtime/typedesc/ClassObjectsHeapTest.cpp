// The class-objects heap: class-object blocks are cells of one fixed-size
// record pool in heap pages (the heap walker checks its pages), go back to
// it when released, and its two out-of-memory texts: the start-up's when no
// page can be had for the pool, and OutOfMemoryError's when a class defined
// at run time finds no block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::typedesc;
using classobj::ClassObject;
using classobj::ClassObjectBlock;
using classobj::ClassObjectRegistry;
using qkrn::memory::FixedPool;
using qkrn::memory::PoolPage;

uint64_t poolPages() {
  qvm::testing::HeapWalkOptions options;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(options);
  EXPECT_TRUE(report.ok()) << report.summary();
  return report.stats.poolPages;
}

TEST(ClassObjectsHeap, BlocksAreCellsOfOnePoolAndGoBackToIt) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  FixedPool* pool = ClassObject::classObjectsHeap();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(FixedPool::cellSize(pool), (ClassObject::blockSize() + 7) & ~uint64_t{7});
  // The core class objects made at start-up live in it.
  const ClassObjectBlock* core =
      ClassObject::blockOf(ClassObject::fromReference(k.string->classObject));
  EXPECT_EQ(core->pooled, 1);
  EXPECT_EQ(PoolPage::of(core)->pool, reinterpret_cast<uint64_t>(pool));

  const uint64_t pagesBefore = poolPages();
  const uint32_t perPage = PoolPage::capacityFor(PoolPage::HEADER_SIZE, FixedPool::cellSize(pool));
  std::vector<void*> bodies;
  for (uint32_t i = 0; i < 3 * perPage; ++i) {
    const std::string name = "p.C" + std::to_string(i);
    void* body = i % 2 == 0 ? ClassObject::create0(name.c_str())
                            : ClassObject::create0_gc_aware(name.c_str());
    ASSERT_NE(body, nullptr);
    const ClassObjectBlock* block = ClassObject::blockOf(body);
    ASSERT_EQ(block->mark, ClassObjectBlock::MARK);
    ASSERT_EQ(block->pooled, 1);
    ASSERT_EQ(PoolPage::of(block)->pool, reinterpret_cast<uint64_t>(pool));
    ASSERT_STREQ(ClassObject::nameOf(body), name.c_str());
    bodies.push_back(body);
  }
  EXPECT_GE(poolPages(), pagesBefore + 2) << "more blocks than a page holds take new pages";
  for (void* body : bodies) {
    ClassObject::release(body);
    EXPECT_FALSE(ClassObjectRegistry::contains(body));
  }
  EXPECT_EQ(poolPages(), pagesBefore) << "emptied pages go back to the heap";
}

TEST(ClassObjectsHeap, DefinedClassGetsItsNameLoaderDomainAndRecord) {
  fixture::CoreKernel::get();
  struct Record {
    uint64_t classObject = 0;
  } record;
  ClassLoadingServices services;
  services.appendDefinedClassName = [](uint64_t, qkrn::util::BStringBuffer* buffer) noexcept {
    buffer->append("app.Defined$Inner");
  };
  services.setRecordClassObject = [](uint64_t r, uint64_t classObject) noexcept {
    reinterpret_cast<Record*>(r)->classObject = classObject;
  };
  ClassLoadingServices* saved = ClassLoadingServices::current;
  ClassLoadingServices::current = &services;
  const uint64_t recordRef = reinterpret_cast<uint64_t>(&record);
  void* body = ClassObject::createForDefinedClass(recordRef, 0x7001, 0x7002);
  ClassLoadingServices::current = saved;
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(ClassObject::nameOf(body), "app.Defined$Inner");
  EXPECT_EQ(ClassObject::typeDescOf(body), nullptr) << "no descriptor until it is compiled";
  EXPECT_EQ(ClassObject::getClassLoader(body), 0x7001u);
  EXPECT_EQ(ClassObject::getProtectionDomain(body), 0x7002u);
  EXPECT_EQ(ClassObject::getClassFileData(body), recordRef);
  EXPECT_EQ(ClassObject::blockOf(body)->classLoaderKnown, 1);
  EXPECT_EQ(ClassObject::blockOf(body)->protectionDomainKnown, 1);
  EXPECT_EQ(record.classObject, reinterpret_cast<uint64_t>(body) + 1);
  EXPECT_TRUE(ClassObjectRegistry::contains(body));
  ClassObject::release(body);
}

// Takes every page the heap can give.
void exhaustHeapPages() {
  while (FixedPool::create(8) != nullptr) {
  }
}

TEST(ClassObjectsHeapDeathTest, StartUpWithoutAPageForThePoolSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: the core descriptors without the start-up steps, a heap
  // with no page left, then the step that makes the pool.
  EXPECT_EXIT(
      {
        qvm::testing::ensureHeap(uint64_t{4} << 20);
        fixture::CoreKernel kernel(false);
        exhaustHeapPages();
        const int answer = ClassObject::initClassObjectsHeap();
        std::fprintf(stderr, "\nanswer %d pool %d\n", answer,
                     ClassObject::classObjectsHeap() != nullptr);
        std::fflush(stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "Not enough memory to initialize class objects heap\n*.*\nanswer 0 pool 0\n");
}

TEST(ClassObjectsHeap, DefinedClassWithoutABlockRaisesOutOfMemoryError) {
  fixture::CoreKernel::get();
  const qvm::testing::ChildResult r = qvm::testing::runInChild([] {
    qvm::testing::ThreadRecord t;
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::ThreadLocalStorage::set(t.ee());
    exhaustHeapPages();
    // The pool's pages fill up; then no block is left.
    int made = 0;
    while (ClassObject::create0("filler") != nullptr) ++made;
    const uint32_t before = ClassObjectRegistry::count();
    void* body = ClassObject::createForDefinedClass(0, 1, 2);
    // With no page left the error with its message cannot be made either:
    // the preallocated one is pending instead.
    std::printf("body %d preallocated %d class %s registry %d\n", body != nullptr,
                t.pending() == qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError,
                qkrn::excepts::StandardExceptions::lastClassName,
                ClassObjectRegistry::count() == before);
  });
  EXPECT_TRUE(r.exited()) << r.err;
  EXPECT_EQ(r.out, "body 0 preallocated 1 class java.lang.OutOfMemoryError registry 1\n") << r.err;
}

}  // namespace
