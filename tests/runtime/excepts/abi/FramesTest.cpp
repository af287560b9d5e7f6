// Frame walks over compiled-convention assembly methods entered from C++
// through JavaCall, walked from the kernel callback they call: the physical
// positions (FrameWalk) and the Java-level entries (CallStackWalker) at each
// depth, across a nested C++ -> compiled -> C++ transition, with a helper
// frame that carries no code segment and with inlined methods at a call site.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"

using StackFrame_PrimaryFrameInfo_ = qkrn::excepts::StackFrame::PrimaryFrameInfo;

extern "C" {
extern qkrn::jobject::CodeSegment abi_segM0, abi_segM1, abi_segM2;
extern void (*abi_kernelCallback)(qkrn::jobject::ExecEnvLayout*) noexcept;
void abi_M0() noexcept;
void abi_M1() noexcept;
void abi_M2() noexcept;
void abi_H() noexcept;
void abi_queryFromAsm(StackFrame_PrimaryFrameInfo_* info) noexcept;
extern const char abi_M0_ret[], abi_M1_ret[], abi_M0_kret[], abi_M1_kret[], abi_M2_kret[],
    abi_M0_end[], abi_M1_end[], abi_M2_end[], abi_H_ret[], abi_query_ret[];
}

namespace {

using qkrn::excepts::CallStackEntry;
using qkrn::excepts::CallStackWalker;
using qkrn::excepts::CallStackWalkerSettings;
using qkrn::excepts::CodeSegment;
using qkrn::excepts::FrameWalk;
using qkrn::excepts::PrivilegedFrame;
using qkrn::excepts::StackFrame;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}
uint64_t addr(void (*f)() noexcept) {
  return reinterpret_cast<uint64_t>(f);
}

struct Position {
  uint64_t callSite;
  const TypeDesc* type;
  bool onRecord;  // a runtime-call record, not a frame
  bool hasHeader;
};
struct Entry {
  const TypeDesc* type;
  uint64_t callSite;
  PrivilegedFrame* privileged;
  bool reflective;
};

struct Walks {
  std::vector<Position> positions;
  std::vector<Entry> raw;
  std::vector<Entry> filtered;
};

// The classes of the three methods and the types table their inline lists
// index: [1..3] three inlined classes, [4] the void marker, [5] a runtime
// class, [6] a method-accessor class.
struct Fixture {
  std::vector<qvm::testing::BuiltClass> built;
  ClassTypeDesc* classOf[3];
  ClassTypeDesc* inlined[3];
  ClassTypeDesc* runtimeClass;
  ClassTypeDesc* accessorClass;
  uint64_t types[8] = {};

  static ClassTypeDesc* plainClass() {
    auto* td = static_cast<ClassTypeDesc*>(aligned_alloc(8, sizeof(ClassTypeDesc)));
    std::memset(static_cast<void*>(td), 0, sizeof(ClassTypeDesc));
    td->tag = qkrn::typedesc::TAG_CLASS;
    return td;
  }

  Fixture() {
    for (auto*& c : inlined) c = plainClass();
    runtimeClass = plainClass();
    runtimeClass->setRuntime();
    accessorClass = plainClass();
    accessorClass->setMethodAccessorImpl();
    types[1] = addr(inlined[0]);
    types[2] = addr(inlined[1]);
    types[3] = addr(inlined[2]);
    types[4] = addr(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_VOID));
    types[5] = addr(runtimeClass);
    types[6] = addr(accessorClass);
    CodeSegment* segs[3] = {&abi_segM0, &abi_segM1, &abi_segM2};
    const uint64_t starts[3] = {addr(abi_M0), addr(abi_M1), addr(abi_M2)};
    const uint64_t ends[3] = {addr(abi_M0_end), addr(abi_M1_end), addr(abi_M2_end)};
    const uint64_t kret[3] = {addr(abi_M0_kret), addr(abi_M1_kret), addr(abi_M2_kret)};
    for (int m = 0; m < 3; ++m) {
      // One site from the start (no inlined methods); M2 has a second site at
      // its kernel call whose inline list names three classes, innermost
      // first; M1's kernel call site lists a reflective marker, then the
      // accessor class, then the runtime class.
      qvm::testing::TestMethod method;
      method.delta = 2;
      method.kind = 3;
      method.length = static_cast<uint32_t>(ends[m] - starts[m]);
      const auto kretOffset = static_cast<int32_t>(kret[m] - 1 - starts[m]);
      method.sites = {{0, -1, -1, 0}};
      if (m == 2) method.sites.push_back({kretOffset, -1, 0, 0});
      if (m == 1) method.sites.push_back({kretOffset, -1, 4, 0});
      built.push_back(qvm::testing::buildClass({method}, {}, {1, 2, 3, 0, 4, 6, 5, 0}));
      ClassTypeDesc* td = built.back().td;
      td->typesTable = addr(types);
      classOf[m] = td;
      qkrn::typedesc::CodeSegmentsInitInfoReader reader;
      qkrn::typedesc::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, td);
      const CodeSegment* decoded = reader.next();
      CodeSegment* s = segs[m];
      s->start = starts[m];
      s->length = method.length;
      s->type = addr(td);
      s->xSitesInfoAndFlags[0] = decoded->xSitesInfoAndFlags[0];
      s->xSitesInfoAndFlags[1] = decoded->xSitesInfoAndFlags[1];
      qkrn::excepts::CodeSegmentIndex::insert(s);
    }
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

// What the callback sees; `nested` makes the outer callback call into
// compiled code again (depth 0) and walk from there.
Walks seen;
bool nested = false;
int options = 0;
ExecEnv* self = nullptr;

void walkAll(qkrn::jobject::ExecEnvLayout* ee) noexcept {
  seen = {};
  StackFrame a{};
  StackFrame b{};
  for (StackFrame* p = FrameWalk::start(ee, &a); p != nullptr;) {
    seen.positions.push_back(
        {p->callSite, p->type, p->rtCall != nullptr, p->frameHeader != nullptr});
    StackFrame* n = FrameWalk::next(p == &a ? &b : &a, p);
    p = n;
  }
  CallStackWalker raw;
  CallStackWalker::init(ee, 0, &raw);
  CallStackEntry e;
  while (raw.nextRaw(&e)) seen.raw.push_back({e.type, e.callSite, e.privilegedFrame, e.reflective});
  CallStackWalker filtered;
  CallStackWalker::init(ee, options, &filtered);
  while (filtered.next(&e)) {
    seen.filtered.push_back({e.type, e.callSite, e.privilegedFrame, e.reflective});
  }
}

void callback(qkrn::jobject::ExecEnvLayout* ee) noexcept {
  if (nested) {
    nested = false;
    qkrn::thread::JavaCall::invoke(self, abi_M0, 0);
    return;
  }
  walkAll(ee);
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture();
    std::memset(record, 0, sizeof record);
    self = reinterpret_cast<ExecEnv*>(record);
    self->rtCallList = {FrameWalk::BOTTOM_OF_STACK, 0, 0};
    abi_kernelCallback = &callback;
    options = 0;
    nested = false;
    CallStackWalkerSettings::privilegedInvoker = nullptr;
    CallStackWalkerSettings::clearReflectiveCode();
  }
  void TearDown() override { CallStackWalkerSettings::clearReflectiveCode(); }
  alignas(16) unsigned char record[0x800];
};

// The record position that a call from C++ into compiled code leaves: its
// call site lies inside the kernel's entry routine.
bool isEntryRecord(const Position& p) {
  const uint64_t entry = reinterpret_cast<uint64_t>(&qkrn_invokeJava);
  return p.onRecord && !p.hasHeader && p.type == nullptr && p.callSite > entry &&
         p.callSite < entry + 64;
}

TEST_F(Frames, WalksFromTheKernelListEveryCompiledFrameAtEachDepth) {
  Fixture& f = fixture();
  const uint64_t kret[3] = {addr(abi_M0_kret), addr(abi_M1_kret), addr(abi_M2_kret)};
  const uint64_t ret[2] = {addr(abi_M0_ret), addr(abi_M1_ret)};
  for (uint64_t depth = 0; depth < 3; ++depth) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    qkrn::thread::JavaCall::invoke(self, abi_M0, depth);
    // Physical: M_depth at its kernel call, then its callers, then the
    // record of the entry from C++, and the end.
    ASSERT_EQ(seen.positions.size(), depth + 2);
    EXPECT_EQ(seen.positions[0].callSite, kret[depth] - 1);
    EXPECT_EQ(seen.positions[0].type, f.classOf[depth]->asTypeDesc());
    for (uint64_t k = 1; k <= depth; ++k) {
      EXPECT_EQ(seen.positions[k].callSite, ret[depth - k] - 1);
      EXPECT_EQ(seen.positions[k].type, f.classOf[depth - k]->asTypeDesc());
      EXPECT_FALSE(seen.positions[k].onRecord);
    }
    EXPECT_TRUE(isEntryRecord(seen.positions[depth + 1]));
    // The record is restored after the call.
    EXPECT_EQ(self->rtCallList.frameAddr, FrameWalk::BOTTOM_OF_STACK);
  }
}

TEST_F(Frames, ANestedEntryFromTheKernelContinuesAtTheSavedRecord) {
  Fixture& f = fixture();
  nested = true;
  qkrn::thread::JavaCall::invoke(self, abi_M0, 2);
  // Inner M0, the inner entry's record, then the outer M2, M1, M0 and the
  // outer entry's record.
  ASSERT_EQ(seen.positions.size(), 6u);
  EXPECT_EQ(seen.positions[0].callSite, addr(abi_M0_kret) - 1);
  EXPECT_TRUE(isEntryRecord(seen.positions[1]));
  EXPECT_EQ(seen.positions[2].callSite, addr(abi_M2_kret) - 1);
  EXPECT_EQ(seen.positions[2].type, f.classOf[2]->asTypeDesc());
  EXPECT_EQ(seen.positions[3].callSite, addr(abi_M1_ret) - 1);
  EXPECT_EQ(seen.positions[4].callSite, addr(abi_M0_ret) - 1);
  EXPECT_TRUE(isEntryRecord(seen.positions[5]));
  // Java level: M0, then M2 with its three inlined methods first, M1, M0.
  std::vector<const TypeDesc*> types;
  for (const Entry& e : seen.raw) types.push_back(e.type);
  const std::vector<const TypeDesc*> expected = {
      f.classOf[0]->asTypeDesc(), f.inlined[0]->asTypeDesc(), f.inlined[1]->asTypeDesc(),
      f.inlined[2]->asTypeDesc(), f.classOf[2]->asTypeDesc(), f.classOf[1]->asTypeDesc(),
      f.classOf[0]->asTypeDesc()};
  EXPECT_EQ(types, expected);
  ASSERT_EQ(seen.raw.size(), 7u);
  for (int i : {1, 2, 3}) EXPECT_EQ(seen.raw[i].callSite, 1u);
  EXPECT_EQ(seen.raw[4].callSite, addr(abi_M2_kret) - 1);
}

TEST_F(Frames, AHelperFrameWithoutACodeSegmentIsNoJavaFrame) {
  Fixture& f = fixture();
  qkrn::thread::JavaCall::invoke(self, abi_H, 0);
  ASSERT_EQ(seen.positions.size(), 3u);
  EXPECT_EQ(seen.positions[0].type, f.classOf[0]->asTypeDesc());
  EXPECT_EQ(seen.positions[1].callSite, addr(abi_H_ret) - 1);
  EXPECT_TRUE(seen.positions[1].hasHeader);
  EXPECT_EQ(seen.positions[1].type, nullptr);
  EXPECT_TRUE(isEntryRecord(seen.positions[2]));
  ASSERT_EQ(seen.raw.size(), 1u);
  EXPECT_EQ(seen.raw[0].type, f.classOf[0]->asTypeDesc());
}

TEST_F(Frames, FiltersDropReflectiveAndRuntimeEntriesAndCarryPrivilegedRecords) {
  Fixture& f = fixture();
  // M1's kernel call site: [marker] accessor, runtime, then M1 itself; M0.
  PrivilegedFrame older{0, 0, nullptr};
  PrivilegedFrame newer{0x1000, 0, &older};
  self->privilegedFrames = addr(&newer);
  CallStackWalkerSettings::privilegedInvoker = f.runtimeClass->asTypeDesc();
  // M0's code stands for Method.invoke's: its physical entry is reflective.
  ASSERT_TRUE(
      CallStackWalkerSettings::addReflectiveCode(addr(abi_M0), addr(abi_M0_end) - addr(abi_M0)));
  struct Case {
    int options;
    std::vector<const TypeDesc*> types;
    std::vector<PrivilegedFrame*> privileged;
    std::vector<bool> reflective;
  };
  const TypeDesc* accessor = f.accessorClass->asTypeDesc();
  const TypeDesc* runtime = f.runtimeClass->asTypeDesc();
  const TypeDesc* m1 = f.classOf[1]->asTypeDesc();
  const TypeDesc* m0 = f.classOf[0]->asTypeDesc();
  const Case cases[] = {
      {0,
       {accessor, runtime, m1, m0},
       {nullptr, &newer, nullptr, nullptr},
       {true, false, false, true}},
      {1, {runtime, m1}, {&newer, nullptr}, {false, false}},
      // The dropped runtime entry hands its record to the next reported one.
      {2, {accessor, m1, m0}, {nullptr, &newer, nullptr}, {true, false, true}},
      {3, {m1}, {&newer}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options);
    options = c.options;
    qkrn::thread::JavaCall::invoke(self, abi_M0, 1);
    ASSERT_EQ(seen.filtered.size(), c.types.size());
    for (size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(seen.filtered[i].type, c.types[i]) << i;
      EXPECT_EQ(seen.filtered[i].privileged, c.privileged[i]) << i;
      EXPECT_EQ(seen.filtered[i].reflective, c.reflective[i]) << i;
    }
  }
}

TEST_F(Frames, AThreadWithoutCompiledFramesHasNothingToWalk) {
  StackFrame out{};
  EXPECT_EQ(FrameWalk::start(self, &out), nullptr);
  CallStackWalker w;
  CallStackWalker::init(self, 0, &w);
  CallStackEntry e;
  EXPECT_FALSE(w.nextRaw(&e));
}

TEST_F(Frames, TheCurrentFrameQueryAnswersTheCallersPosition) {
  StackFrame::PrimaryFrameInfo info{};
  abi_queryFromAsm(&info);
  EXPECT_EQ(info.callSite, addr(abi_query_ret) - 1);
  EXPECT_EQ(info.frameBase, 0x1234u);
}

}  // namespace
