// The back end's method descriptor (`CodeGenMethod`), environment
// (`CodeGenEnvironment`) and per-method record (`MethodCompilationRecord`:
// bytecode labels, data tables), as far as the frame, the argument layout,
// the component base and the emitters read them. Temporary: this is the subset these readers
// need; the full descriptor and record, implemented over the compiler's object
// model, replace it. Tests implement it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/be_386/components/CodeGenRecords.h"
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

class CodeGenMethod : public CallSignature {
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
  // The constant pool of the method's class.
  virtual fe_jbc::ConstantPoolView* constantPool() const { return nullptr; }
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

  // What the call lowering reads of a callee. The class that declares the
  // method; the symbol a direct call reaches; whether the method is
  // dispatched through its class's table and the byte offset of its entry
  // in the type descriptor (virtual table) or in the interface table.
  virtual const CodeGenClass* declaringClass() const { return nullptr; }
  virtual const CallTarget* methodSymbol() const { return nullptr; }
  virtual bool hasTableSlot() const { return false; }
  virtual int32_t tableOffset() const { return -1; }
  // Whether a call of `callee` from this method leaves and re-enters the
  // GC-safe state around the call.
  virtual bool needsGcTransition(const CodeGenMethod&) const { return false; }
  virtual MethodHandleKind methodHandleKind() const { return MethodHandleKind::NONE; }
  // Operand-stack words of the arguments (two for LONG and DOUBLE).
  int32_t argumentWords() const;
};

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

  virtual ~CodeGenEnvironment() = default;
  virtual u::TargetPlatform& targetPlatform() const = 0;
  virtual const CallTarget& runtimeData(int32_t number) const = 0;
  virtual CallingConvention runtimeEntryConvention(RuntimeEntry entry) const = 0;
  virtual int32_t builtInFieldOffset(int32_t field) const = 0;
  // The call target of a runtime entry; an environment that has none fails
  // with an internal error naming the entry.
  virtual const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const;
  // The entry's native signature in the runtime catalogue ("(I*I)L"), empty
  // for an entry the catalogue does not list.
  virtual std::string_view runtimeEntryNativeSignature(RuntimeEntry entry) const;
  // Whether failures of unmanaged code are reported through VR_FatalError
  // (otherwise such a failure emits nothing).
  virtual bool fatalErrorReports() const { return true; }
  // The class symbol of the one-dimensional array of a primitive kind; an
  // environment that has none fails with an internal error.
  virtual const CallTarget& primitiveArrayClass(TypeKind kind) const;
  // The class whose method is being compiled, when known.
  virtual const CodeGenClass* currentClass() const { return nullptr; }
};

// A data table of one method (a switch's jump table): its symbol and the
// segment its words are written to.
struct MethodDataTable {
  std::unique_ptr<qkrn::assembler::Symbol> symbol;
  std::unique_ptr<qkrn::assembler::bytes::Segment> segment;
  MethodDataTable();
  ~MethodDataTable();
};

class MethodCompilationRecord {
 public:
  explicit MethodCompilationRecord(const CodeGenMethod& method);
  ~MethodCompilationRecord();
  const CodeGenMethod& method() const { return method_; }

  // The labels of the method's bytecode offsets; none until the generator
  // installs them.
  u::BytecodeLabels* labels() const { return labels_.get(); }
  void setLabels(std::unique_ptr<u::BytecodeLabels> labels);
  // A new data table of `bytes` capacity whose symbol is named `name`.
  MethodDataTable& newDataTable(int32_t bytes, std::string name);
  // A new data table holding `text` as a zero-terminated 8-bit string, named
  // `prefix` and the table's number; answers its symbol.
  qkrn::assembler::Symbol* newStringConstant(std::string_view text, std::string_view prefix);
  const std::vector<std::unique_ptr<MethodDataTable>>& dataTables() const { return dataTables_; }

 private:
  const CodeGenMethod& method_;
  std::unique_ptr<u::BytecodeLabels> labels_;
  std::vector<std::unique_ptr<MethodDataTable>> dataTables_;
};

}  // namespace qjit::be386
