// Test fixtures of the method code generator: a host target platform, a
// code-generation environment whose runtime entries carry the catalogue's
// conventions, methods and constant pools over javac-built class files, a
// call lowering that records its runtime calls (each leaves an int3 in the
// code, so listings show where it is), and a visitor that marks every
// instruction start and leaves one nop per instruction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/ByteEmitter.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/MethodCodeGenerator.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/BytecodeLabels.h"
#include "tests/compiler/codegen/Javap.h"
#include "tests/compiler/testing/ClassFileCopy.h"

namespace qjit::codegen_testing {

using namespace qjit::be386;  // NOLINT: the fixtures speak the back end's vocabulary
using qkrn::assembler::Symbol;
using qkrn::assembler::md::GPR;

// A runtime-check emitter that refuses every operation with "not
// implemented feature " and the operation's name: the method-level tests and
// the harness's unlinked mode compile methods without fields, objects or
// arrays, and a method that needs one ends its compilation with that
// internal error (the tests of the context's failure paths rely on it).
class RefusingRuntimeCheckEmitter final : public RuntimeCheckEmitter {
 public:
  explicit RefusingRuntimeCheckEmitter(const CodeGenEnvironment& environment)
      : RuntimeCheckEmitter(environment, u::Architecture::AMD64) {}
  void getField(int32_t) override { refuse("getField"); }
  void putField(int32_t) override { refuse("putField"); }
  void getStatic(int32_t) override { refuse("getStatic"); }
  void putStatic(int32_t) override { refuse("putStatic"); }
  void arrayLoad(TypeKind) override { refuse("arrayLoad"); }
  void arrayStore(TypeKind) override { refuse("arrayStore"); }
  void arrayLength() override { refuse("arrayLength"); }
  void newObject(int32_t) override { refuse("newObject"); }
  void newPrimitiveArray(TypeKind) override { refuse("newPrimitiveArray"); }
  void newReferenceArray(int32_t) override { refuse("newReferenceArray"); }
  void newMultiArray(int32_t, int32_t) override { refuse("newMultiArray"); }
  void instanceOf(int32_t) override { refuse("instanceOf"); }
  void checkCast(int32_t) override { refuse("checkCast"); }
  void classConstant(int32_t) override { refuse("classConstant"); }
  void initialisationCheck() override { refuse("initialisationCheck"); }

 private:
  [[noreturn]] static void refuse(const char* operation) {
    u::ErrorUtil::notImplemented(operation);
  }
};

// A symbol known by its name.
class NamedSymbol final : public Symbol {
 public:
  explicit NamedSymbol(std::string name) : name(std::move(name)) {}
  std::string toString() const override { return name; }
  std::string name;
};

class NamedTarget final : public CallTarget {
 public:
  explicit NamedTarget(std::string name, CallTargetKind kind = CallTargetKind::DIRECT)
      : symbol(name), kind(kind) {}
  CallTargetKind callTargetKind() const override { return kind; }
  std::string toString() const override { return symbol.name; }
  Symbol* asmSymbol() const override { return const_cast<NamedSymbol*>(&symbol); }
  NamedSymbol symbol;
  CallTargetKind kind;
};

class HostPlatform final : public u::TargetPlatform {
 public:
  bool outputToMemory() override { return true; }
  fe::Name readIntOption(const u::IntOption&) override { return fe::Name(); }
  bool readBoolOption(const u::BoolOption&) override { return false; }
  bool objectModelReady() override { return modelReady; }
  bool offFlag() override { return false; }
  bool modelReady = false;
};

class TestEnvironment final : public CodeGenEnvironment {
 public:
  u::TargetPlatform& targetPlatform() const override { return platform; }
  // A runtime data word in the harness's mapping, reached RIP-relative; with
  // `farRuntimeData` its address is loaded whole, as the code reaches the
  // kernel's own data words.
  const CallTarget& runtimeData(int32_t number) const override {
    auto& slot = data[number];
    if (!slot) {
      slot = std::make_unique<NamedTarget>(
          "runtimeData" + std::to_string(number),
          farRuntimeData ? CallTargetKind::FAR : CallTargetKind::DIRECT);
    }
    return *slot;
  }
  // The catalogue's convention of the entry's procedure.
  CallingConvention runtimeEntryConvention(RuntimeEntry entry) const override {
    auto known = conventions.find(entry);
    if (known != conventions.end()) return known->second;
    for (int32_t n = 1; n <= rts::RTSProcTable::LAST; ++n) {
      const rts::RTSProcDesc& d = rts::RTSProcTable::entries(n);
      if (d.name != nameOf(entry)) continue;
      CallingConvention c = rts::RTSConstants::callingConventions[static_cast<size_t>(
          fe::RuntimeProcMethod::conventionOf(d.convention))];
      conventions.emplace(entry, c);
      return c;
    }
    throw std::runtime_error("no catalogue entry " + std::string(nameOf(entry)));
  }
  // The entry's code as the symbol "stub:<entry>".
  const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const override {
    auto& slot = targets[entry];
    if (!slot) slot = std::make_unique<NamedTarget>("stub:" + std::string(nameOf(entry)));
    return *slot;
  }
  int32_t builtInFieldOffset(int32_t field) const override { return field; }
  // The method-level tests allocate no arrays: an internal error naming the
  // kind.
  const CallTarget& primitiveArrayClass(TypeKind kind) const override {
    u::ErrorUtil::shouldNotReachHereInfo("No array class for " + std::string(nameOf(kind)));
  }
  mutable HostPlatform platform;
  bool farRuntimeData = false;
  mutable std::map<int32_t, std::unique_ptr<NamedTarget>> data;
  mutable std::map<RuntimeEntry, CallingConvention> conventions;
  mutable std::map<RuntimeEntry, std::unique_ptr<NamedTarget>> targets;
};

// Records every runtime call as "<entry>(<operands>)" and leaves an int3.
class RecordingCallLowering final : public CallLowering {
 public:
  explicit RecordingCallLowering(const CodeGenEnvironment& environment)
      : CallLowering(environment, u::Architecture::AMD64) {}
  void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) override {
    std::string s(nameOf(entry));
    s += "(";
    for (size_t i = 0; i < operands.size(); ++i) {
      // Appended piece by piece: GCC 12 at -O3 warns about the temporary of
      // a concatenation here.
      if (i != 0) s += ",";
      s += operands[i].toString();
    }
    log.push_back(s + ")");
    codeEmitter()->db(0xCC);  // int3
  }
  void emitFatalError(std::string_view text) override {
    log.push_back("fatal " + std::string(text));
    codeEmitter()->db(0xCC);  // int3
  }
  void setLiveRegisters(std::span<const GPR> registers) override {
    log.push_back("live " + std::to_string(registers.size()));
  }
  void clearLiveRegisters() override { log.push_back("live 0"); }
  // Keeps the caller's stack pointer in RBX, as the x86-64 lowering does.
  GPR prepareNativeCall(const CodeGenMethod&, GPR) override {
    log.push_back("prepareNativeCall");
    codeEmitter()->mov(GPR::RBX, GPR::RSP);
    return GPR::RBX;
  }
  GPR forwardIncomingArguments(const CodeGenMethod&) override {
    log.push_back("forwardIncomingArguments");
    codeEmitter()->mov(GPR::RBX, GPR::RSP);
    return GPR::RBX;
  }
  std::vector<std::string> log;
};

// Binds the label of every instruction start, leaves one nop per
// instruction, and records the instructions' positions.
class MarkingVisitor final : public BytecodeCodeVisitor {
 public:
  explicit MarkingVisitor(const CodeGenEnvironment& environment)
      : BytecodeCodeVisitor(environment, u::Architecture::AMD64) {}
  void beginInstruction(int32_t position) override {
    record()->labels()->markHere(position);
    starts.push_back(position);
    codeEmitter()->db(0x90);  // nop
  }
  void monitorEnter() override {}
  void iinc(int32_t, int32_t) override {}
  void fieldAccess(int32_t, fe_jbc::FieldAccessKind) override {}
  void invoke(int32_t, fe_jbc::InvokeKind) override {}
  void stackOp(const fe_jbc::Opcode&) override {}
  void ifZero(fe_jbc::BranchCondition, int32_t, int32_t) override {}
  void convert(fe_jbc::ConversionOpcode) override {}
  void patchedInstruction(const fe_jbc::PatchedInstruction&) override {}
  void arrayLoad(TypeKind) override {}
  void pushConstant(TypeKind, int32_t) override {}
  void returnValue(TypeKind, bool) override {}
  void tableSwitch(std::span<const int32_t>) override {}
  void monitorExit() override {}
  void loadConstant(int32_t) override {}
  void newMultiArray(int32_t, int32_t) override {}
  void ifCompare(fe_jbc::BranchCondition, int32_t, int32_t) override {}
  void arrayStore(TypeKind) override {}
  void loadLocal(TypeKind, int32_t) override {}
  void lookupSwitch(std::span<const int32_t>) override {}
  void throwException() override {}
  void newObject(int32_t) override {}
  void jump(int32_t, int32_t) override {}
  void newPrimitiveArray(TypeKind) override {}
  void storeLocal(TypeKind, int32_t) override {}
  void arrayLength() override {}
  void instanceOf(int32_t) override {}
  void arithmetic(TypeKind, int32_t) override {}
  void nop() override {}
  void checkCast(int32_t) override {}
  void newObjectArray(int32_t) override {}
  void jsr(int32_t) override {}
  void ret(int32_t) override {}

  std::vector<int32_t> starts;
};

// A class reference: its state and the symbol of its descriptor.
class ClassReference final : public ConstantPoolReference {
 public:
  ClassReference(int32_t state, std::string name) : state_(state), symbol(std::move(name)) {}
  int32_t state() const override { return state_; }
  BackendMethod* targetMethod() const override { return nullptr; }
  Symbol* classDescriptor() const override { return const_cast<NamedSymbol*>(&symbol); }
  int32_t state_;
  NamedSymbol symbol;
};

// The constant pool of a test class file. Class entries resolve at compile
// time (state 1) unless the test gives their name another state.
class ClassFilePool : public fe_jbc::ConstantPoolView {
 public:
  explicit ClassFilePool(const qjit::testing::ClassFile& cf) : cf_(cf) {}
  // An index outside the pool (unverified code) fails as the compiler's
  // internal error, as the front end's pool does.
  const qjit::testing::ClassFileConstant& at(int32_t i) const {
    if (i <= 0 || static_cast<size_t>(i) >= cf_.pool.size()) {
      throw u::InternalError("Bad constant pool index " + std::to_string(i));
    }
    return cf_.pool[static_cast<size_t>(i)];
  }
  std::string className(int32_t i) const { return at(at(i).index1).utf8; }

  double doubleValue(int32_t i) override { return at(i).doubleValue; }
  float floatValue(int32_t i) override { return at(i).floatValue; }
  int32_t intValue(int32_t i) override { return at(i).intValue; }
  int64_t longValue(int32_t i) override { return at(i).longValue; }
  ConstantPoolReference* classRef(int32_t i) override {
    std::string name = className(i);
    auto& r = refs_[name];
    if (!r) {
      auto s = states.find(name);
      r = std::make_unique<ClassReference>(s == states.end() ? 1 : s->second, name);
    }
    return r.get();
  }
  fe_jbc::ConstantPoolTag tag(int32_t i) override {
    return static_cast<fe_jbc::ConstantPoolTag>(at(i).tag);
  }
  const StringValue* stringValue(int32_t) override { return nullptr; }
  int32_t specialMethodKind(int32_t) override { return 0; }
  SymbolObject* fieldOwnerSymbol(int32_t) override { return nullptr; }
  TypeKind fieldType(int32_t i) override {
    return typeOfDescriptor(text(descriptorIndex(nameAndTypeIndex(i))).text().data[0]);
  }
  fe::Name text(int32_t i) override { return fe::NameTable::intern(at(i).utf8); }
  ConstantPoolReference* fieldRef(int32_t, fe_jbc::FieldAccessKind) override { return nullptr; }
  ConstantPoolReference* methodRef(int32_t, fe_jbc::InvokeKind) override { return nullptr; }
  int32_t classIndex(int32_t i) override { return at(i).index1; }
  SymbolObject* methodSymbol(int32_t) override { return nullptr; }
  int32_t nameAndTypeIndex(int32_t i) override { return at(i).index2; }
  int32_t descriptorIndex(int32_t i) override { return at(i).index1; }
  int32_t stringIndex(int32_t i) override { return at(i).index1; }

  std::map<std::string, int32_t> states;

 private:
  const qjit::testing::ClassFile& cf_;
  std::map<std::string, std::unique_ptr<ClassReference>> refs_;
};

// The Code attribute of a test class file's method.
class AttributeCode final : public MethodCode {
 public:
  explicit AttributeCode(const qjit::testing::CodeAttribute& a) : a_(a) {}
  std::span<const uint8_t> code() const override { return a_.code; }
  int32_t codeLength() const override { return static_cast<int32_t>(a_.code.size()); }
  int32_t maxStack() const override { return a_.maxStack; }
  int32_t maxLocals() const override { return a_.maxLocals; }
  int32_t handlerCount() const override { return static_cast<int32_t>(a_.exceptionTable.size()); }
  int32_t handlerStart(int32_t i) const override { return entry(i).startPc; }
  int32_t handlerEnd(int32_t i) const override { return entry(i).endPc; }
  int32_t handlerPc(int32_t i) const override { return entry(i).handlerPc; }
  int32_t handlerCatchIndex(int32_t i) const override { return entry(i).catchType; }

 private:
  const qjit::testing::ExceptionTableEntry& entry(int32_t i) const {
    return a_.exceptionTable.at(static_cast<size_t>(i));
  }
  const qjit::testing::CodeAttribute& a_;
};

// A method descriptor: a class-file method, or one a test describes.
class TestMethod final : public CodeGenMethod {
 public:
  TestMethod(CallingConvention convention, bool isStatic, std::string_view descriptor)
      : signature(convention, isStatic, descriptor), static_(isStatic) {}

  CallingConvention callingConvention() const override { return signature.callingConvention(); }
  TypeKind parameterKind(int32_t i) const override { return signature.parameterKind(i); }
  int32_t parameterCount() const override { return signature.parameterCount(); }
  TypeKind resultKind() const override { return signature.resultKind(); }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return static_; }
  bool isConstructor() const override { return false; }
  bool isVariadic() const override { return false; }
  // Without a body: the parameters' slots.
  int32_t localCount() const override {
    if (body) return body->maxLocals();
    int32_t n = 0;
    for (int32_t i = 0; i < parameterCount(); ++i) n += slots(parameterKind(i));
    return n;
  }
  int32_t maxStack() const override { return body ? body->maxStack() : 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  Symbol* codeSegmentSymbol() const override { return const_cast<NamedSymbol*>(&codeSymbol); }
  std::string qualifiedName() const override { return name; }
  bool isSynchronized() const override { return synchronized; }
  bool isNative() const override { return native; }
  bool isReplaceable() const override { return replaceable; }
  const MethodCode* bodyView() const override { return body.get(); }
  fe_jbc::ConstantPoolView* constantPool() const override { return pool; }
  const CallTarget* classObjectSlot() const override { return &classObject; }
  const CallTarget* ownerTypeDescriptor() const override { return &typeDescriptor; }
  int32_t nativeLinkOffset() const override { return 0x130 + 8 * 3; }
  const CodeGenMethod* replacementTarget() const override { return replacement; }
  bool hasExtraReceiver() const override { return extraReceiver; }
  bool needsInitialisationCheck() const override { return initialisationCheck; }
  bool takesDialect() const override { return dialect; }

  SignatureParser signature;
  bool static_;
  std::string name = "Test.method";
  bool synchronized = false, native = false, replaceable = false, extraReceiver = false;
  bool initialisationCheck = false;
  // A described method may stand for one of a class with the dialect.
  bool dialect = true;
  std::unique_ptr<MethodCode> body;
  fe_jbc::ConstantPoolView* pool = nullptr;
  const CodeGenMethod* replacement = nullptr;
  NamedSymbol codeSymbol{"code"};
  NamedTarget classObject{"classObject"};
  NamedTarget typeDescriptor{"typeDescriptor"};
};

// A method of a class file as the generator sees it.
inline std::unique_ptr<TestMethod> classFileMethod(const qjit::testing::ClassFile& cf, size_t k,
                                                   fe_jbc::ConstantPoolView* pool) {
  const auto& member = cf.methods.at(k);
  bool isStatic = (member.access & 0x0008) != 0;
  auto m = std::make_unique<TestMethod>(CallingConvention::MANAGED, isStatic, member.descriptor);
  m->name = cf.name + "." + member.name;
  m->synchronized = (member.access & 0x0020) != 0;
  m->native = (member.access & 0x0100) != 0;
  // The class files compiled here are program classes, which take none of
  // the dialect's annotations.
  m->dialect = false;
  if (cf.methodCodes.at(k)) m->body = std::make_unique<AttributeCode>(*cf.methodCodes.at(k));
  m->pool = pool;
  return m;
}

// A context factory whose contexts hold the component set that `build`
// registers (the tests' sets: recording or refusing components in place of
// some of the target's).
class ComponentSetFactory final : public fe_jbc::ContextFactory {
 public:
  using Build = std::function<void(fe_jbc::ClassContext& context)>;
  explicit ComponentSetFactory(Build build)
      : ContextFactory(nullptr, nullptr), build_(std::move(build)) {}

 protected:
  void registerComponents(fe_jbc::ClassContext& context) override { build_(context); }

 private:
  Build build_;
};

// One back-end context over a byte emitter: code emitter, frame, thread
// register, recording call lowering, marking visitor and the generator.
struct GeneratorContext {
  GeneratorContext()
      : emitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64), 300),
        context(environment, emitter) {
    auto ce = std::make_unique<Amd64CodeEmitter>(environment, &emitter);
    code = ce.get();
    context.registerComponent<CodeEmitter>("CodeEmitter", std::move(ce));
    context.registerComponent<ThreadRegisterProvider>(
        "ThreadRegisterProvider",
        std::make_unique<Amd64ThreadRegisterProvider>(environment, u::Architecture::AMD64));
    context.registerComponent<EpilogueEmitter>(
        "EpilogueEmitter", std::make_unique<Amd64EpilogueEmitter>(
                               environment, u::Architecture::AMD64, u::TargetOS::LINUX, 5120,
                               VarArgNumbers{24, 0, 4, 8, 16}));
    auto cl = std::make_unique<RecordingCallLowering>(environment);
    calls = cl.get();
    context.registerComponent<CallLowering>("CallLowering", std::move(cl));
    context.registerComponent<RuntimeCheckEmitter>(
        "RuntimeCheckEmitter", std::make_unique<RefusingRuntimeCheckEmitter>(environment));
    context.registerComponent<MetaAccessEmitter>(
        "MetaAccessEmitter", std::make_unique<Amd64MetaAccessEmitter>(environment));
    context.registerComponent<OperationEmitter>(
        "OperationEmitter", std::make_unique<Amd64OperationEmitter>(environment));
    auto v = std::make_unique<MarkingVisitor>(environment);
    visitor = v.get();
    context.registerComponent<BytecodeCodeVisitor>("BytecodeCodeVisitor", std::move(v));
    auto g = std::make_unique<Amd64MethodCodeGenerator>(environment, u::Architecture::AMD64);
    generator = g.get();
    context.registerComponent<MethodCodeGenerator>("MethodCodeGenerator", std::move(g));
    context.initComponents();
  }

  // Compiles the method; answers the record (kept until the next compile).
  MethodCompilationRecord& compile(const CodeGenMethod& m) {
    record = std::make_unique<MethodCompilationRecord>(m);
    calls->log.clear();
    visitor->starts.clear();
    context.beginMethod(*record);
    return generator->generate();
  }
  // The code bytes with the labels resolved.
  std::vector<uint8_t> bytes() {
    emitter.getSegment()->resolveFixups(false);
    auto s = emitter.getSegment()->bytes();
    return {s.begin(), s.end()};
  }

  TestEnvironment environment;
  qkrn::assembler::bytes::ByteEmitter emitter;
  fe_jbc::ClassContext context;
  CodeEmitter* code = nullptr;
  RecordingCallLowering* calls = nullptr;
  MarkingVisitor* visitor = nullptr;
  MethodCodeGenerator* generator = nullptr;
  std::unique_ptr<MethodCompilationRecord> record;
};

}  // namespace qjit::codegen_testing
