// The privileged-action invoker: compiled code calls it with an action, a
// context and the caller's class; the action's run (reached through its
// interface method table) sees the pushed record at the head of the thread's
// stack, a walk from inside run hands the record to the invoker's frame, and
// the head is restored on every way out: a normal return, an exception from
// run, a null action; with the invoker class described and without.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/excepts/PrivilegedInvoker.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/typechecks/TypeWorld.h"

extern "C" {
extern qkrn::jobject::CodeSegment abi_segPC, abi_segPRun;
extern uint64_t abi_pcEntry, abi_pcResult, abi_pcCaught, abi_runMode, abi_runThrow;
extern uint64_t abi_runSaw[4];
void abi_PC() noexcept;
void abi_PRun() noexcept;
extern const char abi_PC_ret[], abi_PC_pad[], abi_PC_end[];
extern const char abi_PRun_kret[], abi_PRun_pad[], abi_PRun_end[];
extern void (*abi_kernelCallback)(qkrn::jobject::ExecEnvLayout*) noexcept;
}

namespace {

using qkrn::excepts::CallStackEntry;
using qkrn::excepts::CallStackWalker;
using qkrn::excepts::ExceptionCode;
using qkrn::excepts::PrivilegedFrame;
using qkrn::excepts::PrivilegedInvoker;
using qkrn::thread::ExecEnv;
using qvm::testing::ExceptionObjects;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// An interface world: PrivilegedAction and PrivilegedExceptionAction, and a
// class implementing both whose run entries are abi_PRun (its tables hold
// the run entry at different offsets).
struct Actions {
  typeworld::TypeWorld w;
  int action, exceptionAction, impl;
  qkrn::typedesc::ClassTypeDesc* invokerClass;
  qkrn::typedesc::ClassTypeDesc* callerClass;
  qkrn::typedesc::ClassTypeDesc* runClass;
  uint32_t invokerSites[2];

  Actions() {
    action = w.addInterface("java.security.PrivilegedAction");
    exceptionAction = w.addInterface("java.security.PrivilegedExceptionAction", {}, 2);
    impl = w.addClass("t.Act", typeworld::TypeWorld::OBJECT, {action, exceptionAction});
    w.build();
    w.expectedTable(impl, action)[0] = addr(reinterpret_cast<const void*>(abi_PRun));
    w.expectedTable(impl, exceptionAction)[1] = addr(reinterpret_cast<const void*>(abi_PRun));
    PrivilegedInvoker::setActionInterface(PrivilegedInvoker::ACTION, w.interfaceOf(action), 0);
    PrivilegedInvoker::setActionInterface(PrivilegedInvoker::EXCEPTION_ACTION,
                                          w.interfaceOf(exceptionAction), 8);
    callerClass = qvm::testing::describeFixture(&abi_segPC, reinterpret_cast<const void*>(abi_PC),
                                                abi_PC_end, abi_PC_pad);
    runClass = qvm::testing::describeFixture(&abi_segPRun, reinterpret_cast<const void*>(abi_PRun),
                                             abi_PRun_end, abi_PRun_pad);
    // The invoker class's description of its code: one site from the start
    // to the pad.
    qkrn::jobject::CodeSegment described{};
    invokerClass = qvm::testing::describeFixture(&described, PrivilegedInvoker_code,
                                                 PrivilegedInvoker_codeEnd, PrivilegedInvoker_pad);
    invokerSites[0] = described.xSitesInfoAndFlags[0];
    invokerSites[1] = described.xSitesInfoAndFlags[1];
  }
  static Actions& get() {
    static Actions* a = new Actions();
    return *a;
  }
};

// What a walk from inside run saw (raw entries).
std::vector<CallStackEntry> walked;
void walkRaw(qkrn::jobject::ExecEnvLayout* ee) noexcept {
  walked.clear();
  CallStackWalker w;
  CallStackWalker::init(ee, 0, &w);
  CallStackEntry e;
  while (w.nextRaw(&e)) walked.push_back(e);
}

class PrivilegedInvokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExceptionObjects::get();
    Actions::get();
    std::memset(record, 0, sizeof record);
    qkrn::memory::jalloc::ThreadLocalMMData::of(record)->init();
    self = reinterpret_cast<ExecEnv*>(record);
    self->rtCallList = {qkrn::excepts::FrameWalk::BOTTOM_OF_STACK, 0, 0};
    self->privilegedFrames = addr(&older);
    abi_kernelCallback = &walkRaw;
    abi_pcResult = abi_pcCaught = 0;
    std::memset(abi_runSaw, 0, sizeof(uint64_t) * 4);
  }
  void TearDown() override {
    PrivilegedInvoker::describe(nullptr, nullptr);
    self->exceptionObj = 0;
    qkrn::memory::MemoryManager::lockHeap();
    qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
        &qkrn::memory::jalloc::ThreadLocalMMData::of(record)->pool);
    qkrn::memory::MemoryManager::unlockHeap();
  }
  // Calls the invoker through abi_PC; true when abi_PC's pad caught.
  bool run(void (*entry)() noexcept, uint64_t action, uint64_t mode) {
    abi_pcEntry = addr(reinterpret_cast<const void*>(entry));
    abi_runMode = mode;
    qkrn::thread::JavaCall::invoke(self, abi_PC, action, kContext | 1,
                                   addr(Actions::get().callerClass));
    return abi_pcCaught != 0;
  }

  static constexpr uint64_t kContext = 0x7e57c0;
  PrivilegedFrame older{0x1230, 0x4560, nullptr};
  alignas(16) unsigned char record[0x800];
  ExecEnv* self = nullptr;
};

// Run answers through the invoker with the record {context with bit 0
// cleared, caller's class, the older head} at the head of the stack, for
// both kinds, whether or not the invoker class is described; afterwards
// the older head is back.
TEST_F(PrivilegedInvokerTest, RunSeesItsRecordAndTheHeadIsRestoredAfterwards) {
  Actions& a = Actions::get();
  for (bool described : {false, true}) {
    PrivilegedInvoker::describe(described ? a.invokerClass : nullptr, a.invokerSites);
    for (auto* entry : {PrivilegedInvoker_runAction, PrivilegedInvoker_runExceptionAction}) {
      SCOPED_TRACE(testing::Message() << "described " << described << ", entry "
                                      << (entry == PrivilegedInvoker_runAction ? "run" : "exc"));
      SetUp();
      EXPECT_FALSE(run(entry, a.w.newObject(a.impl), 0));
      EXPECT_EQ(abi_pcResult, 0x5ECu);
      EXPECT_EQ(self->exceptionObj, 0u);
      EXPECT_NE(abi_runSaw[0], addr(&older)) << "a new record at the head";
      EXPECT_EQ(abi_runSaw[1], kContext);
      EXPECT_EQ(abi_runSaw[2], addr(a.callerClass));
      EXPECT_EQ(abi_runSaw[3], addr(&older));
      EXPECT_EQ(self->privilegedFrames, addr(&older));
    }
  }
}

// A walk from inside run: run's class, then the invoker's class carrying the
// record run saw, then the caller's class. Undescribed, the invoker's frame
// is no Java frame and carries nothing.
TEST_F(PrivilegedInvokerTest, AWalkHandsTheRecordToTheInvokersFrame) {
  Actions& a = Actions::get();
  PrivilegedInvoker::describe(a.invokerClass, a.invokerSites);
  EXPECT_FALSE(run(PrivilegedInvoker_runAction, a.w.newObject(a.impl), 2));
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0].type, a.runClass->asTypeDesc());
  EXPECT_EQ(walked[0].callSite, addr(abi_PRun_kret) - 1);
  EXPECT_EQ(walked[0].privilegedFrame, nullptr);
  EXPECT_EQ(walked[1].type, a.invokerClass->asTypeDesc());
  EXPECT_EQ(addr(walked[1].privilegedFrame), abi_runSaw[0]);
  EXPECT_EQ(walked[1].privilegedFrame->contextReference(), kContext | 1);
  EXPECT_EQ(walked[2].type, a.callerClass->asTypeDesc());
  EXPECT_EQ(walked[2].callSite, addr(abi_PC_ret) - 1);
  EXPECT_EQ(walked[2].privilegedFrame, nullptr);
  EXPECT_EQ(self->privilegedFrames, addr(&older));

  SetUp();
  PrivilegedInvoker::describe(nullptr, nullptr);
  EXPECT_FALSE(run(PrivilegedInvoker_runAction, a.w.newObject(a.impl), 2));
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[0].type, a.runClass->asTypeDesc());
  EXPECT_EQ(walked[1].type, a.callerClass->asTypeDesc());
  EXPECT_EQ(walked[1].privilegedFrame, nullptr);
}

// Frames the thread record pushes itself (the access-control natives') have
// the invoker's layout: the invoker's record links to one, a walk passes from
// the invoker's record to it and on to the older head, its context and
// caller words stay as stored, and popping it brings back the head it
// replaced.
TEST_F(PrivilegedInvokerTest, FramesPushedByTheThreadRecordNestWithTheInvokersRecords) {
  Actions& a = Actions::get();
  PrivilegedInvoker::describe(a.invokerClass, a.invokerSites);
  PrivilegedFrame pushed{0x7770, 0x8880, nullptr};
  self->pushPrivilegedFrame(&pushed);
  EXPECT_EQ(self->privilegedFrames, addr(&pushed));
  EXPECT_EQ(pushed.previous, &older);

  EXPECT_FALSE(run(PrivilegedInvoker_runAction, a.w.newObject(a.impl), 2));
  EXPECT_EQ(abi_runSaw[3], addr(&pushed)) << "the invoker's record links to the pushed one";
  ASSERT_EQ(walked.size(), 3u);
  ASSERT_EQ(addr(walked[1].privilegedFrame), abi_runSaw[0]);
  EXPECT_EQ(walked[1].privilegedFrame->previous, &pushed);
  EXPECT_EQ(self->privilegedFrames, addr(&pushed));

  // Walked from here, the cursor meets the pushed record, then the older one.
  CallStackWalker walker;
  CallStackWalker::init(self, 0, &walker);
  EXPECT_EQ(walker.popPrivilegedFrame(), &pushed);
  EXPECT_EQ(walker.popPrivilegedFrame(), &older);
  EXPECT_EQ(walker.popPrivilegedFrame(), nullptr);

  self->popPrivilegedFrame(&pushed);
  EXPECT_EQ(self->privilegedFrames, addr(&older));
  EXPECT_EQ(pushed.contextReference(), 0x7771u);
  EXPECT_EQ(pushed.callerType, 0x8880u);
  EXPECT_EQ(older.context, 0x1230u);
  EXPECT_EQ(older.callerType, 0x4560u);
}

// An exception from run, and the NullPointerException of a null action,
// reach the caller's pad with the older head back, whether or not the
// invoker class is described.
TEST_F(PrivilegedInvokerTest, ExceptionsTravelOnWithTheHeadRestored) {
  Actions& a = Actions::get();
  const uint64_t thrown = ExceptionObjects::get().make(ExceptionCode::IllegalStateException);
  for (bool described : {false, true}) {
    SCOPED_TRACE(testing::Message() << "described " << described);
    PrivilegedInvoker::describe(described ? a.invokerClass : nullptr, a.invokerSites);
    SetUp();
    abi_runThrow = thrown;
    EXPECT_TRUE(run(PrivilegedInvoker_runExceptionAction, a.w.newObject(a.impl), 1));
    EXPECT_EQ(self->exceptionObj, thrown);
    EXPECT_EQ(self->exceptionIP, addr(abi_PC_ret) - 1) << "raised at the caller's site";
    EXPECT_EQ(self->privilegedFrames, addr(&older));

    SetUp();
    EXPECT_TRUE(run(PrivilegedInvoker_runAction, 0, 0));
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.NullPointerException");
    EXPECT_EQ(abi_runSaw[0], 0u) << "run never ran";
    EXPECT_EQ(self->privilegedFrames, addr(&older));
  }
}

}  // namespace
