// The type-check entries as compiled code calls them: through the entry
// table's production thunks under the thunk harness (a canary in every
// register, the stack aligned and misaligned). Answers come back in rax,
// exactly the convention's preserved registers survive, and a failing check
// is forwarded into the harness as into a compiled caller: it lands on the
// harness's landing pad from the call's own site with the registers intact
// and the right exception pending. Then the incompatible-class tables: one
// per interface under racing builders, nothing allocated for an interface
// without methods, the out-of-memory report, and each entry raising at the
// call site that called through it.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/classload/resolve/AbsentTypeEntries.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/asm/AbsentStubsGenerator.h"
#include "runtime/jobject/Eop.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/jit/catalogue/ThunkHarness.h"
#include "tests/runtime/typechecks/TypeWorld.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
extern const char qvm_harness_call_pad[], qvm_harness_call_end[];
}

namespace {

using qvm::testing::HarnessState;

using namespace qkrn::typechecks;
using qkrn::bincomps::RuntimeEntrySlot;
using qkrn::excepts::StandardExceptions;
using qkrn::typedesc::AbsentTypeDesc;
using qkrn::typedesc::TypeDesc;
using typeworld::TypeWorld;

using namespace qvm::testing::gprs;

alignas(64) unsigned char gRecord[0x800];

uint64_t entryAddr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// The harness as a compiled caller: its code segment, described over
// qvm_harness_call with the landing pad, and frame headers naming it (one
// per round modulo their count, so that rbp differs between calls).
qkrn::jobject::CodeSegment gHarnessSegment{};
qkrn::excepts::FrameHeader gCallerFrames[16];

uint64_t callerFrame(int round) {
  static const bool described = [] {
    qvm::testing::describeFixture(&gHarnessSegment,
                                  reinterpret_cast<const void*>(&qvm_harness_call),
                                  qvm_harness_call_end, qvm_harness_call_pad);
    for (auto& f : gCallerFrames) f = {entryAddr(&gHarnessSegment), 0, 0};
    return true;
  }();
  (void)described;
  return entryAddr(&gCallerFrames[static_cast<unsigned>(round) % 16]);
}

struct Call {
  HarnessState s{};
  uint64_t pending = 0;
  uint64_t raisedAt = 0;  // the call site forwarding recorded (0: none)
  // The caller's frame a walking thunk recorded (0: no such thunk ran).
  uint64_t thunkFrame = 0;
};

// Calls a code address with the integer arguments in rcx, rdx, r8, r9 and
// the stack words given.
Call callCode(uint64_t target, std::vector<uint64_t> args, bool misaligned, int round) {
  Call c;
  // A record over the test heap: the entries raise real exception objects.
  qvm::testing::ExceptionObjects::get();
  std::memset(gRecord, 0, sizeof gRecord);
  qkrn::memory::jalloc::ThreadLocalMMData::of(reinterpret_cast<qkrn::thread::ExecEnv*>(gRecord))
      ->init();
  for (int g = 0; g < 16; ++g) {
    c.s.gprIn[g] = 0xC0DE000000000000ull | (uint64_t(round) << 16) | uint64_t(g) << 4;
  }
  for (int x = 0; x < 16; ++x) {
    c.s.xmmIn[x][0] = 0xF00D000000000000ull | (uint64_t(round) << 16) | x;
    c.s.xmmIn[x][1] = ~c.s.xmmIn[x][0];
  }
  const int regs[4] = {RCX, RDX, R8, R9};
  for (size_t k = 0; k < args.size() && k < 4; ++k) c.s.gprIn[regs[k]] = args[k];
  // Stack arguments: the last at the lowest address.
  for (size_t k = 4; k < args.size(); ++k) c.s.stack[args.size() - 1 - k] = args[k];
  c.s.gprIn[R15] = entryAddr(gRecord);
  c.s.gprIn[RBP] = callerFrame(round);
  c.s.misalign = misaligned ? 8 : 0;
  c.s.target = target;
  qkrn::thread::ExecEnv* before = qkrn::thread::ExecEnv::current();
  qkrn::thread::ExecEnv::setCurrent(reinterpret_cast<qkrn::thread::ExecEnv*>(gRecord));
  StandardExceptions::lastClassName = nullptr;
  qvm_harness_call(&c.s);
  qkrn::thread::ExecEnv::setCurrent(before);
  std::memcpy(&c.pending, gRecord + EXECENV_exceptionObj, 8);
  std::memcpy(&c.raisedAt, gRecord + EXECENV_exceptionIP, 8);
  std::memcpy(&c.thunkFrame, gRecord + EXECENV_rtCallList + RTCALL_frameBase, 8);
  qkrn::memory::MemoryManager::lockHeap();
  qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
      &qkrn::memory::jalloc::ThreadLocalMMData::of(
           reinterpret_cast<qkrn::thread::ExecEnv*>(gRecord))
           ->pool);
  qkrn::memory::MemoryManager::unlockHeap();
  return c;
}

Call callEntry(uint32_t slot, std::vector<uint64_t> args, bool misaligned, int round) {
  return callCode(VR_KernelEntryTable.entries[slot], std::move(args), misaligned, round);
}

// The registers a row's convention gives back.
std::set<int> preservedGprs(int convention, char result) {
  std::set<int> g = {RBX, RBP, RSI, RDI, R12, R13, R14, R15};
  if (convention == 3 || convention == 4) {
    g.insert({RCX, RDX, R8, R9, R10, R11});
    if (result == 'V') g.insert(RAX);
  }
  return g;
}
std::set<int> preservedXmms(int convention) {
  std::set<int> x;
  if (convention == 3 || convention == 4) {
    for (int n = 0; n < 16; ++n) x.insert(n);
  } else if (convention == 0) {
    for (int n = 6; n < 16; ++n) x.insert(n);
  } else {
    x = {6, 7, 10, 11, 12, 13, 14, 15};
  }
  return x;
}

void expectPreserved(const Call& c, int convention, char result) {
  for (int g : preservedGprs(convention, result)) {
    EXPECT_EQ(c.s.gprOut[g], c.s.gprIn[g]) << "gpr " << g;
  }
  for (int x : preservedXmms(convention)) {
    EXPECT_EQ(c.s.xmmOut[x][0], c.s.xmmIn[x][0]) << "xmm" << x;
    EXPECT_EQ(c.s.xmmOut[x][1], c.s.xmmIn[x][1]) << "xmm" << x;
  }
  EXPECT_EQ(c.s.rspAfter, c.s.rspAtCall);
}

struct World {
  TypeWorld w;
  int comparable, string, iface, impl, lacking;
  World() {
    comparable = w.addInterface("java.lang.Comparable");
    string = w.addClass("java.lang.String", -1, {TypeWorld::SERIALIZABLE, comparable});
    iface = w.addInterface("t.I", {}, 3);
    impl = w.addClass("t.Impl", -1, {iface});
    lacking = w.addClass("t.Lacking", -1);
    w.build();
    w.registerCore();
  }
};

// An interface-dispatch stub entered with a receiver whose class lacks the
// interface raises IncompatibleClassChangeError at the caller's site, with
// the registers the incompatible-class entry's convention keeps, whether
// its class word is empty or names another interface (left as it was).
TEST(TypeCheckEntries, InterfaceStubsRaiseAtTheCallersSiteForReceiversLackingTheInterface) {
  World e;
  TypeWorld& w = e.w;
  const uint64_t lacking = w.newObject(e.lacking);
  // The lacking class's word empty, then naming another interface.
  const uint32_t words[] = {0, 0x40u << 16 | w.interfaceOf(e.comparable)->rtINum};
  int round = 100;
  for (uint64_t receiver : {lacking, lacking << 16}) {
    for (bool misaligned : {false, true}) {
      SCOPED_TRACE(misaligned ? "misaligned" : "aligned");
      const uint32_t word = words[round % 2];
      w.classOf(e.lacking)->interfCastTCache2L = word;
      qkrn::jit::asm_::AbsentStubsGenerator g(64);
      g.emitInterfaceDispatch(w.interfaceOf(e.iface), 1);
      const uint64_t stub = g.install(nullptr);
      ASSERT_NE(stub, 0u);
      const Call r =
          callCode(stub, {receiver, 0x2222, 0x3333, 0x4444, 0x5555}, misaligned, ++round);
      expectPreserved(r, 3, 'J');
      EXPECT_EQ(r.s.caught, 2u) << "forwarded to the caller's landing pad";
      EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << "raised at the caller's site";
      ASSERT_NE(StandardExceptions::lastClassName, nullptr);
      EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.IncompatibleClassChangeError");
      EXPECT_EQ(w.classOf(e.lacking)->interfCastTCache2L, word);
    }
  }
}

TEST(TypeCheckEntries, AnswerThroughTheirThunksAndRaiseAtTheCallersSite) {
  World e;
  TypeWorld& w = e.w;
  InterfTypeDesc* i = w.interfaceOf(e.iface);
  InterfaceMethodTableStubs::tableFor(i);  // made here: no table is built under the harness
  const uint64_t string = w.newObject(e.string);
  const uint64_t impl = w.newObject(e.impl);
  const uint64_t lacking = w.newObject(e.lacking);
  const uint64_t strings = w.newArray(w.typeOf(e.string), 1);
  const uint64_t objects2 = w.newArray(w.typeOf(TypeWorld::OBJECT), 2);
  const uint64_t stringType = entryAddr(w.typeOf(e.string));
  const uint64_t objectType = entryAddr(w.typeOf(TypeWorld::OBJECT));
  const uint64_t table = entryAddr(w.expectedTable(e.impl, e.iface));
  const uint64_t distance = entryAddr(w.classOf(e.impl)) - table;
  static InterfCast1LCache record{};
  static InterfCheckcastCache checkRecord{};
  static InterfInstanceofCacheEx instRecord{};
  static InterfInstanceofCache iisRecord{};
  // Absent descriptors: resolved ones (another use published the class)
  // with member cells already kept, and one never resolved, which null
  // objects must not resolve.
  auto absentAs = [](TypeDesc* td, std::initializer_list<int64_t> members) {
    auto* a = static_cast<AbsentTypeDesc*>(std::calloc(1, sizeof(AbsentTypeDesc) + 8 * 4));
    a->tag = qkrn::typedesc::TAG_ABSENT;
    a->resolvedTypeDesc = reinterpret_cast<uint64_t>(td);
    int k = 0;
    for (int64_t m : members) a->members[k++] = m;
    return a;
  };
  static AbsentTypeDesc* absentIface = absentAs(w.typeOf(e.iface), {});
  static AbsentTypeDesc* absentImpl = absentAs(w.typeOf(e.impl), {24, 1, 0x7f0012345678});
  static AbsentTypeDesc* absentString = absentAs(w.typeOf(e.string), {});
  static AbsentTypeDesc* unresolved = absentAs(nullptr, {});
  const char* ICCE = "java.lang.IncompatibleClassChangeError";
  const char* CCE = "java.lang.ClassCastException";
  const char* ASE = "java.lang.ArrayStoreException";
  struct Case {
    const char* what;
    uint32_t slot;
    int convention;
    char result;
    std::vector<uint64_t> args;
    uint64_t answer;      // rax, unless the call raises or returns nothing
    const char* raises;   // the pending exception's class, or null
    const char* message;  // its message, when it has one
  } cases[] = {
      {"array cast of String[] to Object[]",
       RuntimeEntrySlot::VR_ArrayCast,
       3,
       'L',
       {strings, 1, objectType},
       strings,
       nullptr,
       nullptr},
      {"array cast of null",
       RuntimeEntrySlot::VR_ArrayCast,
       3,
       'L',
       {0, 3, stringType},
       0,
       nullptr,
       nullptr},
      {"array cast of Object[][] to String[]",
       RuntimeEntrySlot::VR_ArrayCast,
       3,
       'L',
       {objects2, 1, stringType},
       0,
       CCE,
       "[[Ljava.lang.Object;"},
      {"array cast of a String to Object[]",
       RuntimeEntrySlot::VR_ArrayCastFrom,
       3,
       'L',
       {string, 1, objectType, 0x1234, 7},
       0,
       CCE,
       "java.lang.String"},
      {"array test of String[] as Object[]",
       RuntimeEntrySlot::VR_ArrayIs,
       4,
       'Z',
       {strings, 1, objectType},
       1,
       nullptr,
       nullptr},
      {"array test of null",
       RuntimeEntrySlot::VR_ArrayIs,
       4,
       'Z',
       {0, 1, objectType},
       0,
       nullptr,
       nullptr},
      {"array test from a site",
       RuntimeEntrySlot::VR_ArrayIsFrom,
       3,
       'Z',
       {objects2, 1, stringType, 0x1234, 7},
       0,
       nullptr,
       nullptr},
      {"store of String[] into Object[][]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {objects2, strings},
       0,
       nullptr,
       nullptr},
      {"store of a String into Object[][]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {objects2, string},
       0,
       ASE,
       nullptr},
      {"store of null into String[]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {strings, 0},
       0,
       nullptr,
       nullptr},
      {"store of a String into Object[]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {w.newArray(w.typeOf(TypeWorld::OBJECT), 1), string},
       0,
       nullptr,
       nullptr},
      {"store of a String into String[]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {strings, string},
       0,
       nullptr,
       nullptr},
      {"store of a String into Comparable[]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {w.newArray(w.typeOf(e.comparable), 1), string},
       0,
       nullptr,
       nullptr},
      {"store of a Lacking into String[]",
       RuntimeEntrySlot::VR_CheckArrayStore,
       2,
       'V',
       {strings, lacking},
       0,
       ASE,
       nullptr},
      {"unchecked cast",
       RuntimeEntrySlot::VR_UnmanagedCast,
       4,
       'L',
       {lacking, stringType},
       lacking,
       nullptr,
       nullptr},
      {"unchecked array cast",
       RuntimeEntrySlot::VR_UnmanagedArrayCast,
       4,
       'L',
       {lacking, 2, stringType},
       lacking,
       nullptr,
       nullptr},
      {"copy test of an element",
       RuntimeEntrySlot::arraycopy_x86_isAssignable,
       0,
       'Z',
       {string, entryAddr(w.typeOf(e.comparable))},
       1,
       nullptr,
       nullptr},
      {"copy check of Object[][] into String[]",
       RuntimeEntrySlot::arraycopy_x86_objarrays_check0,
       0,
       '*',
       {objects2, strings},
       stringType,
       nullptr,
       nullptr},
      {"copy check of String[] into Object[]",
       RuntimeEntrySlot::arraycopy_x86_objarrays_check0,
       0,
       '*',
       {strings, w.newArray(w.typeOf(TypeWorld::OBJECT), 1)},
       0,
       nullptr,
       nullptr},
      {"might-cast of an implementing object",
       RuntimeEntrySlot::VR_MightInterfaceCast,
       4,
       '*',
       {impl, entryAddr(i)},
       table,
       nullptr,
       nullptr},
      {"might-cast of a lacking object",
       RuntimeEntrySlot::VR_MightInterfaceCast,
       4,
       '*',
       {lacking, entryAddr(i)},
       entryAddr(InterfaceMethodTableStubs::tableFor(i)),
       nullptr,
       nullptr},
      {"interface table for a call",
       RuntimeEntrySlot::InterfaceCalls_getIVMT,
       4,
       '*',
       {impl, entryAddr(i)},
       table,
       nullptr,
       nullptr},
      {"uncached cast",
       RuntimeEntrySlot::VR_icast0,
       2,
       '*',
       {impl, entryAddr(i)},
       table,
       nullptr,
       nullptr},
      {"uncached cast failing",
       RuntimeEntrySlot::VR_icast0,
       2,
       '*',
       {lacking, entryAddr(i)},
       0,
       CCE,
       "t.Lacking"},
      {"uncached test",
       RuntimeEntrySlot::VR_iis0,
       6,
       'Z',
       {impl, entryAddr(i)},
       1,
       nullptr,
       nullptr},
      {"checkcast of null",
       RuntimeEntrySlot::VR_InterfaceCheckCast,
       3,
       'V',
       {0, entryAddr(i)},
       0,
       nullptr,
       nullptr},
      {"checkcast failing",
       RuntimeEntrySlot::VR_InterfaceCheckCast,
       3,
       'V',
       {lacking, entryAddr(i)},
       0,
       CCE,
       "t.Lacking"},
      {"checkcast from a site",
       RuntimeEntrySlot::VR_InterfaceCheckCastFrom,
       3,
       'V',
       {impl, entryAddr(i), 0x1234, 7},
       0,
       nullptr,
       nullptr},
      {"weak cached cast",
       RuntimeEntrySlot::VR_WeakInterfCastWithCache,
       6,
       '*',
       {impl, entryAddr(i), entryAddr(&record)},
       table,
       nullptr,
       nullptr},
      {"cached checkcast",
       RuntimeEntrySlot::VR_InterfaceCheckCastEx,
       2,
       '*',
       {lacking, entryAddr(i), entryAddr(&record)},
       0,
       CCE,
       "t.Lacking"},
      {"cached cast after a miss",
       RuntimeEntrySlot::VR_icastZ,
       2,
       '*',
       {impl, entryAddr(i), entryAddr(&record)},
       table,
       nullptr,
       nullptr},
      {"enrichment",
       RuntimeEntrySlot::VR_EnrichInterfaceWithCache,
       6,
       'J',
       {impl, entryAddr(i), entryAddr(&record)},
       (impl << 16) + distance,
       nullptr,
       nullptr},
      {"checkcast with a success record",
       RuntimeEntrySlot::VR_InterfaceCheckCastWithCache,
       3,
       'V',
       {impl, entryAddr(i), entryAddr(&checkRecord)},
       0,
       nullptr,
       nullptr},
      {"checkcast with a success record failing",
       RuntimeEntrySlot::VR_InterfaceCheckCastWithCache,
       3,
       'V',
       {lacking, entryAddr(i), entryAddr(&checkRecord)},
       0,
       CCE,
       "t.Lacking"},
      {"instance test with a negative entry",
       RuntimeEntrySlot::VR_InterfaceInstanceofEx,
       6,
       '*',
       {lacking, entryAddr(i), entryAddr(&instRecord)},
       0,
       nullptr,
       nullptr},
      {"class test after a miss",
       RuntimeEntrySlot::VR_iisZ,
       6,
       'Z',
       {entryAddr(w.classOf(e.impl)), entryAddr(i), entryAddr(&iisRecord)},
       1,
       nullptr,
       nullptr},
      {"distance cast",
       RuntimeEntrySlot::IFaceOps_cast,
       2,
       'J',
       {impl, entryAddr(i), entryAddr(&record)},
       distance,
       nullptr,
       nullptr},
      {"distance cast failing",
       RuntimeEntrySlot::IFaceOps_cast,
       2,
       'J',
       {string, entryAddr(i), entryAddr(&record)},
       0,
       CCE,
       "java.lang.String"},
      {"weak distance cast",
       RuntimeEntrySlot::IFaceOps_weakCast,
       6,
       'J',
       {impl, entryAddr(i), entryAddr(&record)},
       distance,
       nullptr,
       nullptr},
      {"uncached distance",
       RuntimeEntrySlot::IFaceOps_weakCastNoCache,
       4,
       'J',
       {impl, entryAddr(i)},
       distance,
       nullptr,
       nullptr},
      {"distance of an enriched reference",
       RuntimeEntrySlot::IFaceOps_weakCastFromRich,
       6,
       'J',
       {(impl << 16) + 0x18, entryAddr(i)},
       0x18,
       nullptr,
       nullptr},
      {"distance instance test",
       RuntimeEntrySlot::IFaceOps_instof,
       6,
       'J',
       {lacking, entryAddr(i), entryAddr(&instRecord)},
       static_cast<uint64_t>(-1),
       nullptr,
       nullptr},
      {"cast to an absent interface",
       RuntimeEntrySlot::VR_GenericCast,
       3,
       'L',
       {impl, entryAddr(absentIface)},
       impl,
       nullptr,
       nullptr},
      {"cast of an object lacking the absent interface",
       RuntimeEntrySlot::VR_GenericCast,
       3,
       'L',
       {lacking, entryAddr(absentIface)},
       0,
       CCE,
       "t.Lacking"},
      {"cast of null to a type never resolved",
       RuntimeEntrySlot::VR_GenericCast,
       3,
       'L',
       {0, entryAddr(unresolved)},
       0,
       nullptr,
       nullptr},
      {"instance test against an absent class",
       RuntimeEntrySlot::VR_GenericInstanceof,
       3,
       'Z',
       {impl, entryAddr(absentImpl)},
       1,
       nullptr,
       nullptr},
      {"instance test of another class",
       RuntimeEntrySlot::VR_GenericInstanceof,
       3,
       'Z',
       {lacking, entryAddr(absentImpl)},
       0,
       nullptr,
       nullptr},
      {"instance test of null against a type never resolved",
       RuntimeEntrySlot::VR_GenericInstanceof,
       3,
       'Z',
       {0, entryAddr(unresolved)},
       0,
       nullptr,
       nullptr},
      {"array cast over an absent element",
       RuntimeEntrySlot::VR_MetaArrayCast,
       3,
       'L',
       {strings, 1, entryAddr(absentString)},
       strings,
       nullptr,
       nullptr},
      {"array cast of null over a type never resolved",
       RuntimeEntrySlot::VR_MetaArrayCast,
       3,
       'L',
       {0, 2, entryAddr(unresolved)},
       0,
       nullptr,
       nullptr},
      {"array test over an absent element",
       RuntimeEntrySlot::VR_MetaArrayInstanceof,
       3,
       'Z',
       {objects2, 1, entryAddr(absentString)},
       0,
       nullptr,
       nullptr},
      {"kept field offset",
       RuntimeEntrySlot::VR_MetaGetInstanceFieldOffset,
       3,
       'I',
       {entryAddr(absentImpl), 0},
       24,
       nullptr,
       nullptr},
      {"kept static field address",
       RuntimeEntrySlot::VR_MetaGetStaticFieldAddr,
       3,
       '*',
       {entryAddr(absentImpl), 2},
       0x7f0012345678,
       nullptr,
       nullptr},
      {"kept method entry",
       RuntimeEntrySlot::VR_MetaGetMethodAddr,
       3,
       '*',
       {entryAddr(absentImpl), 1},
       1,
       nullptr,
       nullptr},
      {"interface table through an absent interface",
       RuntimeEntrySlot::VR_MetaGetInterfaceVMT,
       3,
       '*',
       {impl, entryAddr(absentIface)},
       table,
       nullptr,
       nullptr},
      {"interface table of null",
       RuntimeEntrySlot::VR_MetaGetInterfaceVMT,
       3,
       '*',
       {0, entryAddr(unresolved)},
       0,
       nullptr,
       nullptr},
      {"interface table through an absent type that is a class",
       RuntimeEntrySlot::VR_MetaGetInterfaceVMT,
       3,
       '*',
       {impl, entryAddr(absentImpl)},
       0,
       ICCE,
       "t.Impl"},
      {"enrich",
       RuntimeEntrySlot::IFaceOps_enrich,
       6,
       'J',
       {impl, 0x40},
       (impl << 16) + 0x40,
       nullptr,
       nullptr},
      {"object of an enriched reference",
       RuntimeEntrySlot::IFaceOps_getObjectFromEop,
       6,
       'L',
       {(impl << 16) + 0x40},
       impl,
       nullptr,
       nullptr},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (bool misaligned : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (misaligned ? ", misaligned" : ""));
      const Call r = callEntry(c.slot, c.args, misaligned, ++round);
      expectPreserved(r, c.convention, c.result);
      if (c.raises != nullptr) {
        EXPECT_EQ(r.s.caught, 2u) << "forwarded to the caller's landing pad";
        EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << "raised at the caller's site";
        EXPECT_NE(r.pending, 0u);
        ASSERT_NE(StandardExceptions::lastClassName, nullptr);
        EXPECT_STREQ(StandardExceptions::lastClassName, c.raises);
        EXPECT_EQ(qvm::testing::ExceptionObjects::className(r.pending), c.raises);
        if (c.message != nullptr) {
          EXPECT_STREQ(StandardExceptions::lastMessage, c.message);
        }
      } else {
        EXPECT_EQ(r.s.caught, 0u);
        EXPECT_EQ(r.pending, 0u);
        EXPECT_EQ(r.raisedAt, 0u);
        if (c.result == 'Z') {
          EXPECT_EQ(r.s.gprOut[RAX] & 0xff, c.answer);
        } else if (c.result != 'V') {
          EXPECT_EQ(r.s.gprOut[RAX], c.answer);
        }
      }
    }
  }
  EXPECT_EQ(checkRecord.successClass, entryAddr(w.classOf(e.impl)));

  // The look-up's class-word test answers without the C++ look-up: a word
  // naming the interface is taken as it is (here a made-up distance), and
  // both entries fill and then use the word of an implementing class.
  ClassTypeDesc* lackingClass = w.classOf(e.lacking);
  lackingClass->interfCastTCache2L = 0x40u << 16 | i->rtINum;
  for (uint32_t slot :
       {RuntimeEntrySlot::VR_MightInterfaceCast, RuntimeEntrySlot::InterfaceCalls_getIVMT}) {
    for (bool misaligned : {false, true}) {
      Call r = callEntry(slot, {lacking, entryAddr(i)}, misaligned, ++round);
      EXPECT_EQ(r.s.gprOut[RAX], entryAddr(lackingClass) - 0x40);
      expectPreserved(r, 4, '*');
      r = callEntry(slot, {0, entryAddr(i)}, misaligned, ++round);
      EXPECT_EQ(r.s.gprOut[RAX], 0u);
      expectPreserved(r, 4, '*');
    }
  }
  lackingClass->interfCastTCache2L = 0;
  ClassTypeDesc* implClass = w.classOf(e.impl);
  implClass->interfCastTCache2L = 0;
  for (int k = 0; k < 2; ++k) {
    const Call r =
        callEntry(RuntimeEntrySlot::InterfaceCalls_getIVMT, {impl, entryAddr(i)}, k, ++round);
    EXPECT_EQ(r.s.gprOut[RAX], table);
    expectPreserved(r, 4, '*');
    EXPECT_EQ(implClass->interfCastTCache2L, static_cast<uint32_t>(distance << 16 | i->rtINum));
  }
  EXPECT_EQ(instRecord.falseClass, entryAddr(w.classOf(e.lacking)));
}

TEST(IncompatibleClassTables, EachEntryRaisesAtTheCallSite) {
  // The entries' target is the catalogue's VR_ThrowIncompatibleClassChangeError0
  // under a second name.
  EXPECT_EQ(reinterpret_cast<uint64_t>(&__qx__throwICCEStub__),
            VR_KernelEntryTable.entries[RuntimeEntrySlot::VR_ThrowIncompatibleClassChangeError0]);
  World e;
  InterfTypeDesc* i = e.w.interfaceOf(e.iface);
  uint64_t* table = InterfaceMethodTableStubs::tableFor(i);
  for (uint32_t k = 0; k < 3; ++k) {
    for (bool misaligned : {false, true}) {
      // Arguments of an ordinary interface call, which the stub ignores.
      const Call r = callCode(table[k], {e.w.newObject(e.lacking), 2, 3, 4, 5}, misaligned, 40 + k);
      EXPECT_EQ(r.s.caught, 2u) << k << ": forwarded to the caller's landing pad";
      EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << k << ": raised at the caller's site";
      EXPECT_NE(r.pending, 0u);
      ASSERT_NE(StandardExceptions::lastClassName, nullptr);
      EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.IncompatibleClassChangeError");
      EXPECT_EQ(qvm::testing::ExceptionObjects::className(r.pending),
                "java.lang.IncompatibleClassChangeError");
      EXPECT_EQ(StandardExceptions::lastMessage, nullptr);
      expectPreserved(r, 3, 'V');
    }
  }
}

// An allocator that counts and can be told to fail.
std::atomic<long> gAllocs{0}, gFrees{0};
std::atomic<bool> gFail{false};
void* countingMalloc(uint64_t n) noexcept {
  if (gFail) return nullptr;
  ++gAllocs;
  return std::malloc(n);
}
void* countingRealloc(void* p, uint64_t n) noexcept {
  return std::realloc(p, n);
}
void countingFree(void* p) noexcept {
  ++gFrees;
  std::free(p);
}
const qkrn::memory::rtalloc::RuntimeAllocator kCounting{&countingMalloc, &countingRealloc,
                                                        &countingFree};

std::barrier<>* gHold = nullptr;
void holdBuilders(InterfTypeDesc*) noexcept {
  gHold->arrive_and_wait();
}

TEST(IncompatibleClassTables, RacingBuildersPublishOneTableAndFreeTheirOwn) {
  const char* env = std::getenv("QVM_TYPECHECKS_STUB_ROUNDS");
  const int rounds = env != nullptr ? std::atoi(env) : 5;
  constexpr int kThreads = 8, kInterfaces = 1000;
  InterfaceMethodTableStubs::allocator = &kCounting;
  std::barrier<> hold(kThreads);
  gHold = &hold;
  InterfaceMethodTableStubs::beforePublish = &holdBuilders;
  for (int round = 0; round < rounds; ++round) {
    TypeWorld w(4u << 20);
    std::vector<int> ids;
    for (int k = 0; k < kInterfaces; ++k) {
      ids.push_back(w.addInterface("r.I" + std::to_string(k), {}, static_cast<uint32_t>(k % 41)));
    }
    w.build();
    gAllocs = 0;
    gFrees = 0;
    std::vector<std::vector<uint64_t*>> seen(kThreads, std::vector<uint64_t*>(kInterfaces));
    std::barrier<> start(kThreads);
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) {
      pool.emplace_back([&, t] {
        for (int k = 0; k < kInterfaces; ++k) {
          start.arrive_and_wait();
          seen[t][k] = InterfaceMethodTableStubs::tableFor(w.interfaceOf(ids[k]));
        }
      });
    }
    for (auto& t : pool) t.join();
    long withMethods = 0;
    for (int k = 0; k < kInterfaces; ++k) {
      InterfTypeDesc* i = w.interfaceOf(ids[k]);
      const uint32_t n = k % 41;
      withMethods += n > 0;
      for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t][k], reinterpret_cast<uint64_t*>(i->ivmtStubCache)) << k;
      }
      if (n == 0) {
        EXPECT_EQ(seen[0][k], reinterpret_cast<uint64_t*>(i) - 1);
      } else {
        for (uint32_t m = 0; m < n; ++m) {
          ASSERT_EQ(seen[0][k][m], reinterpret_cast<uint64_t>(&__qx__throwICCEStub__));
        }
      }
      // A later request answers the published table without building.
      EXPECT_EQ(InterfaceMethodTableStubs::tableFor(i), seen[0][k]);
    }
    EXPECT_EQ(gAllocs.load(), withMethods * kThreads) << "n = 0 allocates nothing";
    EXPECT_EQ(gFrees.load(), withMethods * (kThreads - 1)) << "every loser frees its table";
    // The world frees its published tables as the round ends.
  }
  InterfaceMethodTableStubs::beforePublish = nullptr;
  InterfaceMethodTableStubs::allocator = nullptr;
  gHold = nullptr;
}

TEST(IncompatibleClassTables, RunningOutOfMemoryIsFatal) {
  TypeWorld w;
  const int id = w.addInterface("t.Big", {}, 7);
  w.build();
  InterfTypeDesc* i = w.interfaceOf(id);
  qvm::testing::ChildResult child = qvm::testing::runInChild([i] {
    InterfaceMethodTableStubs::allocator = &kCounting;
    gFail = true;
    InterfaceMethodTableStubs::tableFor(i);
  });
  const std::string text = child.out + child.err;
  EXPECT_EQ(child.exitCode(), 9);
  EXPECT_NE(text.find("runtime/typechecks/InterfaceMethodTableStubs:91"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Not enough memory to allocate IVMT stub"), std::string::npos) << text;
}

// A random world: up to 6 interfaces (0-3 methods, several superinterfaces)
// and up to 8 classes below java.lang.Object (first in `classes`), some
// chains deeper than the six inline display words.
void randomWorld(TypeWorld& w, std::mt19937_64& rng, std::vector<int>& interfaces,
                 std::vector<int>& classes) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  classes = {TypeWorld::OBJECT};
  for (int i = 0, ni = 1 + static_cast<int>(pick(6)); i < ni; ++i) {
    std::vector<int> supers;
    for (size_t k = pick(3); k > 0 && !interfaces.empty(); --k) {
      supers.push_back(interfaces[pick(interfaces.size())]);
    }
    interfaces.push_back(w.addInterface("I" + std::to_string(i), supers, pick(4)));
  }
  for (int c = 0, nc = 1 + static_cast<int>(pick(10)); c < nc; ++c) {
    std::vector<int> impl;
    for (size_t k = pick(4); k > 0; --k) impl.push_back(interfaces[pick(interfaces.size())]);
    classes.push_back(w.addClass("C" + std::to_string(c), classes[pick(classes.size())], impl));
    // Deepen some chains past the inline display.
    if (pick(3) == 0) {
      classes.push_back(w.addClass("D" + std::to_string(c), classes.back()));
    }
  }
  w.build();
  w.registerCore();
}

// IFaceOps_cast, IFaceOps_weakCast and IFaceOps_instof answer record,
// class-word and negative-entry hits in assembly and hand the rest to their
// C++ operations: over random hierarchies, record states (empty, being
// filled, filled for another class or interface, a false class) and class
// words and negative entries (empty, the interface's, another's), each entry
// and its C++ operation from the same state give the same answer or
// ClassCastException and leave the same records and descriptor words; the
// entries raise at the caller's site and keep their convention's registers,
// the stack aligned or not. IFaceOps_enrich and IFaceOps_getObjectFromEop
// agree with the enriched-reference encoding over random distances.
TEST(TypeCheckEntries, TheRecordEntriesAgreeWithTheirCppOperationsOverRandomStates) {
  const char* env = std::getenv("QVM_TYPECHECKS_CAST_WORLDS");
  const int worlds = env != nullptr ? std::atoi(env) : 300;
  std::mt19937_64 rng(20261218);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  qkrn::thread::ExecEnv* cppEe = qvm::testing::ExceptionObjects::get().record.ee();
  int round = 0, raised = 0, negatives = 0;
  const struct {
    uint32_t slot;
    int convention;
  } entries[] = {{RuntimeEntrySlot::IFaceOps_cast, 2},
                 {RuntimeEntrySlot::IFaceOps_weakCast, 6},
                 {RuntimeEntrySlot::IFaceOps_instof, 6}};
  for (int n = 0; n < worlds; ++n) {
    TypeWorld w(96u << 10);
    std::vector<int> interfaces, classes;
    randomWorld(w, rng, interfaces, classes);
    std::vector<uint64_t> objects = {0};
    for (int c : classes) objects.push_back(w.newObject(c));
    auto randomInterface = [&] { return w.interfaceOf(interfaces[pick(interfaces.size())]); };
    // Every class's class word and negative entry.
    auto words = [&] {
      std::vector<uint64_t> v;
      for (int c : classes) {
        v.push_back(w.classOf(c)->interfCastTCache2L);
        v.push_back(w.classOf(c)->interfInstanceofFalseCache2L);
      }
      return v;
    };
    auto setWords = [&](const std::vector<uint64_t>& v) {
      for (size_t k = 0; k < classes.size(); ++k) {
        w.classOf(classes[k])->interfCastTCache2L = static_cast<uint32_t>(v[2 * k]);
        w.classOf(classes[k])->interfInstanceofFalseCache2L = v[2 * k + 1];
      }
    };
    InterfInstanceofCacheEx records[3] = {};
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(::testing::Message() << "world " << n << " step " << step);
      const size_t o = pick(objects.size());
      const uint64_t ref = objects[o];
      InterfTypeDesc* i = randomInterface();
      InterfInstanceofCacheEx& record = records[pick(3)];
      ClassTypeDesc* c = ref != 0 ? w.classOf(classes[o - 1]) : nullptr;
      const size_t e = pick(3);
      switch (pick(6)) {
        case 0:
          record = {};
          break;
        case 1:
          record.ivmt = 1;  // another writer's fill in progress
          break;
        case 2:
          record.falseClass = c != nullptr ? entryAddr(c) : 0;
          break;
        default:
          break;
      }
      if (c != nullptr) {
        switch (pick(5)) {
          case 0:
            c->interfCastTCache2L = 0;
            break;
          case 1:
            c->interfCastTCache2L = randomInterface()->rtINum;
            if (uint64_t* t = InterfaceTypeChecks::findIVMT(c, i)) {
              c->interfCastTCache2L =
                  static_cast<uint32_t>((entryAddr(c) - entryAddr(t)) << 16 | i->rtINum);
            }
            break;
          case 2:
            c->interfInstanceofFalseCache2L = entryAddr(randomInterface());
            break;
          default:
            break;
        }
      }
      const InterfInstanceofCacheEx recordBefore = record;
      const std::vector<uint64_t> wordsBefore = words();

      InterfInstanceofCacheEx cppRecord = recordBefore;
      auto* castRecord = reinterpret_cast<InterfCast1LCache*>(&cppRecord);
      const int64_t expected = e == 0   ? qkrn_typechecks_cast(cppEe, ref, i, castRecord)
                               : e == 1 ? qkrn_typechecks_weakCast(ref, i, castRecord)
                                        : qkrn_typechecks_instof(ref, i, &cppRecord);
      const bool expectRaise = StandardExceptions::pending(cppEe) != 0;
      if (expectRaise) {
        EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.ClassCastException");
        StandardExceptions::clearPending(cppEe);
      }
      const std::vector<uint64_t> cppWords = words();
      setWords(wordsBefore);

      const Call r = callEntry(entries[e].slot, {ref, entryAddr(i), entryAddr(&record)},
                               pick(2) == 0, ++round);
      expectPreserved(r, entries[e].convention, 'J');
      if (expectRaise) {
        ++raised;
        EXPECT_NE(r.s.caught, 0u);
        EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << "raised at the caller's site";
        EXPECT_EQ(qvm::testing::ExceptionObjects::className(r.pending),
                  "java.lang.ClassCastException");
      } else {
        EXPECT_EQ(r.s.caught, 0u);
        EXPECT_EQ(r.pending, 0u);
        EXPECT_EQ(static_cast<int64_t>(r.s.gprOut[RAX]), expected) << "entry " << e;
        negatives += e == 2 && expected == -1 && ref != 0 ? 1 : 0;
      }
      EXPECT_EQ(record.negDistanceToTD, cppRecord.negDistanceToTD);
      EXPECT_EQ(record.ivmt, cppRecord.ivmt);
      EXPECT_EQ(record.falseClass, cppRecord.falseClass);
      EXPECT_EQ(words(), cppWords);
    }
  }
  EXPECT_GT(raised, 0);
  EXPECT_GT(negatives, 0);

  for (int k = 0; k < 2000; ++k) {
    const uint64_t ref = pick(8) == 0 ? 0 : ((rng() & 0x00007ffffffffff0ull) | 1);
    const uint64_t distance = pick(4) == 0 ? rng() : (rng() & 0x1fff8);
    const Call enriched =
        callEntry(RuntimeEntrySlot::IFaceOps_enrich, {ref, distance}, k % 2 != 0, ++round);
    expectPreserved(enriched, 6, 'J');
    const uint64_t value = qkrn::jobject::Eop::encode(ref, distance);
    ASSERT_EQ(enriched.s.gprOut[RAX], value) << ref << " " << distance;
    const Call plain =
        callEntry(RuntimeEntrySlot::IFaceOps_getObjectFromEop, {value}, k % 2 != 0, ++round);
    expectPreserved(plain, 6, 'L');
    ASSERT_EQ(plain.s.gprOut[RAX], ref);
  }
}

// VR_GenericCast and VR_GenericInstanceof answer null and descriptors
// resolved to classes in assembly (the superclass display, levels beyond
// the six inline words included) and hand interfaces and arrays to their
// C++ bodies; VR_MetaGetInterfaceVMT answers descriptors resolved to
// interfaces through the table look-up: over random hierarchies, all three
// give the C++ bodies' answers, or ClassCastException (the checks) and
// IncompatibleClassChangeError (the look-up on a class or array) at the
// caller's site, keeping every register but rax; the assembly answers make
// no call.
TEST(TypeCheckEntries, TheGenericChecksAgreeWithTheirCppBodiesOverRandomHierarchies) {
  const char* env = std::getenv("QVM_TYPECHECKS_CAST_WORLDS");
  const int worlds = env != nullptr ? std::atoi(env) : 300;
  std::mt19937_64 rng(20261219);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  qkrn::thread::ExecEnv* cppEe = qvm::testing::ExceptionObjects::get().record.ee();
  int round = 0, deep = 0;
  int outcomes[3][2] = {};  // [entry][accepted]
  int calls[2] = {};        // [answered in assembly, called]
  const uint32_t slots[3] = {RuntimeEntrySlot::VR_GenericCast,
                             RuntimeEntrySlot::VR_GenericInstanceof,
                             RuntimeEntrySlot::VR_MetaGetInterfaceVMT};
  const char results[3] = {'L', 'Z', '*'};
  const char* raises[3] = {"java.lang.ClassCastException", nullptr,
                           "java.lang.IncompatibleClassChangeError"};
  for (int n = 0; n < worlds; ++n) {
    TypeWorld w(96u << 10);
    std::vector<int> interfaces, classes;
    randomWorld(w, rng, interfaces, classes);
    std::vector<uint64_t> objects = {0};
    for (int c : classes) objects.push_back(w.newObject(c));
    objects.push_back(w.newArray(w.typeOf(classes[pick(classes.size())]), 1));
    for (int step = 0; step < 20; ++step) {
      const uint64_t ref = objects[pick(objects.size())];
      TypeDesc* target;
      switch (pick(8)) {
        case 0:
          target = w.typeOf(interfaces[pick(interfaces.size())]);
          break;
        case 1:
          target = reinterpret_cast<TypeDesc*>(
              w.newArrayType(w.typeOf(classes[pick(classes.size())]), 1));
          break;
        default:
          target = w.typeOf(classes[pick(classes.size())]);
          break;
      }
      if (target->isClass() && reinterpret_cast<ClassTypeDesc*>(target)->level > 6) ++deep;
      AbsentTypeDesc atd{};
      atd.resolvedTypeDesc = entryAddr(target);
      for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(::testing::Message() << "world " << n << " step " << step << " entry " << e);
        const uint64_t expected = e == 0   ? VR_GenericCast_body(cppEe, ref, &atd)
                                  : e == 1 ? VR_GenericInstanceof_body(cppEe, ref, &atd)
                                           : VR_MetaGetInterfaceVMT_body(cppEe, ref, &atd);
        const bool expectRaise = StandardExceptions::pending(cppEe) != 0;
        StandardExceptions::clearPending(cppEe);
        const Call r = callEntry(slots[e], {ref, entryAddr(&atd)}, pick(2) == 0, ++round);
        expectPreserved(r, 3, results[e]);
        if (expectRaise) {
          ASSERT_NE(raises[e], nullptr);
          EXPECT_NE(r.s.caught, 0u);
          EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << "raised at the caller's site";
          EXPECT_EQ(qvm::testing::ExceptionObjects::className(r.pending), raises[e]);
        } else {
          EXPECT_EQ(r.s.caught, 0u);
          EXPECT_EQ(r.pending, 0u);
          EXPECT_EQ(r.s.gprOut[RAX], expected);
        }
        ++outcomes[e][expectRaise || expected == 0 ? 0 : 1];
        // Answered without a call (no walking thunk records the caller's
        // frame): null; the test against a resolved class; the cast of an
        // object whose class is the resolved class or below it; the look-up
        // through a resolved interface.
        bool fast = ref == 0 || (e == 1 && target->isClass());
        if (ref != 0 && e == 0 && target->isClass()) {
          auto* have = reinterpret_cast<ClassTypeDesc*>(
              qkrn::jobject::JavaObj::headerOfReference(ref)->typeDesc);
          fast = TypeChecks::isSubclass(have, reinterpret_cast<ClassTypeDesc*>(target));
        }
        if (ref != 0 && e == 2) fast = target->isInterface();
        EXPECT_EQ(r.thunkFrame == 0, fast);
        ++calls[fast ? 0 : 1];
      }
    }
  }
  EXPECT_GT(calls[0], 0);
  EXPECT_GT(calls[1], 0);
  EXPECT_GT(deep, 0);
  for (auto& o : outcomes) {
    EXPECT_GT(o[0], 0);
    EXPECT_GT(o[1], 0);
  }
}

// VR_MightInterfaceCast, InterfaceCalls_getIVMT and the stubs' look-up
// qkrn_getInterfaceVMT scan the super-interface list in assembly: over
// random well-formed metadata (16- and 32-bit table offsets, list and offset
// pointers through negative self-relative words, tables more than 0xFFFF
// below the descriptor, lists of 0 to 300 entries, class words empty, right
// or naming another interface), the entries give the C++ look-up's table
// (the incompatible-class table for an interface the class lacks; 0 from
// the stubs' look-up) and leave the same class word, keeping every register
// but rax.
TEST(TypeCheckEntries, TheTableLookupAgreesWithItsCppLookupOverRandomMetadata) {
  const char* env = std::getenv("QVM_TYPECHECKS_CAST_WORLDS");
  const int worlds = env != nullptr ? std::atoi(env) / 3 : 100;
  std::mt19937_64 rng(20261220);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  int round = 0, found = 0, lacking = 0, wordsFilled = 0;
  for (int n = 0; n < worlds; ++n) {
    TypeWorld w(2u << 20);
    std::vector<int> interfaces;
    const size_t count = n % 10 == 0 ? 300 : pick(40);
    for (size_t i = 0; i < count + 3; ++i) {
      std::vector<int> supers;
      if (!interfaces.empty() && pick(4) == 0)
        supers.push_back(interfaces[pick(interfaces.size())]);
      interfaces.push_back(w.addInterface("I" + std::to_string(i), supers, pick(4)));
    }
    // The class lists the first `count` (and their superinterfaces); the
    // last three only when one of the first extends them.
    std::vector<int> direct(interfaces.begin(), interfaces.begin() + static_cast<long>(count));
    const int c = w.addClass("C", -1, direct);
    const int d =
        w.addClass("D", c, pick(2) == 0 ? std::vector<int>{interfaces.back()} : std::vector<int>{});
    for (int cls : {c, d}) {
      w.setOptions(cls, {pick(2) == 0, pick(2) == 0, pick(3) == 0 ? 0x2000u : 0u});
    }
    w.build();
    w.registerCore();
    const uint64_t objects[2] = {w.newObject(c), w.newObject(d)};
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE(::testing::Message() << "world " << n << " step " << step);
      const int o = static_cast<int>(pick(2));
      ClassTypeDesc* cd = w.classOf(o == 0 ? c : d);
      InterfTypeDesc* i = w.interfaceOf(interfaces[pick(interfaces.size())]);
      switch (pick(3)) {
        case 0:
          cd->interfCastTCache2L = 0;
          break;
        case 1:
          cd->interfCastTCache2L =
              0x10u << 16 | w.interfaceOf(interfaces[pick(interfaces.size())])->rtINum;
          if ((cd->interfCastTCache2L & 0xffff) == i->rtINum) cd->interfCastTCache2L = 0;
          break;
        default:
          break;
      }
      const uint32_t wordBefore = cd->interfCastTCache2L;
      uint64_t* expected = qkrn_typechecks_mightInterfaceCast(objects[o], i);
      const uint32_t cppWord = cd->interfCastTCache2L;
      cd->interfCastTCache2L = wordBefore;
      const uint32_t slot = pick(2) == 0 ? RuntimeEntrySlot::VR_MightInterfaceCast
                                         : RuntimeEntrySlot::InterfaceCalls_getIVMT;
      const Call r = callEntry(slot, {objects[o], entryAddr(i)}, pick(2) == 0, ++round);
      expectPreserved(r, 4, '*');
      EXPECT_EQ(r.s.caught, 0u);
      EXPECT_EQ(r.s.gprOut[RAX], entryAddr(expected));
      EXPECT_EQ(cd->interfCastTCache2L, cppWord);
      const bool listed = InterfaceTypeChecks::findIVMT(cd, i) != nullptr;
      // The interface-dispatch stubs' look-up from the same state: the same
      // class word and scan, 0 for a class lacking the interface, for plain
      // and interface-typed receivers alike.
      cd->interfCastTCache2L = wordBefore;
      const uint64_t twin = qkrn_getInterfaceVMT_lookup(objects[o], i);
      const uint32_t twinWord = cd->interfCastTCache2L;
      cd->interfCastTCache2L = wordBefore;
      EXPECT_EQ(twin, listed || InterfaceTypeChecks::classWordMatches(wordBefore, i)
                          ? entryAddr(expected)
                          : 0u);
      const uint64_t receiver = pick(2) == 0 ? objects[o] : objects[o] << 16 | 0x28;
      const Call s = callCode(entryAddr(reinterpret_cast<const void*>(&qkrn_getInterfaceVMT)),
                              {receiver, entryAddr(i)}, pick(2) == 0, ++round);
      expectPreserved(s, 4, '*');
      EXPECT_EQ(s.s.caught, 0u);
      EXPECT_EQ(s.s.gprOut[RAX], twin);
      EXPECT_EQ(cd->interfCastTCache2L, twinWord);
      found += listed ? 1 : 0;
      lacking += listed ? 0 : 1;
      wordsFilled += wordBefore == 0 && cppWord != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(found, 0);
  EXPECT_GT(lacking, 0);
  EXPECT_GT(wordsFilled, 0);
}

// VR_MetaArrayCast and VR_MetaArrayInstanceof (over an absent element's
// descriptor), VR_ArrayCast and VR_ArrayIs (over the element itself) accept
// arrays of exactly the element (or a subclass of a class element) in
// assembly, the tests also refuse every object there for a class element
// other than Object, and the rest goes to the C++ bodies: over random
// hierarchies, arrays of 1-3 dimensions over classes (chains past the inline
// display), interfaces, Object and primitives, checked against 1-3
// dimensions of a random element, all four give the C++ bodies' answers or
// ClassCastException at the caller's site, keeping the registers of their
// conventions, the stack aligned or not.
const qkrn::jobject::JavaArray* arrayAt(uint64_t ref) {
  return reinterpret_cast<const qkrn::jobject::JavaArray*>(
      qkrn::jobject::JavaObj::fromReference(ref));
}

TEST(TypeCheckEntries, TheArrayChecksOfAbsentElementsAgreeWithTheirCppBodies) {
  const char* env = std::getenv("QVM_TYPECHECKS_CAST_WORLDS");
  const int worlds = env != nullptr ? std::atoi(env) : 300;
  std::mt19937_64 rng(20261221);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  qkrn::thread::ExecEnv* cppEe = qvm::testing::ExceptionObjects::get().record.ee();
  int round = 0, subclassAccepts = 0, deep = 0;
  // The entries over an absent element's descriptor, then those over the
  // element itself (a type known when the caller was compiled).
  int outcomes[4][2] = {};  // [entry][accepted]
  int calls[2] = {};        // [answered in assembly, called]
  const uint32_t slots[4] = {RuntimeEntrySlot::VR_MetaArrayCast,
                             RuntimeEntrySlot::VR_MetaArrayInstanceof,
                             RuntimeEntrySlot::VR_ArrayCast, RuntimeEntrySlot::VR_ArrayIs};
  const char results[4] = {'L', 'Z', 'L', 'Z'};
  const int conventions[4] = {3, 3, 3, 4};
  for (int n = 0; n < worlds; ++n) {
    TypeWorld w(96u << 10);
    std::vector<int> interfaces, classes;
    randomWorld(w, rng, interfaces, classes);
    auto randomElement = [&]() -> TypeDesc* {
      switch (pick(6)) {
        case 0:
          return w.typeOf(interfaces[pick(interfaces.size())]);
        case 1:
          return w.primitive(static_cast<uint8_t>(1 + pick(8)));
        case 2:
          return w.typeOf(TypeWorld::OBJECT);
        default:
          return w.typeOf(classes[pick(classes.size())]);
      }
    };
    std::vector<uint64_t> objects = {0, w.newObject(classes[pick(classes.size())])};
    for (int k = 0; k < 8; ++k) {
      objects.push_back(w.newArray(randomElement(), static_cast<uint8_t>(1 + pick(3))));
    }
    for (int step = 0; step < 24; ++step) {
      const uint64_t ref = objects[pick(objects.size())];
      // Mostly the shape of an existing array, so that accepts are common.
      uint32_t dims = static_cast<uint32_t>(1 + pick(3));
      TypeDesc* elem = randomElement();
      if (ref != 0 && qkrn::jobject::JavaObj::isArray(qkrn::jobject::JavaObj::fromReference(ref)) &&
          pick(2) == 0) {
        const auto* a = arrayAt(ref);
        dims = a->dimensions;
        if (pick(2) == 0) elem = reinterpret_cast<TypeDesc*>(a->elemType);
      }
      if (elem->isClass() && reinterpret_cast<ClassTypeDesc*>(elem)->level > 6) ++deep;
      AbsentTypeDesc atd{};
      atd.resolvedTypeDesc = entryAddr(elem);
      for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(::testing::Message() << "world " << n << " step " << step << " entry " << e);
        const bool isCast = e % 2 == 0;
        uint64_t expected = 0;
        switch (e) {
          case 0:
            expected = VR_MetaArrayCast_body(cppEe, ref, dims, &atd);
            break;
          case 1:
            expected = VR_MetaArrayInstanceof_body(cppEe, ref, dims, &atd);
            break;
          case 2:
            expected = VR_ArrayCast_body(cppEe, ref, dims, elem);
            break;
          default:
            expected = VR_ArrayIs_body(ref, dims, elem);
            break;
        }
        const bool expectRaise = StandardExceptions::pending(cppEe) != 0;
        StandardExceptions::clearPending(cppEe);
        ASSERT_TRUE(!expectRaise || isCast);
        const uint64_t described = e < 2 ? entryAddr(&atd) : entryAddr(elem);
        const Call r = callEntry(slots[e], {ref, dims, described}, pick(2) == 0, ++round);
        expectPreserved(r, conventions[e], results[e]);
        if (expectRaise) {
          EXPECT_NE(r.s.caught, 0u);
          EXPECT_EQ(r.raisedAt, r.s.returnAddress - 1) << "raised at the caller's site";
          ASSERT_NE(r.pending, 0u);
          EXPECT_EQ(qvm::testing::ExceptionObjects::className(r.pending),
                    "java.lang.ClassCastException");
        } else {
          EXPECT_EQ(r.s.caught, 0u);
          EXPECT_EQ(r.pending, 0u);
          EXPECT_EQ(r.s.gprOut[RAX], expected);
        }
        const bool accepted = !expectRaise && expected != 0;
        ++outcomes[e][accepted ? 1 : 0];
        // Null and arrays of the checked shape over the element (or a
        // subclass of a class element) are answered without a call: no
        // walking thunk records the caller's frame. The test answers every
        // object without a call when the element is a class other than
        // java.lang.Object.
        bool fast = ref == 0 || (!isCast && elem->isClass() &&
                                 reinterpret_cast<ClassTypeDesc*>(elem)->level > 0);
        if (ref != 0 &&
            qkrn::jobject::JavaObj::isArray(qkrn::jobject::JavaObj::fromReference(ref)) &&
            arrayAt(ref)->dimensions == dims) {
          auto* have = reinterpret_cast<TypeDesc*>(arrayAt(ref)->elemType);
          fast = fast || have == elem ||
                 (have->isClass() && elem->isClass() &&
                  TypeChecks::isSubclass(reinterpret_cast<ClassTypeDesc*>(have),
                                         reinterpret_cast<ClassTypeDesc*>(elem)));
        }
        // VR_ArrayIs's thunk walks nothing, so records no frame to tell.
        if (e != 3) {
          EXPECT_EQ(r.thunkFrame == 0, fast) << "a call made: " << (r.thunkFrame != 0);
          ++calls[fast ? 0 : 1];
        }
        if (accepted && isCast && elem->isClass() && arrayAt(ref)->elemType != entryAddr(elem) &&
            arrayAt(ref)->dimensions == dims) {
          ++subclassAccepts;
        }
      }
    }
  }
  EXPECT_GT(subclassAccepts, 0);
  EXPECT_GT(deep, 0);
  EXPECT_GT(calls[0], 0);
  EXPECT_GT(calls[1], 0);
  for (auto& o : outcomes) {
    EXPECT_GT(o[0], 0);
    EXPECT_GT(o[1], 0);
  }
}

// IFaceOps_weakCastNoCache scans in assembly and IFaceOps_weakCastFromRich
// reads enriched references' distances: over random well-formed metadata
// (16- and 32-bit offsets, negative self-relative words, lists of 0-300
// entries, tables more than 0xFFFF below the descriptor), plain and
// enriched references, both answer their C++ twins' distances (that of the
// incompatible-class table for a class lacking the interface), read and
// write no class word, and keep every register their conventions promise.
TEST(TypeCheckEntries, TheUncachedDistancesAgreeWithTheirCppTwinsOverRandomMetadata) {
  const char* env = std::getenv("QVM_TYPECHECKS_CAST_WORLDS");
  const int worlds = env != nullptr ? std::atoi(env) / 3 : 100;
  std::mt19937_64 rng(20261222);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  int round = 0, found = 0, lacking = 0, wide = 0, enriched = 0;
  for (int n = 0; n < worlds; ++n) {
    TypeWorld w(2u << 20);
    std::vector<int> interfaces;
    const size_t count = n % 10 == 0 ? 300 : pick(40);
    for (size_t i = 0; i < count + 3; ++i) {
      std::vector<int> supers;
      if (!interfaces.empty() && pick(4) == 0)
        supers.push_back(interfaces[pick(interfaces.size())]);
      interfaces.push_back(w.addInterface("I" + std::to_string(i), supers, pick(4)));
    }
    std::vector<int> direct(interfaces.begin(), interfaces.begin() + static_cast<long>(count));
    const int c = w.addClass("C", -1, direct);
    const int d =
        w.addClass("D", c, pick(2) == 0 ? std::vector<int>{interfaces.back()} : std::vector<int>{});
    for (int cls : {c, d}) {
      w.setOptions(cls, {pick(2) == 0, pick(2) == 0, pick(3) == 0 ? 0x2000u : 0u});
    }
    w.build();
    w.registerCore();
    const uint64_t objects[2] = {w.newObject(c), w.newObject(d)};
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE(::testing::Message() << "world " << n << " step " << step);
      const int o = static_cast<int>(pick(2));
      ClassTypeDesc* cd = w.classOf(o == 0 ? c : d);
      InterfTypeDesc* i = w.interfaceOf(interfaces[pick(interfaces.size())]);
      // A class word naming another interface, or none: neither is read.
      const uint32_t word =
          pick(2) == 0 ? 0 : (0x10u << 16 | w.interfaceOf(interfaces[pick(3)])->rtINum);
      cd->interfCastTCache2L = word;
      const int64_t expected = qkrn_typechecks_weakCastNoCache(objects[o], i);
      ASSERT_EQ(cd->interfCastTCache2L, word);
      const bool listed = InterfaceTypeChecks::findIVMT(cd, i) != nullptr;
      found += listed ? 1 : 0;
      lacking += listed ? 0 : 1;
      wide += expected > 0xffff ? 1 : 0;
      const bool misaligned = pick(2) == 0;
      Call r = callEntry(RuntimeEntrySlot::IFaceOps_weakCastNoCache, {objects[o], entryAddr(i)},
                         misaligned, ++round);
      expectPreserved(r, 4, 'J');
      EXPECT_EQ(r.s.caught, 0u);
      EXPECT_EQ(static_cast<int64_t>(r.s.gprOut[RAX]), expected);
      EXPECT_EQ(cd->interfCastTCache2L, word) << "no class word written";
      // The same through an enriched reference when the distance fits, and
      // the plain reference through the rich entry.
      uint64_t value = objects[o];
      if (expected <= 0xfff8 && pick(2) == 0) {
        value = qkrn::jobject::Eop::encode(objects[o], static_cast<uint64_t>(expected));
        ++enriched;
      }
      ASSERT_EQ(qkrn_typechecks_weakCastFromRich(value, i), expected);
      r = callEntry(RuntimeEntrySlot::IFaceOps_weakCastFromRich, {value, entryAddr(i)}, misaligned,
                    ++round);
      expectPreserved(r, 6, 'J');
      EXPECT_EQ(r.s.caught, 0u);
      EXPECT_EQ(static_cast<int64_t>(r.s.gprOut[RAX]), expected);
    }
  }
  EXPECT_GT(found, 0);
  EXPECT_GT(lacking, 0);
  EXPECT_GT(wide, 0);
  EXPECT_GT(enriched, 0);
  // Null answers -1 through both.
  EXPECT_EQ(qkrn_typechecks_weakCastNoCache(0, nullptr), -1);
  const Call r = callEntry(RuntimeEntrySlot::IFaceOps_weakCastNoCache, {0, 0}, false, ++round);
  EXPECT_EQ(static_cast<int64_t>(r.s.gprOut[RAX]), -1);
}

}  // namespace
