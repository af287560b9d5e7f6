// Meta-calls into an assembly target that records what it received: the
// register and stack placement of every argument kind, the alignment and the
// thread record on entry, the result by return type, exceptions of the
// target and of the preparation, the stack check's boundary, and the fatal
// texts of a wrong stack-slot count, surplus slots writing nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/excepts/MetaCall.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
// Filled by the assembly target and indexed by Seen. Ten register words come first, which leaves
// room for ten stack words.
extern uint64_t metaSeen[20];
// Selects how the target ends: 0 returns normally, 1 leaves 0xe0e1 pending as an exception.
extern uint64_t metaMode;
void metaTarget() noexcept;
}

namespace {

using qkrn::thread::ExecEnv;
using qkrn::thread::JavaCall;
using qkrn::util::MetaCall;
using qkrn::util::MetaCallArgsBuffer;

// The order is a contract with the assembly that stores the values. The argument registers must
// stay first and contiguous, because the tests reach them as kRcx + r.
enum Seen { kRcx, kRdx, kR8, kR9, kXmm0, kXmm1, kXmm2, kXmm3, kRsp, kR15, kStack0 };

// Provides a zeroed thread record without running an ExecEnv constructor and makes it current for
// its own lifetime. The destructor resets the current record, so it never points at a dead stack
// object.
struct Fixture {
  alignas(64) unsigned char bytes[sizeof(ExecEnv)] = {};
  ExecEnv* ee() { return reinterpret_cast<ExecEnv*>(bytes); }
  Fixture() { ExecEnv::setCurrent(ee()); }
  ~Fixture() { ExecEnv::setCurrent(nullptr); }
};

uint64_t target() {
  return reinterpret_cast<uint64_t>(&metaTarget);
}

// Gives the raw bit pattern for comparison with a register or stack word; 0.5 becomes
// 0x3fe0000000000000.
uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// frameSize is the size in bytes of the stack arguments that prepare will add, 8 for each, so 32
// announces four. It must match exactly, or the call ends in a fatal error.
MetaCall prepared(void (*prepare)(MetaCall*, MetaCallArgsBuffer*) noexcept, int32_t frameSize,
                  int32_t retType) {
  MetaCall call;
  MetaCall::init(&call, prepare, target(), frameSize, retType);
  return call;
}

TEST(MetaCall, ArgumentsLandWhereTheCompiledConventionExpectsThem) {
  Fixture f;
  struct Case {
    const char* name;
    int32_t frameSize;
    void (*prepare)(MetaCall*, MetaCallArgsBuffer*) noexcept;
    // Expected registers (rcx, rdx, r8, r9, xmm0-3) and stack words from the
    // lowest; unchecked registers are ~0.
    uint64_t regs[8];
    int stackWords;
    uint64_t stack[4];
  } cases[] = {
      {"static, no arguments",
       0,
       [](MetaCall*, MetaCallArgsBuffer*) noexcept {},
       {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull},
       0,
       {}},
      {"receiver and seven ints",
       32,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept {
         // The receiver and the first three ints use up the four integer registers, and -4 to -7
         // go to the stack. The first of these gets the highest word, so the lowest holds -7, or
         // 0xfffffff9. Ints arrive with the upper half of the word zero.
         b->addLong(0x0bead1);
         for (int i = 1; i <= 7; ++i) b->addInt(-i);
       },
       {0x0bead1, 0xffffffff, 0xfffffffe, 0xfffffffd, ~0ull, ~0ull, ~0ull, ~0ull},
       4,
       {0xfffffff9, 0xfffffffa, 0xfffffffb, 0xfffffffc}},
      {"five doubles and two longs",
       8,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept {
         // Integer and vector registers are counted separately: four doubles fill xmm0 to xmm3,
         // the fifth takes the single stack word, and the longs still get rcx and rdx.
         for (int i = 0; i < 5; ++i) b->addDouble(0.5 + i);
         b->addLong(-2);
         b->addLong(0x123456789);
       },
       {0xfffffffffffffffe, 0x123456789, ~0ull, ~0ull, bits(0.5), bits(1.5), bits(2.5), bits(3.5)},
       1,
       {bits(4.5)}},
      {"float, boolean and reserved slots",
       0,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept {
         // The float occupies the low half of xmm0 with the upper half zero. A reserved slot is
         // the next free register of its kind, here rdx and xmm1, and the caller writes its value
         // through the returned pointer.
         b->addFloat(1.0f);
         b->addByte(1);
         *b->nextIntSlot() = 0x77;
         *b->nextVectorSlot() = 0x99;
       },
       {1, 0x77, ~0ull, ~0ull, 0x3f800000, 0x99, ~0ull, ~0ull},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case recorded, so a target that was not reached cannot pass on old
    // values.
    std::memset(metaSeen, 0, sizeof metaSeen);
    metaMode = 0;
    MetaCall call = prepared(c.prepare, c.frameSize, 5);
    EXPECT_EQ(MetaCall::invoke(f.ee(), &call), MetaCall::OK);
    EXPECT_EQ(call.result, MetaCall::OK);
    // A call pushes an 8-byte return address onto a 16-byte aligned stack, hence 8 on entry. The
    // case with one stack word shows that an odd number of words must be padded.
    EXPECT_EQ(metaSeen[kRsp] % 16, 8u) << "the target's stack is aligned for a call";
    EXPECT_EQ(metaSeen[kR15], reinterpret_cast<uint64_t>(f.ee()));
    for (int r = 0; r < 8; ++r) {
      if (c.regs[r] != ~0ull) {
        EXPECT_EQ(metaSeen[kRcx + r], c.regs[r]) << "register " << r;
      }
    }
    for (int w = 0; w < c.stackWords; ++w) {
      EXPECT_EQ(metaSeen[kStack0 + w], c.stack[w]) << "stack word " << w;
    }
    EXPECT_EQ(call.returnValue, 0x1122334455667788u);
    EXPECT_EQ(f.ee()->exceptionObj, 0u);
  }
}

TEST(MetaCall, TheResultIsReadByReturnType) {
  Fixture f;
  struct Case {
    int32_t retType;
    // The target sets rax and xmm0 alike on every call, so the return type alone decides which one
    // is stored. For a float the upper half must be cleared: 0x3ff8000040490fdb is read as
    // 0x40490fdb.
    uint64_t value;
  } cases[] = {
      {7, 0x40490fdb},          // float: the low half of xmm0
      {8, 0x3ff8000040490fdb},  // double: all of xmm0
      {2, 0x1122334455667788},  // boolean: raw rax
      {0, 0x1122334455667788},  // void
      {9, 0x1122334455667788},  // object
  };
  metaMode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retType);
    MetaCall call = prepared([](MetaCall*, MetaCallArgsBuffer*) noexcept {}, 0, c.retType);
    ASSERT_EQ(MetaCall::invoke(f.ee(), &call), MetaCall::OK);
    EXPECT_EQ(call.returnValue, c.value);
    EXPECT_EQ(*call.returnValueAddress(), c.value);
  }
}

TEST(MetaCall, ExceptionsOfTargetAndPreparationAreCapturedNotLeftPending) {
  Fixture f;
  // The target now leaves an exception in the thread record. The invocation has to move it into
  // the call object and clear the record, or later code would find it still pending.
  metaMode = 1;
  MetaCall thrown = prepared([](MetaCall*, MetaCallArgsBuffer* b) noexcept { b->addInt(1); }, 0, 5);
  EXPECT_EQ(MetaCall::invoke(f.ee(), &thrown), MetaCall::EXCEPTION);
  EXPECT_EQ(thrown.invocationException, 0xe0e1u);
  EXPECT_EQ(thrown.preparationException, 0u);
  EXPECT_EQ(f.ee()->exceptionObj, 0u);

  metaMode = 0;
  // Zero serves as the mark for "not called", since the target stores the nonzero address of the
  // thread record here.
  metaSeen[kR15] = 0;
  // The preparation announces one stack word but adds none. The expected result is
  // PREPARATION_FAILED, not the fatal slot count, so the pending exception has to be examined
  // first.
  MetaCall failed = prepared(
      [](MetaCall*, MetaCallArgsBuffer*) noexcept { ExecEnv::current()->exceptionObj = 0xbad1; }, 8,
      5);
  EXPECT_EQ(MetaCall::invoke(f.ee(), &failed), MetaCall::PREPARATION_FAILED);
  EXPECT_EQ(failed.preparationException, 0xbad1u);
  EXPECT_EQ(failed.invocationException, 0u);
  EXPECT_EQ(f.ee()->exceptionObj, 0u);
  EXPECT_EQ(metaSeen[kR15], 0u) << "the target was not called";
}

// Both ways from runtime code into Java code, the meta-call and the plain
// call, stop at the one stack check (its boundary: StackCheckTest) with
// StackOverflowError pending and the target not called.
TEST(MetaCall, TheStackCheckStopsTheCallWithStackOverflowError) {
  Fixture f;
  qvm::testing::ExceptionObjects::get();
  const uint64_t overflow = qkrn::excepts::PreallocatedExceptions::stackOverflowError();
  ASSERT_NE(overflow, 0u);
  const auto here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  // The stack grows down, so this leaves only 4,096 bytes below the present frame, too few for the
  // check to let a call through.
  f.ee()->stackBase = here - 4096;
  metaSeen[kR15] = 0;
  MetaCall call = prepared([](MetaCall*, MetaCallArgsBuffer*) noexcept {}, 0, 5);
  EXPECT_EQ(MetaCall::invoke(f.ee(), &call), MetaCall::NOT_CALLED);
  EXPECT_EQ(call.result, MetaCall::NOT_CALLED);
  EXPECT_EQ(f.ee()->exceptionObj, overflow);
  EXPECT_EQ(metaSeen[kR15], 0u);
  // Cleared so that the error found after the plain call can only come from that call.
  f.ee()->exceptionObj = 0;

  metaMode = 0;
  JavaCall::invoke(f.ee(), metaTarget, 7);
  EXPECT_EQ(f.ee()->exceptionObj, overflow);
  EXPECT_EQ(metaSeen[kR15], 0u) << "the target was not called";
  f.ee()->exceptionObj = 0;
  // With room, the same call runs.
  f.ee()->stackBase = here - (1 << 20);
  JavaCall::invoke(f.ee(), metaTarget, 7);
  EXPECT_EQ(f.ee()->exceptionObj, 0u);
  EXPECT_EQ(metaSeen[kR15], reinterpret_cast<uint64_t>(f.ee()));
  EXPECT_EQ(metaSeen[kRcx], 7u);
}

TEST(MetaCall, SurplusStackArgumentsWriteNothingIntoTheArea) {
  // Four integer register slots, four vector slots, two stack words and two sentinel words, in
  // that order.
  uint64_t area[8 + 2 + 2];
  for (uint64_t& w : area) w = 0x5a5a;
  MetaCallArgsBuffer b{area, area + 4, area + 8, 0, 0, 2};
  // These four take all the integer registers, so every later integer argument needs a stack word.
  for (int i = 0; i < 4; ++i) b.addInt(i);
  b.addInt(10);
  b.addInt(11);
  b.addInt(12);  // one more than announced
  b.addLong(13);
  // Surplus arguments are still counted: from 2, four stack arguments lead to -2. Stack words fill
  // from the top, so 10 lands in area[9] and 11 in area[8].
  EXPECT_EQ(b.stackLeft, -2);
  EXPECT_EQ(area[9], 10u);
  EXPECT_EQ(area[8], 11u);
  EXPECT_EQ(area[10], 0x5a5au);
  EXPECT_EQ(area[11], 0x5a5au);
}

TEST(MetaCall, WrongStackSlotCountsAndLongInterfacesAreFatal) {
  struct Case {
    const char* text;
    int32_t frameSize;
    void (*prepare)(MetaCall*, MetaCallArgsBuffer*) noexcept;
  } cases[] = {
      {"1 unused parameter stack slots when doing meta-call", 16,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept {
         // Four ints go to registers and the fifth to the stack. Of the two words that 16 bytes
         // announce one stays unused; with a frame size of 0 the same ints give -1.
         for (int i = 0; i < 5; ++i) b->addInt(i);
       }},
      {"-1 unused parameter stack slots when doing meta-call", 0,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept {
         for (int i = 0; i < 5; ++i) b->addInt(i);
       }},
      {"Long interfaces are not implemented on amd64", 0,
       [](MetaCall*, MetaCallArgsBuffer* b) noexcept { b->addLongInterface(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fatal error ends the process, so each case runs in a child whose exit code and error
    // output are examined here.
    auto result = qvm::testing::runInChild([&] {
      Fixture f;
      metaSeen[kR15] = 0;
      MetaCall call = prepared(c.prepare, c.frameSize, 5);
      MetaCall::invoke(f.ee(), &call);
      // Exit code 5 differs from the 9 expected below, so a target that ran by mistake fails the
      // test.
      if (metaSeen[kR15] != 0) _exit(5);  // the target must not run
    });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
  }
}

}  // namespace
