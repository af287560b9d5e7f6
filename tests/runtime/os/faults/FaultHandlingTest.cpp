// Hardware faults in registered compiled methods, on threads the kernel
// created, with the thread record in r15 and in thread-local storage: null
// reads and divisions by zero reach the landing pad of the method's site
// with the fault recorded and the exception made, MIN / -1 completes in
// place, a stack overflow in a probing prologue is undone on the alternate
// stack and reaches the calling level's pad, and safepoint traps stop and
// run the read again.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
void saveContextSample(qkrn::thread::ExecEnv* ee);
extern qkrn::jobject::CodeSegment samples_segNullRead, samples_segDivide, samples_segTrapRead,
    samples_segRecurse;
void nullRead() noexcept;
void idiv32() noexcept;
void idiv64() noexcept;
void trapRead() noexcept;
void trapReadOutside() noexcept;
void recurse() noexcept;
extern const char nullRead_fault[], nullRead_pad[], nullRead_end[];
extern const char idiv32_fault[], idiv64_fault[], divide_pad[], divide_end[];
extern const char trapRead_fault[], trapRead_end[], trapReadOutside_fault[];
extern const char recurse_pushRbx[], recurse_pushR12[], recurse_probe1[], recurse_probe2[],
    recurse_returnPoint[], recurse_pad[], recurse_end[];
}

namespace qkrn::os {
namespace {

namespace Decl = jobject::ExportedDeclarations;
using Layout = Decl::ExecEnv;
using qvm::testing::ExceptionObjects;

constexpr std::size_t kTrapOffset = Layout::memoryManagerData_OFFS +
                                    Decl::ThreadLocalMMData::gcPointsTLD_OFFS +
                                    Decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS;
constexpr std::size_t kTrapFastOffset = Layout::memoryManagerData_OFFS +
                                        Decl::ThreadLocalMMData::gcPointsTLD_OFFS +
                                        Decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS;
// Scratch words of the samples, past the declared record.
constexpr std::size_t kRax = 0x7a0, kRdx = 0x7a8, kIP = 0x7b0, kSegment = 0x7b8, kObj = 0x7c0,
                      kPoint = 0x7c8, kRbx = 0x7d0, kR12 = 0x7d8, kSp = 0x7e8;

// The address of data or code.
template <typename T>
std::uint64_t address(T* p) {
  return reinterpret_cast<std::uint64_t>(reinterpret_cast<const void*>(p));
}

// A thread record for the samples: the declared record, whose memory-manager
// area makes the exceptions the faults raise, and the scratch.
struct alignas(16) TestRecord {
  unsigned char bytes[0x800] = {};
  thread::ExecEnv* ee() { return reinterpret_cast<thread::ExecEnv*>(bytes); }
  TestRecord() {
    memory::jalloc::ThreadLocalMMData::of(ee())->init();
    self()->rtCallList = {-3, 0, 0};
  }
  ~TestRecord() {
    memory::MemoryManager::lockHeap();
    memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
        &memory::jalloc::ThreadLocalMMData::of(ee())->pool);
    memory::MemoryManager::unlockHeap();
  }
  TestRecord(const TestRecord&) = delete;
  TestRecord& operator=(const TestRecord&) = delete;
  thread::ExecEnv* self() { return reinterpret_cast<thread::ExecEnv*>(bytes); }
  std::uint64_t get(std::size_t offset) const {
    std::uint64_t v;
    std::memcpy(&v, bytes + offset, 8);
    return v;
  }
  void put(std::size_t offset, std::uint64_t v) { std::memcpy(bytes + offset, &v, 8); }
  // Calls the compiled method as the kernel does, with a fresh scratch.
  void call(void (*method)() noexcept, std::uint64_t a = 0, std::uint64_t b = 0) {
    for (std::size_t at = kRax; at <= kSp; at += 8) put(at, 0);
    put(Layout::exceptionObj_OFFS, 0);
    put(Layout::exceptionIP_OFFS, 0);
    put(Layout::exceptionSegment_OFFS, 0);
    thread::JavaCall::invoke(self(), method, a, b);
  }
};
static_assert(Layout::SIZE <= 0x7a0);

void describe(jobject::CodeSegment* segment, void (*start)() noexcept, const char* end,
              const char* pad) {
  qvm::testing::describeFixture(segment, reinterpret_cast<const void*>(start), end, pad);
  excepts::CodeSegmentIndex::insert(segment);
}

// Where the fault handler ran, and the faulting instruction.
constinit std::atomic<std::uint64_t> handlerFrame{0};
constinit std::atomic<std::uint64_t> faultPc{0};

class FaultHandlingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExceptionObjects::get();
    OSThread::initThreading();
    ThreadLocalStorage::init();
    OSExceptionHandler::installAll();
    describe(&samples_segNullRead, nullRead, nullRead_end, nullRead_pad);
    describe(&samples_segDivide, idiv32, divide_end, divide_pad);
    describe(&samples_segTrapRead, trapRead, trapRead_end, nullptr);
    describe(&samples_segRecurse, recurse, recurse_end, recurse_pad);
    // The safepoint double opens the trap page, as the end of a collection
    // would, and records that it ran; the trapped read then runs again.
    memory::gc::StopTheWorld::setAtGCPointHook([](thread::ExecEnv* ee, std::uint64_t) noexcept {
      auto* record = reinterpret_cast<TestRecord*>(ee);
      mprotect(reinterpret_cast<void*>(record->get(kTrapOffset) & ~std::uint64_t{4095}), 4096,
               PROT_READ);
      record->put(kPoint, 4);
    });
    OSExceptionHandler::setFaultObserver([](int, const siginfo_t*, const void* context) noexcept {
      handlerFrame.store(address(__builtin_frame_address(0)));
      faultPc.store(static_cast<std::uint64_t>(
          static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]));
    });
  }

  // Runs the body on a kernel-created thread whose record is `ee`.
  static void onKernelThread(TestRecord* ee, const std::function<void()>& body) {
    struct Start {
      TestRecord* ee;
      const std::function<void()>* body;
      std::atomic<bool> done{false};
    } start{ee, &body};
    OSThread thread;
    OSThread::init(&thread);
    ASSERT_EQ(OSThread::create(
                  &thread,
                  [](void* argument) noexcept {
                    auto* s = static_cast<Start*>(argument);
                    // Both places a thread record is found: the fault handler's
                    // and the one the thunks read.
                    thread::ExecEnv::setCurrent(s->ee->self());
                    s->ee->put(Layout::stackBase_OFFS, OSThread::stackLimit());
                    (*s->body)();
                    s->done = true;
                  },
                  &start, 256 * 1024, nullptr),
              0);
    OSThread::resume(&thread.suspendData);
    while (!start.done.load() || OSThread::isAlive(&thread)) sched_yield();
    OSThread::detach(&thread);
    while (FreeThreadStackPool::take(1) != nullptr) {
    }
  }
};

TEST_F(FaultHandlingTest, NullReadReachesItsPadWithTheFaultRecorded) {
  TestRecord ee;
  onKernelThread(&ee, [&] {
    for (std::uint64_t target : {0ull, 8ull, 0x7f0ull}) {
      SCOPED_TRACE(target);
      ee.call(nullRead, target);
      EXPECT_EQ(ee.get(kPoint), 1u);
      EXPECT_EQ(ee.get(kIP), address(nullRead_fault));
      EXPECT_EQ(ee.get(kSegment), address(&samples_segNullRead));
      EXPECT_EQ(ExceptionObjects::className(ee.get(kObj)), "java.lang.NullPointerException");
      EXPECT_EQ(ee.get(Layout::exceptionObj_OFFS), 0u) << "taken by the pad";
    }
  });
}

// Managed code's faults reach their pads through the resumer that the
// exceptions package registers with the OS layer: without it the same null
// read takes the fatal path of a system exception.
TEST_F(FaultHandlingTest, WithoutTheResumerAManagedFaultTakesTheFatalPath) {
  auto child = qvm::testing::runInChild([] {
    OSExceptionHandler::setFaultResumer(nullptr);
    TestRecord ee;
    onKernelThread(&ee, [&] { ee.call(nullRead, 0); });
    std::_Exit(0);
  });
  EXPECT_EQ(child.exitCode(), 9) << child.err;
  EXPECT_NE(child.err.find("VEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR"), std::string::npos)
      << child.err;
}

TEST_F(FaultHandlingTest, DivisionOverflowCompletesInPlaceAndDivisionByZeroReachesThePad) {
  struct Case {
    const char* name;
    void (*code)() noexcept;
    const char* faultAt;
    std::int64_t dividend;
    std::int64_t divisor;
    bool raises;
    std::int64_t quotient;
    std::int64_t remainder;
  } cases[] = {
      {"int MIN / -1", idiv32, idiv32_fault, INT_MIN, -1, false, INT_MIN, 0},
      {"long MIN / -1", idiv64, idiv64_fault, LLONG_MIN, -1, false, LLONG_MIN, 0},
      {"int -7 / 2", idiv32, idiv32_fault, -7, 2, false, -7 / 2, -7 % 2},
      {"long MIN / 3", idiv64, idiv64_fault, LLONG_MIN, 3, false, LLONG_MIN / 3, LLONG_MIN % 3},
      {"int 7 / 0", idiv32, idiv32_fault, 7, 0, true, 0, 0},
      {"int MIN / 0", idiv32, idiv32_fault, INT_MIN, 0, true, 0, 0},
      {"long 5 / 0", idiv64, idiv64_fault, 5, 0, true, 0, 0},
      {"long MIN / 0", idiv64, idiv64_fault, LLONG_MIN, 0, true, 0, 0},
  };
  TestRecord ee;
  onKernelThread(&ee, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ee.call(c.code, static_cast<std::uint64_t>(c.dividend),
              static_cast<std::uint64_t>(c.divisor));
      if (c.raises) {
        EXPECT_EQ(ee.get(kPoint), 2u);
        EXPECT_EQ(ee.get(kIP), address(c.faultAt));
        EXPECT_EQ(ee.get(kSegment), address(&samples_segDivide));
        EXPECT_EQ(ExceptionObjects::className(ee.get(kObj)), "java.lang.ArithmeticException");
        EXPECT_EQ(ExceptionObjects::message(ee.get(kObj)), "/ by zero");
        continue;
      }
      EXPECT_EQ(ee.get(kPoint), 0u) << "no pad";
      EXPECT_EQ(ee.get(kObj), 0u);
      if (c.code == idiv32) {
        EXPECT_EQ(static_cast<std::int32_t>(ee.get(kRax)), c.quotient);
        EXPECT_EQ(static_cast<std::int32_t>(ee.get(kRdx)), c.remainder);
      } else {
        EXPECT_EQ(static_cast<std::int64_t>(ee.get(kRax)), c.quotient);
        EXPECT_EQ(static_cast<std::int64_t>(ee.get(kRdx)), c.remainder);
      }
    }
  });
}

TEST_F(FaultHandlingTest, TrapReadsStopAtTheSafepointAndRunAgain) {
  struct Case {
    const char* name;
    void (*code)() noexcept;
    const char* faultAt;
    bool fast;
    bool compiled;
  } cases[] = {
      {"slow in compiled code", trapRead, trapRead_fault, false, true},
      {"fast in compiled code", trapRead, trapRead_fault, true, true},
      {"slow outside compiled code", trapReadOutside, trapReadOutside_fault, false, false},
      {"fast outside compiled code", trapReadOutside, trapReadOutside_fault, true, false},
  };
  TestRecord ee;
  onKernelThread(&ee, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      ASSERT_NE(page, MAP_FAILED);
      const std::uint64_t slow = address(page);
      ee.put(kTrapOffset, slow);
      ee.put(kTrapFastOffset, slow + 8);
      std::memset(ee.bytes + Layout::regDump_OFFS, 0x5a, 128);
      ee.put(Layout::stackEnd_OFFS, 0x5a5a);
      const std::uint64_t read = c.fast ? slow + 8 : slow;
      ee.call(c.code, read);
      EXPECT_EQ(ee.get(kRax), 0u) << "the read ran again";
      EXPECT_EQ(ee.get(kPoint), 4u);
      EXPECT_EQ(ee.get(Layout::exceptionIP_OFFS), address(c.faultAt));
      EXPECT_EQ(ee.get(Layout::exceptionSegment_OFFS),
                c.compiled ? address(&samples_segTrapRead) : 0);
      auto dumped = [&](int index) { return ee.get(Layout::regDump_OFFS + 8u * index); };
      if (c.fast) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(dumped(i), 0x5a5a5a5a5a5a5a5aull) << i;
        EXPECT_EQ(ee.get(Layout::stackEnd_OFFS), 0x5a5au);
      } else {
        EXPECT_EQ(dumped(1), read);  // rcx
        if (c.compiled) {
          EXPECT_EQ(dumped(3), 0x1103u);  // rbx
          for (int i = 6; i <= 14; ++i) EXPECT_EQ(dumped(i), 0x1100u + i) << i;
        }
        EXPECT_EQ(dumped(15), address(&ee));  // r15
        EXPECT_EQ(ee.get(Layout::stackEnd_OFFS), dumped(4));
        OSThread* self = OSThread::current();
        EXPECT_GE(dumped(4), ThreadStack::getManagedLimit(&self->stack));
        EXPECT_LT(dumped(4), self->stack.base + self->stack.size);
      }
      munmap(page, 4096);
    }
  });
}

// The recursion's probe meets the guard page below the stack base: the
// fault handler, on the alternate stack, undoes the overflowing level's
// frame header and pushes, and the level whose call overflowed catches the
// preallocated StackOverflowError at its pad with its own registers, as
// deep every time.
TEST_F(FaultHandlingTest, StackOverflowUnwindsTheProbingPrologueOnTheAlternateStack) {
  const std::uint64_t kError = excepts::PreallocatedExceptions::stackOverflowError();
  ASSERT_EQ(ExceptionObjects::className(kError), "java.lang.StackOverflowError");
  TestRecord ee;
  onKernelThread(&ee, [&] {
    OSThread* self = OSThread::current();
    const std::uint64_t alternate = ThreadStack::getAltStackBase(&self->stack);
    const std::uint64_t stackBase = ee.get(Layout::stackBase_OFFS);
    std::memset(reinterpret_cast<void*>(alternate), 0xa5, ThreadStack::UNMANAGED_STACK_RESERVE);
    std::uint64_t firstDepth = 0;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      handlerFrame = 0;
      faultPc = 0;
      ee.call(recurse);
      ASSERT_EQ(ee.get(kPoint), 3u);
      EXPECT_EQ(ee.get(kObj), kError);
      EXPECT_EQ(ee.get(Layout::exceptionObj_OFFS), 0u) << "taken by the pad";
      EXPECT_TRUE(faultPc == address(recurse_probe1) || faultPc == address(recurse_probe2))
          << std::hex << faultPc;
      EXPECT_EQ(ee.get(kIP), address(recurse_returnPoint) - 1) << "raised at the call";
      EXPECT_EQ(ee.get(kSegment), address(&samples_segRecurse));
      // The callee-saved registers are the catching level's own again.
      EXPECT_EQ(ee.get(kR12), ~ee.get(kRbx));
      EXPECT_GT(ee.get(kRbx), 100u);
      if (round == 0) firstDepth = ee.get(kRbx);
      EXPECT_EQ(ee.get(kRbx), firstDepth);
      // The overflowing level's stack pointer at its second probe (below the
      // catching level's by the return address and four pushed words)
      // probed the page below the stack base.
      const std::uint64_t probed = ee.get(kSp) - 8 - 32 - 8192;
      EXPECT_GE(probed, stackBase - 4096);
      EXPECT_LT(probed, stackBase);
      // The handler ran on the alternate stack.
      EXPECT_GE(handlerFrame.load(), alternate);
      EXPECT_LT(handlerFrame.load(), alternate + ThreadStack::UNMANAGED_STACK_RESERVE);
    }
    std::size_t untouched = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(alternate);
    while (untouched < ThreadStack::UNMANAGED_STACK_RESERVE && bytes[untouched] == 0xa5)
      ++untouched;
    EXPECT_GE(untouched, 1024u);
    RecordProperty("untouchedAlternateStackBytes", static_cast<int>(untouched));
  });
}

TEST(SaveContextToEE, StoresTheCallersRegistersAtTheDeclaredOffsets) {
  ExceptionObjects::get();
  TestRecord ee;
  saveContextSample(ee.ee());
  const std::uint64_t callerSp = ee.get(0x7f0);
  EXPECT_EQ(ee.get(0x7f8), address(ee.bytes + Layout::memoryManagerData_OFFS));
  EXPECT_EQ(ee.get(Layout::stackEnd_OFFS), callerSp);
  for (int i = 0; i < 16; ++i) {
    const std::uint64_t expected = i == 1 ? address(&ee) : i == 4 ? callerSp : 0x2200u + i;
    EXPECT_EQ(ee.get(Layout::regDump_OFFS + 8u * i), expected) << i;
  }
}

}  // namespace
}  // namespace qkrn::os
