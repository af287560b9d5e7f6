// Hardware faults in registered assembly "compiled code", on threads the
// kernel created, with the thread record in r15 and in thread-local storage:
// null reads, integer division, stack overflow on the alternate stack and
// safepoint traps each resume where they should, with the record filled in.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/HardwareFaultResume.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/PrologueInterpreter.h"
#include "runtime/jobject/ExportedDeclarations.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"

extern "C" {
std::uint64_t callCompiled(void* ee, const void* code, std::uint64_t a, std::uint64_t b);
void nullPointerDouble() noexcept;
void divisionByZeroDouble() noexcept;
void stackOverflowDouble() noexcept;
void saveContextSample(void* ee);
extern const char compiledSamples_start[], compiledSamples_end[];
extern const char nullRead[], nullRead_fault[];
extern const char idiv32[], idiv32_fault[], idiv64[], idiv64_fault[];
extern const char trapRead[], trapRead_fault[], trapReadOutside[], trapReadOutside_fault[];
extern const char recurse[], recurse_pushRbx[], recurse_pushR12[], recurse_probe1[],
    recurse_probe2[], recurse_returnPoint[];
}

namespace qkrn::os {
namespace {

namespace Decl = jobject::ExportedDeclarations;
using Layout = Decl::ExecEnv;

constexpr std::size_t kTrapOffset = Layout::memoryManagerData_OFFS +
                                    Decl::ThreadLocalMMData::gcPointsTLD_OFFS +
                                    Decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS;
constexpr std::size_t kTrapFastOffset = Layout::memoryManagerData_OFFS +
                                        Decl::ThreadLocalMMData::gcPointsTLD_OFFS +
                                        Decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS;
// Scratch words of the samples, past the declared record.
constexpr std::size_t kRdx = 0x7a8, kIP = 0x7b0, kSegment = 0x7b8, kObj = 0x7c0, kPoint = 0x7c8,
                      kRbx = 0x7d0, kR12 = 0x7d8, kRet = 0x7e0, kSp = 0x7e8;

std::uint64_t address(const void* p) {
  return reinterpret_cast<std::uint64_t>(p);
}

// A thread record for the samples: the declared record and the scratch.
struct alignas(16) TestRecord {
  unsigned char bytes[0x800] = {};
  std::uint64_t get(std::size_t offset) const {
    std::uint64_t v;
    std::memcpy(&v, bytes + offset, 8);
    return v;
  }
  void put(std::size_t offset, std::uint64_t v) { std::memcpy(bytes + offset, &v, 8); }
};
static_assert(Layout::SIZE <= 0x7a0);

excepts::CodeSegment samplesSegment{};

// The prologue interpreter's double, for the forms of recurse.
int pushesBefore(std::uint64_t pc) {
  if (pc == address(recurse)) return 0;
  if (pc == address(recurse_pushRbx)) return 1;
  if (pc == address(recurse_pushR12)) return 2;
  if (pc == address(recurse_probe1) || pc == address(recurse_probe2)) return 3;
  return -1;
}
const excepts::PrologueInterpreter::Double prologueDouble{
    [](std::uint64_t pc) noexcept { return pushesBefore(pc) >= 0; },
    [](std::uint64_t pc, std::uint64_t rsp, std::uint64_t) noexcept -> std::uint64_t {
      if (pc == address(recurse_probe1)) return rsp - 4096;
      if (pc == address(recurse_probe2)) return rsp - 8192;
      return rsp - 8;
    },
    [](thread::ThreadContext* context, const excepts::CodeSegment*) noexcept {
      std::uint64_t* restored[] = {&context->rbp, &context->rbx, &context->r12};
      for (int i = pushesBefore(context->rip) - 1; i >= 0; --i) {
        *restored[i] = *reinterpret_cast<const std::uint64_t*>(context->rsp);
        context->rsp += 8;
      }
    }};

constinit std::atomic<std::uint64_t> handlerFrame{0};

class FaultHandlingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSThread::initThreading();
    ThreadLocalStorage::init();
    OSExceptionHandler::installAll();
    samplesSegment.start = address(compiledSamples_start);
    samplesSegment.length =
        static_cast<std::uint32_t>(address(compiledSamples_end) - address(compiledSamples_start));
    samplesSegment.type = 1;
    excepts::CodeSegmentIndex::insert(&samplesSegment);
    using excepts::HardwareFaultResume;
    HardwareFaultResume::setTarget(HardwareFaultResume::kNullPointer, nullPointerDouble);
    HardwareFaultResume::setTarget(HardwareFaultResume::kDivisionByZero, divisionByZeroDouble);
    HardwareFaultResume::setTarget(HardwareFaultResume::kStackOverflow, stackOverflowDouble);
    // The safepoint double opens the trap page, as the end of a collection
    // would, and records that it ran; the trapped read then runs again.
    memory::gc::StopTheWorld::setAtGCPointHook([](thread::ExecEnv* ee, std::uint64_t) noexcept {
      auto* record = reinterpret_cast<TestRecord*>(ee);
      mprotect(reinterpret_cast<void*>(record->get(kTrapOffset) & ~std::uint64_t{4095}), 4096,
               PROT_READ);
      record->put(kPoint, 4);
    });
    excepts::PrologueInterpreter::installDouble(&prologueDouble);
    OSExceptionHandler::setFaultObserver([](int, const siginfo_t*, const void*) noexcept {
      handlerFrame.store(address(__builtin_frame_address(0)));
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
                    thread::ExecEnv::setCurrent(reinterpret_cast<thread::ExecEnv*>(s->ee));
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

TEST_F(FaultHandlingTest, NullReadResumesAtTheNullPointerPointWithTheFaultRecorded) {
  TestRecord ee;
  onKernelThread(&ee, [&] {
    for (std::uint64_t target : {0ull, 8ull, 0x7f0ull}) {
      SCOPED_TRACE(target);
      ee.put(kPoint, 0);
      EXPECT_EQ(callCompiled(&ee, nullRead, target, 0), 1u);
      EXPECT_EQ(ee.get(kPoint), 1u);
      EXPECT_EQ(ee.get(kIP), address(nullRead_fault));
      EXPECT_EQ(ee.get(kSegment), address(&samplesSegment));
    }
  });
}

TEST_F(FaultHandlingTest, DivisionOverflowCompletesInPlaceAndDivisionByZeroResumes) {
  struct Case {
    const char* name;
    const char* code;
    const char* faultAt;
    std::int64_t dividend;
    std::int64_t divisor;
    bool resumes;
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
      ee.put(kPoint, 0);
      const std::uint64_t result = callCompiled(&ee, c.code, static_cast<std::uint64_t>(c.dividend),
                                                static_cast<std::uint64_t>(c.divisor));
      if (c.resumes) {
        EXPECT_EQ(result, 2u);
        EXPECT_EQ(ee.get(kPoint), 2u);
        EXPECT_EQ(ee.get(kIP), address(c.faultAt));
        EXPECT_EQ(ee.get(kSegment), address(&samplesSegment));
        continue;
      }
      EXPECT_EQ(ee.get(kPoint), 0u) << "no resumption";
      if (c.code == idiv32) {
        EXPECT_EQ(static_cast<std::int32_t>(result), c.quotient);
        EXPECT_EQ(static_cast<std::int32_t>(ee.get(kRdx)), c.remainder);
      } else {
        EXPECT_EQ(static_cast<std::int64_t>(result), c.quotient);
        EXPECT_EQ(static_cast<std::int64_t>(ee.get(kRdx)), c.remainder);
      }
    }
  });
}

TEST_F(FaultHandlingTest, TrapReadsStopAtTheSafepointAndRunAgain) {
  struct Case {
    const char* name;
    const char* code;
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
      ee.put(Layout::exceptionSegment_OFFS, 0);
      ee.put(kPoint, 0);
      const std::uint64_t read = c.fast ? slow + 8 : slow;
      EXPECT_EQ(callCompiled(&ee, c.code, read, 0), 0u) << "the read ran again";
      EXPECT_EQ(ee.get(kPoint), 4u);
      EXPECT_EQ(ee.get(Layout::exceptionIP_OFFS), address(c.faultAt));
      EXPECT_EQ(ee.get(Layout::exceptionSegment_OFFS), c.compiled ? address(&samplesSegment) : 0);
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

TEST_F(FaultHandlingTest, StackOverflowUnwindsTheProbingPrologueOnTheAlternateStack) {
  qvm::testing::ExceptionObjects::get();
  const std::uint64_t kError = excepts::PreallocatedExceptions::stackOverflowError();
  ASSERT_NE(kError, 0u);
  TestRecord ee;
  onKernelThread(&ee, [&] {
    OSThread* self = OSThread::current();
    const std::uint64_t alternate = ThreadStack::getAltStackBase(&self->stack);
    const std::uint64_t stackBase = ee.get(Layout::stackBase_OFFS);
    std::memset(reinterpret_cast<void*>(alternate), 0xa5, ThreadStack::UNMANAGED_STACK_RESERVE);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ee.put(kPoint, 0);
      ee.put(Layout::exceptionObj_OFFS, 0);
      handlerFrame = 0;
      EXPECT_EQ(callCompiled(&ee, recurse, 0, 0), 3u);
      EXPECT_EQ(ee.get(kPoint), 3u);
      EXPECT_EQ(ee.get(kObj), kError);
      EXPECT_GE(pushesBefore(ee.get(kIP)), 0) << std::hex << ee.get(kIP);
      EXPECT_EQ(ee.get(kSegment), address(&samplesSegment));
      // The callee-saved registers are the calling level's again, and the
      // stack top is the return into it.
      EXPECT_EQ(ee.get(kR12), ~ee.get(kRbx));
      EXPECT_GT(ee.get(kRbx), 100u);
      EXPECT_EQ(ee.get(kRet), address(recurse_returnPoint));
      EXPECT_GE(ee.get(kSp), stackBase);
      EXPECT_LT(ee.get(kSp), stackBase + 8192 + 64);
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
  TestRecord ee;
  saveContextSample(&ee);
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
