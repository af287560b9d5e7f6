// The back end's method descriptor (`CodeGenMethod`: every query the back
// end asks of a method it compiles or calls, the link-cache slot source and
// the concrete operations over them), environment (`CodeGenEnvironment`) and
// per-method record (`MethodCompilationRecord`: bytecode labels, data tables
// and segments, the pending kinds of a variadic call). The compiler side
// implements the descriptors over its object model; tests implement them
// directly. The queries have neutral answers (those of a plain method with a
// body of its own) so that a descriptor overrides only what it knows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/Intrinsic.h"
#include "compiler/be_386/components/RuntimeEntry.h"
#include "compiler/be_386/components/Vocabulary.h"

namespace qkrn::assembler {
class Symbol;
namespace bytes {
class Segment;
}
}  // namespace qkrn::assembler

namespace qjit::u {
class BytecodeLabels;
}

namespace qjit::fe_jbc {
class ConstantPoolView;
}

namespace qjit::be386 {

class CodeGenMethod : public CallSignature, public MemberSlotSource {
 public:
  virtual CallKind callKind() const = 0;
  virtual bool isStatic() const = 0;
  virtual bool isConstructor() const = 0;
  virtual bool isVariadic() const = 0;
  // The body's local-variable count and maximum operand-stack depth.
  virtual int32_t localCount() const = 0;
  virtual int32_t maxStack() const = 0;
  // Size and alignment of the method's stack-allocation area (0 and the
  // word size when it has none).
  virtual int32_t stackAllocationSize() const = 0;
  virtual int32_t stackAllocationAlignment() const = 0;
  // The symbol of the method's code segment.
  virtual qkrn::assembler::Symbol* codeSegmentSymbol() const = 0;
  // The symbol of the method's code itself (the code segment is bound to
  // it, a replacement wrapper calls it); by default the code-segment
  // symbol, for back ends where the two are one.
  virtual qkrn::assembler::Symbol* codeSymbol() const { return codeSegmentSymbol(); }
  // The compiler's no-poll flag of the method: its code emits no polls for
  // garbage collection.
  virtual bool noPoll() const { return false; }
  // The declared result is an interface held in the long two-word form.
  virtual bool returnsLongInterface() const { return false; }
  // The method's class name, "." and its name, for messages.
  virtual std::string qualifiedName() const { return "?"; }

  // What the method code generator reads. The answers given here are those
  // of a plain method with a body of its own; descriptors of other methods
  // override them.
  virtual bool isSynchronized() const { return false; }
  virtual bool isNative() const { return false; }
  virtual bool isReplaceable() const { return false; }
  // The bytecode view of the body; none for a method without bytecode.
  virtual const MethodCode* bodyView() const { return nullptr; }
  // The constant pool of the method's class: its declaring class's view
  // unless the descriptor gives one itself.
  virtual fe_jbc::ConstantPoolView* constantPool() const {
    const CodeGenClass* owner = declaringClass();
    return owner != nullptr ? owner->constantPoolView() : nullptr;
  }
  // Whether the entry of this static method checks that its class is
  // initialised: also true when only a superclass has a static initialiser.
  virtual bool needsInitialisationCheck() const { return false; }
  // The slot holding the class object of the method's class (the lock of a
  // static synchronized method).
  virtual const CallTarget* classObjectSlot() const { return nullptr; }
  // A native method: its class's type descriptor and the byte offset in it
  // of the native code's link slot.
  virtual const CallTarget* ownerTypeDescriptor() const { return nullptr; }
  virtual int32_t nativeLinkOffset() const { return -1; }
  // Interface values passed and returned in the long two-word form.
  virtual bool passesLongInterfaces() const { return false; }
  // A replaceable method: the static method that replaces its body, and
  // whether a receiver is passed to it first.
  virtual const CodeGenMethod* replacementTarget() const { return nullptr; }
  virtual bool hasExtraReceiver() const { return false; }
  // The method's call-order counter, for the call-order probe.
  virtual int32_t profileCounterIndex() const { return 0; }
  // Whether the method's class takes the dialect's annotations (its calls
  // may then reach code of any convention); true unless the descriptor
  // knows the class came from an untrusted origin.
  virtual bool takesDialect() const { return true; }

  // What the call lowering reads of a callee. The class that declares the
  // method; the symbol a direct call reaches; whether the method is
  // dispatched through its class's table and the byte offset of its entry
  // in the type descriptor (virtual table) or in the interface table. The
  // defaults are those of a method outside any class's tables, as the
  // runtime entries' views are.
  virtual const CodeGenClass* declaringClass() const { return nullptr; }
  virtual const CallTarget* symbol() const { return nullptr; }
  virtual bool hasTableSlot() const { return false; }
  virtual int32_t tableOffset() const { return -1; }
  virtual MethodHandleKind methodHandleKind() const { return MethodHandleKind::NONE; }

  // The rest of the descriptor. The intrinsic the method stands for (none
  // for a plain method).
  virtual std::optional<Intrinsic> intrinsic() const { return std::nullopt; }
  // The classes of the result and of parameter i (receiver first); none
  // where the compiler side gives only kinds.
  virtual const CodeGenClass* resultClass() const { return nullptr; }
  virtual const CodeGenClass* parameterClass(int32_t) const { return nullptr; }
  // The targets of the delegating, unchecked and unchecked-constructor call
  // kinds.
  virtual const CodeGenMethod* delegateTarget() const { return nullptr; }
  virtual const CodeGenMethod* realTarget() const { return nullptr; }
  virtual const CodeGenMethod* constructorTarget() const { return nullptr; }
  // A call of the method from GC-aware code is made in the GC-safe state.
  virtual bool isGcPoint() const { return false; }
  // Floating point computed strictly.
  virtual bool isStrict() const { return false; }
  // Interface-typed parameters forced into the short one-word form.
  virtual bool forcedShortInterfaces() const { return false; }
  // The method's own name ("run"; `qualifiedName` adds its class).
  virtual std::string name() const { return "?"; }
  // How the method's symbol is reached.
  virtual CallTargetKind callTargetKind() const { return CallTargetKind::DIRECT; }
  // The link-cache slot of the method for an invoke kind (1 virtual,
  // 2 special, 3 static, 4 interface) and the constant-pool index of the
  // reference; a method reached only through its class's link cache
  // answers it, others have none.
  int32_t slot(int32_t kind, int32_t index) const override;
  // Further answers of the compiler's method object that components outside
  // the call road read: its flag bit 23, a method related to a given one,
  // and the two values of its paired attribute.
  virtual bool flagBit23() const { return false; }
  virtual const CodeGenMethod* relatedMethod(const CodeGenMethod&) const { return nullptr; }
  virtual int32_t pairedAttributeFirst() const { return 0; }
  virtual int32_t pairedAttributeSecond() const { return 0; }

  // The kind of parameter i: that of its class. A descriptor without
  // parameter classes overrides it.
  TypeKind parameterKind(int32_t i) const override;
  // Whether a call of `callee` from this method leaves and re-enters the
  // GC-safe state around the call: this method's convention is GC-aware and
  // the callee is a GC point.
  bool needsGcTransition(const CodeGenMethod& callee) const;
  // Whether the method's code can change only the registers of the
  // baseline code (rax, rbx, rcx, rdx, r8-r14, xmm0-xmm5, xmm8, xmm9): a
  // managed method with bytecode of its own, in a class without the
  // dialect. Every call it makes reaches compiled Java code or a kernel
  // entry of a convention that preserves the rest of what VEX keeps (rsi,
  // rdi, r15, xmm6, xmm7, xmm10-xmm15), so its frame saves only
  // `PlatformRuntimeTable::baselineSavedGprs`.
  bool writesBaselineRegistersOnly() const;
  // The dialect check of a callee before an indirect call (`where` names
  // the site, "invoke"): an unmanaged callee may not pass interface values
  // in either special form, a managed one not in the forced short form. A
  // failure ends the class's compilation whether internal checks are on or
  // not.
  void checkDialectArguments(std::string_view where) const;
  bool isIndirectCall() const { return callKind() == CallKind::INDIRECT_CALL; }
  bool isIndirectCallToManaged() const { return callKind() == CallKind::INDIRECT_CALL_TO_MANAGED; }
  bool isCallToManaged() const { return callKind() == CallKind::CALL_TO_MANAGED; }
  // Operand-stack words of the arguments (two for LONG and DOUBLE).
  int32_t argumentWords() const;
};

class MethodCompilationRecord;

// What the code emitter reads of the code-generation environment: the target
// platform, the runtime data symbols by number, the calling conventions of
// runtime entries and the offsets of the kernel's built-in fields.
class CodeGenEnvironment {
 public:
  // Runtime data entries by number.
  static constexpr int32_t kMultiCpuEnv = 10;
  static constexpr int32_t kFloatSignFlip = 12;
  static constexpr int32_t kDoubleSignFlip = 14;
  static constexpr int32_t kGcPointsTrapAddress = 17;
  // The catalogue's data procedure holding a runtime data entry, empty for
  // an unknown number.
  static constexpr std::string_view runtimeDataProcedure(int32_t number) {
    switch (number) {
      case kMultiCpuEnv:
        return "Q2J_multiCPUenv";
      case kFloatSignFlip:
        return "VR_FLOAT_SIGN_FLIP";
      case kDoubleSignFlip:
        return "VR_DOUBLE_SIGN_FLIP";
      case kGcPointsTrapAddress:
        return "VR_gcPointsTrapAddress";
      default:
        return {};
    }
  }

  CodeGenEnvironment();
  CodeGenEnvironment(const CodeGenEnvironment&) = delete;
  CodeGenEnvironment& operator=(const CodeGenEnvironment&) = delete;
  virtual ~CodeGenEnvironment();
  virtual u::TargetPlatform& targetPlatform() const = 0;
  virtual const CallTarget& runtimeData(int32_t number) const = 0;
  virtual CallingConvention runtimeEntryConvention(RuntimeEntry entry) const = 0;
  virtual int32_t builtInFieldOffset(int32_t field) const = 0;
  // The call target of a runtime entry.
  virtual const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const = 0;
  // The entry's native signature in the runtime catalogue ("(I*I)L"), empty
  // for an entry the catalogue does not list.
  virtual std::string_view runtimeEntryNativeSignature(RuntimeEntry entry) const;
  // Whether failures of unmanaged code are reported through VR_FatalError
  // (otherwise such a failure emits nothing).
  virtual bool fatalErrorReports() const { return true; }
  // The class symbol that `newarray` of a primitive kind names to the
  // allocator.
  virtual const CallTarget& primitiveArrayClass(TypeKind kind) const = 0;
  // The class whose method is being compiled, when known.
  virtual const CodeGenClass* currentClass() const { return nullptr; }

  // The class of a primitive kind (VOID included): its kind and Java name;
  // an environment that knows the primitive types' descriptors overrides it
  // to give their symbols. A reference kind fails with "Unexpected
  // primitive type kind: <kind>".
  virtual const CodeGenClass& classOfKind(TypeKind kind) const;
  // The method view of a runtime entry: a static method of the entry's
  // convention, with the catalogue's parameter and result kinds, whose
  // symbol is `runtimeEntryTarget`. One view per entry and environment.
  virtual const CodeGenMethod& runtimeEntryMethod(RuntimeEntry entry) const;
  // A string constant of the data of the method being compiled, zero
  // terminated: the text's bytes when `isEightBit`, else its UTF-16 code
  // units (the text is modified UTF-8). Outside a method's compilation it
  // is an internal error.
  virtual const CallTarget& stringConstant(std::string_view text, bool isEightBit) const;

  // The method compilation in progress (set by the code emitter when a
  // method starts; the record clears it when it goes).
  void enterMethod(MethodCompilationRecord& record) const;
  void leaveMethod(const MethodCompilationRecord& record) const;
  MethodCompilationRecord* currentRecord() const { return currentRecord_; }

 private:
  struct Views;
  mutable MethodCompilationRecord* currentRecord_ = nullptr;
  mutable std::unique_ptr<Views> views_;
};

// The kind of a runtime catalogue signature character: "*" (an address) and
// "L" are one machine word held like a reference, "W" a long, "U" an int;
// any other character fails with "Unexpected signature char '<c>'".
TypeKind catalogueKind(char c);

// A data table of one method (a switch's jump table): its symbol and the
// segment its words are written to.
struct MethodDataTable {
  std::unique_ptr<qkrn::assembler::Symbol> symbol;
  std::unique_ptr<qkrn::assembler::bytes::Segment> segment;
  MethodDataTable();
  ~MethodDataTable();
};

// Data tables that finished methods gave back, emptied, for the next
// methods' records: one compilation after another then allocates no symbol,
// segment or record storage for its tables. A table comes back renamed and
// empty; its symbol is the same object (the output keeps a method's symbols
// for that method only). Tables whose buffer grew large are freed instead.
class MethodDataTablePool {
 public:
  MethodDataTablePool();
  MethodDataTablePool(const MethodDataTablePool&) = delete;
  MethodDataTablePool& operator=(const MethodDataTablePool&) = delete;
  ~MethodDataTablePool();

  // An empty table of at least `bytes` capacity whose symbol is `name`.
  std::unique_ptr<MethodDataTable> take(int32_t bytes, std::string name);
  void give(std::unique_ptr<MethodDataTable> table);
  size_t size() const { return free_.size(); }

  static constexpr size_t kMaxTables = 64;
  static constexpr int32_t kMaxCapacity = 64 * 1024;

 private:
  std::vector<std::unique_ptr<MethodDataTable>> free_;
};

class MethodCompilationRecord {
 public:
  // Tables come from `pool` and go back to it when the record goes; without
  // a pool each table is made new.
  explicit MethodCompilationRecord(const CodeGenMethod& method,
                                   MethodDataTablePool* pool = nullptr);
  ~MethodCompilationRecord();
  const CodeGenMethod& method() const { return method_; }

  // The labels of the method's bytecode offsets; none until the generator
  // installs them (once: a second map is an internal error). `labelMap`
  // requires them.
  u::BytecodeLabels* labels() const { return labels_.get(); }
  u::BytecodeLabels& labelMap() const;
  void setLabels(std::unique_ptr<u::BytecodeLabels> labels);
  // A new data segment of `size` bytes, kept in creation order.
  qkrn::assembler::bytes::Segment& newSegment(int32_t size);
  const std::vector<std::unique_ptr<qkrn::assembler::bytes::Segment>>& segments() const {
    return segments_;
  }
  // The kinds of the variadic arguments of the next call of a variadic
  // method: set by the intrinsic expansion (none may be pending), taken once
  // by the call sequence.
  void setPendingVariadicKinds(std::vector<TypeKind> kinds);
  bool hasPendingVariadicKinds() const { return pendingVariadicKinds_.has_value(); }
  std::optional<std::vector<TypeKind>> takePendingVariadicKinds();
  // A new data table of `bytes` capacity whose symbol is named `name`.
  MethodDataTable& newDataTable(int32_t bytes, std::string name);
  // A new data table holding `text` as a zero-terminated 8-bit string, named
  // `prefix` and the table's number; answers its symbol.
  qkrn::assembler::Symbol* newStringConstant(std::string_view text, std::string_view prefix);
  // A new data table holding `text` (modified UTF-8) as a zero-terminated
  // string of 8-bit units or of UTF-16 code units, named "StringConstant"
  // and the table's number; answers a direct call target of its symbol,
  // which the record keeps.
  const CallTarget& newStringTarget(std::string_view text, bool isEightBit);
  const std::vector<std::unique_ptr<MethodDataTable>>& dataTables() const { return dataTables_; }

 private:
  const CodeGenMethod& method_;
  MethodDataTablePool* pool_ = nullptr;
  std::unique_ptr<u::BytecodeLabels> labels_;
  std::vector<std::unique_ptr<MethodDataTable>> dataTables_;
  std::vector<std::unique_ptr<qkrn::assembler::bytes::Segment>> segments_;
  std::optional<std::vector<TypeKind>> pendingVariadicKinds_;
  std::vector<std::unique_ptr<CallTarget>> targets_;
  friend class CodeGenEnvironment;
  const CodeGenEnvironment* environment_ = nullptr;
};

}  // namespace qjit::be386
