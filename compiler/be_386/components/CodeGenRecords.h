// The small value records the code-generation components pass around: call
// targets and their kinds, immediate and type-index arguments of runtime
// calls, string constants of a constant pool, intrinsic calls, the kind tests
// of class descriptors, the base of the object-output generators and the
// frame's stack-allocation area (`FrameSlot`).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compiler/be_386/components/CallVocabulary.h"
#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::fe_jbc {
class ConstantPoolView;
}

namespace qkrn::assembler {
class Symbol;
}

namespace qjit::be386 {

// A symbol that generated code calls or addresses.
class CallTarget {
 public:
  virtual ~CallTarget() = default;
  virtual CallTargetKind callTargetKind() const = 0;
  virtual std::string toString() const = 0;
  // The assembler symbol that code refers to; none for a target that only
  // records a name (the code emitter refuses such a target).
  virtual qkrn::assembler::Symbol* asmSymbol() const { return nullptr; }
};

// A member of a class known to the compiler only by name: its cell in the
// class's link cache for an access kind (1-4 the invoke kinds, 5/6 instance
// field store/load, 7/8 static field store/load) and a constant-pool index.
class MemberSlotSource {
 public:
  virtual ~MemberSlotSource() = default;
  virtual int32_t slot(int32_t kind, int32_t index) const = 0;
};

class CodeGenField;
class CodeGenMethod;

// The class descriptor of the back end, as far as its kind tests read it.
class CodeGenClass {
 public:
  virtual ~CodeGenClass() = default;
  // The class's constant pool as the back end reads it; none for a type
  // without one (arrays, primitive types) or a class the compiler knows
  // only by name.
  virtual fe_jbc::ConstantPoolView* constantPoolView() const { return nullptr; }
  virtual TypeKind typeKind() const = 0;
  virtual bool usesMetaInterfaceTable() const = 0;
  virtual const CallTarget* symbol() const = 0;
  // Interface calls of the class's methods go through the virtual table.
  virtual bool dispatchesInterfaceCallsByVtable() const { return false; }
  // The class's name for messages.
  virtual std::string name() const { return "?"; }
  // The class or one of its superclasses has a static initialiser, so a
  // first use through `new`, a static field or a static call initialises it.
  virtual bool needsInitialisation() const { return false; }
  // An abstract class or an interface: `new` throws InstantiationError.
  virtual bool isAbstract() const { return false; }
  // The inheritance depth of a class (0 for java.lang.Object).
  virtual int32_t depth() const { return 0; }
  // An array class: its dimension count and innermost element class.
  virtual int32_t dimensions() const { return 0; }
  virtual const CodeGenClass* innermostElement() const { return nullptr; }
  // Whether a use from code of `from` needs the activation check, and the
  // value the activation entries take for the pair.
  virtual bool needsActivationCheckFrom(const CodeGenClass*) const { return false; }
  virtual int32_t activationValue(const CodeGenClass*) const { return 0; }

  // The symbol of the class's link cache (a DIRECT target): the cells of
  // members linked at run time lie at +0x38 + 8 * slot. None for a class the
  // compiler resolved.
  virtual const CallTarget* linkSymbol() const { return nullptr; }
  // Look-ups in the class and its context; none when absent.
  virtual const CodeGenField* findField(std::string_view) const { return nullptr; }
  virtual const CodeGenClass* findClass(std::string_view) const { return nullptr; }
  virtual const CodeGenMethod* findMethod(std::string_view, std::string_view) const {
    return nullptr;
  }

  bool isClass() const { return typeKind() == TypeKind::CLASS; }
  bool isInterface() const { return typeKind() == TypeKind::INTERFACE; }
  bool isClassOrInterface() const { return isClass() || isInterface(); }
  bool isArray() const { return typeKind() == TypeKind::ARRAY; }
  bool isInterfaceLike() const { return isInterface() || usesMetaInterfaceTable(); }
};

// A field as generated code reaches it: its declaring class, its type (the
// class of a reference field), kind, volatility, the byte offset of an
// instance field and the symbol of a static field.
class CodeGenField : public MemberSlotSource {
 public:
  virtual ~CodeGenField() = default;
  virtual const CodeGenClass& declaringClass() const = 0;
  virtual const CodeGenClass* typeClass() const { return nullptr; }
  virtual TypeKind kind() const = 0;
  virtual bool isVolatile() const { return false; }
  // Interface values held in the long two-word form (not on x86-64).
  virtual bool holdsLongInterface() const { return false; }
  virtual int32_t offset() const { return 0; }
  virtual const CallTarget* symbol() const { return nullptr; }
  // The field's value is the address of its own symbol.
  virtual bool standsForAddress() const { return false; }
  virtual bool isStatic() const { return false; }
  // The field's name and type for messages ("Sample.count:I").
  virtual std::string description() const { return "?"; }
  // The link-cache slot of a field of a class known only by name, for an
  // access kind (5 to 8); others have none.
  virtual int32_t slot(int32_t kind) const;
  int32_t slot(int32_t kind, int32_t) const override { return slot(kind); }
};

// An immediate integer argument of a runtime call. 0..128 are shared.
class IntArgument {
 public:
  // A fresh instance for any other value.
  static std::shared_ptr<const IntArgument> valueOf(int32_t v);
  int32_t value() const { return value_; }
  std::string toString() const { return std::to_string(value_); }

 private:
  explicit IntArgument(int32_t v) : value_(v) {}
  int32_t value_;
};

// The 32-bit type-descriptor index of a class, filled in by a type-index
// fixup when the code is written.
class TDIndexSymbol {
 public:
  explicit TDIndexSymbol(const CodeGenClass& cls) : symbol_(cls.symbol()) {}
  const CallTarget* symbol() const { return symbol_; }
  std::string toString() const;

 private:
  const CallTarget* symbol_;
};

// Where a string constant's class symbol comes from (the code-generation
// environment).
class ClassSymbolSource {
 public:
  virtual ~ClassSymbolSource() = default;
  virtual const CallTarget* classSymbol(fe::JClass* cls) const = 0;
  virtual std::string className(fe::JClass* cls) const = 0;
};

// The string constant at an index of a class's constant pool.
class ConstantPoolString {
 public:
  ConstantPoolString(fe::JClass* cls, int32_t index, const ClassSymbolSource& environment)
      : cls_(cls), index_(index), environment_(environment) {}
  int32_t index() const { return index_; }
  fe::JClass* ownerClass() const { return cls_; }
  const CallTarget* symbol() const { return environment_.classSymbol(cls_); }
  // "cpString#<index>@<class name>".
  std::string toString() const;

 private:
  fe::JClass* cls_;
  int32_t index_;
  const ClassSymbolSource& environment_;
};

// An index parameter of an intrinsic call.
struct IndexBox {
  int32_t value;
};

class CodeGenMethod;

// One call of an intrinsic: the method and its literal parameters.
class IntrinsicCall {
 public:
  using Parameter = std::variant<int32_t, IndexBox>;
  IntrinsicCall(const CodeGenMethod* method, std::vector<Parameter> parameters)
      : method_(method), parameters_(std::move(parameters)) {}
  const CodeGenMethod* method() const { return method_; }
  int32_t parameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  int32_t intParameter(int32_t i) const;
  int32_t indexParameter(int32_t i) const;

 private:
  const CodeGenMethod* method_;
  std::vector<Parameter> parameters_;
};

// The base of the generators that turn a compiled module into output.
class ObjectOutputGenerator {
 public:
  virtual ~ObjectOutputGenerator() = default;
  // Every generator overrides this; the base one is an internal error.
  virtual void generate();
  virtual bool query() const { return false; }
};

class EpilogueEmitter;

// The frame area of a method's stack-allocated data.
class FrameSlot {
 public:
  FrameSlot(const EpilogueEmitter* owner, int32_t offset, int32_t size, int32_t alignment,
            int32_t pointerSize);
  int32_t offset() const { return offset_; }
  const EpilogueEmitter* owner() const { return owner_; }
  int32_t alignment() const { return alignment_; }
  int32_t size() const { return size_; }
  int32_t used() const { return used_; }
  void setUsed(int32_t used) { used_ = used; }
  bool wordAligned() const { return wordAligned_; }
  // The bytes the area takes below its start: the size, plus the alignment
  // when the area is aligned at run time.
  int32_t endOffset() const { return wordAligned_ ? size_ : size_ + alignment_; }

 private:
  int32_t offset_;
  const EpilogueEmitter* owner_;
  int32_t alignment_;
  int32_t size_;
  int32_t used_ = 0;
  bool wordAligned_;
};

}  // namespace qjit::be386
