// Members of a class: the member base (access word), fields (instance fields
// with their offsets, static fields) and methods (virtual methods with their
// virtual-table slots, static methods).
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Hashtable.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"

namespace qjit::u {
struct MethodInfoRecord;
}

namespace qjit::fe {

class JClass;
class MethodAttr;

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

// A name attached to a member or class: a link name (kinds 1 and 21) or a
// signature text (kind 2).
class LinkNameAttr final : public IRAttrExt {
 public:
  const char* recordKind() const override { return "LinkNameAttr"; }
  Name name;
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
  // Annotation data of the member (kinds 10/11 and 12/13); marks the owner
  // class with state bit 22.
  void addAttrFG(IRAttr* value, bool flag);
  void addAttrFGB(IRAttr* value, bool flag);
  // A member of the runtime-procedure class is named by its own name.
  Name qualifiedName(bool withOwner, bool withDescriptor) override;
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
  // Bit 5: the type is an interface's class-number type.
  bool isClassRefForm() const { return (varFlags & (1u << 5)) != 0; }
  bool isVolatile() const { return (access & acc_volatile) != 0; }
  // Switches the field's type between the reference and the class-number
  // form of the class it designates.
  void setType(bool classRefForm);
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
  void setStringIndex(int32_t index);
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

// An iterator over classes; only its kinds are usable: the base's two
// operations are internal errors.
class ClassIterator {
 public:
  virtual bool hasNext();
  virtual JClass* next();

 protected:
  ~ClassIterator() = default;
};

// The classes of a method's throws clause, in declared order. `next` past
// the end is an internal error.
class ThrownClassIterator final : public ClassIterator {
 public:
  explicit ThrownClassIterator(const std::vector<JClass*>* thrown) : thrown_(thrown) {}
  bool hasNext() override { return thrown_ != nullptr && position_ < thrown_->size(); }
  JClass* next() override;

 private:
  const std::vector<JClass*>* thrown_;
  size_t position_ = 0;
};

class JMethod : public JMember {
 public:
  uint32_t flags = 0;  // the compiler's flag word
  int8_t callConv = 0;
  int8_t sigForm = 0;
  IRObject* paramsRef = nullptr;                  // first parameter object
  IRObject* localsRef = nullptr;                  // attached by later passes
  JType* paramTypes[2] = {nullptr, nullptr};      // declared parameters 0 and 1
  std::vector<JType*>* moreParamTypes = nullptr;  // declared parameters 2 and on
  JType* resultType = nullptr;
  std::vector<JClass*>* thrown = nullptr;  // the throws clause
  // The method's record in its owner's class file (none: a method the
  // compiler made), so that its code is found without a search.
  const u::MethodInfoRecord* classFileRecord = nullptr;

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

  int8_t callConvOf() const { return callConv; }
  bool kindIs45() const { return callConv == cc_MANAGED || callConv == cc_RTCALL; }
  bool kindIs456() const { return kindIs45() || callConv == cc_GCAWARE; }
  bool sigFormIs1() const { return sigForm == 1; }
  bool sigFormIs2() const { return sigForm == 2; }
  bool flagBit(int n) const { return (flags & (1u << n)) != 0; }
  bool flagBit0() const { return flagBit(0); }
  bool flagBit2() const { return flagBit(2); }
  bool flagBit3() const { return flagBit(3); }
  bool flagBit5() const { return flagBit(5); }
  bool flagBit6() const { return flagBit(6); }
  bool flagBit7() const { return flagBit(7); }
  bool flagBit8() const { return flagBit(8); }
  bool flagBit14() const { return flagBit(14); }
  bool flagBit15() const { return flagBit(15); }
  bool flagBit21() const { return flagBit(21); }
  bool flagBit23() const { return flagBit(23); }
  bool flagBit25() const { return flagBit(25); }
  bool isKnownOrIntrinsic() const { return flagBit(4) || flagBit(21); }
  bool isReplaceable();
  void setFlagBit0();
  bool inlineInForce() const { return flagBit(0) && !flagBit(2); }
  void setFlagBit1();
  void setIntrinsicBits() { flags |= (1u << 5) | (1u << 21); }
  bool isNative() const { return (access & acc_native) != 0; }
  bool isSynchronized() const { return (access & acc_synchronized) != 0; }
  bool isVarargs() const { return (access & 0x80u) != 0; }
  bool isStrict() const { return (access & 0x800u) != 0; }
  IRObject* params();
  IRObject* locals() const { return localsRef; }
  int32_t thrownCount();
  ThrownClassIterator thrownIterator();
  IRNode* bodyNode() const;
  IRNode* bodyBlock() const;
  bool hasBodyAttr() const;
  // The back end's code symbol of the method (the method-body attribute).
  const void* bodyAttr() const;
  void setBodyAttr(const void* symbol);
  IRAttr* attrN() const;
  int32_t attrGxFirst() const;
  int32_t attrGxSecond() const;
  // Size and alignment of a StackAllocInfo annotation (kind 18).
  void setStackAllocInfo(int32_t size, int32_t alignment);
  // The method named by an annotation (kinds 17, 22 and 23).
  void setMethodAttr(int8_t kind, MethodAttr* attr);
  JMethod* methodAttrS() const;
  JMethod* methodAttrK() const;
  JMethod* methodAttrJ() const;
  void addAttrAndMarkClass(IRAttr* value, bool flag);
  JMethod* nativeCounterpart();
  JMethod* gcAwareVariant();
  // Called with the method's owner and each type of its signature; a kind
  // that does not replace visit is an internal error.
  class TypeVisitor {
   public:
    virtual void visit(JClass* owner, JType* type);

   protected:
    ~TypeVisitor() = default;
  };
  void setSignatureForm(int8_t form, JMethod* templateMethod, TypeVisitor* visitor);
  void normalizeSignature(JMethod* templateMethod, TypeVisitor* visitor);
};

class JVirtualMethod final : public JMethod {
 public:
  static constexpr int32_t kUnnumbered = static_cast<int32_t>(0x80000000u);
  static constexpr int32_t kNoSlot = static_cast<int32_t>(0x80000001u);

  int32_t slotValue = kUnnumbered;

  const char* recordKind() const override { return "JVirtualMethod"; }
  bool hasSlot() const override;
  JType* paramType(int32_t i) const override;
  int32_t leadingParams() const override { return 1; }
  int32_t paramCount() const override { return declaredParamCount() + 1; }
  // The slot; with check, the owner's methods are not numbered yet.
  int32_t slotIfNumbered(bool checkOpen = false) const;
  int32_t slot() const;
  void setSlot(int32_t slot);
};

class JStaticMethod : public JMethod {
 public:
  const char* recordKind() const override { return "JStaticMethod"; }
  JType* paramType(int32_t i) const override { return declaredParamType(i); }
  int32_t leadingParams() const override { return 0; }
  int32_t paramCount() const override { return declaredParamCount(); }
};

// The static counterpart of a method (made for native methods by the extra
// checks); its slot is its index among the class's synthetic methods.
class JSyntheticMethod final : public JStaticMethod {
 public:
  int32_t slotValue = JVirtualMethod::kUnnumbered;

  const char* recordKind() const override { return "JSyntheticMethod"; }
  JType* paramType(int32_t i) const override;
  int32_t leadingParams() const override { return 1; }
  int32_t paramCount() const override { return declaredParamCount() + 1; }
  int32_t slot() const;
};

// "Exactly a K": the object's dynamic kind is K itself.
template <class K>
bool isExactly(const IRObject* object) {
  return object != nullptr && typeid(*object) == typeid(K);
}

// A method named in an annotation by class, name and descriptor; the lookup
// result is kept with the names as passed.
class MethodAttr final : public IRAttrExt {
 public:
  JMethod* method = nullptr;
  JClass* cls = nullptr;
  Name name;
  Name descriptor;
  bool silent = false;

  const char* recordKind() const override { return "MethodAttr"; }
  // The named method, looked up again when the cached one lost its name
  // record; a missing method is reported (980) unless silent.
  JMethod* resolve();
};

}  // namespace qjit::fe
