// Exception forwarding through compiled-convention frames: VR_Throw three
// frames down reaches the outermost method's landing pad with exceptionIP at
// its call, every register the frames keep intact and the x87 control word
// reset; a throw from a method entered from C++ returns to C++ pending; a
// caller without a covering site is fatal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/ExceptionHandling.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
extern qkrn::jobject::CodeSegment abi_segB, abi_segC0;
extern uint64_t abi_baselineTable, abi_caught, abi_result;
extern uint64_t abi_catchCanaries[10], abi_catchKept[10], abi_dirtyWords;
void abi_C0() noexcept;
void abi_B() noexcept;
extern const char abi_B_pad[], abi_B_handler[], abi_B_end[], abi_B_throw_ret[], abi_C0_ret[],
    abi_C0_pad[], abi_C0_end[];
extern qkrn::jobject::CodeSegment abi_segT0, abi_segT1, abi_segT2, abi_segU;
extern uint64_t abi_canaries[16 + 32];
extern uint64_t abi_dump[16 + 32 + 2];
void abi_T0() noexcept;
void abi_T1() noexcept;
void abi_T2() noexcept;
void abi_U() noexcept;
extern qkrn::jobject::CodeSegment abi_segA;
extern uint64_t abi_intTD, abi_allocated;
void abi_A() noexcept;
extern const char abi_A_ret[], abi_A_pad[], abi_A_end[];
extern const char abi_T0_ret[], abi_T0_pad[], abi_T0_end[], abi_T1_pad[], abi_T1_end[],
    abi_T2_ret[], abi_T2_pad[], abi_T2_end[], abi_U_ret[], abi_U_end[];
}

namespace {

using qkrn::excepts::CodeSegment;
using qkrn::thread::ExecEnv;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}
uint64_t addr(void (*f)() noexcept) {
  return reinterpret_cast<uint64_t>(f);
}

qkrn::typedesc::ClassOrInterfTypeDesc* describe(CodeSegment* s, void (*start)() noexcept,
                                                const char* end, const char* pad) {
  return qvm::testing::describeFixture(s, reinterpret_cast<const void*>(start), end, pad);
}

using qkrn::excepts::ExceptionCode;
using qvm::testing::ExceptionObjects;

// A thrown exception: a real RuntimeException.
uint64_t anException() {
  return ExceptionObjects::get().make(ExceptionCode::RuntimeException);
}

class Forwarding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    describe(&abi_segT0, abi_T0, abi_T0_end, abi_T0_pad);
    describe(&abi_segT1, abi_T1, abi_T1_end, abi_T1_pad);
    describe(&abi_segT2, abi_T2, abi_T2_end, abi_T2_pad);
    describe(&abi_segU, abi_U, abi_U_end, nullptr);
    for (int i = 0; i < 48; ++i) abi_canaries[i] = 0x5a5a000000000000ull + 0x1111 * i;
  }
  // The record allocates (a new NullPointerException) through its
  // memory-manager area.
  void SetUp() override {
    std::memset(record, 0, sizeof record);
    self = reinterpret_cast<ExecEnv*>(record);
    qkrn::memory::jalloc::ThreadLocalMMData::of(self)->init();
    self->rtCallList = {-3, 0, 0};
    std::memset(abi_dump, 0, sizeof abi_dump);
  }
  void TearDown() override {
    qkrn::memory::MemoryManager::lockHeap();
    qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
        &qkrn::memory::jalloc::ThreadLocalMMData::of(self)->pool);
    qkrn::memory::MemoryManager::unlockHeap();
  }
  alignas(16) unsigned char record[0x800];
  ExecEnv* self;
};

TEST_F(Forwarding, AThrowThreeFramesDownReachesTheOutermostPadWithEveryRegisterIntact) {
  const uint64_t thrown = anException();
  // An object that is no Throwable: a String.
  const uint64_t text =
      qkrn::jobject::JavaString::newStringUTF(ExceptionObjects::get().record.ee(), "x");
  struct Case {
    const char* what;
    uint64_t argument;
    uint64_t expected;  // 0: a new exception of the class
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {"an exception object", thrown, thrown, "java.lang.RuntimeException", "<null>"},
      {"null: the NullPointerException", 0, 0, "java.lang.NullPointerException", "<null>"},
      {"no Throwable: ClassCastException", text, 0, "java.lang.ClassCastException",
       "java.lang.String"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(abi_dump, 0, sizeof abi_dump);
    qkrn::thread::JavaCall::invoke(self, abi_T0, c.argument);
    if (c.expected != 0) {
      EXPECT_EQ(self->exceptionObj, c.expected);
    }
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), c.className);
    EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), c.message);
    EXPECT_EQ(self->exceptionIP, addr(abi_T0_ret) - 1);
    EXPECT_EQ(self->rtCallList.frameAddr, -3);
    // The pad's registers: T2's canaries in the registers VR_Throw keeps,
    // T0's in those compiled callees keep, the argument still in rcx.
    for (int r : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
    EXPECT_EQ(abi_dump[1], c.argument);
    EXPECT_EQ(abi_dump[15], addr(self));
    EXPECT_EQ(abi_dump[4], abi_dump[5] - 8);  // rsp as right after T0's call
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
    // Bit 6 of the control word is reserved and reads as 1.
    EXPECT_EQ(abi_dump[48] & 0xffbf, 0x023Fu) << std::hex << abi_dump[48];
  }
}

TEST_F(Forwarding, AThrowInAMethodEnteredFromCppReturnsThereWithTheExceptionPending) {
  const uint64_t thrown = anException();
  qkrn::thread::JavaCall::invoke(self, abi_T2, thrown);
  EXPECT_EQ(self->exceptionObj, thrown);
  EXPECT_EQ(self->exceptionIP, addr(abi_T2_ret) - 1);
  EXPECT_EQ(self->rtCallList.frameAddr, -3);
}

TEST_F(Forwarding, ACallerWithoutACoveringSiteIsFatal) {
  const uint64_t thrown = anException();
  auto result =
      qvm::testing::runInChild([&] { qkrn::thread::JavaCall::invoke(self, abi_U, thrown); });
  char text[80];
  std::snprintf(text, sizeof text, "\nNo exception site for call site 0x%016llx\n",
                static_cast<unsigned long long>(addr(abi_U_ret) - 1));
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("runtime error at runtime/excepts/ExceptionHandling:"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
}

// The allocation entries deliver what they raise to their compiled caller:
// a negative length reaches the caller's landing pad with exceptionIP at the
// call (the code after the call never sees a null array); a length that is
// fine returns the array.
TEST_F(Forwarding, AnAllocationEntryThrowsItsExceptionIntoTheCompiledCaller) {
  ExceptionObjects::get();
  describe(&abi_segA, abi_A, abi_A_end, abi_A_pad);
  abi_intTD = addr(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_INT));
  struct Case {
    int32_t length;
    bool raises;
  };
  for (const Case& c : {Case{-1, true}, Case{3, false}, Case{-100000, true}, Case{0, false}}) {
    SCOPED_TRACE(c.length);
    abi_result = 0;
    abi_caught = 0;
    abi_allocated = 0x77;
    self->exceptionIP = 0;
    qkrn::excepts::StandardExceptions::lastClassName = nullptr;
    qkrn::thread::JavaCall::invoke(self, abi_A, static_cast<uint32_t>(c.length));
    EXPECT_EQ(self->exceptionObj, 0u);
    if (c.raises) {
      EXPECT_EQ(abi_result, 3u);
      EXPECT_NE(abi_caught, 0u);
      EXPECT_EQ(abi_allocated, 0x77u);
      EXPECT_EQ(self->exceptionIP, addr(abi_A_ret) - 1);
      EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastClassName,
                   "java.lang.NegativeArraySizeException");
    } else {
      EXPECT_EQ(abi_result, 0u);
      EXPECT_NE(abi_allocated, 0x77u);
      EXPECT_NE(abi_allocated, 0u);
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(abi_allocated - 0x11 + 0x20),
                static_cast<uint32_t>(c.length));
    }
  }
}

// A baseline-compiled method between a thrower and a compiled caller: its
// table's handler takes the exception when the class matches; otherwise the
// exception (or the error of a catch type that fails to resolve) reaches the
// caller's landing pad with exceptionIP at the call into the baseline method.
TEST_F(Forwarding, ABaselineMethodCatchesByItsTableOrForwardsToItsCaller) {
  using qkrn::typedesc::ClassTypeDesc;
  static fixture::ComponentImage image(0, 1u << 20);
  static ClassTypeDesc* object = image.newClass("java.lang.Object");
  static ClassTypeDesc* throwable = image.newClass("java.lang.Throwable");
  static ClassTypeDesc* thrownClass = image.newClass("t.Thrown");
  static ClassTypeDesc* other = image.newClass("t.Other");
  static ClassTypeDesc* errorClass = image.newClass("t.LinkError");
  static qkrn::typedesc::AbsentTypeDesc* missing = image.newAbsent("t.Missing", throwable);
  object->level = 0;
  throwable->level = 1;
  throwable->setAncestorAt(1, throwable);
  for (ClassTypeDesc* c : {thrownClass, other, errorClass}) {
    c->level = 2;
    c->setAncestorAt(1, throwable);
    c->setAncestorAt(2, c);
  }
  fixture::ComponentImage::TableSpec spec;
  spec.exported = {object, throwable, thrownClass, other, errorClass};
  spec.absent = {missing};
  static auto table = image.build(spec);
  image.chain(table);
  // The baseline method's class: the image's class, with the builder's site table.
  auto* siteClass = describe(&abi_segB, abi_B, abi_B_end, abi_B_pad);
  throwable->metaInfo = siteClass->metaInfo;
  abi_segB.type = addr(throwable);
  describe(&abi_segC0, abi_C0, abi_C0_end, abi_C0_pad);

  struct alignas(16) Obj {
    uint64_t words[4];
    uint64_t ref() const { return addr(&words[2]) + 1; }
  };
  static Obj thrown{{24, addr(thrownClass), 0, 0}};
  static Obj linkError{{24, addr(errorClass), 0, 0}};
  static unsigned char* record;
  record = this->record;
  // The search resolves an absent catch type through C++ code, which may
  // change any vector register and rsi and rdi: this one changes those
  // compiled callers keep, and resolves the type to Throwable or fails with
  // a link error.
  static bool absentResolves;
  qkrn::typedesc::ClassLoadingServices services;
  services.resolveAbsent =
      [](qkrn::typedesc::AbsentTypeDesc*) noexcept -> qkrn::typedesc::TypeDesc* {
    asm volatile(
        "pcmpeqd %%xmm6, %%xmm6\n\tpcmpeqd %%xmm7, %%xmm7\n\tpcmpeqd %%xmm10, %%xmm10\n\t"
        "pcmpeqd %%xmm11, %%xmm11\n\tpcmpeqd %%xmm12, %%xmm12\n\tpcmpeqd %%xmm13, %%xmm13\n\t"
        "pcmpeqd %%xmm14, %%xmm14\n\tpcmpeqd %%xmm15, %%xmm15\n\t"
        "xorl %%esi, %%esi\n\txorl %%edi, %%edi" ::
            : "xmm6", "xmm7", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "rsi", "rdi");
    if (absentResolves) return throwable->asTypeDesc();
    reinterpret_cast<ExecEnv*>(record)->exceptionObj = linkError.ref();
    return nullptr;
  };
  qkrn::typedesc::ClassLoadingServices::current = &services;

  const auto handler = static_cast<int32_t>(addr(abi_B_handler) - addr(abi_B));
  const auto endOffset = static_cast<int32_t>(addr(abi_B_pad) - addr(abi_B));
  struct Case {
    const char* what;
    int32_t catchType;
    uint64_t result;
    uint64_t caught;
    bool absentResolves = false;
  };
  const auto absent = static_cast<int32_t>(table.header->absentBase);
  const Case cases[] = {
      {"the superclass catches", table.indexOf(throwable), 2, thrown.ref()},
      {"catch-all catches", -1, 2, thrown.ref()},
      {"another class lets it pass to the caller", table.indexOf(other), 3, thrown.ref()},
      {"a catch type that cannot be resolved hands its error to the caller", absent, 3,
       linkError.ref()},
      {"an absent catch type that resolves to the superclass catches", absent, 2, thrown.ref(),
       true},
  };
  uint64_t canary = 0x6b6b000000000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    absentResolves = c.absentResolves;
    // xmm6, xmm7, xmm10-xmm15, rsi and rdi survive the search on either way
    // out: a method that never writes them keeps no save of its own.
    for (uint64_t& word : abi_catchCanaries) word = ++canary;
    std::memset(abi_catchKept, 0, sizeof abi_catchKept);
    abi_dirtyWords = ~uint64_t{0};
    table.entries[table.header->absentBase] = qkrn::typedesc::TypesTable::ABSENT_MARK;
    struct {
      uint64_t segment;
      uint32_t length;
      int32_t entry[4];
    } __attribute__((packed, aligned(8)))
    bytes{addr(&abi_segB), 1, {0, endOffset, handler, c.catchType}};
    static_assert(offsetof(decltype(bytes), entry) == 12);
    abi_baselineTable = addr(&bytes);
    abi_caught = 0;
    self->exceptionIP = 0;
    abi_result = 0;
    qkrn::thread::JavaCall::invoke(self, abi_C0, thrown.ref());
    EXPECT_EQ(abi_result, c.result);
    EXPECT_EQ(abi_caught, c.caught);
    EXPECT_EQ(self->exceptionObj, 0u);
    if (c.result == 3) {
      EXPECT_EQ(self->exceptionIP, addr(abi_C0_ret) - 1);
    } else {
      // The handler enters with the stack the exception left below it
      // cleared: the thrower wrote a pattern there, the search its frames.
      EXPECT_EQ(abi_dirtyWords, 0u);
    }
    for (size_t k = 0; k < std::size(abi_catchKept); ++k) {
      EXPECT_EQ(abi_catchKept[k], abi_catchCanaries[k]) << "register " << k;
    }
  }
  qkrn::typedesc::ClassLoadingServices::current = nullptr;
}

}  // namespace
