// The back end's internal-error texts, each through a whole class's
// compilation: the module driver prepares the class, generates it (its
// compilation runs the public operation of the call lowering, the object and
// field emitter, the link-cache emitter, the method descriptor or a module
// that fails with the text) and the failure must come back out of
// generateModule as that internal error, byte for byte, reported once with
// the class's name, with nothing of the class left behind; the next class
// then compiles cleanly. No failure may be anything but the compiler's own
// exception (a crash or a foreign exception fails the test).
//
// A few texts have no public operation that reaches them; their rows say
// why, require the text to stay in the code that raises it, and run the
// closest public operations, which must not give it (when one does, the row
// belongs with the reachable ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/BackendHooks.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/TargetPlatform.h"
#include "tests/compiler/be_386/EmitterRig.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be {
namespace {

using be386::CallKind;
using be386::CallTarget;
using be386::CodeGenClass;
using be386::CodeGenField;
using be386::CodeGenMethod;
using be386::IntArgument;
using be386::MethodHandleKind;
using be386::PlatformRuntimeTable;
using be386::RuntimeEntry;
using be386::testing::CC;
using be386::testing::K;
using be386::testing::Rig;
using be386::testing::RigOptions;
using qkrn::assembler::md::GPR;
using testing::failureOf;
using testing::ModuleScope;

// The module driver's calls, as the driver would make them for the class.
class RoadDriver final : public ModuleDriver {
 public:
  std::vector<std::string> calls;
  std::function<void()> compile;
  void compileModule(fe::JClass* cls) override {
    calls.push_back("compile " + cls->className().str());
    if (compile) compile();
  }
  void clearMethodFlags(fe::JClass*) override { calls.push_back("clear"); }
  int32_t errorCount() override { return 0; }
  void writeObjectFile(fe::JClass*) override { calls.push_back("write"); }
  void checkEnv() override { calls.push_back("check"); }
  void markKnownMath(fe::IRObject*) override {}
  void setUseNewCompiler(bool) override {}
  bool runBaselineStep(fe::JClass*) override { return false; }
  void reportFailure(const fe::Name& cls, const std::string& message) override {
    calls.push_back("report " + cls.str() + ": " + message);
  }
};

RigOptions realCalls(CC convention = CC::MANAGED) {
  RigOptions o;
  o.realCallLowering = true;
  o.convention = convention;
  return o;
}

// A class of the failing operations: a plain class with a type-descriptor
// symbol and, for the link-cache operations, a link symbol.
class FarClass final : public CodeGenClass {
 public:
  explicit FarClass(const CallTarget* symbol) : symbol_(symbol) {}
  K typeKind() const override { return K::CLASS; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return symbol_; }
  const CallTarget* linkSymbol() const override { return symbol_; }
  std::string name() const override { return "demo.Far"; }

 private:
  const CallTarget* symbol_;
};

// A field of FarClass; it may hold a long (two-word) interface value.
class FarField final : public CodeGenField {
 public:
  explicit FarField(const CodeGenClass& owner, bool longInterface = false)
      : owner_(owner), longInterface_(longInterface) {}
  const CodeGenClass& declaringClass() const override { return owner_; }
  K kind() const override { return K::CLASS; }
  int32_t offset() const override { return 24; }
  bool holdsLongInterface() const override { return longInterface_; }
  std::string description() const override { return "demo.Far.f"; }
  int32_t slot(int32_t kind) const override { return kind; }

 private:
  const CodeGenClass& owner_;
  bool longInterface_;
};

// A method of FarClass, "demo.Far.m", with the descriptor answers a row
// needs.
class FarMethod final : public CodeGenMethod {
 public:
  std::vector<K> kinds;
  CallKind kindOfCall = CallKind::NORMAL;
  CC convention = CC::MANAGED;
  bool forcedShort = false;
  bool longInterfaces = false;
  bool constructor = false;
  const CodeGenClass* owner = nullptr;
  const CallTarget* target = nullptr;
  const CodeGenMethod* constructorOf = nullptr;

  CC callingConvention() const override { return convention; }
  K parameterKind(int32_t i) const override { return kinds.at(static_cast<size_t>(i)); }
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds.size()); }
  K resultKind() const override { return K::VOID; }
  CallKind callKind() const override { return kindOfCall; }
  bool isStatic() const override { return !constructor; }
  bool isConstructor() const override { return constructor; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  qkrn::assembler::Symbol* codeSegmentSymbol() const override { return nullptr; }
  const CodeGenClass* declaringClass() const override { return owner; }
  const CallTarget* symbol() const override { return target; }
  const CodeGenMethod* constructorTarget() const override { return constructorOf; }
  bool forcedShortInterfaces() const override { return forcedShort; }
  bool passesLongInterfaces() const override { return longInterfaces; }
  std::string qualifiedName() const override { return "demo.Far.m"; }
};

// An indirect static call of demo.Far.m, shaped by `shape`.
void indirectCall(const std::function<void(FarMethod&)>& shape) {
  Rig rig(realCalls());
  FarClass far(&rig.slotTarget());
  FarMethod m;
  m.owner = &far;
  m.kindOfCall = CallKind::INDIRECT_CALL;
  shape(m);
  rig.callLowering().invokeStatic(m, far);
}

// A number value whose type has the given form (the form alone decides
// what the constant writers do with it).
fe::NumValue* valueOfForm(int8_t form) {
  auto* type = fe::RequestArena::current().make<fe::JPointerType>();
  type->form = form;
  auto* value = dynamic_cast<fe::NumConstRecord*>(
      fe::pcK::numberFactory()->newValue(fe::pcK::stdTypes().prim[fe::prim_int]));
  value->type = type;
  return value;
}

std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(QVM_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The failure texts of a list of operations ("no failure" for one that
// returns); any exception of another type propagates and fails the test.
std::vector<std::string> failuresOf(const std::vector<std::function<void()>>& operations) {
  std::vector<std::string> texts;
  for (const auto& operation : operations) texts.push_back(failureOf(operation));
  return texts;
}

// What making the call lowering raises, plus the text its check would give for each fixed
// convention row that does not keep `reg` (the rows are data: no input changes them).
std::vector<std::string> conventionRowsNotSaving(GPR reg, const std::string& text) {
  std::vector<std::string> texts = failuresOf({[] { Rig rig(realCalls()); }});
  for (const PlatformRuntimeTable* row : PlatformRuntimeTable::values()) {
    auto saved = row->savedGprs(nullptr);
    if (std::find(saved.begin(), saved.end(), reg) == saved.end()) {
      texts.push_back(text + " must be non-volatile register for " + std::string(row->name));
    }
  }
  return texts;
}

struct Row {
  const char* name;
  // The exact text. For a row without a road, the part of it that the code
  // holds as one literal.
  std::string text;
  // Runs inside the class's compilation and fails with the text.
  std::function<void()> road;
  // x86-64 (true) or IA-32 code (the module's target).
  bool amd64 = true;
  // A row without a road: why no public operation reaches the text, the
  // source file that raises it (none: the text must not be in the back end
  // at all) and the closest public operations, none of which may give it.
  const char* unreachable = nullptr;
  const char* source = nullptr;
  std::function<std::vector<std::string>()> closest = {};
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // ---- Call lowering ----
      {"explicit operand overwritten",
       "explicit argument of call (RCX) is overwritten by one of previous arguments passed on "
       "register",
       [] {
         Rig rig(realCalls());
         rig.callLowering().callRuntime(RuntimeEntry::VR_MightInterfaceCast, {GPR::R8, GPR::RCX});
       }},
      {"explicit operand in a scratch register",
       "explicit argument of call (R10) could not be one of (R10, R14)",
       [] {
         Rig rig(realCalls());
         rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::R10});
       }},
      {"explicit operand in the saved stack register",
       "explicit argument of call (R14) could not be one of (R10, R14)",
       [] {
         Rig rig(realCalls());
         rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::R14});
       }},
      {"managed entry from unmanaged code",
       "call to managed RT procedure (VR_MonitorEnter) from unmanaged method demo.Sample.run",
       [] {
         Rig rig(realCalls(CC::UNMANAGED));
         rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::RBX});
       }},
      {"RSP live across a call", "RSP is saved on common basis",
       [] {
         Rig rig(realCalls());
         GPR live[] = {GPR::RSP};
         rig.callLowering().setLiveRegisters(live);
         rig.callLowering().callRuntime(RuntimeEntry::VR_Throw, {GPR::RCX});
       }},
      {"RBP live across a call", "RBP is saved on common basis",
       [] {
         Rig rig(realCalls());
         GPR live[] = {GPR::RBX, GPR::RBP};
         rig.callLowering().setLiveRegisters(live);
         rig.callLowering().callRuntime(RuntimeEntry::VR_Throw, {GPR::RCX});
       }},
      {"call target passed on the stack", "illegal argument for RTS call (CallTarget)",
       [] {
         Rig rig(realCalls());
         rig.callLowering().callRuntime(
             RuntimeEntry::VR_ArrayCastFrom,
             {GPR::RDX, IntArgument::valueOf(3), &rig.slotTarget(), GPR::RBX, &rig.slotTarget()});
       }},
      {"operand count against the catalogue",
       "runtime entry VR_MonitorEnter takes 1 arguments, given 2",
       [] {
         Rig rig(realCalls());
         rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::RBX, GPR::RSI});
       }},
      {"signature-polymorphic kind", "Unexpected signature polymorphic intrinsic NONE",
       [] {
         Rig rig(realCalls());
         dynamic_cast<be386::Amd64CallLowering&>(rig.callLowering())
             .invokeSignaturePolymorphic(6, MethodHandleKind::NONE);
       }},
      {"unchecked new of a method that is no constructor",
       "target method should have one extra param - this",
       [] {
         Rig rig(realCalls());
         FarClass far(&rig.slotTarget());
         FarMethod notConstructor;
         notConstructor.owner = &far;
         notConstructor.kinds = {K::CLASS, K::INT};
         FarMethod m;
         m.owner = &far;
         m.kinds = {K::INT};
         m.constructorOf = &notConstructor;
         dynamic_cast<be386::Amd64CallLowering&>(rig.callLowering()).emitUncheckedNew(m);
       }},
      // ---- Method descriptor (the dialect check of a call) ----
      {"managed callee with forced short interfaces",
       "QX fatal error: invoke managed method with forced short interfaces: demo.Far.m",
       [] { indirectCall([](FarMethod& m) { m.forcedShort = true; }); }},
      {"unmanaged callee with long interfaces",
       "QX fatal error: invoke unmanaged method with interface/absent arguments: demo.Far.m",
       [] {
         indirectCall([](FarMethod& m) {
           m.convention = CC::C;
           m.longInterfaces = true;
         });
       }},
      // ---- Object, field and array emitter ----
      {"throw of a resolution error by a non-throwing entry", "Unsupported throw proc: VR_Throw",
       [] {
         Rig rig(realCalls());
         rig.checks().throwResolutionError(RuntimeEntry::VR_Throw, "x");
       }},
      {"long interface field", "not implemented feature AMD64_LONGINTERFACES",
       [] {
         Rig rig(realCalls());
         FarClass far(&rig.slotTarget());
         FarField field(far, true);
         rig.checks().putInstanceField(field, K::CLASS);
       }},
      // ---- Link-cache emitter (the unreachable-case error) ----
      {"link-cache member kind",
       "should not reach here (extra information: link-cache member kind 0)",
       [] {
         Rig rig(realCalls());
         FarClass far(&rig.slotTarget());
         FarField field(far);
         rig.meta().loadLinkCell(field, 0, 1, GPR::RBX);
       }},
      // ---- The class's attributes, segments and symbols ----
      {"segment of an empty kind-2 slot", "assert at src/be_386/opAttrs:743",
       [] { opAttrs::segment(2); }},
      {"segment of kind 0", "assert at src/be_386/opAttrs:716", [] { opAttrs::newSegment(0); }},
      {"segment of one kind twice", "assert at src/be_386/opAttrs:718",
       [] {
         opAttrs::newSegment(1);
         opAttrs::newSegment(1);
       }},
      {"location of an object without one", "assert at src/be_386/opAttrs:336",
       [] { opAttrs::locationSegment(opAttrs::rawProcSymbol(name("a"))); }},
      {"offset of an object without a location", "assert at src/be_386/opAttrs:345",
       [] { opAttrs::locationOffset(opAttrs::rawProcSymbol(name("a"))); }},
      {"location set twice", "assert at src/be_386/opAttrs:238",
       [] {
         fe::IRObject* o = opAttrs::rawProcSymbol(name("a"));
         fe::IRObject* segment = opAttrs::newSegment(1);
         opAttrs::setLocation(o, segment, -12);
         opAttrs::setLocation(o, segment, 4);
       }},
      {"array type of 256 dimensions", "assert at src/be_386/opAttrs:997",
       [] { opAttrs::arrayTypeSymbol(opAttrs::currentModule(), nullptr, 256); }},
      // ---- IR utilities ----
      {"object of an absent inline-frame list", "assert at src/be_386/ir:2573",
       [] { IrObjectList::objectAt(nullptr, 0); }},
      {"class of an absent inline-frame list", "assert at src/be_386/ir:2554",
       [] { IrObjectList::classAt(nullptr, 0); }},
      // ---- Constant data and layout ----
      {"literal slots written twice", "assert #3393 at src/be_386/opDef:353",
       [] {
         fe::JClassObj* table = opAttrs::currentModule()->classObject();
         table->addLiteral(name("one"));
         opDef::emitLiteralSlots(table);
         opDef::emitLiteralSlots(table);
       }},
      {"value kind of a form without one", "assert #12 at src/be_386/opDef:180",
       [] { opDef::valueKind(valueOfForm(fe::ty_aux8)->valueType()); }},
      {"value kind of a record value", "assert at src/be_386/Calc:112",
       [] { Calc::valueKind(*valueOfForm(fe::ty_record)); }},
      {"real type of two bytes", "assert #2 at src/be_386/Calc:77", [] { Calc::stdType(4, 2); }},
      // ---- Standard runtime objects ----
      {"exception code 15", "assert #15 at src/be_386/opStd:91",
       [] { opStd::stdExceptionProc(15); }},
      {"runtime data entry 40", "assert at src/be_386/opStd:39",
       [] { opStd::runtimeDataObject(40); }},
      // ---- Code stubs ----
      {"byte out of range", "assert at src/be_386/CodeStubs:34",
       [] {
         CodeDef::newSegment();
         CodeStubs::emitByte(256);
       }},
      {"virtual-table stub of a non-throwing procedure", "assert at src/be_386/CodeStubs:835",
       [] { CodeStubs::emitVTableStub(1, 144); }},
      {"code-segment record on x86-64", "assert at src/be_386/CodeStubs:421",
       [] { CodeStubs::emitSegmentRecord(); }},
      {"code-segment record on IA-32", "assert at src/be_386/CodeStubs:430",
       [] { CodeStubs::emitSegmentRecord(); }, false},
      // ---- Texts no public operation reaches ----
      {"two-word reference stored into an array", "hiSrc must not be used and saved", nullptr, true,
       "arrayStore tests the slots of a reference kind, and every reference kind (interface "
       "values included) is one slot on x86-64",
       "compiler/be_386/components/Amd64RuntimeCheckEmitter.cpp",
       [] {
         std::vector<std::function<void()>> stores;
         for (K kind : {K::CLASS, K::ARRAY, K::INTERFACE, K::INT, K::LONG, K::DOUBLE, K::FLOAT,
                        K::BYTE, K::BOOLEAN, K::CHAR, K::SHORT}) {
           stores.push_back([kind] {
             Rig rig(realCalls());
             rig.checks().arrayStore(kind);
           });
         }
         return failuresOf(stores);
       }},
      {"saved stack register clobbered by a convention", "savedStackReg (", nullptr, true,
       "checked once, when the call lowering is made, over the platform's fixed convention rows, "
       "which all keep R14; no input changes the rows",
       "compiler/be_386/components/Amd64CallLowering.cpp",
       [] { return conventionRowsNotSaving(GPR::R14, "savedStackReg (R14)"); }},
      {"saved frame register clobbered by a convention", "savedFPReg (", nullptr, true,
       "checked with the saved stack register over the same fixed rows, which all keep R13",
       "compiler/be_386/components/Amd64CallLowering.cpp",
       [] { return conventionRowsNotSaving(GPR::R13, "savedFPReg (R13)"); }},
      {"thread record placed in another register",
       "Another eeReg placements are not implemented (only ", nullptr, true,
       "the placement is an argument of the call lowering's private emitRuntimeCall, and every "
       "runtime call passes none",
       "compiler/be_386/components/Amd64CallLowering.cpp",
       [] {
         return failuresOf({[] {
           Rig rig(realCalls());
           rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::RBX});
         }});
       }},
      {"constant of a literal, procedure, array or record form", "233322", nullptr, true,
       "emitConstant first requires the value's kind and size to be its type's: a literal "
       "integer's type has no storage kind (opDef:180), a procedure value is 4 bytes against its "
       "type's 8 (opDef:324), array and record values have no value kind (Calc:112)",
       "compiler/be_386/opDef.cpp",
       [] {
         std::vector<std::function<void()>> constants;
         for (int form = 0; form <= fe::ty_aux7; ++form) {
           constants.push_back([form] {
             fe::NumValue* value = valueOfForm(static_cast<int8_t>(form));
             CodeDef::newSegment();
             opDef::emitConstant(*value);
           });
         }
         constants.push_back([] {
           CodeDef::newSegment();
           opDef::emitConstant(
               *fe::pcK::numberFactory()->newValue(fe::pcK::stdTypes().prim[fe::prim_ZZ]));
         });
         return failuresOf(constants);
       }},
      {"constant of any other form", "44894", nullptr, true,
       "every form the value-kind checks let through is one emitConstant writes; any other "
       "form fails the value's kind first (Calc:112 or opDef:180)",
       "compiler/be_386/opDef.cpp",
       [] {
         std::vector<std::function<void()>> constants;
         for (int form = 0; form <= fe::ty_aux7; ++form) {
           constants.push_back([form] {
             fe::NumValue* value = valueOfForm(static_cast<int8_t>(form));
             CodeDef::newSegment();
             opDef::emitConstant(*value);
           });
         }
         return failuresOf(constants);
       }},
      {"native call on an unknown operating system", "unexpected targetOS: ", nullptr, true,
       "only the IA-32 call lowering's native calls switch on the operating system; the x86-64 "
       "lowering takes its native layout from the convention rows, which answer every TargetOS",
       nullptr,
       [] {
         std::vector<std::string> texts;
         for (u::TargetOS os : u::TargetOSes::kValues) {
           texts.push_back(failureOf([os] {
             for (CC convention : {CC::C, CC::STDCALL, CC::VMCALL, CC::UNMANAGED, CC::MANAGED,
                                   CC::RTCALL, CC::GCAWARE}) {
               PlatformRuntimeTable::forConvention(convention, os);
             }
           }));
         }
         return texts;
       }},
  };
  return table;
}

constexpr const char* kClass = "p/Bad";

// Every row with a road: the class fails with exactly the row's text, reported
// once, and leaves nothing behind; a sound class compiles after it.
TEST(InternalErrorTexts, EachEndsTheClassCompilationWithItsText) {
  for (const Row& row : rows()) {
    if (!row.road) continue;
    SCOPED_TRACE(row.name);
    ModuleScope m(kClass, row.amd64, true);
    RoadDriver driver;
    driver.compile = row.road;
    BackendHooks hooks(&driver);
    hooks.prepareModule();
    EXPECT_EQ(failureOf([&] { hooks.generateModule(m.cls->number, 0); }), row.text);
    EXPECT_EQ(driver.calls,
              (std::vector<std::string>{"compile p/Bad", "check", "report p/Bad: " + row.text}));
    EXPECT_EQ(opAttrs::currentModule(), nullptr);
    EXPECT_EQ(opAttrs::currentProc(), nullptr);
    EXPECT_EQ(opDef::constantCount(), 0);
    EXPECT_EQ(opAttrs::arraySymbolType(), nullptr);
    EXPECT_EQ(CodeDef::stackDepth(), 0);

    // The same back end compiles the next class: a runtime call and a
    // constant, then the object file.
    driver.calls.clear();
    driver.compile = [] {
      Rig rig(realCalls());
      rig.callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {GPR::RBX});
      opDef::constantLabel(name("next"), false);
    };
    hooks.prepareModule();
    EXPECT_EQ(failureOf([&] { hooks.generateModule(m.cls->number, 0); }), "no failure");
    EXPECT_EQ(opDef::constantCount(), 1);
    hooks.finishModule();
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"compile p/Bad", "clear", "write", "check"}));
  }
}

// Every row without a road: the text stays where the code raises it (or,
// for a text of another back end, is nowhere in this one), and no closest
// public operation gives it.
TEST(InternalErrorTexts, UnreachableTextsStayUnreachable) {
  const std::vector<std::string> sources = {
      "compiler/be_386/components/Amd64CallLowering.cpp",
      "compiler/be_386/components/Amd64RuntimeCheckEmitter.cpp",
      "compiler/be_386/components/MetaAccessEmitter.cpp",
      "compiler/be_386/components/MethodRecords.cpp",
      "compiler/be_386/components/CodeEmitter.cpp",
      "compiler/be_386/opDef.cpp",
      "compiler/be_386/opStd.cpp",
      "compiler/be_386/opAttrs.cpp",
      "compiler/be_386/CodeStubs.cpp",
  };
  int unreachable = 0;
  for (const Row& row : rows()) {
    if (row.road) continue;
    SCOPED_TRACE(row.name);
    ++unreachable;
    ASSERT_NE(row.unreachable, nullptr);
    if (row.source != nullptr) {
      EXPECT_NE(readSource(row.source).find(row.text), std::string::npos)
          << "the text left " << row.source << ": remove its row";
    } else {
      for (const std::string& source : sources) {
        const std::string text = readSource(source);
        ASSERT_FALSE(text.empty()) << source;
        EXPECT_EQ(text.find(row.text), std::string::npos)
            << source << " now raises the text: give it a road";
      }
    }
    ModuleScope m(kClass);
    for (const std::string& failure : row.closest()) {
      EXPECT_EQ(failure.find(row.text), std::string::npos)
          << "a public operation reaches the text (" << failure << "): give the row a road";
    }
    opDef::reset();
  }
  EXPECT_EQ(unreachable, 7);
}

}  // namespace
}  // namespace qjit::be
