// The built-in tier's constant-pool context: the entries of the class being
// compiled as the code generator reads them (`ConstantPoolReference`s in the
// states resolved and failed), and the code generator's views of the
// compiler's classes, fields and methods that those entries name. A class
// known to the compiler is addressed through its own symbols (its type
// descriptor, a static field's cell, a method's code), which the in-memory
// writer hands to the kernel; a reference that cannot be linked throws its
// linkage error where the code runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assembler/Symbol.h"
#include "compiler/baseline/AbstractBaseline.h"
#include "compiler/baseline/BaselineBridge.h"
#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/rts/MethodCodeRef.h"

namespace qjit::rts {
class MethodRef;
}

namespace qjit::baseline {

// A symbol of the generated code that stands for an object of the compiler:
// its fixups are relocated against that object.
class ObjectSymbol final : public qkrn::assembler::Symbol {
 public:
  ObjectSymbol(fe::IRObject* object, std::string name) : object(object), name(std::move(name)) {}
  std::string toString() const override { return name; }
  fe::IRObject* object;
  std::string name;
};

// A DIRECT call target over an object's symbol.
class ObjectTarget final : public be386::CallTarget {
 public:
  ObjectTarget(fe::IRObject* object, std::string name,
               be386::CallTargetKind kind = be386::CallTargetKind::DIRECT)
      : symbol_(object, std::move(name)), kind_(kind) {}
  be386::CallTargetKind callTargetKind() const override { return kind_; }
  std::string toString() const override { return symbol_.name; }
  qkrn::assembler::Symbol* asmSymbol() const override {
    return const_cast<ObjectSymbol*>(&symbol_);
  }

 private:
  ObjectSymbol symbol_;
  be386::CallTargetKind kind_;
};

class CPImplContext;

// Whether a first use of the class runs a static initialiser: the class's
// own or, for a class, a superclass's (an interface's superinterfaces are
// not initialised with it).
bool runsInitialiser(fe::JClass* cls);

// A class or array type of the compiler as generated code reaches it.
class ModelClass final : public be386::CodeGenClass {
 public:
  ModelClass(CPImplContext& views, fe::IRType* type);
  be386::TypeKind typeKind() const override;
  bool usesMetaInterfaceTable() const override { return false; }
  const be386::CallTarget* symbol() const override;
  std::string name() const override;
  bool needsInitialisation() const override;
  bool isAbstract() const override;
  int32_t depth() const override;
  int32_t dimensions() const override { return dims_; }
  const be386::CodeGenClass* innermostElement() const override;
  // A placeholder class (one the compiler knows only by name) is reached
  // through its link cache: the module's absent descriptor of it.
  const be386::CallTarget* linkSymbol() const override;
  // The class record; none for an array type.
  fe::JClass* cls() const { return cls_; }

 private:
  CPImplContext& views_;
  fe::IRType* type_;
  fe::JClass* cls_;
  fe::JClass* element_;
  int32_t dims_;
  // A primitive type, named by its built-in class.
  bool primitive_;
  mutable std::unique_ptr<ObjectTarget> symbol_;
};

class ModelField final : public be386::CodeGenField {
 public:
  ModelField(CPImplContext& views, fe::JVarMember* field);
  const be386::CodeGenClass& declaringClass() const override;
  be386::TypeKind kind() const override { return kind_; }
  bool isVolatile() const override;
  // The offset from the object's lock word (the reference's body).
  int32_t offset() const override;
  const be386::CallTarget* symbol() const override;
  bool isStatic() const override;
  std::string description() const override;
  // A field of a placeholder class: its use's slot in the module's absent
  // descriptor of the class.
  int32_t slot(int32_t kind) const override;

 private:
  CPImplContext& views_;
  fe::JVarMember* field_;
  be386::TypeKind kind_;
  std::unique_ptr<ObjectTarget> symbol_;
};

// The back end's descriptor of a compiler method: the method being
// compiled, or a callee.
class ModelMethod final : public be386::CodeGenMethod, public be386::BackendMethod {
 public:
  ModelMethod(CPImplContext& views, fe::JMethod* method, rts::BaselineCodeGen* codes,
              fe_jbc::ConstantPoolView* pool);
  be386::CallingConvention callingConvention() const override;
  be386::TypeKind parameterKind(int32_t i) const override {
    return parameters_.at(static_cast<size_t>(i));
  }
  int32_t parameterCount() const override { return static_cast<int32_t>(parameters_.size()); }
  be386::TypeKind resultKind() const override { return result_; }
  be386::CallKind callKind() const override;
  // The literal-argument count of the method's intrinsic record (the
  // prepass asks only methods of call kind INTRINSIC_CALL).
  int32_t intrinsicParameterCount() const override;
  // The intrinsic of a method of call kind INTRINSIC_CALL, none for others.
  std::optional<be386::Intrinsic> intrinsic() const override;
  // The method object's strict flag, its flag bit 25 (a GC point) and bit 23.
  bool isStrict() const override;
  bool isGcPoint() const override;
  bool flagBit23() const override;
  bool isStatic() const override;
  bool isConstructor() const override;
  bool isVariadic() const override;
  int32_t localCount() const override { return view_.maxLocals(); }
  int32_t maxStack() const override { return view_.maxStack(); }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  // The method's code-segment record ("$$codeSegment" of its class's
  // code-segments array), which its frame header and catch table name; the
  // kernel finds the method's sites and handlers through it.
  qkrn::assembler::Symbol* codeSegmentSymbol() const override;
  qkrn::assembler::Symbol* codeSymbol() const override { return code_.asmSymbol(); }
  std::string qualifiedName() const override { return owner_ + "." + name(); }
  std::string name() const override;
  bool isSynchronized() const override;
  bool isNative() const override;
  bool isReplaceable() const override;
  bool takesDialect() const override;
  const be386::MethodCode* bodyView() const override { return &view_; }
  fe_jbc::ConstantPoolView* constantPool() const override { return pool_; }
  // A static method's entry checks that its class is initialised when a
  // first use of the class runs a static initialiser.
  bool needsInitialisationCheck() const override;
  // The class's type descriptor, whose first word is the class object.
  const be386::CallTarget* classObjectSlot() const override;
  // A native method is called through its link slot: the code-table entry
  // of its static counterpart in its class's type descriptor.
  const be386::CallTarget* ownerTypeDescriptor() const override;
  int32_t nativeLinkOffset() const override;
  const be386::CodeGenClass* declaringClass() const override;
  const be386::CallTarget* symbol() const override { return &code_; }
  bool hasTableSlot() const override;
  int32_t tableOffset() const override;
  // A method of a placeholder class: its call's slot in the module's
  // absent descriptor of the class (`index`, the reference's constant-pool
  // index, tells a member named through an interface).
  int32_t slot(int32_t kind, int32_t index) const override;
  fe::JMethod* method() const { return method_; }

 private:
  CPImplContext& views_;
  fe::JMethod* method_;
  rts::MethodRef* ref_;
  rts::MethodCodeRef view_;
  mutable std::unique_ptr<ObjectTarget> codeSegment_;
  fe_jbc::ConstantPoolView* pool_;
  ObjectTarget code_;
  std::string owner_;
  std::vector<be386::TypeKind> parameters_;
  be386::TypeKind result_ = be386::TypeKind::VOID;
};

// An entry of the context: pending (a class or member the compiler knows),
// loaded (a class or member of a placeholder class, which the kernel loads
// when the code first uses it) or a link error. Pending entries are
// resolved references to the code generator; loaded ones are linked at run
// time, through the class's link cache.
class TierEntry final : public be386::ConstantPoolReference {
 public:
  int32_t state() const override;
  be386::BackendMethod* targetMethod() const override { return method_; }
  const be386::CodeGenField* field() const override { return field_; }
  const be386::CodeGenMethod* method() const override { return method_; }
  const be386::CodeGenClass* referencedClass() const override { return class_; }
  const be386::ResolutionError* failure() const override {
    return contextState == BaselineCPContext::kLinkError ? &error : nullptr;
  }
  qkrn::assembler::Symbol* classDescriptor() const override;

  int32_t contextState = BaselineCPContext::kPending;
  CPItem item;
  // A link error: its standard-exception number and message.
  int8_t errorKind = 0;
  be386::ResolutionError error;

 private:
  friend class CPImplContext;
  const be386::CodeGenClass* class_ = nullptr;
  const be386::CodeGenField* field_ = nullptr;
  ModelMethod* method_ = nullptr;
};

// The built-in tier's context over one class: its entries and views live
// until the next class begins. It is the bridge of the tier's code
// generator, which reads the class's Code attributes and catch types.
class CPImplContext final : public rts::BaselineBridge {
 public:
  explicit CPImplContext(rts::BaselineCodeGen& codeGen) noexcept : BaselineBridge(codeGen) {}
  // Starts the class: everything of the previous class is dropped. The
  // class's file is read on first use.
  void begin(fe::JClass* cls, fe_jbc::ConstantPoolView* pool);
  fe::JClass* currentClass() const { return current_; }
  // The context with its class file read.
  BaselineCPContext& context();

  Entry linkError(int32_t cpIndex, int8_t kind, const std::string& text) override;
  Entry resolvedEntry(int32_t cpIndex, CPItem item) override;
  Entry classErrorEntry(int32_t cpIndex, Entry classEntry) override;
  Entry pendingEntry(CPItem item) override;
  int32_t entryState(Entry entry) override;
  fe::IRType* entryClass(Entry entry) override;
  fe::JMember* entryMember(Entry entry) override;

  // The code generator's views, one per compiler object while the class is
  // open.
  const ModelClass& classOf(fe::IRType* type);
  const ModelField& fieldOf(fe::JVarMember* field);
  ModelMethod& methodOf(fe::JMethod* method);
  TierEntry* entryOf(Entry entry) {
    return static_cast<TierEntry*>(const_cast<void*>(static_cast<const void*>(entry)));
  }

  // The runtime entry that throws a link error of that standard-exception
  // number (any other kind is reported through VR_FatalError).
  static be386::RuntimeEntry throwingEntry(int8_t kind);

 private:
  TierEntry* newEntry(CPItem item, int32_t state);
  fe::JClass* current_ = nullptr;
  fe_jbc::ConstantPoolView* pool_ = nullptr;
  std::vector<std::unique_ptr<TierEntry>> entries_;
  std::map<fe::IRType*, std::unique_ptr<ModelClass>> classes_;
  std::map<fe::JVarMember*, std::unique_ptr<ModelField>> fields_;
  std::map<fe::JMethod*, std::unique_ptr<ModelMethod>> methods_;
};

// The constant pool of the class being compiled, as the code generator reads
// it: constants from the class file, references resolved through the
// context.
class TierPool final : public fe_jbc::ConstantPoolView {
 public:
  explicit TierPool(CPImplContext& context) : context_(context) {}
  double doubleValue(int32_t i) override;
  float floatValue(int32_t i) override;
  int32_t intValue(int32_t i) override;
  int64_t longValue(int32_t i) override;
  be386::ConstantPoolReference* classRef(int32_t i) override;
  fe_jbc::ConstantPoolTag tag(int32_t i) override;
  // Temporary: stringValue, fieldOwnerSymbol and methodSymbol raise "not
  // implemented feature": no generator asks for them yet (literals go through
  // TierStrings, fields and methods through fieldRef and methodRef); their
  // symbolic forms come with method handles in baseline code.
  const be386::StringValue* stringValue(int32_t i) override;
  int32_t specialMethodKind(int32_t i) override;
  be386::SymbolObject* fieldOwnerSymbol(int32_t i) override;
  be386::TypeKind fieldType(int32_t i) override;
  fe::Name text(int32_t i) override;
  be386::ConstantPoolReference* fieldRef(int32_t i, fe_jbc::FieldAccessKind kind) override;
  be386::ConstantPoolReference* methodRef(int32_t i, fe_jbc::InvokeKind kind) override;
  int32_t classIndex(int32_t i) override;
  be386::SymbolObject* methodSymbol(int32_t i) override;
  int32_t nameAndTypeIndex(int32_t i) override;
  int32_t descriptorIndex(int32_t i) override;
  int32_t stringIndex(int32_t i) override;
  // The class's constant-pool cache records: a new one per invokedynamic
  // instruction and per invoke/invokeExact call, one per MethodType and
  // MethodHandle entry.
  const be386::CallTarget* callSiteCell(int32_t i) override;
  const be386::CallTarget* methodHandleCallCell(int32_t i) override;
  const be386::CallTarget* methodTypeCell(int32_t i) override;
  const be386::CallTarget* methodHandleCell(int32_t i) override;

 private:
  // A target over a record of the current class, kept while the class is
  // compiled.
  const be386::CallTarget* cellOf(fe::IRObject* record, const char* kind);
  CPImplContext& context_;
  std::vector<std::unique_ptr<ObjectTarget>> cells_;
  fe::JClass* cellsClass_ = nullptr;
};

// The string-literal table of the class being compiled: the class's literal
// slots, one word per distinct text.
class TierStrings final : public be386::StringLiterals {
 public:
  explicit TierStrings(CPImplContext& context) : context_(context) {}
  // Forgets the table of the last class: a class of a later request may
  // stand where an earlier one stood.
  void reset() noexcept {
    table_.reset();
    tableClass_ = nullptr;
  }
  const be386::CallTarget& table() const override;
  int32_t entryOf(int32_t cpIndex) const override;

 private:
  CPImplContext& context_;
  mutable std::unique_ptr<ObjectTarget> table_;
  mutable fe::JClass* tableClass_ = nullptr;
};

}  // namespace qjit::baseline
