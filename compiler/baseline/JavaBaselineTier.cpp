#include "compiler/baseline/JavaBaselineTier.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/baseline/AbstractBaseline.h"
#include "compiler/baseline/BaselineRunner.h"
#include "compiler/baseline/BaselineSupport.h"
#include "compiler/baseline/CP_impl.h"
#include "compiler/baseline/JavaBaselineBridge.h"
#include "compiler/be_386/AnonymousDataObject.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/LineTables.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/RuntimeProcMethod.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/MethodCodeRef.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/u/Backend.h"

namespace qjit::baseline {

namespace {

using be386::CallingConvention;
using be386::CallTarget;
using be386::CallTargetKind;
using be386::RuntimeEntry;
using be386::TypeKind;
using qkrn::assembler::Symbol;

// A symbol of the catalogue's runtime procedure `proc`.
class RuntimeSymbol final : public Symbol {
 public:
  RuntimeSymbol(int32_t proc, std::string name) : proc(proc), name(std::move(name)) {}
  std::string toString() const override { return name; }
  int32_t proc;
  std::string name;
};

class SymbolTarget final : public CallTarget {
 public:
  explicit SymbolTarget(std::unique_ptr<Symbol> symbol,
                        CallTargetKind kind = CallTargetKind::DIRECT)
      : symbol_(std::move(symbol)), kind_(kind) {}
  CallTargetKind callTargetKind() const override { return kind_; }
  std::string toString() const override { return symbol_->toString(); }
  Symbol* asmSymbol() const override { return symbol_.get(); }

 private:
  std::unique_ptr<Symbol> symbol_;
  CallTargetKind kind_;
};

// The environment of the generated code: the kernel's runtime catalogue
// gives each runtime entry its convention and its procedure symbol.
class TierEnvironment final : public be386::CodeGenEnvironment {
 public:
  // The runtime constants' target platform, the driver's.
  u::TargetPlatform& targetPlatform() const override {
    return rts::RTSConstants::instance().platform();
  }
  // A runtime data word is the kernel's data procedure of the catalogue; it
  // lives in the kernel's image, beyond the reach of a 32-bit displacement
  // from run-time code, so its address is loaded whole.
  const CallTarget& runtimeData(int32_t number) const override {
    auto& slot = data_[number];
    if (!slot) {
      const std::string_view name = be386::CodeGenEnvironment::runtimeDataProcedure(number);
      int32_t proc = 0;
      for (int32_t p = 1; p < rts::RTSProcTable::COUNT && !name.empty(); ++p) {
        if (rts::RTSProcTable::entries(p).name == name) proc = p;
      }
      if (proc == 0) u::ErrorUtil::notImplemented("runtime data word " + std::to_string(number));
      slot = std::make_unique<SymbolTarget>(
          std::make_unique<RuntimeSymbol>(proc, std::string(name)), CallTargetKind::FAR);
    }
    return *slot;
  }
  CallingConvention runtimeEntryConvention(RuntimeEntry entry) const override {
    const rts::RTSProcDesc& d = rts::RTSProcTable::entries(procOf(entry));
    return rts::RTSConstants::callingConventions[static_cast<size_t>(
        fe::RuntimeProcMethod::conventionOf(d.convention))];
  }
  const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const override {
    auto& slot = targets_[entry];
    if (!slot) {
      slot = std::make_unique<SymbolTarget>(
          std::make_unique<RuntimeSymbol>(procOf(entry), std::string(be386::nameOf(entry))));
    }
    return *slot;
  }
  int32_t builtInFieldOffset(int32_t field) const override {
    return BaselineSupport::builtInFieldOffset(field);
  }
  // What `newarray` names to VR_NEW_PRIMARRAY: the element type's built-in
  // descriptor (the allocator forms the array's header from the element
  // descriptor and one dimension). Built-in types live in the kernel's
  // image, beyond the reach of a 32-bit displacement from run-time code:
  // the address is loaded whole.
  const CallTarget& primitiveArrayClass(TypeKind kind) const override {
    auto& slot = arrays_[kind];
    if (!slot) {
      fe::JClass* element = fe::pcO::classForForm(primitiveType(kind));
      u::Assert::check(element != nullptr, "src/baseline/JavaBaselineTier", 120);
      slot = std::make_unique<ObjectTarget>(element->moduleObject(),
                                            "typeDescriptor:" + std::string(be386::nameOf(kind)),
                                            CallTargetKind::FAR);
    }
    return *slot;
  }
  const be386::CodeGenClass* currentClass() const override { return current_; }
  // A new class: the symbols of the request's objects made for the last
  // one are dropped with it.
  void setCurrentClass(const be386::CodeGenClass* cls) {
    current_ = cls;
    arrays_.clear();
  }

 private:
  static int32_t procOf(RuntimeEntry entry) { return rts::RTSConstants::instance().procOf(entry); }
  static fe::IRType* primitiveType(TypeKind kind) {
    switch (kind) {
      case TypeKind::BOOLEAN:
        return fe::pcK::booleanType();
      case TypeKind::BYTE:
        return fe::pcK::byteType();
      case TypeKind::CHAR:
        return fe::pcK::charType();
      case TypeKind::SHORT:
        return fe::pcK::shortType();
      case TypeKind::INT:
        return fe::pcK::intType();
      case TypeKind::LONG:
        return fe::pcK::longType();
      case TypeKind::FLOAT:
        return fe::pcK::floatType();
      case TypeKind::DOUBLE:
        return fe::pcK::doubleType();
      default:
        u::ErrorUtil::shouldNotReachHereInfo("No array class for " +
                                             std::string(be386::nameOf(kind)));
    }
  }
  mutable std::map<TypeKind, std::unique_ptr<ObjectTarget>> arrays_;
  mutable std::map<int32_t, std::unique_ptr<SymbolTarget>> data_;
  mutable std::map<RuntimeEntry, std::unique_ptr<SymbolTarget>> targets_;
  const be386::CodeGenClass* current_ = nullptr;
};

// The tier's code generator of the class being compiled: the Code
// attributes of the class file's methods, and the operand values of its
// Class entries (catch types) through its bridge, the tier's constant-pool
// context, which it owns.
class ClassFileCodes final : public rts::BaselineCodeGen {
 public:
  // The tier makes and recodes no operands of its own (its constant-pool
  // answers are operand values), so the operand code of its state is 0.
  int32_t currentCode() const override { return 0; }
  const u::ParsedCode* codeAttribute(fe::JMethod* method) override {
    return VZC::parsedCodeOf(method);
  }
  rts::OperandValue* constantValue(int32_t index) override {
    return AbstractBaseline::constantValue(bridge_.context(), index);
  }
  CPImplContext& bridge() noexcept { return bridge_; }

 private:
  CPImplContext bridge_{*this};
};

// The request's code definitions as the runtime interface's installation
// sees them: records are the segments made here, numbered in order. The
// catch entry's code range becomes the segment's two boundary sites, which
// put the method in the class's code-segment map.
class CodeDefInstall final : public rts::CodeDefSink {
 public:
  // An object of another class that the code refers to gets the kernel's
  // symbol now (its class's write defines it, or the kernel holds it); the
  // class's own objects get theirs when the class is written.
  static void ensureSymbol(fe::IRObject* object) {
    if (!fe::pcO::isJitToMem() || be::formMem::handler() == nullptr) return;
    if (be::formMem::hasSymbol(object)) return;
    fe::JClass* module = be::opAttrs::currentModule();
    if (module != nullptr && object->ownerNumber == module->number) return;
    // Array types get theirs when a fixup is written.
    if (dynamic_cast<be::ArrayTypeSymbol*>(object) != nullptr) return;
    qkrn::common::jit::CompilerOutputHandler& out = *be::formMem::handler();
    be::formMem::setSymbol(object, object->mode == fe::ob_module
                                       ? out.createGeneratedTypeDescSymbol()
                                       : out.createGeneratedSymbol());
  }

  void beginClass() {
    records_.clear();
    current_ = -1;
    dataObjects_.clear();
    procedures_.clear();
    dataCount_ = 0;
  }
  // The assembler's symbols live for one method's compilation.
  void beginMethod() { dataObjects_.clear(); }
  int32_t newSegmentRecord() override {
    if (current_ < 0) outer_ = be::CodeDef::current();
    records_.push_back(be::CodeDef::newSegmentRecord());
    current_ = static_cast<int32_t>(records_.size()) - 1;
    be::CodeDef::setCurrent(records_.back());
    return current_;
  }
  int32_t currentSegment() const override { return current_; }
  void setCurrentSegment(int32_t record) override {
    current_ = record;
    be::CodeDef::setCurrent(record >= 0 ? records_.at(static_cast<size_t>(record)) : outer_);
  }
  void reserveFixups(int32_t count) override {
    if (count > 0) be::CodeDef::reserveFixups(count);
  }
  void addFixup(const void* target, int64_t addend, int32_t offset, int32_t code) override {
    be::CodeDef::addFixupRecord(static_cast<fe::IRObject*>(const_cast<void*>(target)),
                                static_cast<int32_t>(addend), offset, static_cast<uint8_t>(code));
  }
  void appendCode(std::span<const uint8_t> bytes) override { be::CodeDef::genBytes(bytes); }
  void setSegmentFlag(int8_t flag) override {
    be::CodeDef::setHandlerFlag(be::CodeDef::current(), static_cast<uint8_t>(flag));
  }
  void setSegmentAlignment(int32_t alignment) override {
    be::CodeDef::setAlignment(be::CodeDef::current(), alignment);
  }
  void markCodeRange(int32_t length) override { be::CodeDef::addBoundarySites(length); }
  void buildExceptionSites() override {}
  const void* currentProc() const override { return be::opAttrs::currentProc(); }
  void attachCode(const void* owner) override {
    be::CodeDef::attachCode(static_cast<fe::IRObject*>(const_cast<void*>(owner)),
                            be::CodeDef::current());
  }
  const void* fixupTarget(Symbol* symbol) override {
    if (auto* object = dynamic_cast<ObjectSymbol*>(symbol)) {
      ensureSymbol(object->object);
      return object->object;
    }
    if (auto* entry = dynamic_cast<RuntimeSymbol*>(symbol)) {
      // The procedure is the kernel's: an object of the class that carries
      // only the kernel's symbol of the procedure, never written.
      auto& proc = procedures_[entry->proc];
      // An object file names the procedure by its catalogue name.
      if (proc == nullptr && (!fe::pcO::isJitToMem() || be::formMem::handler() == nullptr)) {
        proc = be::opStd::runtimeEntrySymbol(entry->proc);
      }
      if (proc == nullptr) {
        proc = be::AnonymousDataObject::make();
        be::formMem::setSymbol(proc, be::formMem::handler()->createRTSymbol(entry->proc));
      }
      return proc;
    }
    // Any other symbol names a data segment of the method (its catch table,
    // its switch tables), which may be referred to before it is installed.
    return dataObjectOf(symbol);
  }
  const void* dataObjectOf(Symbol* symbol) override {
    // A data block of the class, written with the class's other objects;
    // its name is the symbol's and its number in the class.
    auto& object = dataObjects_[symbol];
    if (object == nullptr) {
      std::string name = symbol->toString() + "." + std::to_string(dataCount_++);
      object = be::opAttrs::blockSymbol(fe::NameTable::intern(name), 0);
    }
    return object;
  }
  // The block's type is its bytes, as many as its segment holds.
  void setDataLength(const void* dataObject, int32_t length) override {
    static_cast<fe::IRObject*>(const_cast<void*>(dataObject))->type =
        fe::pcK::newFixedArrayOfStd(length);
  }

 private:
  std::vector<be::CodeSegmentDef*> records_;
  int32_t current_ = -1;
  // The code definitions' current segment outside the installation.
  be::CodeSegmentDef* outer_ = nullptr;
  std::map<const Symbol*, fe::IRObject*> dataObjects_;
  std::map<int32_t, fe::IRObject*> procedures_;
  int32_t dataCount_ = 0;
};

class InstallOutput final : public fe_jbc::MethodOutput {
 public:
  explicit InstallOutput(CodeDefInstall& codeDef) : codeDef_(codeDef) {}
  void installCode(const be386::CodeGenMethod&, qkrn::assembler::bytes::Segment& code,
                   bool hasCatchEntry, int32_t catchEntryOffset) override {
    int32_t outer = codeDef_.currentSegment();
    rts::CodeInstall::installCode(code, 0, hasCatchEntry ? catchEntryOffset : -1, codeDef_);
    code_ = codeDef_.currentSegment();
    codeDef_.setCurrentSegment(outer);
  }
  void installDataObject(qkrn::assembler::bytes::Segment& data) override {
    int32_t outer = codeDef_.currentSegment();
    codeDef_.setCurrentSegment(code_);
    rts::CodeInstall::installDataObject(data, codeDef_);
    codeDef_.setCurrentSegment(outer);
  }
  // The method's line record: its sites from the Code attribute's
  // LineNumberTables (all of them, in attribute order) and the positions,
  // its file from the class's SourceFile; none without either attribute.
  void installPositions(const be386::CodeGenMethod&,
                        std::span<const be::BytecodePosition> positions) override {
    fe::JMethod* method = be::opAttrs::currentProc();
    if (method == nullptr || code_ < 0) return;
    const u::ParsedCode* code = VZC::parsedCodeOf(method);
    if (code == nullptr) return;
    std::vector<u::LineNumberEntry> table;
    bool hasTable = false;
    if (code->attributes != nullptr) {
      for (const u::ParsedAttribute* a : *code->attributes) {
        if (a == nullptr || a->lineNumbers == nullptr) continue;
        hasTable = true;
        table.insert(table.end(), a->lineNumbers->begin(), a->lineNumbers->end());
      }
    }
    const fe::Name file = sourceFileOf(method->ownerClass());
    if (!hasTable && file.isNone()) return;
    int32_t outer = codeDef_.currentSegment();
    codeDef_.setCurrentSegment(code_);
    be::CodeSegmentDef* segment = be::CodeDef::current();
    segment->lineRecord = true;
    segment->lineFile = file;
    if (hasTable) {
      const be::LineRule rule(table);
      for (const be::LineSite& site : be::lineSites(rule, positions)) {
        be::CodeDef::addMark(site.codeOffset, u::SourcePos{site.line, 0});
      }
    }
    codeDef_.setCurrentSegment(outer);
  }
  std::string describe(const be386::CodeGenMethod& m) override { return m.qualifiedName(); }

 private:
  // The text of the class's SourceFile attribute; none without one.
  static fe::Name sourceFileOf(fe::JClass* cls) {
    const u::ClassFileRecord* record =
        cls != nullptr ? fe::ObjectModelAttrs::classFileOf(cls) : nullptr;
    if (record == nullptr) return fe::Name();
    u::ParsedAttribute source;
    if (!fe_jbc::jbcFront::findAttribute(
            *record, record->attributes, record->attributesCount,
            fe_jbc::JavaClassParser::name(fe_jbc::ParserName::SourceFile), source)) {
      return fe::Name();
    }
    return fe_jbc::jbcFront::cpText(*record, source.cpIndex);
  }

  CodeDefInstall& codeDef_;
  int32_t code_ = -1;
};

// The request's back end as the factory makes it: the built-in back end is
// the component context; no optimising tier is linked in.
class TierRuntime final : public u::BackendRuntime {
 public:
  using Make = std::function<u::Backend*()>;
  TierRuntime(u::TargetPlatform& platform, Make make)
      : platform_(platform), make_(std::move(make)) {}
  u::TargetPlatform& targetPlatform() override { return platform_; }
  u::Backend* newBuiltInBackend() override { return make_(); }
  u::Backend* constructByName(std::string_view className) override {
    throw std::runtime_error("no class " + std::string(className));
  }

 private:
  u::TargetPlatform& platform_;
  Make make_;
};

const bool kRegistered = (JavaBaselineTier::registerBuiltIn(), true);

}  // namespace

struct JavaBaselineTier::Parts {
  TierEnvironment environment;
  ClassFileCodes codes;
  CPImplContext& context = codes.bridge();
  TierPool pool{context};
  TierStrings strings{context};
  CodeDefInstall codeDef;
  InstallOutput output{codeDef};
  fe_jbc::ContextFactory factory{&pool, &strings};
  std::unique_ptr<fe_jbc::CodeGenContext> backend;
  std::unique_ptr<be386::JavaBaselineBridge> bridge;
  // The open class's descriptors.
  fe::JClass* cls = nullptr;
};

JavaBaselineTier::JavaBaselineTier() : parts_(std::make_unique<Parts>()) {
  parts_->bridge = std::make_unique<be386::JavaBaselineBridge>(
      static_cast<be386::JavaBaselineBridge::RuntimeInterface&>(*this));
}

fe_jbc::CodeGenContext& JavaBaselineTier::backend() {
  Parts& p = *parts_;
  TierRuntime runtime(p.environment.targetPlatform(), [&p]() -> u::Backend* {
    p.backend = std::make_unique<fe_jbc::CodeGenContext>(p.environment, p.output, p.factory);
    return p.backend.get();
  });
  auto* backend = dynamic_cast<fe_jbc::CodeGenContext*>(u::Backend::create(runtime));
  if (backend == nullptr) u::ErrorUtil::shouldNotReachHereInfo("no built-in back end");
  return *backend;
}

void JavaBaselineTier::registerBuiltIn() noexcept {
  VZC::setBuiltInFactory(
      []() -> std::unique_ptr<BaselineCompiler> { return std::make_unique<JavaBaselineTier>(); });
}

JavaBaselineTier::~JavaBaselineTier() = default;

BaselineSupport* JavaBaselineTier::support() {
  return &rts::RTSConstants::baselineRunner();
}

bool JavaBaselineTier::init() {
  ready = parts_->bridge->init();
  return ready;
}

void JavaBaselineTier::beginClass(fe::JClass* cls) {
  // Fresh descriptors, references and code records: nothing of an earlier
  // class (or request, whose objects are gone) is kept.
  Parts& p = *parts_;
  p.strings.reset();
  p.codeDef.beginClass();
  p.cls = cls;
  p.context.begin(cls, &p.pool);
  p.environment.setCurrentClass(&p.context.classOf(cls));
}

const be386::CodeGenMethod& JavaBaselineTier::lookupProc(fe::JMethod* method) {
  Parts& p = *parts_;
  if (method->ownerClass() != p.cls) beginClass(method->ownerClass());
  p.codeDef.beginMethod();
  return p.context.methodOf(method);
}

int32_t JavaBaselineTier::compile(int32_t index) {
  Parts& p = *parts_;
  fe::JMethod* method = VZC::methodAt(index);
  // The class's numbering starts at 0 with its first method.
  if (index == 0 || method->ownerClass() != p.cls) beginClass(method->ownerClass());
  // The bridge's result codes are the tier's (0 compiled, 1 out of memory,
  // 2 failed).
  return p.bridge->compileMethod(method);
}

std::string JavaBaselineTier::failureText() const {
  return parts_->bridge->failureText();
}

int32_t JavaBaselineTier::genReplacementWrapper(int32_t method) {
  return compile(method);
}

int32_t JavaBaselineTier::genNativeWrapper(int32_t method) {
  return compile(method);
}

int32_t JavaBaselineTier::compileMethod(int32_t method, const CodeAttribute&) {
  return compile(method);
}

}  // namespace qjit::baseline
