// Stack traces and caller-class inspection over three compiled-convention
// methods (st_M0 calls st_M1, which calls st_M2, which calls the kernel)
// entered from C++ through JavaCall: the backtrace words a capture records,
// its leading-frame rules and depth limit, the unknown-trace marker, the
// frame buffer's growth, the backtrace's failures, the caller queries and
// the privileged record a native pushes before calling back into Java code.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/CallStackUtils.h"
#include "runtime/excepts/stacktrace/FrameBuffer.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"

extern "C" {
extern qkrn::jobject::CodeSegment st_segM0, st_segM1, st_segM2;
extern void (*st_kernelCallback)(qkrn::jobject::ExecEnvLayout*) noexcept;
void st_M0() noexcept;
void st_M1() noexcept;
void st_M2() noexcept;
extern const char st_M0_ret[], st_M1_ret[], st_M2_kret[], st_M0_kret[], st_M0_end[], st_M1_end[],
    st_M2_end[];
}

namespace {

using qkrn::excepts::CallStackEntry;
using qkrn::excepts::CallStackWalker;
using qkrn::excepts::ExceptionSettings;
using qkrn::excepts::stacktrace::Backtrace;
using qkrn::excepts::stacktrace::CallStackUtils;
using qkrn::excepts::stacktrace::FrameBuffer;
using qkrn::excepts::stacktrace::StackTrace;
using qkrn::excepts::stacktrace::StackTraceSettings;
using qkrn::jobject::PrivilegedFrame;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::CoreClass;
using qkrn::typedesc::CoreTypeDescs;
using qkrn::typedesc::TypeDesc;
using qvm::testing::ExceptionObjects;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}
uint64_t addr(void (*f)() noexcept) {
  return reinterpret_cast<uint64_t>(f);
}

// The three methods' classes (each a class of its own over its segment) and
// a stand-in java.lang.Throwable.
struct Classes {
  ClassTypeDesc* of[3];
  ClassTypeDesc* throwable;

  Classes() {
    qkrn::jobject::CodeSegment* segs[3] = {&st_segM0, &st_segM1, &st_segM2};
    const uint64_t starts[3] = {addr(st_M0), addr(st_M1), addr(st_M2)};
    const uint64_t ends[3] = {addr(st_M0_end), addr(st_M1_end), addr(st_M2_end)};
    for (int m = 0; m < 3; ++m) {
      qvm::testing::TestMethod method;
      method.delta = 2;
      method.kind = 3;
      method.length = static_cast<uint32_t>(ends[m] - starts[m]);
      method.sites = {{0, -1, -1, 0}};
      ClassTypeDesc* td = qvm::testing::buildClass({method}).td;
      qkrn::typedesc::CodeSegmentsInitInfoReader reader;
      qkrn::typedesc::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, td);
      const qkrn::jobject::CodeSegment* decoded = reader.next();
      qkrn::jobject::CodeSegment* s = segs[m];
      s->start = starts[m];
      s->length = method.length;
      s->type = addr(td);
      s->xSitesInfoAndFlags[0] = decoded->xSitesInfoAndFlags[0];
      s->xSitesInfoAndFlags[1] = decoded->xSitesInfoAndFlags[1];
      qkrn::excepts::CodeSegmentIndex::insert(s);
      of[m] = td;
    }
    throwable = static_cast<ClassTypeDesc*>(aligned_alloc(8, sizeof(ClassTypeDesc)));
    std::memset(static_cast<void*>(throwable), 0, sizeof(ClassTypeDesc));
    throwable->tag = qkrn::typedesc::TAG_CLASS;
    throwable->level = 1;
    throwable->base[0] = addr(throwable);
  }

  static Classes& get() {
    static Classes* c = new Classes();
    return *c;
  }

  // Plain classes at level 1 again, without the runtime and accessor marks.
  void reset() {
    for (ClassTypeDesc* td : of) {
      td->modifiers = 0;
      td->level = 1;
      td->base[0] = addr(td);
      td->base[1] = 0;
      td->classObject = 0;
    }
  }
  // Makes method m's class a subclass of the stand-in Throwable.
  void makeThrowable(int m) {
    of[m]->level = 2;
    of[m]->base[0] = addr(throwable);
    of[m]->base[1] = addr(of[m]);
  }
  const TypeDesc* type(int m) const { return of[m]->asTypeDesc(); }
};

std::function<void(ExecEnv*)> inKernel;
void callback(qkrn::jobject::ExecEnvLayout* ee) noexcept {
  inKernel(static_cast<ExecEnv*>(ee));
}

struct Frame {
  const TypeDesc* type;
  uint64_t callSite;
};

std::vector<Frame> framesOf(uint64_t backtrace) {
  std::vector<Frame> out;
  ExecEnv* ee = reinterpret_cast<ExecEnv*>(ExceptionObjects::get().record.bytes);
  const int32_t n = Backtrace::depth(ee, backtrace);
  for (int32_t i = 0; i < n; ++i) {
    out.push_back({reinterpret_cast<const TypeDesc*>(Backtrace::typeWord(backtrace, i)),
                   Backtrace::secondWord(backtrace, i)});
  }
  return out;
}

class StackTraces : public ::testing::Test {
 protected:
  void SetUp() override {
    Classes::get().reset();
    self = reinterpret_cast<ExecEnv*>(ExceptionObjects::get().record.bytes);
    self->rtCallList = {qkrn::excepts::FrameWalk::BOTTOM_OF_STACK, 0, 0};
    self->privilegedFrames = 0;
    self->exceptionObj = 0;
    st_kernelCallback = &callback;
    savedThrowable = CoreTypeDescs::get(CoreClass::Throwable);
    CoreTypeDescs::registerCore(CoreClass::Throwable, Classes::get().throwable);
    qkrn::excepts::CallStackWalkerSettings::privilegedInvoker = nullptr;
    qkrn::excepts::CallStackWalkerSettings::clearReflectiveCode();
  }
  void TearDown() override {
    CoreTypeDescs::registerCore(CoreClass::Throwable, savedThrowable);
    ExceptionSettings::stackTraceOption = true;
    ExceptionSettings::noStackTrace = false;
    StackTraceSettings::showRuntimeFrames = false;
    StackTraceSettings::maxDepth = 1024;
    self->exceptionObj = 0;
    inKernel = nullptr;
  }
  // Runs `body` in the kernel below st_M0 -> st_M1 -> st_M2.
  void fromKernel(std::function<void(ExecEnv*)> body) {
    inKernel = std::move(body);
    qkrn::thread::JavaCall::invoke(self, st_M0, 2);
  }
  // The backtrace a filtered (or unfiltered) capture records there.
  std::vector<Frame> captured(bool unfiltered = false) {
    uint64_t backtrace = 0;
    fromKernel([&](ExecEnv* ee) { backtrace = StackTrace::capture(ee, unfiltered); });
    EXPECT_TRUE(Backtrace::isLongArray(backtrace));
    return framesOf(backtrace);
  }
  std::string pendingClass() {
    return self->exceptionObj == 0 ? "" : ExceptionObjects::className(self->exceptionObj);
  }

  ExecEnv* self = nullptr;
  qkrn::typedesc::ClassOrInterfTypeDesc* savedThrowable = nullptr;
};

TEST_F(StackTraces, ACaptureRecordsTypeAndCallSiteInnermostFirst) {
  Classes& c = Classes::get();
  const std::vector<Frame> frames = captured();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, c.type(2));
  EXPECT_EQ(frames[0].callSite, addr(st_M2_kret) - 1);
  EXPECT_EQ(frames[1].type, c.type(1));
  EXPECT_EQ(frames[1].callSite, addr(st_M1_ret) - 1);
  EXPECT_EQ(frames[2].type, c.type(0));
  EXPECT_EQ(frames[2].callSite, addr(st_M0_ret) - 1);
}

// Leading frames of runtime classes are left out; the same classes further
// out stay. Frames of Throwable subclasses are not left out for their class
// alone: a capture for a throwable leaves out only its fillInStackTrace and
// constructor frames (the corpus's LineTraces shows a factory method and
// another class's constructor kept, as on java).
TEST_F(StackTraces, LeadingRuntimeFramesAreLeftOutThrowableClassesAlone) {
  Classes& c = Classes::get();
  struct Case {
    const char* name;
    std::vector<int> runtime, throwable, accessor;
    bool unfiltered;
    std::vector<int> expected;  // methods, innermost first
  };
  const std::vector<Case> cases = {
      {"runtime, throwable, plain", {2}, {1}, {}, false, {1, 0}},
      {"throwable, runtime (walker hides it), plain", {1}, {2}, {}, false, {2, 0}},
      {"plain first: nothing leads", {}, {1}, {}, false, {2, 1, 0}},
      {"throwable, plain, throwable", {}, {2, 0}, {}, false, {2, 1, 0}},
      {"runtime after throwable stays unfiltered", {1}, {2}, {}, true, {2, 1, 0}},
      {"accessor frames hidden", {}, {}, {1}, false, {2, 0}},
      {"accessor frames kept unfiltered", {}, {}, {1}, true, {2, 1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.reset();
    for (int m : k.runtime) c.of[m]->setRuntime();
    for (int m : k.throwable) c.makeThrowable(m);
    for (int m : k.accessor) c.of[m]->setMethodAccessorImpl();
    const std::vector<Frame> frames = captured(k.unfiltered);
    ASSERT_EQ(frames.size(), k.expected.size());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].type, c.type(k.expected[i]));
  }
}

// The limit counts every examined entry, skipped leading ones included.
TEST_F(StackTraces, TheDepthLimitCountsSkippedLeadingEntries) {
  Classes& c = Classes::get();
  c.of[2]->setRuntime();
  c.of[1]->setRuntime();
  StackTraceSettings::showRuntimeFrames = true;
  StackTraceSettings::maxDepth = 3;
  std::vector<Frame> frames = captured();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, c.type(0));
  StackTraceSettings::maxDepth = 2;
  EXPECT_TRUE(captured().empty());
  // Without the option the walker hides them: they are not examined.
  StackTraceSettings::showRuntimeFrames = false;
  StackTraceSettings::maxDepth = 1;
  frames = captured();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, c.type(0));
}

TEST_F(StackTraces, TracesOffAnswerTheSharedMarkerOfDepthFour) {
  uint64_t first = 0, second = 0, unfiltered = 0;
  ExceptionSettings::stackTraceOption = false;
  fromKernel([&](ExecEnv* ee) {
    first = StackTrace::capture(ee, false);
    second = StackTrace::capture(ee, false);
    unfiltered = StackTrace::capture(ee, true);
  });
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(StackTrace::isUnknownTraceMarker(first));
  EXPECT_FALSE(Backtrace::isLongArray(first));
  EXPECT_EQ(Backtrace::depth(self, first), 4);
  EXPECT_TRUE(Backtrace::isLongArray(unfiltered)) << "the crash report still gets frames";
  EXPECT_EQ(Backtrace::depth(self, unfiltered), 3);

  ExceptionSettings::stackTraceOption = true;
  ExceptionSettings::noStackTrace = true;
  fromKernel([&](ExecEnv* ee) { unfiltered = StackTrace::capture(ee, true); });
  EXPECT_EQ(unfiltered, first) << "NoStackTrace turns even the crash report's trace off";
}

TEST_F(StackTraces, BacktraceDepthAndIndexFailures) {
  EXPECT_EQ(Backtrace::depth(self, 0), 0);
  EXPECT_EQ(pendingClass(), "");

  const uint64_t ints = qkrn::memory::jalloc::Allocator::newArray(
      self,
      reinterpret_cast<const TypeDesc*>(
          qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_INT)),
      4);
  ASSERT_NE(ints, 0u);
  EXPECT_FALSE(Backtrace::isLongArray(ints));
  EXPECT_EQ(Backtrace::depth(self, ints), -1);
  EXPECT_EQ(pendingClass(), "java.lang.ClassCastException");
  self->exceptionObj = 0;

  const uint64_t backtrace = Backtrace::newBacktrace(self, 3);
  ASSERT_NE(backtrace, 0u);
  Backtrace::setFrame(backtrace, 1, 0x1230, 1);
  Backtrace::setFrame(backtrace, 2, 0x4560, 0x789);
  EXPECT_EQ(Backtrace::depth(self, backtrace), 3);
  EXPECT_EQ(Backtrace::typeWord(backtrace, 1), 0x1230u);
  EXPECT_EQ(Backtrace::secondWord(backtrace, 1), 1u);
  EXPECT_EQ(Backtrace::secondWord(backtrace, 2), 0x789u);
  for (int32_t index : {3, -1, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Backtrace::getElement(self, backtrace, index), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.IndexOutOfBoundsException");
    self->exceptionObj = 0;
  }
}

// 64 pairs in the buffer itself, then an overflow array of 64 pairs that
// doubles when full; the long[] has every pair in order.
TEST_F(StackTraces, TheFrameBufferKeeps64PairsInlineThenDoublesItsOverflow) {
  FrameBuffer buffer;
  buffer.init();
  for (uint64_t i = 0; i < 100; ++i) ASSERT_TRUE(buffer.add(self, 2 * i + 1, 2 * i + 2));
  EXPECT_EQ(buffer.count, 100);
  EXPECT_EQ(buffer.overflowCapacity, 64);
  for (uint64_t i = 100; i < 128; ++i) ASSERT_TRUE(buffer.add(self, 2 * i + 1, 2 * i + 2));
  EXPECT_EQ(buffer.overflowCapacity, 64);
  ASSERT_TRUE(buffer.add(self, 257, 258));
  EXPECT_EQ(buffer.count, 129);
  EXPECT_EQ(buffer.overflowCapacity, 128);
  const uint64_t array = buffer.toLongArray(self);
  buffer.free();
  EXPECT_EQ(buffer.overflow, nullptr);
  ASSERT_NE(array, 0u);
  ASSERT_EQ(Backtrace::depth(self, array), 129);
  for (int32_t i = 0; i < 129; ++i) {
    ASSERT_EQ(Backtrace::typeWord(array, i), 2u * static_cast<uint64_t>(i) + 1) << i;
    ASSERT_EQ(Backtrace::secondWord(array, i), 2u * static_cast<uint64_t>(i) + 2) << i;
  }
}

// Entry 0 is the method that called into the kernel; frames of runtime
// classes and reflective frames are not counted.
TEST_F(StackTraces, TheCallerQueriesCountAsTheirWalksReport) {
  Classes& c = Classes::get();
  std::vector<const TypeDesc*> seen;
  auto callers = [&](ExecEnv* ee) {
    seen.clear();
    for (int32_t depth = 0; depth < 4; ++depth) {
      seen.push_back(CallStackUtils::getCallerClassTD(ee, depth));
    }
    seen.push_back(CallStackUtils::getCallerClass(ee));
  };
  fromKernel(callers);
  EXPECT_EQ(seen,
            (std::vector<const TypeDesc*>{c.type(2), c.type(1), c.type(0), nullptr, c.type(0)}));

  c.of[1]->setRuntime();
  fromKernel(callers);
  EXPECT_EQ(seen, (std::vector<const TypeDesc*>{c.type(2), c.type(0), nullptr, nullptr, nullptr}));

  c.reset();
  c.of[0]->setMethodAccessorImpl();
  fromKernel(callers);
  EXPECT_EQ(seen, (std::vector<const TypeDesc*>{c.type(2), c.type(1), nullptr, nullptr, nullptr}))
      << "getCallerClass passes over a reflective entry at index 2";
}

// A frame whose call site lies in recorded reflective invocation code (as
// Method.invoke's and Constructor.newInstance's do) is passed by the caller
// queries wherever it stands, whatever its class; a range that ends at the
// call site leaves the frame counted.
TEST_F(StackTraces, TheCallerQueriesPassFramesInReflectiveInvocationCode) {
  Classes& c = Classes::get();
  using qkrn::excepts::CallStackWalkerSettings;
  std::vector<const TypeDesc*> seen;
  auto callers = [&](ExecEnv* ee) {
    seen.clear();
    for (int32_t depth = 0; depth < 3; ++depth) {
      seen.push_back(CallStackUtils::getCallerClassTD(ee, depth));
    }
    seen.push_back(CallStackUtils::getCallerClass(ee));
  };
  struct Case {
    const char* name;
    uint64_t start, end;  // the recorded range, or none
    std::vector<const TypeDesc*> expected;
  };
  const uint64_t m1 = addr(st_M1), m1End = addr(st_M1_end);
  const uint64_t m0 = addr(st_M0), m0End = addr(st_M0_end);
  const uint64_t m1Site = addr(st_M1_ret) - 1;
  const std::vector<Case> cases = {
      {"none", 0, 0, {c.type(2), c.type(1), c.type(0), c.type(0)}},
      {"the middle frame", m1, m1End, {c.type(2), c.type(0), nullptr, c.type(0)}},
      {"the outermost frame", m0, m0End, {c.type(2), c.type(1), nullptr, nullptr}},
      // The middle frame's call site is its return address minus one.
      {"a range ending at the middle frame's call site",
       m1,
       m1Site,
       {c.type(2), c.type(1), c.type(0), c.type(0)}},
      {"the middle frame's call site alone",
       m1Site,
       m1Site + 1,
       {c.type(2), c.type(0), nullptr, c.type(0)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CallStackWalkerSettings::clearReflectiveCode();
    if (k.end != k.start) {
      ASSERT_TRUE(CallStackWalkerSettings::addReflectiveCode(k.start, k.end - k.start));
    }
    fromKernel(callers);
    EXPECT_EQ(seen, k.expected);
  }
  CallStackWalkerSettings::clearReflectiveCode();
}

// The table of reflective invocation code: ranges are half open, an empty
// one is refused, and so is a fifth.
TEST(ReflectiveCode, RangesAreHalfOpenAndTheTableIsBounded) {
  using qkrn::excepts::CallStackWalkerSettings;
  CallStackWalkerSettings::clearReflectiveCode();
  EXPECT_FALSE(CallStackWalkerSettings::addReflectiveCode(0x1000, 0));
  EXPECT_FALSE(CallStackWalkerSettings::isReflectiveCode(0x1000));
  for (int i = 0; i < CallStackWalkerSettings::kReflectiveRanges; ++i) {
    EXPECT_TRUE(CallStackWalkerSettings::addReflectiveCode(0x1000 * (i + 1), 0x10)) << i;
  }
  EXPECT_FALSE(CallStackWalkerSettings::addReflectiveCode(0x9000, 0x10));
  struct Probe {
    uint64_t address;
    bool inside;
  };
  const Probe probes[] = {{0xfff, false}, {0x1000, true},  {0x100f, true},  {0x1010, false},
                          {0x4008, true}, {0x4010, false}, {0x9000, false}, {0, false}};
  for (const Probe& p : probes) {
    EXPECT_EQ(CallStackWalkerSettings::isReflectiveCode(p.address), p.inside)
        << std::hex << p.address;
  }
  CallStackWalkerSettings::clearReflectiveCode();
  EXPECT_FALSE(CallStackWalkerSettings::isReflectiveCode(0x1000));
}

// The classes of every entry but the first, innermost first.
TEST_F(StackTraces, TheClassContextLeavesOutTheFirstEntry) {
  Classes& c = Classes::get();
  ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object);
  uint64_t stand[3];
  for (int m = 0; m < 3; ++m) {
    stand[m] = qkrn::memory::jalloc::Allocator::newInstance(self, object);
    c.of[m]->classObject = stand[m];
  }
  uint64_t context = 0;
  fromKernel([&](ExecEnv* ee) { context = CallStackUtils::getClassContext(ee); });
  ASSERT_NE(context, 0u);
  auto* array = static_cast<qkrn::jobject::JavaArray*>(
      static_cast<void*>(qkrn::jobject::JavaObj::fromReference(context)));
  ASSERT_EQ(array->length, 2u);
  const auto* slots = reinterpret_cast<const uint64_t*>(array->firstElement());
  EXPECT_EQ(slots[0], stand[1]);
  EXPECT_EQ(slots[1], stand[0]);
  EXPECT_EQ(CallStackUtils::getCallerClassObjectAt(self, 0), 0u) << "no Java frame outside";

  c.of[1]->setRuntime();
  c.of[0]->setRuntime();
  fromKernel([&](ExecEnv* ee) { context = CallStackUtils::getClassContext(ee); });
  ASSERT_NE(context, 0u);
  EXPECT_EQ(static_cast<qkrn::jobject::JavaArray*>(
                static_cast<void*>(qkrn::jobject::JavaObj::fromReference(context)))
                ->length,
            0u)
      << "only the caller on the stack";
}

// A native that pushes a record on its own stack and calls back into Java
// code: walks from there hand the record to the frame that called the
// native, never to the frames the native called, and pass a record that
// lies outside the stack (an older head kept elsewhere).
constinit PrivilegedFrame older{0x5550, 0x6660, nullptr};

TEST_F(StackTraces, ARecordANativePushesLandsOnTheFrameThatCalledIt) {
  Classes& c = Classes::get();
  self->pushPrivilegedFrame(&older);
  std::vector<CallStackEntry> raw, shown;
  PrivilegedFrame* pushed = nullptr;
  bool inner = false;
  fromKernel([&](ExecEnv* ee) {
    if (inner) {
      CallStackWalker walker;
      CallStackWalker::init(ee, 0, &walker);
      CallStackEntry e;
      while (walker.nextRaw(&e)) raw.push_back(e);
      c.of[2]->setRuntime();
      CallStackWalker::init(ee, CallStackWalker::SKIP_RUNTIME, &walker);
      while (walker.next(&e)) shown.push_back(e);
      return;
    }
    inner = true;
    PrivilegedFrame record{0x7770, 0x8880, nullptr};
    pushed = &record;
    ee->pushPrivilegedFrame(&record);
    qkrn::thread::JavaCall::invoke(ee, st_M0, 0);
    ee->popPrivilegedFrame(&record);
  });
  EXPECT_EQ(self->privilegedFrames, addr(&older));
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw[0].type, c.type(0));
  EXPECT_EQ(raw[0].callSite, addr(st_M0_kret) - 1);
  EXPECT_EQ(raw[0].privilegedFrame, nullptr) << "the native called this frame";
  EXPECT_EQ(raw[1].type, c.type(2));
  EXPECT_EQ(raw[1].privilegedFrame, pushed);
  EXPECT_EQ(raw[2].privilegedFrame, nullptr);
  EXPECT_EQ(raw[3].privilegedFrame, nullptr) << "the older head lies outside the stack";
  // A hidden runtime frame hands its record on to the next shown one.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].type, c.type(1));
  EXPECT_EQ(shown[1].privilegedFrame, pushed);
  self->privilegedFrames = 0;
}

}  // namespace
