// Start-up chains of the front-end modules, and the preparation of a runtime
// procedure's method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/Hashtable.h"
#include "compiler/base/NameTable.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/ModuleStartup.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/baseline/VZ_prof.h"
#include "compiler/fe/InitChain.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/CoreKindIds.h"
#include "compiler/rts/RTSProcTable.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

std::vector<std::string> trace;
int failuresLeft = 0;

void stepA() {
  trace.push_back("A");
}
void stepFlaky() {
  trace.push_back("flaky");
  if (failuresLeft > 0) {
    --failuresLeft;
    throw u::InternalError("step failed");
  }
}
void stepB() {
  trace.push_back("B");
}

void ownStep() {
  trace.push_back("own");
}

constinit const InitStep kTestSteps[] = {{"A", &stepA}, {"Flaky", &stepFlaky}, {"B", &stepB}};
InitChain testChain("Test", kTestSteps, &ownStep);

void stepCycle();
constinit const InitStep kCycleSteps[] = {{"A", &stepA}, {"Cycle", &stepCycle}, {"B", &stepB}};
InitChain cycleChain("Cycle", kCycleSteps);
void stepCycle() {
  trace.push_back("cycle");
  cycleChain.run();  // entered again while it runs: returns at once
}

TEST(InitChain, RunsInOrderThenItsOwnStepAndSetsTheFlagOnlyAfterSuccess) {
  trace.clear();
  failuresLeft = 1;
  EXPECT_EQ(failureOf([] { testChain.run(); }), "step failed");
  EXPECT_FALSE(testChain.done());
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "flaky"}));
  trace.clear();
  testChain.run();  // from the first step again
  EXPECT_TRUE(testChain.done());
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "flaky", "B", "own"}));
  trace.clear();
  testChain.run();
  EXPECT_TRUE(trace.empty());

  trace.clear();
  cycleChain.run();
  EXPECT_TRUE(cycleChain.done());
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "cycle", "B"}));
}

std::vector<std::string> moduleNames(const InitChain& chain) {
  std::vector<std::string> names;
  for (const InitStep& s : chain.steps()) names.emplace_back(s.module);
  return names;
}

TEST(ModuleStartup, ChainsRunTheModulesInTheirOrderAndTakeTheirKindsInThatOrder) {
  // As the compiler's entry does: the object model's start, which runs
  // first here, ends with the well-known names registry's.
  known::KnownNames::install();
  EXPECT_EQ(moduleNames(RtConstInit::chain()), (std::vector<std::string>{"CoreKindIds"}));
  EXPECT_EQ(moduleNames(ModuleSetup::chain()),
            (std::vector<std::string>{"pcO", "pcK", "JavaClassParser", "JUtil", "BaselineLinkage",
                                      "VZ_map", "RtConstInit", "CoreKindIds", "NameTable"}));
  const std::vector<std::string> front = {"VZ_map",          "ModuleSetup", "BaselineSetup",  "pcO",
                                          "JavaClassParser", "CoreKindIds", "BaselineLinkage"};
  EXPECT_EQ(moduleNames(BaselineFrontInit::chain()), front);
  EXPECT_EQ(moduleNames(CBaselineModule::chain()), front);
  EXPECT_EQ(
      moduleNames(BaselineSetup::chain()),
      (std::vector<std::string>{"ModuleSetup", "Activation", "MemUtilModule", "VZ_prof", "opStd",
                                "CompilerEnv", "NameTable", "BaselineLinkage", "VZ_map", "CodeDef",
                                "opAttrs", "pcO", "pcK", "CoreKindIds", "FormatIds"}));

  BaselineFrontInit::init();
  EXPECT_TRUE(BaselineFrontInit::initialised());
  EXPECT_TRUE(ModuleSetup::initialised());
  EXPECT_TRUE(BaselineSetup::initialised());
  EXPECT_TRUE(RtConstInit::initialised());
  EXPECT_TRUE(baseline::VZ_map::initialised());
  EXPECT_TRUE(baseline::BaselineLinkage::initialised());
  EXPECT_TRUE(baseline::VZ_prof::initialised());
  EXPECT_FALSE(CBaselineModule::initialised());  // a chain of its own
  EXPECT_TRUE(pcO::isModelFlagSet());
  EXPECT_TRUE(u::IntCell::initialised());  // pcO runs it
  EXPECT_TRUE(fe_jbc::JavaClassParser::initialised());
  EXPECT_TRUE(rts::CoreKindIds::initialised());
  EXPECT_TRUE(rts::CoreEnumIds::initialised());
  EXPECT_TRUE(rts::RTSProcTable::initialised());
  // The map's start-up comes first, but the modules it imports start pcO
  // first: pcO takes its six kinds after 25, the well-known names their two
  // classification kinds, then the map its kind; then the linkage module (a
  // ModuleSetup step) and last the profile module (a BaselineSetup step).
  EXPECT_EQ(known::KnownNames::callCodeKind(), 32);
  EXPECT_EQ(known::KnownNames::bodyCodeKind(), 33);
  EXPECT_EQ(baseline::VZ_map::indexKind(), 34);
  EXPECT_EQ(baseline::BaselineLinkage::methodIndexKind(), 35);
  EXPECT_EQ(baseline::VZ_prof::slotKind(), 36);
  EXPECT_EQ(AttrAPI::counter(), 36);
  BaselineFrontInit::init();  // once only: no kinds taken again
  CBaselineModule::init();    // every step is done already
  EXPECT_TRUE(CBaselineModule::initialised());
  EXPECT_EQ(AttrAPI::counter(), 36);
}

TEST(RuntimeProcMethod, ConventionsOfTheCatalogueCodes) {
  const int8_t expected[] = {cc_STDCALL, cc_C,       cc_MANAGED,  cc_RTCALL,
                             cc_VMCALL,  cc_GCAWARE, cc_UNMANAGED};
  for (int32_t kind = 0; kind < 7; ++kind)
    EXPECT_EQ(RuntimeProcMethod::conventionOf(kind), expected[kind]) << kind;
  for (int32_t kind : {-1, 7, 8, 255, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(failureOf([&] { RuntimeProcMethod::conventionOf(kind); }),
              "assert at src/u/CacheAPI:1654")
        << kind;
  }
}

TEST(RuntimeProcMethod, PrepareRetypesSetsConventionFlagsAndLinkName) {
  ModelFixture f;
  f.cls("p/CI")
      .method("VR_Alloc", "(IJ)J", 0x9)
      .method("VR_Other", "(I)V", 0x9)
      .method("VR_Bad", "()V", 0x9)
      .method("virt", "()V", 0x1);
  struct Case {
    rts::RTSProcDesc entry;
    uint32_t flagsBefore;
    int8_t convention;
    uint32_t flagsAfter;
  };
  JMethod* alloc = f.method("p/CI", "VR_Alloc", "(IJ)J");
  JMethod* other = f.method("p/CI", "VR_Other", "(I)V");
  const Case cases[] = {
      {{"VR_Alloc", 3, 1, 0, 0, "", "(*U)W"}, 0, cc_RTCALL, 1u << 17},
      {{"VR_Other", 1, 0, 1, 1, "", "(U)V"}, 1u << 17, cc_C, (1u << 17) | 0xC0000u},
  };
  for (const Case& c : cases) {
    JMethod* m = c.entry.name == "VR_Alloc" ? alloc : other;
    m->flags = c.flagsBefore;
    RuntimeProcMethod::prepare(m, c.entry);
    EXPECT_EQ(m->callConv, c.convention) << c.entry.name;
    EXPECT_EQ(m->flags, c.flagsAfter) << c.entry.name;
    EXPECT_TRUE(m->hasLinkName()) << c.entry.name;
    EXPECT_NE(AttrAPI::find(*m, 1), nullptr) << c.entry.name;
  }
  EXPECT_EQ(alloc->declaredParamType(0), pcK::stdTypes().voidPointer);
  EXPECT_EQ(alloc->declaredParamType(1), pcK::stdTypes().prim[prim_card32]);
  EXPECT_EQ(alloc->resultType, pcK::stdTypes().prim[prim_card64]);
  EXPECT_EQ(other->declaredParamType(0), pcK::stdTypes().prim[prim_card32]);

  JMethod* bad = f.method("p/CI", "VR_Bad", "()V");
  EXPECT_EQ(failureOf([&] {
              RuntimeProcMethod::prepare(bad, {"VR_Bad", 9, 1, 1, 1, "", "()V"});
            }),
            "assert at src/u/CacheAPI:1654");
  EXPECT_EQ(bad->flags & 0xE0000u, 0u);  // nothing set after the failure
  JMethod* virt = f.method("p/CI", "virt", "()V");
  EXPECT_EQ(failureOf([&] {
              RuntimeProcMethod::prepare(virt, {"virt", 0, 0, 0, 0, "", "()V"});
            }),
            "assert at src/fe/pcO:5006");
}

constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

// Against the generated catalogue: 85 is VR_NEW (convention 2, flags 001,
// "(*)L"), 86 VR_NEW16, 18 a reserved number.
TEST(RuntimeProcMethod, TheProcedureMethodIsFoundPreparedAndCachedPerCompilation) {
  {
    ModelFixture f;
    f.cls(kCompilerInterface).method("VR_NEW", "(J)Ljava/lang/Object;", 0x109);
    f.get(kCompilerInterface);
    // The class exists but the driver has not recorded it.
    EXPECT_EQ(failureOf([] { known::KnownNames::runtimeProcMethod(85); }),
              "assert at src/u/CacheAPI:1698");
  }
  JMethod* first = nullptr;
  {
    ModelFixture f;
    f.cls(kCompilerInterface).method("VR_NEW", "(J)Ljava/lang/Object;", 0x109);
    f.get(kCompilerInterface)->trusted = true;
    known::KnownNames::setCompilerInterfaceClass(f.get(kCompilerInterface));
    JMethod* m = known::KnownNames::runtimeProcMethod(85);
    ASSERT_EQ(m, f.method(kCompilerInterface, "VR_NEW", "(J)Ljava/lang/Object;"));
    EXPECT_EQ(m->callConv, cc_MANAGED);
    EXPECT_EQ(m->flags & 0xE0000u, 1u << 18);
    EXPECT_EQ(m->declaredParamType(0), pcK::stdTypes().voidPointer);
    EXPECT_TRUE(m->hasLinkName());
    // Cached: the same method, not prepared again; the number is used modulo 256.
    m->flags = 0;
    EXPECT_EQ(known::KnownNames::runtimeProcMethod(0x155), m);
    EXPECT_EQ(known::KnownNames::runtimeProcMethod(85 - 256), m);
    EXPECT_EQ(m->flags, 0u);
    // Not declared by this class, and a reserved number (no name at all).
    EXPECT_EQ(failureOf([] { known::KnownNames::runtimeProcMethod(86); }),
              "assert at src/u/CacheAPI:1701");
    EXPECT_EQ(failureOf([] { known::KnownNames::runtimeProcMethod(18); }),
              "assert at src/u/CacheAPI:1701");
    // Beyond the 213 numbers.
    EXPECT_NE(failureOf([] { known::KnownNames::runtimeProcMethod(213); }), "no failure");
    EXPECT_NE(failureOf([] { known::KnownNames::runtimeProcMethod(255); }), "no failure");
    first = m;
  }
  {
    // The next compilation finds and prepares its own method object.
    ModelFixture f;
    f.cls(kCompilerInterface).method("VR_NEW", "(J)Ljava/lang/Object;", 0x109);
    // Not recorded for this compilation yet.
    EXPECT_EQ(failureOf([] { known::KnownNames::runtimeProcMethod(85); }),
              "assert at src/u/CacheAPI:1698");
    f.get(kCompilerInterface)->trusted = true;
    known::KnownNames::setCompilerInterfaceClass(f.get(kCompilerInterface));
    JMethod* m = known::KnownNames::runtimeProcMethod(85);
    EXPECT_EQ(m, f.method(kCompilerInterface, "VR_NEW", "(J)Ljava/lang/Object;"));
    EXPECT_EQ(m->flags & 0xE0000u, 1u << 18);
    EXPECT_NE(first, nullptr);
  }
}

}  // namespace
}  // namespace qjit::fe
