// The back-end context, the baseline bridge and the bytecode code visitor
// with the real operation emitter: each method's listing assembles (GNU as)
// to the machine code compiled beside it, a failed method leaves nothing for
// the next, result codes and where failures are printed, and the visitor's
// refusals.
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "compiler/baseline/JavaBaselineBridge.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/u/OptionCatalogue.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/assembler/differential/ListingToGas.h"
#include "tests/compiler/be_386/IdleEnvironment.h"
#include "tests/compiler/codegen/CodegenTesting.h"
#include "tests/compiler/codegen/ProductionBackend.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::codegen_testing {
namespace {

using qjit::testing::failureOf;

// Sets a flag option for the scope of a test.
class FlagOption {
 public:
  FlagOption(u::BoolOption::Ordinal id, bool value) : option_(u::BoolOption::of(id)) {
    option_.setValue(value);
    option_.markRead();
  }
  ~FlagOption() { option_.setValue(false); }

 private:
  u::BoolOption& option_;
};

// Sets a target equation for the scope of a test; the platform reads it once
// per process, so the default target's value is put back.
class TargetEquation {
 public:
  TargetEquation(u::IntOption::Ordinal id, const char* value, const char* defaultValue)
      : option_(u::IntOption::of(id)), default_(defaultValue) {
    option_.setValue(std::string(value));
    option_.markRead();
  }
  ~TargetEquation() { option_.setValue(default_); }

 private:
  u::IntOption& option_;
  std::string default_;
};

// A platform that chooses its target from the equations.
class EquationPlatform final : public u::TargetPlatform {
 public:
  EquationPlatform() { selectTarget(); }
  bool outputToMemory() override { return true; }
  fe::Name readIntOption(const u::IntOption&) override { return {}; }
  bool readBoolOption(const u::BoolOption&) override { return false; }
  bool objectModelReady() override { return true; }
  bool offFlag() override { return false; }
};

// The factory builds the x86-64 component set only: a context for an IA-32
// target fails before any component is made, so no back end is made.
TEST(ContextFactory, RefusesAnIa32Target) {
  TargetEquation os(u::IntOption::target_platform_os, "linux", "linux");
  TargetEquation cpu(u::IntOption::target_platform_cpu, "x86", "amd64");
  EquationPlatform platform;
  ASSERT_EQ(platform.cpu(), u::Architecture::X86);
  IdleEnvironment environment(platform);
  RecordingOutput output;
  fe_jbc::ContextFactory factory(nullptr, nullptr);
  EXPECT_EQ(failureOf([&] { fe_jbc::CodeGenContext backend(environment, output, factory); }),
            "not implemented feature IA-32 code generation");
  EXPECT_TRUE(output.log.empty());
}

TEST(CodeGenContext, EachListingAssemblesToTheMachineCodeCompiledBeforeIt) {
  FlagOption text(u::BoolOption::TextGeneration, true);
  int methods = 0;
  for (const char* cls : {"Arith", "Flow", "Exc"}) {
    SCOPED_TRACE(cls);
    ClassUnderTest c(cls);
    std::ostringstream out;
    Backend b(&c.pool, &out);
    ASSERT_TRUE(b.context.textGeneration());
    ASSERT_NE(b.context.textContext(), nullptr);
    // Every method's listing, its labels kept apart, in one source; every
    // method's code in one run of bytes.
    std::string source;
    std::vector<uint8_t> code;
    for (size_t k = 0; k < c.cf.methods.size(); ++k) {
      if ((c.cf.methods[k].access & 0x0008) == 0 || !c.cf.methodCodes[k]) continue;
      auto m = classFileMethod(c.cf, k, &c.pool);
      out.str("");
      b.context.compileMethod(*m);
      // The banner, the listing lines, an empty line.
      std::string text = out.str();
      std::string head = "\n===================================\n== method " + m->qualifiedName() +
                         "\n===================================\n";
      ASSERT_EQ(text.substr(0, head.size()), head) << m->qualifiedName();
      ASSERT_EQ(text.substr(text.size() - 2), "\n\n");
      std::vector<std::string> lines;
      std::istringstream in(text.substr(head.size(), text.size() - head.size() - 2));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      ASSERT_FALSE(lines.empty());
      source += qkrn::assembler::testing::listingToGas(lines, true, false, "_" + std::to_string(k));
      code.insert(code.end(), b.output.codes.back().begin(), b.output.codes.back().end());
      ++methods;
    }
    EXPECT_EQ(listing(gas().assemble(source).bytes), listing(code));
  }
  EXPECT_GE(methods, 100);
}

TEST(CodeGenContext, AFailedMethodLeavesNothingForTheNextAndNothingIsPrinted) {
  ClassUnderTest arith("Arith");
  ClassUnderTest handlers("Handlers");
  std::ostringstream out;
  Backend fresh(&arith.pool, &out);
  auto iadd = arith.method("iadd");
  fresh.context.compileMethod(*iadd);
  ASSERT_EQ(fresh.output.codes.size(), 1u);

  Backend b(&handlers.pool, &out);
  EXPECT_FALSE(b.context.textGeneration());
  EXPECT_EQ(b.context.textContext(), nullptr);
  // An array load is not compiled yet: the method fails half-way.
  auto failing = handlers.method("bySupertype");
  EXPECT_EQ(failureOf([&] { b.context.compileMethod(*failing); }),
            "not implemented feature arrayLoad");
  EXPECT_TRUE(b.output.codes.empty());
  b.context.compileMethod(*iadd);
  ASSERT_EQ(b.output.codes.size(), 1u);
  EXPECT_EQ(b.output.codes[0], fresh.output.codes[0]);
  EXPECT_EQ(out.str(), "");
  // One record per method: the code with its catch entry, then its table.
  EXPECT_EQ(b.output.log.size(), 2u);
  EXPECT_EQ(b.output.log[0].rfind("cg/Arith.iadd catch ", 0), 0u) << b.output.log[0];
  EXPECT_EQ(b.output.log[1], "data catchTable 12");
  // An unmanaged method has no catch entry: the flag is false, the offset -1.
  TestMethod unmanaged(CallingConvention::C, true, "()V");
  b.context.compileMethod(unmanaged);
  EXPECT_EQ(b.output.log.back(), "Test.method none -1");
}

TEST(JavaBaselineBridge, ResultCodesAndWhereFailuresGo) {
  ClassUnderTest handlers("Handlers");
  ClassUnderTest arith("Arith");
  auto ok = arith.method("imul");
  auto failing = handlers.method("bySupertype");
  std::ostringstream errors;
  int made = 0;
  std::unique_ptr<Backend> backend;
  fe::JMethod* const okKey = reinterpret_cast<fe::JMethod*>(1);
  fe::JMethod* const failingKey = reinterpret_cast<fe::JMethod*>(2);
  fe::JMethod* const hugeKey = reinterpret_cast<fe::JMethod*>(3);
  struct Runtime final : JavaBaselineBridge::RuntimeInterface {
    const CodeGenMethod& lookupProc(fe::JMethod* m) override {
      if (m == hugeKey) throw std::bad_alloc();
      return m == okKey ? *ok : *failing;
    }
    fe_jbc::CodeGenContext& backend() override {
      ++*made;
      *made_ = std::make_unique<Backend>(pool);
      return (*made_)->context;
    }
    fe::JMethod* okKey = nullptr;
    fe::JMethod* hugeKey = nullptr;
    const CodeGenMethod* ok = nullptr;
    const CodeGenMethod* failing = nullptr;
    fe_jbc::ConstantPoolView* pool = nullptr;
    int* made = nullptr;
    std::unique_ptr<Backend>* made_ = nullptr;
  } runtime;
  runtime.okKey = okKey;
  runtime.hugeKey = hugeKey;
  runtime.ok = ok.get();
  runtime.failing = failing.get();
  runtime.pool = &arith.pool;
  runtime.made = &made;
  runtime.made_ = &backend;
  JavaBaselineBridge bridge(runtime, &errors);
  EXPECT_FALSE(bridge.initialised());
  EXPECT_TRUE(bridge.init());
  EXPECT_TRUE(bridge.init());
  EXPECT_EQ(made, 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(bridge.compileMethod(okKey), 0);
  EXPECT_EQ(bridge.compileNative(okKey), 0);
  EXPECT_EQ(bridge.compileReplacement(failingKey), 2);
  std::string printed = errors.str();
  EXPECT_NE(printed.find("not implemented feature arrayLoad"), std::string::npos) << printed;
  errors.str("");
  EXPECT_EQ(bridge.compileMethod(hugeKey), 1);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The next compile after the failures is clean.
  EXPECT_EQ(bridge.compileMethod(okKey), 0);
  ASSERT_EQ(backend->output.codes.size(), 3u);
  EXPECT_EQ(backend->output.codes[2], backend->output.codes[0]);
  EXPECT_EQ(bridge.classify(nullptr), 0);
}

TEST(BytecodeCodeVisitor, RefusesWhatItCannotForward) {
  ClassUnderTest arith("Arith");
  Backend b(&arith.pool);
  auto m = arith.method("iadd");
  MethodCompilationRecord record(*m);
  fe_jbc::ClassContext& c = b.context.machineContext();
  c.beginMethod(record);
  record.setLabels(std::make_unique<u::BytecodeLabels>(&c.emitter(), 16));
  auto* v = c.lookup<BytecodeCodeVisitor>("BytecodeCodeVisitor");
  c.lookup<CodeEmitter>("CodeEmitter")->setMethod(record);
  const std::vector<int32_t> shortTable{5, 0, 3, 6, 7};  // four targets promised, two given
  EXPECT_EQ(failureOf([&] { v->tableSwitch(shortTable); }), "assert");
  const std::vector<int32_t> shortPairs{5, 2, 1, 6};
  EXPECT_EQ(failureOf([&] { v->lookupSwitch(shortPairs); }), "assert");
  EXPECT_EQ(failureOf([&] { v->arithmetic(TypeKind::BOOLEAN, 0); }), "should not reach here");
  EXPECT_EQ(failureOf([&] { v->pushConstant(TypeKind::CLASS, 1); }), "assert");
  EXPECT_EQ(failureOf([&] { v->invoke(3, fe_jbc::InvokeKind::STATIC); }),
            "not implemented feature invokeStaticByIndex");
  EXPECT_EQ(failureOf([&] { v->invoke(3, fe_jbc::InvokeKind::DYNAMIC); }),
            "not implemented feature invokeDynamicByIndex");
  EXPECT_EQ(failureOf([&] { v->fieldAccess(3, fe_jbc::FieldAccessKind::PUTSTATIC); }),
            "not implemented feature putStatic");
  EXPECT_EQ(failureOf([&] { v->fieldAccess(3, fe_jbc::FieldAccessKind::GETFIELD); }),
            "not implemented feature getField");
  EXPECT_EQ(failureOf([&] { v->newObjectArray(3); }), "not implemented feature newReferenceArray");
  // A table with low = high has one target; an empty lookup only a default.
  const std::vector<int32_t> one{8, 4, 4, 12};
  EXPECT_EQ(failureOf([&] { v->tableSwitch(one); }), "no failure");
  const std::vector<int32_t> none{8, 0};
  EXPECT_EQ(failureOf([&] { v->lookupSwitch(none); }), "no failure");
  EXPECT_EQ(failureOf([&] { v->pushConstant(TypeKind::CLASS, 0); }), "no failure");
}

}  // namespace
}  // namespace qjit::codegen_testing
