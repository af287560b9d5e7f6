// The built-in baseline generator as the request's tier: a javac class of
// static methods goes through the whole request (factory, fake kernel,
// driver, tier, in-memory writer), and every code segment handed to the
// kernel holds the bytes the component back end generates for one of its
// methods described from the class file (the standalone harness's path),
// with the runtime call and the catch table's fixups the kernel expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/BaselineRunner.h"
#include "compiler/baseline/JavaBaselineTier.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/MethodCodeGenerator.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/u/Backend.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/codegen/InstalledCode.h"
#include "tests/compiler/codegen/ProductionBackend.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using baseline::VZC;
using testing::KernelRequest;

class BuiltInTier : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kernel's catalogue names, which the compiler finds by name: linked
    // in by naming them.
    ASSERT_NE(qkrn_rtsProcName(1), nullptr);
    tier_.emplace();
  }
  void TearDown() override { tier_.reset(); }
  std::string request(const std::string& cls) { return request(r, cls); }
  static std::string request(KernelRequest& r, const std::string& cls) {
    return codegen_testing::requestClass(r, cls, DRIVER_CLASSES, QVM_BOOT_CLASSES);
  }
  KernelRequest r;

 private:
  std::optional<codegen_testing::BuiltInTierScope> tier_;
};

using codegen_testing::InstalledMethod;

TEST_F(BuiltInTier, StaticMethodsGetTheHarnessPathsCodeThroughTheRequest) {
  ASSERT_EQ(request("p/Arith"), "ok") << r.output.text();

  // The same methods through the component back end, described from the
  // class file as the standalone harness describes them. The request's
  // object model is ready, so the harness's platform says so too; its
  // runtime data words are reached as the kernel's are, their addresses
  // loaded whole.
  auto cf = qjit::testing::readClassFileAt(std::string(DRIVER_CLASSES) + "/p/Arith.class");
  codegen_testing::ClassFilePool pool(cf);
  codegen_testing::PlacingOutput harnessOutput("p/Arith");
  codegen_testing::Backend harness(&pool, nullptr, codegen_testing::Lowering::AMD64,
                                   &harnessOutput);
  harness.environment.platform.modelReady = true;
  harness.environment.farRuntimeData = true;
  for (size_t k = 0; k < cf.methods.size(); ++k) {
    auto m = codegen_testing::classFileMethod(cf, k, &pool);
    m->codeSymbol.name = "code:" + cf.methods[k].name;
    harness.context.compileMethod(*m);
    harnessOutput.finishMethod(true);
  }
  ASSERT_EQ(harnessOutput.methods.size(), 7u);
  std::multiset<InstalledMethod> expected(harnessOutput.methods.begin(),
                                          harnessOutput.methods.end());

  // What the kernel received, with each fixup's symbol named by its role.
  codegen_testing::ReceivedCode received(r, "p/Arith");
  EXPECT_EQ(received.recordOf.size(), received.codeSegments.size());
  EXPECT_EQ(received.recordSegments.size(), 1u);
  EXPECT_EQ(received.recordCreators, std::set<std::string>{"createGeneratedSymbol"});
  for (const std::string& seg : received.codeSegments) {
    EXPECT_FALSE(received.recordSegments.count(seg)) << seg;
  }
  std::multiset<InstalledMethod> got(received.methods.begin(), received.methods.end());
  EXPECT_EQ(got, expected) << r.output.text();

  // Each table refers only to the code that refers to it (through the
  // code's record).
  int tables = 0, harnessTables = 0;
  for (const InstalledMethod& m : harnessOutput.methods) {
    harnessTables += static_cast<int>(m.tables.size());
  }
  for (const std::string& seg : received.codeSegments) {
    for (const auto& f : received.fixupsOf[seg]) {
      if (!received.tableLabels.count(f[4])) continue;
      for (const std::string& table : received.dataSegments) {
        if (received.labelOf[table] != f[4]) continue;
        ++tables;
        ASSERT_FALSE(received.fixupsOf[table].empty());
        for (const auto& g : received.fixupsOf[table]) {
          EXPECT_TRUE(g[4] == received.recordOf[seg] || g[4] == received.labelOf[seg])
              << table << " of " << seg;
        }
      }
    }
  }
  EXPECT_EQ(tables, harnessTables);

  // A second request in the same process hands the kernel the same.
  KernelRequest again;
  ASSERT_EQ(request(again, "p/Arith"), "ok");
  EXPECT_EQ(again.output.log, r.output.log);
  EXPECT_EQ(again.output.bytes, r.output.bytes);
}

// Which static methods' entries check that their class is initialised:
// those of a class whose own or a superclass's static initialiser exists;
// an interface's superinterfaces do not count.
TEST(BuiltInTierDescriptors, StaticEntriesCheckInitialisationWhereAnInitialiserRuns) {
  qjit::testing::ModelFixture f;
  f.cls("q/A").method("<clinit>", "()V", 0x8);
  f.cls("q/B").extends("q/A").method("s", "()I", 0x9);
  f.cls("q/C").method("t", "()I", 0x9).method("<clinit>", "()V", 0x8);
  f.cls("q/D").method("u", "()I", 0x9);
  f.cls("q/I").access(0x601).method("<clinit>", "()V", 0x8);
  f.cls("q/J").access(0x601).implements("q/I").method("v", "()I", 0x9);
  rts::ReferenceCache cache;
  rts::RTSConstants::setCurrent(&cache);
  baseline::JavaBaselineTier tier;
  const std::pair<const char*, bool> cases[] = {
      {"q/B.s", true}, {"q/C.t", true}, {"q/D.u", false}, {"q/J.v", false}};
  for (const auto& [name, expected] : cases) {
    std::string text = name;
    std::string cls = text.substr(0, text.find('.'));
    std::string method = text.substr(text.find('.') + 1);
    EXPECT_EQ(tier.lookupProc(f.method(cls, method, "()I")).needsInitialisationCheck(), expected)
        << name;
  }
  rts::RTSConstants::setCurrent(nullptr);
}

// Every built-in tier opens and closes its classes with the runtime
// constants' one baseline runner.
TEST(BuiltInTierDescriptors, TheTiersSupportIsTheProcesssBaselineRunner) {
  baseline::JavaBaselineTier first;
  baseline::JavaBaselineTier second;
  fe_jbc::BaselineRunner& runner = rts::RTSConstants::baselineRunner();
  EXPECT_EQ(first.support(), &runner);
  EXPECT_EQ(second.support(), &runner);
  EXPECT_EQ(runner.currentClass(), nullptr);
}

// The tier's method descriptor answers the intrinsic of an intrinsic call
// and its literal-argument count (which the prepass reads), and the method
// object's strict flag, GC-point flag (bit 25) and flag bit 23; a plain
// method has no intrinsic and none of the flags.
TEST(BuiltInTierDescriptors, IntrinsicsAndFlagsComeFromTheMethodObject) {
  qjit::testing::ModelFixture f;
  const std::string fields = "com/corvantis/qx/internal/FieldAccessIntrinsics";
  const char* getBoolean = "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)Z";
  // Natives: their descriptors need no code attribute.
  f.cls(fields).method("getBoolean", getBoolean, 0x109);
  f.cls("q/P").method("plain", "()V", 0x109).method("strict", "()V", 0x909);
  f.get(fields)->trusted = true;
  fe::JMethod* read = f.method(fields, "getBoolean", getBoolean);
  read->flags |= 0x20u;
  fe::JMethod* flagged = f.method("q/P", "strict", "()V");
  flagged->flags |= (1u << 25) | (1u << 23);
  rts::ReferenceCache cache;
  rts::RTSConstants::setCurrent(&cache);
  baseline::JavaBaselineTier tier;

  const be386::CodeGenMethod& intrinsic = tier.lookupProc(read);
  ASSERT_EQ(intrinsic.callKind(), be386::CallKind::INTRINSIC_CALL);
  EXPECT_EQ(intrinsic.intrinsic(), be386::Intrinsic::FieldAccess_getBoolean);
  const auto* backend = dynamic_cast<const be386::BackendMethod*>(&intrinsic);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->intrinsicParameterCount(), 2);

  const be386::CodeGenMethod& plain = tier.lookupProc(f.method("q/P", "plain", "()V"));
  EXPECT_EQ(plain.intrinsic(), std::nullopt);
  EXPECT_FALSE(plain.isStrict());
  EXPECT_FALSE(plain.isGcPoint());
  EXPECT_FALSE(plain.flagBit23());
  const be386::CodeGenMethod& strict = tier.lookupProc(flagged);
  EXPECT_TRUE(strict.isStrict());
  EXPECT_TRUE(strict.isGcPoint());
  EXPECT_TRUE(strict.flagBit23());
  rts::RTSConstants::setCurrent(nullptr);
}

// A request the tier cannot compile (a profiled one: the tier has no
// profile module) fails with the tier's internal error; the next request of
// the process starts clean. A class constant compiles.
// The request's back end is the built-in one, whose context the factory
// built for the runtime constants' target platform: the x86-64 set, every
// component made with the context's environment, the production runtime
// checks and call lowering in place.
TEST_F(BuiltInTier, TheBackEndsContextIsTheFactorysForTheRuntimeConstantsPlatform) {
  ASSERT_EQ(request("p/Arith"), "ok") << r.output.text();
  auto* backend = dynamic_cast<fe_jbc::CodeGenContext*>(Backend::current());
  ASSERT_NE(backend, nullptr);
  EXPECT_FALSE(backend->textGeneration());
  EXPECT_EQ(backend->textContext(), nullptr);
  fe_jbc::ClassContext& c = backend->machineContext();
  EXPECT_EQ(&c.targetPlatform(), &rts::RTSConstants::instance().platform());
  EXPECT_EQ(c.targetPlatform().cpu(), Architecture::AMD64);
  EXPECT_EQ(c.targetPlatform().os(), TargetOS::LINUX);

  using namespace be386;  // NOLINT: the components' vocabulary
  EXPECT_EQ(c.size(), 9u);
  const CodeGenEnvironment* environment = &c.environment();
  EXPECT_EQ(&c.lookup<CodeEmitter>("CodeEmitter")->environment(), environment);
  const std::vector<std::pair<const char*, const CodeGenComponent*>> components = {
      {"ThreadRegisterProvider", c.lookup<ThreadRegisterProvider>("ThreadRegisterProvider")},
      {"EpilogueEmitter", c.lookup<EpilogueEmitter>("EpilogueEmitter")},
      {"CallLowering", c.lookup<CallLowering>("CallLowering")},
      {"MetaAccessEmitter", c.lookup<MetaAccessEmitter>("MetaAccessEmitter")},
      {"RuntimeCheckEmitter", c.lookup<RuntimeCheckEmitter>("RuntimeCheckEmitter")},
      {"OperationEmitter", c.lookup<OperationEmitter>("OperationEmitter")},
      {"BytecodeCodeVisitor", c.lookup<BytecodeCodeVisitor>("BytecodeCodeVisitor")},
      {"MethodCodeGenerator", c.lookup<MethodCodeGenerator>("MethodCodeGenerator")},
  };
  for (const auto& [kind, component] : components) {
    EXPECT_EQ(&component->environment(), environment) << kind;
    EXPECT_EQ(component->pointerSize(), 8) << kind;
  }
  EXPECT_NE(dynamic_cast<Amd64CallLowering*>(c.lookup<CallLowering>("CallLowering")), nullptr);
  EXPECT_NE(
      dynamic_cast<Amd64RuntimeCheckEmitter*>(c.lookup<RuntimeCheckEmitter>("RuntimeCheckEmitter")),
      nullptr);
  EXPECT_NE(dynamic_cast<Amd64EpilogueEmitter*>(c.lookup<EpilogueEmitter>("EpilogueEmitter")),
            nullptr);
}

TEST_F(BuiltInTier, ARequestTheTierCannotCompileFailsAndTheNextStartsClean) {
  ASSERT_EQ(request("p/Arith"), "ok");
  KernelRequest constant;
  EXPECT_EQ(request(constant, "p/ClassConstant"), "ok");
  KernelRequest failing;
  failing.arguments.profileCFG = true;
  std::string outcome = request(failing, "p/Arith");
  EXPECT_EQ(outcome,
            "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
            "not implemented feature VZ_prof | cause: not implemented feature VZ_prof");
  KernelRequest after;
  ASSERT_EQ(request(after, "p/Arith"), "ok");
  EXPECT_EQ(after.output.log, r.output.log);
  EXPECT_EQ(after.output.bytes, r.output.bytes);
}

}  // namespace
}  // namespace qjit::u
