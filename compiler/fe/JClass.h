// The compiler's record of one Java class or interface: an IR type (form
// ty_record) and the centre of the object model. Its data is made lazily in
// numbered parts through its completer; its members are kept open (list and
// name table) until numbering freezes them into sorted arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"
#include "compiler/u/Hashtable.h"

namespace qjit::fe_jbc {
class DescriptorScanner;
}

namespace qjit::fe {

class JClass;

class ClassCompleter {
 public:
  // Makes the pending parts in `mask` and clears their bits.
  virtual void complete(JClass* cls, uint32_t mask) = 0;

 protected:
  ~ClassCompleter() = default;
};

struct ClassRefEntry {
  uint32_t kind;
  JClass* cls;
};

using MemberTable = u::HashtableData<IRName*, IRObject*>;

// Parts of a class (bit n of the pending word).
enum ClassPart : int {
  part_componentName = 0,
  part_header = 1,
  part_objectBits = 2,
  part_numbering = 4,
  part_position = 5,
  part_superclass = 6,
  part_superinterfaces = 7,
  part_refList = 8,
  part_methods = 9,
  part_fields = 10,
  part_classAttrs = 11,
  part_innerClasses = 12,
  part_strings = 13,
  part_classId = 15,
  part_hostClass = 16,
};

class JClass final : public JClassBase {
 public:
  uint32_t pending = 0;
  ClassCompleter* completer = nullptr;
  JPointerType* pointerTypeRef = nullptr;
  JClassRefType* classRefType = nullptr;
  Name packageName;
  u::HashtableData<Name, JClass*>* nameCache = nullptr;
  Name componentName;
  uint32_t state = 0;
  uint32_t flags2 = 0;
  uint32_t access = 0;
  int32_t checksum = 0;
  int32_t instanceSizeValue = 0;
  int32_t vtableLengthValue = 0;
  int32_t memberCount = 0;
  int32_t depth = 0;
  std::vector<ClassRefEntry>* refList = nullptr;
  int32_t groupEnds[3] = {-1, -1, -1};
  IRObject* methodList = nullptr;
  std::vector<JMember*>* methodArray = nullptr;
  MemberTable* methodTable = nullptr;
  IRObject* fieldList = nullptr;
  std::vector<JMember*>* fieldArray = nullptr;
  MemberTable* fieldTable = nullptr;
  int32_t classId = 0;
  int32_t kernelObjectSize = -1;
  JClass* hostLink = nullptr;
  JClass* hostClass = nullptr;
  // Slot -> method that objects of this class run (filled by numbering).
  std::vector<JMethod*>* slotTableRef = nullptr;
  // Slot -> the method that created the slot.
  std::vector<JMethod*>* slotCreatorsRef = nullptr;

  const char* recordKind() const override { return "JClass"; }
  IRType* pointerType() const override { return pointerTypeRef; }
  bool equals(const JClass& other) const { return number == other.number; }

  // Parts.
  void ensureParts(uint32_t mask);
  void setCompleter(ClassCompleter* c) { completer = c; }

  // Names and objects.
  IRObject* moduleObject() const;
  Name className() const;
  IRSimpleName* nameRecord() const;
  IRObject* typeObject() const { return obj; }

  // State and flags (part 1 loaded first).
  uint32_t stateFlags();
  void setStateBit(int n);
  void clearStateBit(int n);
  bool stateBit(int n) { return (stateFlags() & (1u << n)) != 0; }
  bool isOrdinary() { return (stateFlags() & 0x30000u) == 0; }
  bool isSpecialOrStub() { return (stateFlags() & 0xF0000u) != 0; }
  bool isSpecialOrClassStub() { return (stateFlags() & 0xD0000u) != 0; }
  bool isManaged();
  bool isInterface();
  bool isAbstract();
  bool isFinal();
  bool attrBit(int n);
  void setAttrBit(int n);

  // Values.
  int32_t instanceSize();
  void setInstanceSize(int32_t size);
  int32_t vtableLength();
  void setVtableLength(int32_t n);
  int32_t indexM();
  void setIndexM(int32_t d);
  bool hasLinkedClassB();
  JClass* linkedClassB();
  void setLinkedClassB(JClass* host);
  int32_t classLoaderId();
  bool loaderTest();

  // Hierarchy and references.
  JClass* superclass();
  bool isSubclassOf(JClass* other);
  bool implementsInterface(JClass* iface);
  bool isAssignableTo(JClass* target);
  bool samePackage(JClass* other);
  bool isAccessibleFrom(JClass* from);
  ClassRefEntry* addRef(JClass* ref, uint32_t kind, bool registerName);
  void addRef41(JClass* superclass);
  void addRefs(const std::vector<JClass*>& interfaces);
  ClassRefEntry* findRef(JClass* other);
  // Records other with kind 0 and marks the entry 0x100 unless it is a super type.
  void addRefMarked(JClass* other);
  // Whether a marked entry satisfies the reference test of pcO.
  bool hasRefMatching();
  // The superinterfaces (reference entries with kind bit 1) in list order.
  std::vector<JClass*> superinterfaces();

  // Members.
  void beginAddField();
  void beginAddMethod();
  JVarMember* addField(const Name& name, const Name& descriptor, uint32_t accessFlags);
  JMethod* addMethod(const Name& name, const Name& descriptor, uint32_t accessFlags);
  IRObject* firstMethod();
  IRObject* firstField();
  void setMethodList(IRObject* first) { methodList = first; }
  bool methodsSorted() const { return methodArray != nullptr; }
  bool fieldsSorted() const { return fieldArray != nullptr; }
  JMethod* findMethod(const Name& name, const Name& descriptor);
  JVarMember* findField(const Name& name, const Name& descriptor);
  JMethod* findMethodInSupers(const Name& name, const Name& descriptor);
  JVarMember* findMemberInSupers(const Name& name, const Name& descriptor);
  JType* descriptorType(const Name& descriptor);
  JType* scanDescriptorType(fe_jbc::DescriptorScanner& scanner, const Name& descriptor);
  // Parameter and result types of a method from its descriptor (no parameter
  // objects: the compiler runs requests in its jit mode).
  void setMethodSignature(JMethod* m, const Name& name, const Name& descriptor);
  JClass* lookupNested(const Name& name, bool registerName);
  // As lookupNested, but a name the resolver cannot find answers none.
  JClass* lookupNestedOrNone(const Name& name, bool registerName);

  // Stubs and special classes. A stub's body is the call that throws a
  // standard exception (class attribute 4); a class stub (state bit 16)
  // replaces the whole class, a member stub (bit 17) its members; an alias
  // (bit 19) stands for a target class (class attribute 3).
  void stubMembersWithThrow(int8_t exception, const Name& message);
  void stubClassWithThrow(int8_t exception, const Name& message);
  void finishLoading(const struct NodeTriple& body);
  void makeClassStub(const struct NodeTriple& body);
  void setStubBody(const struct NodeTriple& body);
  // The stub body (class attribute 4), or none.
  const struct NodeTriple* classAttrBody();
  void copyStubFrom(JClass* stub);
  void makeSpecial(JClass* target);
  JClass* specialTarget();
  void clearHasInitializer() { flags2 &= ~(1u << 8); }
  // Drops the member parts: methods, fields, inner classes and literals are
  // made and empty afterwards.
  void dropParts();

  // The string-literal table, made on first use; none for special and stub
  // classes and for classes made from the kernel's type information.
  JClassObj* classObject();
  JClassObj* strings = nullptr;

  // The slot table that numbering made: slot -> method run.
  const std::vector<JMethod*>& slotTable();

 private:
  IRObject* findMember(int part, std::vector<JMember*>* array, MemberTable* table, const Name& name,
                       const Name& descriptor, int line);
};

}  // namespace qjit::fe
