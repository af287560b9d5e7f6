// The reference values through which the code generator holds the compiler
// core's objects: `SymbolRef` (a linkable object), `TypeRef` (a type),
// `MethodRef` (a method) and `FieldRef` (a field). References are made only through the reference
// cache of the class being compiled (`ReferenceCache`, installed with
// `RTSConstants::setCurrent`): within one class each compiler object has
// exactly one reference of its kind; the next class starts afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "compiler/be_386/components/CallVocabulary.h"
#include "compiler/be_386/components/Intrinsic.h"
#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::fe {
class IRObject;
class JClass;
class JMethod;
class JType;
class JVarMember;
}  // namespace qjit::fe

namespace qjit::rts {

class CompilerObjectRef {
 public:
  virtual ~CompilerObjectRef() = default;
  // The wrapped compiler object.
  virtual const void* compilerObject() const = 0;
};

// A reference given to the baseline tier as an operand: its kind (1, 2 or 3,
// the reference's target class kind) and the reference itself. Type and
// method references are their own operand values.
class OperandValue {
 public:
  virtual ~OperandValue() = default;
  virtual int32_t kind() const = 0;
  virtual CompilerObjectRef* value() const = 0;
};

class SymbolRef final : public CompilerObjectRef {
 public:
  explicit SymbolRef(fe::IRObject* object) noexcept : object_(object) {}
  const void* compilerObject() const override { return object_; }
  fe::IRObject* object() const noexcept { return object_; }
  // "symbol " and the object's name.
  std::string toString() const;

 private:
  fe::IRObject* object_;
};

class TypeRef final : public CompilerObjectRef, public OperandValue {
 public:
  explicit TypeRef(fe::JType* type) noexcept : type_(type) {}
  const void* compilerObject() const override { return type_; }
  int32_t kind() const override { return targetClassKind(); }
  CompilerObjectRef* value() const override { return const_cast<TypeRef*>(this); }
  fe::JType* type() const noexcept { return type_; }

  std::string name() const;
  // "type " and the name.
  std::string toString() const;
  // The element type of an array type; another type is a cast failure.
  TypeRef* elementType() const;
  int32_t dimensions() const;
  // A class's special state (bits 18, 19 or 24); an array's is its
  // element type's.
  bool isSpecial() const;
  // A class's abstract flag; false for an array (another type fails).
  bool isAbstract() const;
  // The class's member index; true for a class record (another type is a
  // cast failure).
  int32_t classIndex() const;
  bool isClassRecord() const;
  // 1, 2 or 3: primitive (or ordinary class) 1, a class with state bit 16
  // 2, a special class 3; an array answers for its element type.
  int32_t targetClassKind() const;

  // Equal when both designate the same base type with the same number of
  // dimensions, even through two array records.
  bool equals(const CompilerObjectRef* other) const;
  int32_t hashCode() const { return typeHash(type_); }
  // Primitive: its kind code; class: its number x 31; array: the element's
  // hash x 31 + dimensions (32-bit, wrapping).
  static int32_t typeHash(const fe::JType* type);

 private:
  fe::JType* type_;
};

class MethodRef final : public CompilerObjectRef, public OperandValue {
 public:
  // Built only by the cache: the owner's reference is made with it.
  explicit MethodRef(fe::JMethod* method);
  const void* compilerObject() const override { return method_; }
  int32_t kind() const override { return targetClassKind(); }
  CompilerObjectRef* value() const override { return const_cast<MethodRef*>(this); }
  fe::JMethod* method() const noexcept { return method_; }
  TypeRef* owner() const noexcept { return owner_; }

  std::string name() const;
  // "method " and the name.
  std::string toString() const;
  bool isStatic() const;
  TypeRef* resultType() const;
  // Parameter i counting the receiver of a virtual method.
  TypeRef* parameterType(int32_t i) const;
  int32_t parameterCount() const;
  be386::CallingConvention callingConvention() const;
  // The method's class takes the dialect's annotations: it came from a
  // trusted origin (or its class is unknown).
  bool takesDialect() const;
  be386::CallTargetKind callTargetKind() const { return be386::CallTargetKind::DIRECT; }
  bool isSynchronized() const;
  bool isNative() const;
  bool isStrict() const;
  // Variadic under a convention that is neither MANAGED nor RTCALL.
  bool isPlainVarargs() const;
  bool hasFlagBit23() const;
  bool hasFlagBit25() const;
  // The method's dispatch slot exists; a non-virtual method is a cast
  // failure.
  bool hasVtableSlot() const;
  // The methods that annotations name (kinds 17, 22, 23), null for none.
  MethodRef* linkedMethodS() const;
  MethodRef* linkedMethodK() const;
  MethodRef* linkedMethodJ() const;
  // The core's call kind, first match wins: special owner class NORMAL,
  // flags 6, 7, 8, 14, 15 (INDIRECT_CALL to UNCHECKED_NEW), a method code
  // (INTRINSIC_CALL), an intrinsic code (INTRINSIC_WITH_BODY_CALL), else
  // NORMAL.
  be386::CallKind callKind() const;
  // The intrinsic a method of call kind INTRINSIC_CALL stands for, by its
  // method code; a method without one fails the bare assertion while
  // assertion checks are on (else the table's index check fails).
  be386::Intrinsic intrinsic() const;
  // Byte offset of the dispatch slot: 8 x slot in an interface table, else
  // after the class descriptor's head.
  int32_t vtableOffset() const;
  // 3 when the owner class is special, else 1.
  int32_t targetClassKind() const;
  // Never answers: "assert at baseline/AbstractBaseline:561".
  [[noreturn]] void unsupportedQuery() const;
  // Never answers: "should not call this".
  [[noreturn]] void asClassAttrView() const;

 private:
  fe::JMethod* method_;
  TypeRef* owner_;
};

class FieldRef final : public CompilerObjectRef {
 public:
  explicit FieldRef(fe::JVarMember* field) noexcept : field_(field) {}
  const void* compilerObject() const override { return field_; }
  fe::JVarMember* field() const noexcept { return field_; }
  std::string name() const;
  // "field " and the name.
  std::string toString() const;
  bool isStatic() const;
  // The reference of the field's class.
  TypeRef* owner() const;

 private:
  fe::JVarMember* field_;
};

// The per-class map from compiler objects to their references, installed
// and read through RTSConstants (setCurrent, symbolRefOf, typeRefOf,
// methodRefOf, fieldRefOf).
class ReferenceCache {
 public:
  size_t size() const noexcept { return refs_.size(); }

 private:
  friend class RTSConstants;
  // The reference of the key in the installed cache, made on first use.
  // Without a cache, or when the key already has a reference of another
  // kind, the call fails.
  template <class R, class K>
  static R* lookup(K* key);

  std::unordered_map<const void*, std::unique_ptr<CompilerObjectRef>> refs_;
};

}  // namespace qjit::rts
