// The IR's types: primitives, the null type, pointers, fixed arrays, Java
// arrays, procedure, module and class-number types, and (through JClassBase)
// the classes themselves.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"
#include "compiler/fe/IRItem.h"

namespace qjit::fe {

// Declares the type records of the IR and the virtual queries that tell them apart. Code holds an
// IRType or JType pointer and asks isArray, isClass or isPrimitive, or compares the dynamic type
// when it needs one exact kind. Classes and arrays derive from JObjectType and are reached from
// values through a pointer type, whose base leads back to the object type. Primitives and classes
// each cache the array type built over them.
class JArrayType;

class IRType : public IREntity {
 public:
  int32_t number = 0;
  IRObject* obj = nullptr;
  IRType* baseRef = nullptr;  // `base`; read through IRType::base
  IRExt* ext = nullptr;
  int32_t epoch = 0;
  int8_t form = 0;

  const char* recordKind() const override { return "IRType"; }
  IRType* base() const;
  bool isOrdinalOrRef() const noexcept { return isOrdinalOrRefForm(form); }
  // Forms 0 to 7 are accepted as one range and five more by name, so renumbering the ty_ codes
  // changes the answer here.
  static bool isOrdinalOrRefForm(int form) noexcept {
    return (form >= 0 && form <= 7) || form == ty_boolean || form == ty_null ||
           form == ty_pointer || form == ty_uchar || form == ty_longlongcard;
  }
  // Nothing of a type is reset by a new epoch but its stamp.
  void resetForEpoch() {}
};

class JType : public IRType {
 public:
  virtual Name name() const;
  virtual JArrayType* arrayType() const;
  virtual bool isArray() const { return false; }
  virtual void setArrayType(JArrayType* array);
  virtual bool isClass() const { return false; }
  virtual bool isPrimitive() const;
  const char* recordKind() const override { return "JType"; }
  JType* baseType() const;
};

class JPrimitiveType final : public JType {
 public:
  int8_t primIndex = 0;
  // Null until setArrayType stores the array type that has this primitive as its element.
  JArrayType* arrayCache = nullptr;

  Name name() const override;
  JArrayType* arrayType() const override { return arrayCache; }
  void setArrayType(JArrayType* array) override { arrayCache = array; }
  bool isPrimitive() const override { return true; }
  const char* recordKind() const override { return "JPrimitiveType"; }
};

class JPointerType final : public JType {
 public:
  Name name() const override;
  const char* recordKind() const override { return "JPointerType"; }
};

class JFixedArrayType : public JType {
 public:
  int32_t length = 0;
  Name name() const override;
  const char* recordKind() const override { return "JFixedArrayType"; }
};

// Deriving from JFixedArrayType keeps length usable through the base, while an exact type test
// still separates the two.
class JFixedArrayTypeB final : public JFixedArrayType {
 public:
  Name name() const override;
  const char* recordKind() const override { return "JFixedArrayTypeB"; }
};

class JProcType final : public JType {
 public:
  const char* recordKind() const override { return "JProcType"; }
};

class JModuleType final : public JType {
 public:
  const char* recordKind() const override { return "JModuleType"; }
};

class JClassRefType final : public JType {
 public:
  Name name() const override;
  const char* recordKind() const override { return "JClassRefType"; }
};

class JObjectType : public JType {
 public:
  bool isPrimitive() const override { return false; }
  virtual IRType* pointerType() const;
  const char* recordKind() const override { return "JObjectType"; }
};

// An array type and its pointer type belong together: descriptors resolve to ptr, and cpClassRef
// follows that pointer's baseRef back to the array type.
class JArrayType final : public JObjectType {
 public:
  JType* elem = nullptr;
  JPointerType* ptr = nullptr;
  int32_t dims = 0;

  Name name() const override;
  bool isArray() const override { return true; }
  IRType* pointerType() const override { return ptr; }
  JType* componentType() const;
  const char* recordKind() const override { return "JArrayType"; }
};

// The null type.
class JObjectTypeB final : public JObjectType {
 public:
  Name name() const override;
  const char* recordKind() const override { return "JObjectTypeB"; }
};

class JClassBase : public JObjectType {
 public:
  // Plays the same part as the cache in JPrimitiveType, but for arrays whose element is this
  // class.
  JArrayType* arrayCache = nullptr;

  Name name() const override;
  JArrayType* arrayType() const override { return arrayCache; }
  void setArrayType(JArrayType* array) override { arrayCache = array; }
  bool isClass() const override { return true; }
  const char* recordKind() const override { return "JClassBase"; }
};

}  // namespace qjit::fe
