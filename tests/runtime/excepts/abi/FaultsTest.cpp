// Hardware faults in compiled code become Java exceptions on a kernel thread
// with the fault handlers installed: a null read in a try region reaches its
// landing pad with the fault's registers and a NullPointerException (new,
// or the preallocated one with stack traces off); a recursion that meets the guard page in its
// prologue reaches the outermost caller's pad with StackOverflowError and
// every register the frames keep, 100 times on the same thread. The stack
// trace a fault's exception fills in starts at the faulting method and goes
// on through its callers.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionHandling.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/excepts/testing/ExceptionStandIns.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
extern qkrn::jobject::CodeSegment abi_segN, abi_segRS, abi_segR, abi_segE, abi_segC;
void abi_C() noexcept;
extern const char abi_C_pad[], abi_C_end[];
extern qkrn::jobject::CodeSegment abi_segD;
extern uint64_t abi_quotient, abi_remainder;
void abi_D() noexcept;
extern qkrn::jobject::CodeSegment abi_segT;
void abi_T() noexcept;
extern const char abi_T_ret[], abi_T_pad[], abi_T_end[];
void abi_traceInitNoArgs() noexcept;
void abi_traceInitString() noexcept;
extern void (*abi_traceHook)(qkrn::jobject::ExecEnvLayout*, uint64_t) noexcept;
void abi_D64() noexcept;
extern const char abi_D32_fault[], abi_D64_fault[], abi_D_pad[], abi_D_end[];
void abi_E() noexcept;
extern const char abi_E_ret[], abi_E_pad[], abi_E_end[];
extern uint64_t abi_canaries[16 + 32];
extern uint64_t abi_dump[16 + 32 + 2];
extern uint64_t abi_result, abi_depth;
void abi_N() noexcept;
void abi_RS() noexcept;
void abi_R() noexcept;
extern const char abi_N_fault[], abi_N_pad[], abi_N_end[], abi_RS_ret[], abi_RS_pad[], abi_RS_end[],
    abi_R_pad[], abi_R_end[];
}

namespace {

using qkrn::excepts::CodeSegment;
using qkrn::os::OSThread;
using qkrn::thread::ExecEnv;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}
void describe(CodeSegment* s, void (*start)() noexcept, const char* end, const char* pad) {
  qvm::testing::describeFixture(s, reinterpret_cast<const void*>(start), end, pad);
  qkrn::excepts::CodeSegmentIndex::insert(s);
}

using qkrn::excepts::ExceptionCode;
using qkrn::excepts::ExceptionSettings;
using qkrn::excepts::PreallocatedExceptions;
using qvm::testing::ExceptionObjects;

class Faults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExceptionObjects::get();
    ASSERT_TRUE(OSThread::initThreading());
    ASSERT_TRUE(qkrn::os::ThreadLocalStorage::init());
    qkrn::os::OSExceptionHandler::installAll();
    describe(&abi_segN, abi_N, abi_N_end, abi_N_pad);
    describe(&abi_segRS, abi_RS, abi_RS_end, abi_RS_pad);
    describe(&abi_segR, abi_R, abi_R_end, abi_R_pad);
    describe(&abi_segE, abi_E, abi_E_end, abi_E_pad);
    describe(&abi_segC, abi_C, abi_C_end, abi_C_pad);
    describe(&abi_segD, abi_D, abi_D_end, abi_D_pad);
    describe(&abi_segT, abi_T, abi_T_end, abi_T_pad);
    for (int i = 0; i < 48; ++i) abi_canaries[i] = 0x3c3c000000000000ull + 0x1111 * i;
  }

  // Runs the body on a kernel thread whose record is `self`.
  void onKernelThread(const std::function<void()>& body) {
    struct Start {
      ExecEnv* self;
      const std::function<void()>* body;
      std::atomic<bool> done{false};
    } start{self, &body};
    OSThread thread;
    OSThread::init(&thread);
    ASSERT_EQ(OSThread::create(
                  &thread,
                  [](void* argument) noexcept {
                    auto* s = static_cast<Start*>(argument);
                    qkrn::os::ThreadLocalStorage::set(s->self);
                    s->self->stackBase = OSThread::stackLimit();
                    (*s->body)();
                    s->done = true;
                  },
                  &start, 256 * 1024, nullptr),
              0);
    OSThread::resume(&thread.suspendData);
    while (!start.done.load() || OSThread::isAlive(&thread)) sched_yield();
    OSThread::detach(&thread);
    while (qkrn::os::FreeThreadStackPool::take(1) != nullptr) {
    }
  }

  // The record allocates (new exceptions) through its memory-manager area.
  void SetUp() override {
    std::memset(record, 0, sizeof record);
    self = reinterpret_cast<ExecEnv*>(record);
    qkrn::memory::jalloc::ThreadLocalMMData::of(self)->init();
    self->rtCallList = {-3, 0, 0};
  }
  void TearDown() override {
    ExceptionSettings::stackTraceOption = true;
    ExceptionSettings::noStackTrace = false;
    qkrn::memory::MemoryManager::lockHeap();
    qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
        &qkrn::memory::jalloc::ThreadLocalMMData::of(self)->pool);
    qkrn::memory::MemoryManager::unlockHeap();
  }
  alignas(16) unsigned char record[0x800];
  ExecEnv* self;
};

// With stack traces on, each null read raises a new NullPointerException;
// with them off (the option, or NoStackTrace in the configuration) the shared
// preallocated one.
TEST_F(Faults, ANullReadInATryRegionReachesItsPadWithTheFaultsRegisters) {
  const uint64_t preallocated = PreallocatedExceptions::nullPointerException();
  ASSERT_NE(preallocated, 0u);
  struct Setting {
    const char* what;
    bool option;
    bool noStackTrace;
    bool fresh;
  };
  const Setting settings[] = {{"stack traces on", true, false, true},
                              {"vex.stack.trace off", false, false, false},
                              {"NoStackTrace", true, true, false}};
  onKernelThread([&] {
    for (const Setting& setting : settings)
      for (uint64_t target : {0ull, 0x100ull}) {
        SCOPED_TRACE(setting.what);
        SCOPED_TRACE(target);
        ExceptionSettings::stackTraceOption = setting.option;
        ExceptionSettings::noStackTrace = setting.noStackTrace;
        abi_result = 0;
        self->exceptionObj = 0;
        qkrn::thread::JavaCall::invoke(self, abi_N, target);
        EXPECT_EQ(abi_result, 1u);
        EXPECT_EQ(ExceptionObjects::className(self->exceptionObj),
                  "java.lang.NullPointerException");
        EXPECT_EQ(self->exceptionObj != preallocated, setting.fresh);
        EXPECT_EQ(self->exceptionIP, addr(abi_N_fault));
        for (int r : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
          EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
        }
        EXPECT_EQ(abi_dump[1], target);
        EXPECT_EQ(abi_dump[15], addr(self));
        for (int x = 0; x < 32; ++x) {
          EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
        }
      }
  });
}

TEST_F(Faults, AStackOverflowInAPrologueReachesTheCallersPadEveryTime) {
  const uint64_t soe = PreallocatedExceptions::stackOverflowError();
  ASSERT_EQ(ExceptionObjects::className(soe), "java.lang.StackOverflowError");
  onKernelThread([&] {
    uint64_t firstDepth = 0;
    for (int round = 0; round < 100; ++round) {
      SCOPED_TRACE(round);
      abi_result = 0;
      self->exceptionObj = 0;
      qkrn::thread::JavaCall::invoke(self, abi_RS, 0);
      ASSERT_EQ(abi_result, 1u);
      EXPECT_EQ(self->exceptionObj, soe);
      EXPECT_EQ(self->exceptionIP, addr(abi_RS_ret) - 1);
      for (int r : {3, 6, 7, 12, 13, 14}) {
        EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
      }
      EXPECT_EQ(abi_dump[15], addr(self));
      // The recursion went deep (256 KB of 0x68-byte frames) and as deep
      // every time.
      EXPECT_GT(abi_depth, 1000u);
      if (round == 0) firstDepth = abi_depth;
      EXPECT_EQ(abi_depth, firstDepth);
      if (HasFailure()) return;
    }
  });
}

// The throw entries of the preallocated errors keep every register and
// deliver their error to the landing pad of the compiled call.
TEST_F(Faults, ThrowEntriesOfPreallocatedErrorsReachThePadWithEveryRegister) {
  const uint64_t soe = PreallocatedExceptions::stackOverflowError();
  const uint64_t oom = PreallocatedExceptions::outOfMemoryError();
  ASSERT_EQ(ExceptionObjects::className(oom), "java.lang.OutOfMemoryError");
  ExceptionSettings::stackTraceOption = false;
  struct Case {
    const char* what;
    void (*entry)() noexcept;
    uint64_t expected;
  };
  const Case cases[] = {
      {"StackOverflowError", StandardExceptions_throwStackOverflowError, soe},
      {"OutOfMemoryError", StandardExceptions_throwOutOfMemoryError, oom},
      {"NullPointerException", VR_ThrowNullPointerException,
       PreallocatedExceptions::nullPointerException()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    abi_result = 0;
    self->exceptionObj = 0;
    qkrn::thread::JavaCall::invoke(self, abi_E, reinterpret_cast<uint64_t>(c.entry));
    EXPECT_EQ(abi_result, 1u);
    EXPECT_EQ(self->exceptionObj, c.expected);
    EXPECT_EQ(self->exceptionIP, addr(abi_E_ret) - 1);
    for (int r : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
    EXPECT_EQ(abi_dump[1], reinterpret_cast<uint64_t>(c.entry));
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
    }
  }
  // Before the OutOfMemoryError exists, its entry is fatal.
  auto result = qvm::testing::runInChild([&] {
    qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError = 0;
    qkrn::thread::JavaCall::invoke(
        self, abi_E, reinterpret_cast<uint64_t>(StandardExceptions_throwOutOfMemoryError));
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("Not enough memory for JVM initialization"), std::string::npos)
      << result.err;
}

// A native C frame called from compiled code that overflows is no compiled
// prologue: the fault is not turned into a StackOverflowError for the
// compiled caller's pad (which would unwind through the C frames); the
// process ends instead.
volatile uint64_t nativeDepthLimit = ~uint64_t{0};  // far beyond any stack
[[gnu::noinline]] uint64_t nativeRecursion(uint64_t n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  if (n == nativeDepthLimit) return 0;
  return nativeRecursion(n + 1) + pad[0];
}
extern "C" void nativeOverflow() noexcept {
  nativeRecursion(0);
}

TEST_F(Faults, AnOverflowInsideANativeFrameIsNotUnwoundThroughIt) {
  auto result = qvm::testing::runInChild([&] {
    onKernelThread([&] {
      abi_result = 0;
      qkrn::thread::JavaCall::invoke(self, abi_C, reinterpret_cast<uint64_t>(&nativeOverflow));
      std::printf("result %llu", static_cast<unsigned long long>(abi_result));
    });
  });
  EXPECT_TRUE(result.signalled() || result.exitCode() != 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("result"), std::string::npos) << result.out;
}

// Divisions in compiled code: by zero the ArithmeticException reaches the
// region's pad with exceptionIP at the divide; the minimum value by -1 is the
// minimum value with remainder 0, in 32 and 64 bits.
TEST_F(Faults, DivisionsByZeroRaiseAndMinimumByMinusOneCompletes) {
  struct Case {
    const char* what;
    void (*method)() noexcept;
    const char* fault;
    int64_t dividend;
    int64_t divisor;
    bool raises;
    int64_t quotient;
    int64_t remainder;
  };
  const Case cases[] = {
      {"int 7 / 0", abi_D, abi_D32_fault, 7, 0, true, 0, 0},
      {"int MIN / 0", abi_D, abi_D32_fault, INT32_MIN, 0, true, 0, 0},
      {"int MIN / -1", abi_D, abi_D32_fault, INT32_MIN, -1, false, INT32_MIN, 0},
      {"int -7 / 2", abi_D, abi_D32_fault, -7, 2, false, -3, -1},
      {"long 5 / 0", abi_D64, abi_D64_fault, 5, 0, true, 0, 0},
      {"long MIN / 0", abi_D64, abi_D64_fault, INT64_MIN, 0, true, 0, 0},
      {"long MIN / -1", abi_D64, abi_D64_fault, INT64_MIN, -1, false, INT64_MIN, 0},
  };
  onKernelThread([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      abi_result = 0;
      self->exceptionObj = 0;
      self->exceptionIP = 0;
      qkrn::thread::JavaCall::invoke(self, c.method, static_cast<uint64_t>(c.dividend),
                                     static_cast<uint64_t>(c.divisor));
      if (c.raises) {
        EXPECT_EQ(abi_result, 1u);
        EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.ArithmeticException");
        EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), "/ by zero");
        EXPECT_EQ(self->exceptionIP, addr(c.fault));
        continue;
      }
      EXPECT_EQ(abi_result, 2u);
      EXPECT_EQ(self->exceptionObj, 0u);
      EXPECT_EQ(static_cast<int64_t>(abi_quotient), c.quotient);
      EXPECT_EQ(static_cast<int64_t>(abi_remainder), c.remainder);
    }
  });
}

// The backtrace that the constructor of a traced exception captured.
uint64_t tracedBacktrace = 0;
void captureTrace(qkrn::jobject::ExecEnvLayout* ee, uint64_t) noexcept {
  tracedBacktrace =
      qkrn::excepts::stacktrace::StackTrace::capture(static_cast<ExecEnv*>(ee), false);
}

// The exceptions of a null read and a division by zero, and of the throw
// entry called directly (as the compiler's explicit checks call it), fill in
// a trace that starts at the compiled method where they arose (at the
// faulting instruction, or at the call) and goes on through its caller: the
// throw entry hands its caller's frame to the constructor's walk.
TEST_F(Faults, TheTraceOfARaisedExceptionStartsAtTheMethodWhereItArose) {
  using qkrn::excepts::ExceptionClasses;
  using qkrn::excepts::stacktrace::Backtrace;
  for (ExceptionCode code :
       {ExceptionCode::NullPointerException, ExceptionCode::ArithmeticException}) {
    const int32_t c = static_cast<int32_t>(code);
    ExceptionClasses::bindLibraryClass(c, ExceptionClasses::lookup(c)->td, abi_traceInitNoArgs,
                                       abi_traceInitString);
  }
  abi_traceHook = &captureTrace;
  const auto* typeN = reinterpret_cast<const void*>(abi_segN.type);
  const auto* typeD = reinterpret_cast<const void*>(abi_segD.type);
  const auto* typeT = reinterpret_cast<const void*>(abi_segT.type);
  const uint64_t callerSite = addr(abi_T_ret) - 1;
  struct Frame {
    const void* type;
    uint64_t callSite;
  };
  struct Case {
    const char* what;
    void (*entry)() noexcept;
    uint64_t a0, a1;
    const char* exception;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"null read",
       abi_N,
       0,
       0,
       "java.lang.NullPointerException",
       {{typeN, addr(abi_N_fault)}, {typeT, callerSite}}},
      {"int division by zero",
       abi_D,
       7,
       0,
       "java.lang.ArithmeticException",
       {{typeD, addr(abi_D32_fault)}, {typeT, callerSite}}},
      {"long division by zero",
       abi_D64,
       5,
       0,
       "java.lang.ArithmeticException",
       {{typeD, addr(abi_D64_fault)}, {typeT, callerSite}}},
      {"explicit null check",
       VR_ThrowNullPointerException,
       0,
       0,
       "java.lang.NullPointerException",
       {{typeT, callerSite}}},
      {"explicit division check",
       VR_ThrowArithmeticException,
       0,
       0,
       "java.lang.ArithmeticException",
       {{typeT, callerSite}}},
  };
  onKernelThread([&] {
    ExecEnv* ee = self;
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      tracedBacktrace = 0;
      self->exceptionObj = 0;
      qkrn::thread::JavaCall::invoke(self, abi_T, reinterpret_cast<uint64_t>(k.entry), k.a0, k.a1);
      ASSERT_NE(self->exceptionObj, 0u);
      EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), k.exception);
      ASSERT_NE(tracedBacktrace, 0u) << "the constructor ran";
      const int32_t depth = Backtrace::depth(ee, tracedBacktrace);
      ASSERT_EQ(depth, static_cast<int32_t>(k.frames.size()));
      for (int32_t i = 0; i < depth; ++i) {
        EXPECT_EQ(reinterpret_cast<const void*>(Backtrace::typeWord(tracedBacktrace, i)),
                  k.frames[i].type)
            << "frame " << i;
        EXPECT_EQ(Backtrace::secondWord(tracedBacktrace, i), k.frames[i].callSite) << "frame " << i;
      }
    }
  });
  abi_traceHook = nullptr;
  qvm::testing::ExceptionStandIns::bind();
}

}  // namespace
