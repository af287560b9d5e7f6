// Members of a class: the member base (access word), fields (instance fields
// with their offsets, static fields) and methods (virtual methods with their
// virtual-table slots, static methods).
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/u/Hashtable.h"

namespace qjit::fe {

class JClass;

enum AccessFlag : uint32_t {
  acc_public = 0x1,
  acc_private = 0x2,
  acc_protected = 0x4,
  acc_static = 0x8,
  acc_final = 0x10,
  acc_synchronized = 0x20,
  acc_volatile = 0x40,
  acc_native = 0x100,
  acc_interface = 0x200,
  acc_abstract = 0x400,
  acc_constructor = 0x4000,  // the front end's mark of "<init>"
};

class JMember : public IRObject {
 public:
  uint32_t access = 0;
  uint32_t memberFlags = 0;

  const char* recordKind() const override { return "JMember"; }
  JClass* ownerClass() const;
  // Explicit link names (attribute kinds 1 and 21) and their flags.
  void setLinkName(const Name& name);
  bool hasLinkName() const { return (memberFlags & 1u) != 0; }
  void setLinkNameB(const Name& name);
  bool hasLinkNameB() const { return (memberFlags & 2u) != 0; }
  Name linkName() const;
  // Identity, or two members of one owner with equal positive ordinals.
  bool equals(const JMember* other) const;
  bool isPublic() const { return (access & acc_public) != 0; }
  bool isPrivate() const { return (access & acc_private) != 0; }
  bool isProtected() const { return (access & acc_protected) != 0; }
  bool isStatic() const { return (access & acc_static) != 0; }
  bool isFinal() const { return (access & acc_final) != 0; }
  bool isAbstract() const { return (access & acc_abstract) != 0; }
  // Bit 9: not a declaration of its class when implementations are searched.
  bool accessBit9() const { return (access & 0x200) != 0; }
  // Bit 14: the constructor mark.
  bool accessBit14() const { return (access & acc_constructor) != 0; }
};

class JVarMember : public JMember {
 public:
  uint32_t varFlags = 0;
  const char* recordKind() const override { return "JVarMember"; }
  JType* jtype() const;
};

class JInstanceField final : public JVarMember {
 public:
  int32_t offset = 0;
  const char* recordKind() const override { return "JInstanceField"; }
  void setNumber(int32_t value);
  int32_t number() const;
  bool hasNumber() const { return (varFlags & (1u << 4)) != 0; }
};

class JStaticField final : public JVarMember {
 public:
  const char* recordKind() const override { return "JStaticField"; }
  // The index of the field's initial string literal (attribute kind 5), or -1.
  int32_t stringIndex() const;
  bool isFlat() const { return (varFlags & (1u << 3)) != 0; }
};

// The string-literal table of a class: a static field whose entries are the
// class file's string constants (equal texts share one index).
class JClassObj final : public JVarMember {
 public:
  std::vector<Name>* strings = nullptr;
  u::HashtableData<Name, int32_t>* index = nullptr;

  const char* recordKind() const override { return "JClassObj"; }
  void addLiteral(const Name& text);
  Name stringAt(int32_t i);
  int32_t indexOf(const Name& text);
  int32_t count();
};

class JMethod : public JMember {
 public:
  uint32_t flags = 0;  // the compiler's flag word
  int8_t callConv = 0;
  int8_t sigForm = 0;
  JType* paramTypes[2] = {nullptr, nullptr};      // declared parameters 0 and 1
  std::vector<JType*>* moreParamTypes = nullptr;  // declared parameters 2 and on
  JType* resultType = nullptr;

  const char* recordKind() const override { return "JMethod"; }
  virtual bool hasSlot() const { return false; }
  // Parameter i counting the implicit leading ones (the receiver).
  virtual JType* paramType(int32_t i) const;
  virtual int32_t leadingParams() const;
  virtual int32_t paramCount() const;
  int32_t declaredParamCount() const;
  JType* declaredParamType(int32_t i) const;
  void setDeclaredParamType(int32_t i, JType* type);
  void initFlags() {
    flags = 0;
    callConv = cc_MANAGED;
  }
};

class JVirtualMethod final : public JMethod {
 public:
  static constexpr int32_t kUnnumbered = static_cast<int32_t>(0x80000000u);
  static constexpr int32_t kNoSlot = static_cast<int32_t>(0x80000001u);

  int32_t slotValue = kUnnumbered;

  const char* recordKind() const override { return "JVirtualMethod"; }
  bool hasSlot() const override { return slotValue >= 0; }
  JType* paramType(int32_t i) const override;
  int32_t leadingParams() const override { return 1; }
  int32_t paramCount() const override { return declaredParamCount() + 1; }
  // The slot once numbered (0x80000000 before).
  int32_t slotIfNumbered() const { return slotValue; }
  int32_t slot() const;
  void setSlot(int32_t slot);
};

class JStaticMethod final : public JMethod {
 public:
  const char* recordKind() const override { return "JStaticMethod"; }
  JType* paramType(int32_t i) const override { return declaredParamType(i); }
  int32_t leadingParams() const override { return 0; }
  int32_t paramCount() const override { return declaredParamCount(); }
};

// "Exactly a K": the object's dynamic kind is K itself.
template <class K>
bool isExactly(const IRObject* object) {
  return object != nullptr && typeid(*object) == typeid(K);
}

}  // namespace qjit::fe
