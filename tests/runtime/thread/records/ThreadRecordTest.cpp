// Thread numbers, their lock-word masks and the thread record's life.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/ThreadContext.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadIds.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using qkrn::thread::ExecEnv;
using qkrn::thread::ThreadContext;
using qkrn::thread::ThreadIds;
using qkrn::thread::sync::LockWord;

TEST(ThreadNumbers, MasksOfANumber) {
  struct Row {
    uint32_t n, free, locked, other;
  };
  const Row rows[] = {
      {1, 0x2, 0x3, 0x40000},         {2, 0x4, 0x5, 0x80000},
      {127, 0xfe, 0xff, 0x1fc0000},   {128, 0x800, 0x801, 0x2000000},
      {129, 0x802, 0x803, 0x2040000}, {16383, 0x3f8fe, 0x3f8ff, 0xfffc0000},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ExecEnv::maskFree(r.n), r.free) << r.n;
    EXPECT_EQ(ExecEnv::maskLocked1(r.n), r.locked) << r.n;
    EXPECT_EQ(ExecEnv::maskOther(r.n), r.other) << r.n;
    // The lock word gives the number back from either field.
    EXPECT_EQ(LockWord::ownerNumber(r.locked), r.n);
    EXPECT_EQ(LockWord::otherNumber(r.other | r.free), r.n);
  }
  // Every number maps to distinct owner bits that never touch STATUS,
  // SHAPE, RCNT or OTHER.
  std::vector<bool> seen(1u << 18);
  for (uint32_t n = 1; n <= 16383; ++n) {
    uint32_t f = ExecEnv::maskFree(n);
    ASSERT_EQ(f & ~0x3f8feu, 0u) << n;
    ASSERT_FALSE(seen[f]) << n;
    seen[f] = true;
  }
}

std::vector<ExecEnv*> fakeRecords(size_t n) {
  std::vector<ExecEnv*> records;
  for (size_t i = 0; i < n; ++i) records.push_back(reinterpret_cast<ExecEnv*>(0x100000 + i * 8));
  return records;
}

TEST(ThreadNumbers, AllNumbersThenNoneThenFirstInFirstOut) {
  ThreadIds::init();
  auto records = fakeRecords(16384);
  for (uint32_t i = 1; i <= 16383; ++i) ASSERT_EQ(ThreadIds::allocate(records[i]), i);
  EXPECT_EQ(ThreadIds::allocate(records[0]), 0u);
  EXPECT_EQ(ThreadIds::allocate(records[0]), 0u);
  EXPECT_EQ(ThreadIds::get(77), records[77]);
  ThreadIds::release(5);
  ThreadIds::release(9);
  ThreadIds::release(16383);
  EXPECT_EQ(ThreadIds::get(5), nullptr) << "a free number has no record";
  EXPECT_EQ(ThreadIds::get(9), nullptr);
  EXPECT_EQ(ThreadIds::allocate(records[1]), 5u);
  EXPECT_EQ(ThreadIds::allocate(records[2]), 9u);
  ThreadIds::release(1);
  EXPECT_EQ(ThreadIds::allocate(records[3]), 16383u);
  EXPECT_EQ(ThreadIds::allocate(records[4]), 1u);
  EXPECT_EQ(ThreadIds::allocate(records[5]), 0u);
  EXPECT_EQ(ThreadIds::get(0), nullptr);
  EXPECT_EQ(ThreadIds::get(16384), nullptr);
}

TEST(ThreadNumbers, ReleasedNumberNeverAnswersAStaleRecord) {
  ThreadIds::init();
  auto records = fakeRecords(8);
  uint32_t a = ThreadIds::allocate(records[1]);
  uint32_t b = ThreadIds::allocate(records[2]);
  ThreadIds::release(a);
  ThreadIds::release(b);
  EXPECT_EQ(ThreadIds::get(a), nullptr);
  EXPECT_EQ(ThreadIds::get(b), nullptr);
  // A lock word that still names the released number has no owner.
  EXPECT_EQ(LockWord::ownerOf(ExecEnv::maskLocked1(a)), nullptr);
  EXPECT_EQ(LockWord::ownerOf(ExecEnv::maskFree(a) | ExecEnv::maskOther(b)), nullptr);
}

TEST(ThreadRecord, InitialisedFields) {
  threadtest::ThreadRecord r;
  ASSERT_NE(r.get(), nullptr);
  ExecEnv* e = r.get();
  EXPECT_NE(e->jniFunctions, nullptr);
  EXPECT_EQ(e->threadNumber(), 1u);
  EXPECT_EQ(e->tmaskFree, 0x2u);
  EXPECT_EQ(e->tmaskLocked1, 0x3u);
  EXPECT_EQ(e->tmaskOther, 0x40000u);
  EXPECT_EQ(e->threadState, THREAD_STATE_RUNNABLE);
  EXPECT_EQ(e->rtCallList.frameAddr, -3);
  EXPECT_FALSE(e->hasCompiledFrames());
  EXPECT_EQ(e->regDumpSize, 128u);
  EXPECT_EQ(e->getThreadObject(), 0u) << "no thread object yet";
  EXPECT_NE(e->interruptEvent, nullptr);
  EXPECT_NE(e->parkEvent, nullptr);
  EXPECT_NE(e->osThread, nullptr);
  EXPECT_EQ(ThreadIds::get(1), e);
  EXPECT_EQ(e->stackRange().low, 0u);
  EXPECT_EQ(e->stackRange().high, 0u);
  auto dump = e->registerDumpRange();
  EXPECT_EQ(dump.low, reinterpret_cast<uint64_t>(&e->regDump[0]));
  EXPECT_EQ(dump.high, dump.low + 120);
  // A thread object reference is stored with bit 0 cleared.
  e->setThreadObject(0x7001);
  EXPECT_EQ(e->threadObj, 0x7000u);
  EXPECT_EQ(e->getThreadObject(), 0x7001u);
}

// A failed initialisation gives back its number, events, pools and
// allocation data: the number waits at the tail of the free list and no
// memory is left behind (the leak checker of the asan preset sees the rest).
TEST(ThreadRecord, FailedInitialisationReleasesWhatItTook) {
  auto* memory = static_cast<ExecEnv*>(std::aligned_alloc(8, 1960));
  ExecEnv::failNextNativeRecords(1);
  EXPECT_EQ(ExecEnv::init(memory, 0), nullptr);
  EXPECT_EQ(ThreadIds::get(1), nullptr);
  EXPECT_EQ(ThreadIds::freeTail(), 1u) << "the number went back";
  EXPECT_EQ(memory->interruptEvent, nullptr);
  EXPECT_EQ(memory->parkEvent, nullptr);
  // The next record works and gets the next never-used number.
  EXPECT_EQ(ExecEnv::init(memory, 0), memory);
  EXPECT_EQ(memory->threadNumber(), 2u);
  ExecEnv::destr(memory);
  std::free(memory);
}

TEST(ThreadRecord, MisalignedStackRangeIsFatal) {
  threadtest::ThreadRecord r;
  r->stackStart = 0x10000;
  r->stackEnd = 0x8004;
  EXPECT_DEATH(r->stackRange(), "Range bounds are not aligned");
}

TEST(ThreadRecord, RegisterDumpRoundTripsThroughAContext) {
  threadtest::ThreadRecord r;
  uint64_t regs[16];
  for (int i = 0; i < 16; ++i) regs[i] = 0x1000 + i * 8;
  ThreadContext c{};
  c.init(regs, 0xdead);
  ExecEnv::copyRegistersToDump(r.get(), &c);
  EXPECT_EQ(r->stackEnd, 0x1000u + 4 * 8);
  ThreadContext back{};
  back.rip = 77;
  ExecEnv::copyRegisterDump(&back, r.get());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.reg(i), regs[i]);
  EXPECT_EQ(back.ip(), 0u);
}

// Entering a GC-safe region saves the registers and the stack end before the
// state says safe; leaving makes it unsafe again.
TEST(ThreadRecord, GCSafeRegionSavesBeforeMarkingSafe) {
  threadtest::ThreadRecord r;
  using qkrn::memory::gc::sections::GCSafe;
  EXPECT_EQ(GCSafe::currentExecEnv(), r.get());
  EXPECT_EQ(r->gcSafetyState(), GC_SAFETY_UNSAFE);
  r->stackEnd = 0;
  uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  bool sawSafeWithContext = false;
  qkrn::memory::gc::sections::runGCSafe([&] {
    sawSafeWithContext = r->gcSafetyState() == GC_SAFETY_SAFE && r->stackEnd != 0 &&
                         r->stackEnd < here && r->regDump[15] != 0;
    // A nested region leaves the outer one safe.
    qkrn::memory::gc::sections::runGCSafe([] {});
    EXPECT_EQ(r->gcSafetyState(), GC_SAFETY_SAFE);
  });
  EXPECT_TRUE(sawSafeWithContext);
  EXPECT_EQ(r->gcSafetyState(), GC_SAFETY_UNSAFE);
  EXPECT_EQ(r->regDumpSize, 128u);
}

}  // namespace
