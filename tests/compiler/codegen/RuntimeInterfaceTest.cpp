// The corpus through the runtime interface: each static method of the corpus
// classes, loaded into the compiler's object model, is described to the code
// generator through its MethodRef, the TypeRefs of its signature and its
// MethodCodeRef, compiled by the production components and installed with
// installCode/installDataObject into a recording code definition. The bytes,
// fixups and data records equal those of the same method described from the
// class file (the descriptor the standalone harness runs against java).
//
// The same corpus through each of the two code definitions the runtime
// interface installs into, the recording one and the driver's (a whole
// request through the built-in tier, read back from the kernel's side): every
// method the harness compiles is installed with the harness path's bytes and
// fixups. Where the driver's environment reaches runtime data through the
// kernel's symbols, the harness's path is compiled in that symbol form; each
// such difference is listed in kSymbolForms with its reason and the methods
// it shows in, and the harness runs the corpus in both forms against java
// (check_corpus.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/MethodCodeRef.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "tests/compiler/codegen/InstalledCode.h"
#include "tests/compiler/codegen/ProductionBackend.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::codegen_testing {
namespace {

using qkrn::assembler::Symbol;
using qkrn::assembler::bytes::Segment;

const char* const kCorpus[] = {"Arith", "Flow", "Exc", "Handlers", "Spin"};

// What the code definitions receive: per record its bytes, flag, code range
// and fixups (target by name, addend, offset, kind code), and the order of
// the calls.
class RecordingCodeDef final : public rts::CodeDefSink {
 public:
  struct Record {
    std::vector<uint8_t> bytes;
    std::vector<std::string> fixups;
    int32_t flag = -1;
    int32_t range = -1;
    int32_t alignment = 0;
    // Each fixup as the kernel would place it: "offset kindN role".
    std::vector<std::tuple<int32_t, int32_t, std::string>> placed;
  };
  int32_t newSegmentRecord() override {
    records.emplace_back();
    current = static_cast<int32_t>(records.size()) - 1;
    return current;
  }
  int32_t currentSegment() const override { return current; }
  void setCurrentSegment(int32_t record) override { current = record; }
  void reserveFixups(int32_t) override {}
  void addFixup(const void* target, int64_t addend, int32_t offset, int32_t code) override {
    records.at(static_cast<size_t>(current))
        .fixups.push_back(static_cast<const Symbol*>(target)->toString() + "+" +
                          std::to_string(addend) + "@" + std::to_string(offset) + " kind " +
                          std::to_string(code));
    records.at(static_cast<size_t>(current))
        .placed.emplace_back(offset, be::CodeDef::kernelFixupKind(code),
                             static_cast<const Symbol*>(target)->toString());
  }
  void appendCode(std::span<const uint8_t> bytes) override {
    auto& r = records.at(static_cast<size_t>(current)).bytes;
    r.insert(r.end(), bytes.begin(), bytes.end());
  }
  void setSegmentFlag(int8_t flag) override {
    records.at(static_cast<size_t>(current)).flag = flag;
  }
  void setSegmentAlignment(int32_t alignment) override {
    records.at(static_cast<size_t>(current)).alignment = alignment;
  }
  void markCodeRange(int32_t length) override {
    records.at(static_cast<size_t>(current)).range = length;
  }
  void buildExceptionSites() override { calls.push_back("sites"); }
  const void* currentProc() const override { return this; }
  void attachCode(const void* owner) override {
    calls.push_back((owner == this ? "code " : "data ") + std::to_string(current));
  }
  const void* fixupTarget(Symbol* symbol) override { return symbol; }
  const void* dataObjectOf(Symbol* symbol) override { return symbol; }
  void setDataLength(const void*, int32_t length) override {
    calls.push_back("length " + std::to_string(length));
  }

  std::vector<Record> records;
  std::vector<std::string> calls;
  int32_t current = -1;
};

// Hands the generator's segments to the runtime interface's installation.
class InstallingOutput final : public fe_jbc::MethodOutput {
 public:
  void installCode(const CodeGenMethod&, Segment& code, bool hasCatchEntry,
                   int32_t catchEntryOffset) override {
    rts::CodeInstall::installCode(code, 0, hasCatchEntry ? catchEntryOffset : -1, codeDef);
  }
  void installDataObject(Segment& data) override {
    tableNames.insert(data.getSymbol()->toString());
    rts::CodeInstall::installDataObject(data, codeDef);
  }
  std::string describe(const CodeGenMethod& m) override { return m.qualifiedName(); }
  // The records from `first` on as one method's code and tables.
  InstalledMethod method(size_t first) {
    InstalledMethod m;
    for (size_t r = first; r < codeDef.records.size(); ++r) {
      Placed p;
      p.bytes = codeDef.records[r].bytes;
      for (const auto& [offset, kind, target] : codeDef.records[r].placed) {
        p.fixups.push_back(std::to_string(offset) + " kind" + std::to_string(kind) + " " +
                           harnessRole(target, tableNames, cls));
      }
      std::sort(p.fixups.begin(), p.fixups.end());
      (r == first ? m.code : m.tables.emplace_back()) = std::move(p);
    }
    std::sort(m.tables.begin(), m.tables.end());
    tableNames.clear();
    return m;
  }
  RecordingCodeDef codeDef;
  std::set<std::string> tableNames;
  std::string cls;
};

// The Code attribute as the class-file reader keeps it.
class ParsedCodes final : public rts::BaselineCodeGen {
 public:
  int32_t currentCode() const override { return 0; }
  const u::ParsedCode* codeAttribute(fe::JMethod* method) override {
    return codes.at(method).get();
  }
  rts::OperandValue* constantValue(int32_t) override { return nullptr; }
  void add(fe::JMethod* method, const qjit::testing::CodeAttribute& a) {
    auto& bytes = storage.emplace_back(std::make_unique<std::vector<uint8_t>>(a.code));
    auto& table = tables.emplace_back(std::make_unique<std::vector<u::ExceptionTableEntry>>());
    for (const auto& e : a.exceptionTable) {
      table->push_back({e.startPc, e.endPc, e.handlerPc, e.catchType});
    }
    auto code = std::make_unique<u::ParsedCode>();
    code->maxStack = a.maxStack;
    code->maxLocals = a.maxLocals;
    code->codeLength = static_cast<int32_t>(bytes->size());
    code->code = bytes.get();
    code->exceptionTableLength = static_cast<uint16_t>(table->size());
    code->exceptionTable = table->empty() ? nullptr : table.get();
    codes[method] = std::move(code);
  }
  std::map<fe::JMethod*, std::unique_ptr<u::ParsedCode>> codes;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> storage;
  std::vector<std::unique_ptr<std::vector<u::ExceptionTableEntry>>> tables;
};

// The kind of a type reference: a primitive type is its kind's standard
// type; an array has dimensions; anything else is a class.
TypeKind kindOf(rts::TypeRef* type) {
  for (TypeKind k :
       {TypeKind::VOID, TypeKind::BOOLEAN, TypeKind::BYTE, TypeKind::CHAR, TypeKind::SHORT,
        TypeKind::INT, TypeKind::LONG, TypeKind::FLOAT, TypeKind::DOUBLE}) {
    if (rts::RTSConstants::primitiveTypeRef(k) == type) return k;
  }
  return type->name().starts_with("[") ? TypeKind::ARRAY : TypeKind::CLASS;
}

// A method described through the runtime interface's references.
class ReferenceMethod final : public CodeGenMethod {
 public:
  ReferenceMethod(rts::MethodRef* ref, rts::BaselineCodeGen* codes, fe_jbc::ConstantPoolView* pool,
                  std::string owner)
      : ref_(ref), view_(ref->method(), codes), pool_(pool), owner_(std::move(owner)) {
    for (int32_t i = 0; i < ref->parameterCount(); ++i) {
      parameters_.push_back(kindOf(ref->parameterType(i)));
    }
    result_ = kindOf(ref->resultType());
    symbol_.name = "code:" + ref->name();
  }
  CallingConvention callingConvention() const override { return ref_->callingConvention(); }
  TypeKind parameterKind(int32_t i) const override {
    return parameters_.at(static_cast<size_t>(i));
  }
  int32_t parameterCount() const override { return static_cast<int32_t>(parameters_.size()); }
  TypeKind resultKind() const override { return result_; }
  CallKind callKind() const override { return ref_->callKind(); }
  bool isStatic() const override { return ref_->isStatic(); }
  bool isConstructor() const override { return ref_->name() == "<init>"; }
  bool isVariadic() const override { return ref_->isPlainVarargs(); }
  int32_t localCount() const override { return view_.maxLocals(); }
  int32_t maxStack() const override { return view_.maxStack(); }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  Symbol* codeSegmentSymbol() const override { return const_cast<NamedSymbol*>(&symbol_); }
  std::string qualifiedName() const override { return owner_ + "." + ref_->name(); }
  bool isSynchronized() const override { return ref_->isSynchronized(); }
  bool isNative() const override { return ref_->isNative(); }
  bool takesDialect() const override { return ref_->takesDialect(); }
  const MethodCode* bodyView() const override { return &view_; }
  fe_jbc::ConstantPoolView* constantPool() const override { return pool_; }
  const CallTarget* classObjectSlot() const override { return &classObject_; }

 private:
  rts::MethodRef* ref_;
  rts::MethodCodeRef view_;
  fe_jbc::ConstantPoolView* pool_;
  std::string owner_;
  std::vector<TypeKind> parameters_;
  TypeKind result_ = TypeKind::VOID;
  NamedSymbol symbol_{""};
  NamedTarget classObject_{"classObject"};
};

TEST(RuntimeInterface, CorpusThroughReferencesInstallsTheClassFilePathsCode) {
  int methods = 0, withData = 0, withCatch = 0;
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    ClassUnderTest cls(name);
    const auto& cf = cls.cf;
    qjit::testing::ModelFixture f;
    {
      // The class is made when its builder goes.
      auto builder = f.cls(cf.name);
      for (size_t k = 0; k < cf.methods.size(); ++k) {
        builder.method(cf.methods[k].name, cf.methods[k].descriptor, cf.methods[k].access);
      }
    }
    rts::ReferenceCache cache;
    rts::RTSConstants::setCurrent(&cache);
    ParsedCodes codes;

    InstallingOutput fileOutput, modelOutput;
    Backend fromFile(&cls.pool, nullptr, Lowering::AMD64, &fileOutput);
    Backend fromModel(&cls.pool, nullptr, Lowering::AMD64, &modelOutput);
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      const auto& member = cf.methods[k];
      if ((member.access & 0x0008) == 0 || !cf.methodCodes[k]) continue;
      SCOPED_TRACE(member.name);
      fe::JMethod* jm = f.method(cf.name, member.name, member.descriptor);
      codes.add(jm, *cf.methodCodes[k]);
      ReferenceMethod byRefs(rts::RTSConstants::methodRefOf(jm), &codes, &cls.pool, cf.name);
      auto byFile = classFileMethod(cf, k, &cls.pool);
      byFile->codeSymbol.name = "code:" + member.name;

      // The two outputs are compared record for record.
      RecordingCodeDef& a = fileOutput.codeDef;
      RecordingCodeDef& b = modelOutput.codeDef;
      size_t before = a.records.size();
      bool compiledA = true, compiledB = true;
      std::string whyA, whyB;
      try {
        fromFile.context.compileMethod(*byFile);
      } catch (const u::CompilerException& e) {
        compiledA = false;
        whyA = e.what();
      }
      try {
        fromModel.context.compileMethod(byRefs);
      } catch (const u::CompilerException& e) {
        compiledB = false;
        whyB = e.what();
      }
      ASSERT_EQ(compiledA, compiledB);
      EXPECT_EQ(whyA, whyB);
      if (!compiledA) continue;
      ++methods;
      ASSERT_EQ(a.records.size(), b.records.size());
      for (size_t r = before; r < a.records.size(); ++r) {
        EXPECT_EQ(a.records[r].bytes, b.records[r].bytes) << "record " << r;
        EXPECT_EQ(a.records[r].fixups, b.records[r].fixups) << "record " << r;
        EXPECT_EQ(a.records[r].flag, b.records[r].flag);
        EXPECT_EQ(a.records[r].range, b.records[r].range);
        EXPECT_EQ(a.records[r].alignment, b.records[r].alignment);
      }
      if (a.records.size() - before > 1) ++withData;
      if (a.records[before].range >= 0) ++withCatch;
    }
    EXPECT_EQ(fileOutput.codeDef.calls, modelOutput.codeDef.calls);
    rts::RTSConstants::setCurrent(nullptr);
  }
  EXPECT_GE(methods, 100);
  EXPECT_GE(withData, 10);
  EXPECT_GE(withCatch, 10);
}

// Where the driver's code definitions receive other symbols than the
// harness's path names, by design. Each form, the methods of the corpus it
// shows in, and whether the bytes differ too (the harness's path is then
// compiled in the driver's form, its runtime data's addresses loaded whole)
// or only the symbol (compared by what it names).
struct SymbolForm {
  const char* code;
  const char* harness;
  const char* driver;
  const char* reason;
  bool bytesDiffer;
  std::set<std::string> methods;
};
const SymbolForm kSymbolForms[] = {
    {"runtime data words (the sign-flip masks of fneg and dneg)",
     "a word in the harness's mapping, reached RIP-relative (OFFS32)",
     "the catalogue's data procedure (VR_FLOAT_SIGN_FLIP, VR_DOUBLE_SIGN_FLIP), its address "
     "loaded whole (ADDR64)",
     "the kernel's data lie in its image, beyond a 32-bit displacement from run-time code",
     true,
     {"Arith.dneg", "Arith.fneg"}},
    {"catch types (TDINDEX32 in the catch table)",
     "the class named in the harness's constant pool",
     "the class's type descriptor: the kernel's, or the absent descriptor the class writes for a "
     "class the compiler knows only by name",
     "type indices are the kernel's, given when it places the code",
     false,
     {"Exc.afterCatchInLoop", "Exc.bySupertype", "Exc.byThrowable", "Exc.byType",
      "Exc.finallyOverrides", "Exc.inLoop", "Exc.lockedCatching", "Exc.nestedCatch",
      "Exc.notCaught", "Exc.rethrown", "Exc.throwNull", "Handlers.byType", "Handlers.inLoop"}},
    {"string literals (ldc of a String)",
     "a slot of the harness's literal table",
     "a slot of a table of the method holding the literals' string symbols",
     "the kernel makes the strings when it places the code; the slot numbers are the table's "
     "(compared with the slots' displacements cleared)",
     false,
     {"Flow.nullTests", "Flow.refCompare", "Flow.stringConstant"}},
    {"the class object of a static synchronized method",
     "the harness's class-object slot",
     "the class's type descriptor, whose first word is the class object",
     "the class object is the kernel's",
     false,
     {"Exc.locked", "Exc.lockedCatching", "Exc.lockedDouble", "Exc.lockedLong", "Exc.lockedVoid",
      "Handlers.locked"}},
};

// The code definitions the runtime interface installs into.
enum class CodeDefs { RECORDING, DRIVER };

// The environment each code definition is installed from: the recording one
// from the harness's, with the intrinsic prepass; the driver's from the
// tier's, the object model ready and runtime data reached through the
// kernel's symbols.
struct Forms {
  bool modelReady;
  bool farRuntimeData;
  // String literals are slots of a table the kernel fills, numbered its way.
  bool kernelLiterals;
};
Forms formsOf(CodeDefs defs) {
  return defs == CodeDefs::DRIVER ? Forms{true, true, true} : Forms{false, false, false};
}

// The method with its string-literal slots' displacements cleared: the
// slot numbers are the literal table's.
InstalledMethod withoutLiteralSlots(InstalledMethod m) {
  for (const std::string& fixup : m.code.fixups) {
    if (!fixup.ends_with(" stringLiterals")) continue;
    size_t at = std::stoul(fixup.substr(0, fixup.find(' ')));
    for (size_t i = at; i < at + 4 && i < m.code.bytes.size(); ++i) m.code.bytes[i] = 0;
  }
  return m;
}

// The harness path's installation of each static method of `cls` that it
// compiles, by name.
std::map<std::string, InstalledMethod> harnessPath(ClassUnderTest& cls, const Forms& forms) {
  PlacingOutput output(cls.cf.name);
  Backend harness(&cls.pool, nullptr, Lowering::AMD64, &output);
  harness.environment.platform.modelReady = forms.modelReady;
  harness.environment.farRuntimeData = forms.farRuntimeData;
  std::map<std::string, InstalledMethod> out;
  const auto& cf = cls.cf;
  for (size_t k = 0; k < cf.methods.size(); ++k) {
    if ((cf.methods[k].access & 0x0008) == 0 || !cf.methodCodes[k]) continue;
    auto m = classFileMethod(cf, k, &cls.pool);
    m->codeSymbol.name = "code:" + cf.methods[k].name;
    bool compiled = true;
    try {
      harness.context.compileMethod(*m);
    } catch (const u::CompilerException&) {
      compiled = false;  // not handled by the generator yet
    }
    size_t before = output.methods.size();
    output.finishMethod(compiled);
    if (output.methods.size() > before) {
      out[cf.methods[k].name + cf.methods[k].descriptor] = output.methods.back();
    }
  }
  return out;
}

// The corpus class's methods as the recording code definition receives
// them: described through their references, compiled by the production
// components and installed by the runtime interface.
std::vector<InstalledMethod> recordingPath(ClassUnderTest& cls, const Forms& forms) {
  const auto& cf = cls.cf;
  qjit::testing::ModelFixture f;
  {
    auto builder = f.cls(cf.name);
    for (const auto& member : cf.methods) {
      builder.method(member.name, member.descriptor, member.access);
    }
  }
  rts::ReferenceCache cache;
  rts::RTSConstants::setCurrent(&cache);
  ParsedCodes codes;
  InstallingOutput output;
  output.cls = cf.name;
  Backend backend(&cls.pool, nullptr, Lowering::AMD64, &output);
  backend.environment.platform.modelReady = forms.modelReady;
  backend.environment.farRuntimeData = forms.farRuntimeData;
  std::vector<InstalledMethod> out;
  for (size_t k = 0; k < cf.methods.size(); ++k) {
    const auto& member = cf.methods[k];
    if ((member.access & 0x0008) == 0 || !cf.methodCodes[k]) continue;
    fe::JMethod* jm = f.method(cf.name, member.name, member.descriptor);
    codes.add(jm, *cf.methodCodes[k]);
    ReferenceMethod byRefs(rts::RTSConstants::methodRefOf(jm), &codes, &cls.pool, cf.name);
    size_t first = output.codeDef.records.size();
    try {
      backend.context.compileMethod(byRefs);
    } catch (const u::CompilerException&) {
      output.codeDef.records.resize(first);
      output.tableNames.clear();
      continue;
    }
    out.push_back(output.method(first));
  }
  rts::RTSConstants::setCurrent(nullptr);
  return out;
}

// The class requested from the driver, every method compiled by the
// built-in tier into the driver's code definitions.
std::vector<InstalledMethod> driverPath(ClassUnderTest& cls) {
  BuiltInTierScope tier;
  qjit::testing::KernelRequest r;
  std::string outcome = requestClass(r, cls.cf.name, classesDir(), QVM_BOOT_CLASSES);
  EXPECT_EQ(outcome, "ok") << r.output.text();
  return ReceivedCode(r, cls.cf.name).methods;
}

class RuntimeInterfaceEndToEnd : public ::testing::TestWithParam<CodeDefs> {};

TEST_P(RuntimeInterfaceEndToEnd, EveryMethodIsTheHarnessPathsCodeButForTheListedSymbolForms) {
  // The kernel's catalogue names, which the driver finds by name.
  ASSERT_NE(qkrn_rtsProcName(1), nullptr);
  const Forms forms = formsOf(GetParam());
  std::set<std::string> shown[std::size(kSymbolForms)];  // per form, its methods
  int methods = 0;
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    ClassUnderTest cls(name);
    auto expected = harnessPath(cls, forms);
    auto ownForm = harnessPath(cls, formsOf(CodeDefs::RECORDING));
    std::vector<InstalledMethod> installed =
        GetParam() == CodeDefs::DRIVER ? driverPath(cls) : recordingPath(cls, forms);
    if (forms.kernelLiterals) {
      for (auto& m : installed) m = withoutLiteralSlots(m);
      for (auto& [method, m] : expected) m = withoutLiteralSlots(m);
      for (auto& [method, m] : ownForm) m = withoutLiteralSlots(m);
    }
    std::multiset<InstalledMethod> left(installed.begin(), installed.end());
    for (const auto& [method, code] : expected) {
      SCOPED_TRACE(method);
      ++methods;
      std::string qualified = std::string(name) + "." + method.substr(0, method.find('('));
      auto found = left.find(code);
      EXPECT_NE(found, left.end()) << "not installed: " << code;
      if (found != left.end()) left.erase(found);
      // The forms the method shows: its bytes differ from the harness's
      // own form only through runtime data words; the others are symbols
      // of its code and tables.
      auto own = ownForm.find(method);
      if (own != ownForm.end() && own->second.code.bytes != code.code.bytes) {
        shown[0].insert(qualified);
      }
      for (const Placed& table : code.tables) {
        for (const std::string& fixup : table.fixups) {
          if (fixup.find(" type:") != std::string::npos) shown[1].insert(qualified);
        }
      }
      for (const std::string& fixup : code.code.fixups) {
        if (fixup.ends_with(" stringLiterals")) shown[2].insert(qualified);
        if (fixup.find(" type:") != std::string::npos) shown[3].insert(qualified);
      }
    }
    // The driver's request compiles the instance methods too; the recording
    // path installs exactly the harness's methods.
    if (GetParam() == CodeDefs::RECORDING) {
      EXPECT_TRUE(left.empty());
    }
  }
  EXPECT_GE(methods, 100);
  // The recording path's environment is the harness's: its symbols are the
  // harness's own. The driver's shows each listed form in its methods.
  if (GetParam() == CodeDefs::RECORDING) return;
  for (size_t i = 0; i < std::size(kSymbolForms); ++i) {
    SCOPED_TRACE(kSymbolForms[i].code);
    EXPECT_EQ(shown[i], kSymbolForms[i].methods);
  }
}

INSTANTIATE_TEST_SUITE_P(CodeDefinitions, RuntimeInterfaceEndToEnd,
                         ::testing::Values(CodeDefs::RECORDING, CodeDefs::DRIVER),
                         [](const ::testing::TestParamInfo<CodeDefs>& info) {
                           return info.param == CodeDefs::DRIVER ? std::string("Driver")
                                                                 : std::string("Recording");
                         });

}  // namespace
}  // namespace qjit::codegen_testing
