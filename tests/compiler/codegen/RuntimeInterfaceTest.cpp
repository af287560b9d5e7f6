// The corpus through the runtime interface: each static method of the corpus
// classes, loaded into the compiler's object model, is described to the code
// generator through its MethodRef, the TypeRefs of its signature and its
// MethodCodeRef, compiled by the production components and installed with
// installCode/installDataObject into a recording code definition. The bytes,
// fixups and data records equal those of the same method described from the
// class file (the descriptor the standalone harness runs against java).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/MethodCodeRef.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/u/ParsedAttribute.h"
#include "tests/compiler/codegen/ProductionBackend.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::codegen_testing {
namespace {

using qkrn::assembler::Symbol;
using qkrn::assembler::bytes::Segment;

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
    rts::CodeInstall::installDataObject(data, codeDef);
  }
  std::string describe(const CodeGenMethod& m) override { return m.qualifiedName(); }
  RecordingCodeDef codeDef;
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
  for (const char* name : {"Arith", "Flow", "Exc", "Handlers", "Spin"}) {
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

}  // namespace
}  // namespace qjit::codegen_testing
