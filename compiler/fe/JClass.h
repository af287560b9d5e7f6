// The compiler's record of one Java class or interface: an IR type (form
// ty_record) and the centre of the object model. Its data is made lazily in
// numbered parts through its completer; its members are kept open (list and
// name table) until numbering freezes them into sorted arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Hashtable.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcOTable.h"

namespace qjit::fe_jbc {
class DescriptorScanner;
}

namespace qjit::fe {

class JClass;
struct DescriptorSignature;

class ClassCompleter {
 public:
  // Makes the pending parts in `mask` and clears their bits.
  virtual void complete(JClass* cls, uint32_t mask) = 0;
  // For a class whose methods are declared on demand (JClass::methodsOnDemand):
  // declares every method named `name` not declared yet.
  virtual void declareMethodsNamed(JClass* cls, const Name& name);
  // Declares the rest of its methods, leaving the method list as a whole
  // declaration would have made it.
  virtual void declareRemainingMethods(JClass* cls);

 protected:
  ~ClassCompleter() = default;
};

struct ClassRefEntry {
  uint32_t kind;
  JClass* cls;
};

// A (number, class) pair: an inner class with its access flags.
struct ClassSlot {
  JClass* cls = nullptr;
  int32_t number = 0;
};

// Walks the entries of a class's reference list that match a kind mask:
// every entry for mask 0; else, without inversion, entries whose kind has a
// bit of the mask, with inversion those whose kind has none.
class ClassRefIterator {
 public:
  void init(JClass* cls, uint32_t mask, bool invert);
  bool hasCurrent() const { return position_ != -1; }
  ClassRefEntry* nextEntry();
  JClass* next();

 private:
  int32_t find(int32_t from) const;

  int32_t position_ = -1;
  JClass* cls_ = nullptr;
  uint32_t mask_ = 0;
  bool invert_ = false;
};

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
  // The methods part is made, but only the methods asked for by name are
  // declared so far: the completer declares the others on a look-up of their
  // name, all of them when the whole list is first walked.
  bool methodsOnDemand = false;
  JPointerType* pointerTypeRef = nullptr;
  JClassRefType* classRefType = nullptr;
  Name packageName;
  u::HashtableData<Name, JClass*>* nameCache = nullptr;
  // The method descriptors read in this class (see DescriptorSignatures).
  u::HashtableData<Name, DescriptorSignature*>* signatureCache = nullptr;
  std::vector<JMember*>* memberIndex = nullptr;
  Name componentName;
  uint32_t state = 0;
  uint32_t flags2 = 0;
  uint32_t access = 0;
  int32_t checksum = 0;
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  int32_t frontValue = 0;
  // Whether the class came from a trusted origin (the boot loader or the
  // runtime's boot class path): only such classes take the dialect's
  // annotations. False for stubs.
  bool trusted = false;
  // The size of the class file less its method code, plus 30 (0: unset).
  int32_t codeFreeSize = 0;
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
  std::vector<ClassSlot>* innerClasses = nullptr;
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
  // Files a method or field in its member table (parts 9 or 10 made).
  void addMember(IRObject* member);
  void setCompleter(ClassCompleter* c);
  void addPending(uint32_t mask) { pending |= mask; }
  void removePending(uint32_t mask) { pending &= ~mask; }

  // Names and objects.
  IRObject* moduleObject() const;
  Name className() const;
  IRSimpleName* nameRecord() const;
  IRObject* typeObject() const { return obj; }
  u::SourcePos sourcePos();
  Name nameB();
  void setNameB(const Name& text);
  int32_t number2();
  void setNumber2(int32_t id);
  void setChecksum(int32_t value) { checksum = value; }
  // Asserts a positive size and a field unset or holding the same size.
  void setCodeFreeSize(int32_t size);

  // State and flags (part 1 loaded first).
  uint32_t stateFlags();
  void setStateBit(int n);
  void clearStateBit(int n);
  bool stateBit(int n) { return (stateFlags() & (1u << n)) != 0; }
  void setStateBit26(int32_t on);
  bool stateBit9() { return stateBit(9); }
  bool stateBit14() { return stateBit(14); }
  bool stateBit15() { return stateBit(15); }
  bool stateBit16() { return stateBit(16); }
  bool stateBit17() { return stateBit(17); }
  bool stateBit18() { return stateBit(18); }
  bool stateBit19() { return stateBit(19); }
  bool stateBit21() { return stateBit(21); }
  bool stateBit22() { return stateBit(22); }
  bool stateBit24() { return stateBit(24); }
  bool stateBit26() { return stateBit(26); }
  bool stateBit12Clear() { return !stateBit(12); }
  bool stateBits18or19() { return stateBit(18) || stateBit(19); }
  bool stateBits18to24() { return stateBit(24) || stateBits18or19(); }
  bool isOrdinary() { return (stateFlags() & 0x30000u) == 0; }
  bool isSpecialOrStub() { return (stateFlags() & 0xF0000u) != 0; }
  bool isSpecialOrClassStub() { return (stateFlags() & 0xD0000u) != 0; }
  bool isManaged();
  bool isInterface();
  bool isAbstract();
  bool isFinal();
  bool attrBit(int n);
  void setAttrBit(int n);
  bool attrBit8() { return attrBit(8); }
  bool attrBit16() { return attrBit(16); }
  bool attrBit18() { return attrBit(18); }
  bool attrBit19() { return attrBit(19); }
  bool attrBit20() { return attrBit(20); }
  bool attrBit22() { return attrBit(22); }
  // The module object's flag word (no part loaded) and bit word (part 2).
  uint32_t objFlags() const;
  bool objFlag0() const { return (objFlags() & 1u) != 0; }
  bool objFlag11() const { return (objFlags() & (1u << 11)) != 0; }
  bool objFlag12() const { return (objFlags() & (1u << 12)) != 0; }
  void setObjFlag(int n);
  void clearObjFlagB(int n);
  void clearObjFlag() { clearObjFlagB(9); }
  uint32_t objBits();
  void setObjBit(int n);

  // Values.
  int32_t instanceSize();
  void setInstanceSize(int32_t size);
  int32_t vtableLength();
  int32_t vtableLengthRaw();
  void setVtableLength(int32_t n);
  int32_t indexM();
  void setIndexM(int32_t d);
  bool hasLinkedClassB();
  JClass* linkedClassB();
  void setLinkedClassB(JClass* host);
  int32_t classLoaderId();
  bool loaderTest();
  // The static initializer "<clinit>" "()V", or none without flags2 bit 8.
  JMethod* classInitializer();

  // Hierarchy and references.
  JClass* superclass();
  bool isSubclassOf(JClass* other);
  bool implementsInterface(JClass* iface);
  bool isAssignableTo(JClass* target);
  bool samePackage(JClass* other);
  bool isAccessibleFrom(JClass* from);
  bool isMethodAccessor();
  ClassRefEntry* addRef(JClass* ref, uint32_t kind, bool registerName);
  ClassRefEntry* addRefB(JClass* ref, uint32_t kind, bool registerName) {
    return addRef(ref, kind, registerName);
  }
  void addRef41(JClass* superclass);
  void addRefs(const std::vector<JClass*>& interfaces);
  ClassRefEntry* findRef(JClass* other);
  // Records other with kind 0 and marks the entry 0x100 unless it is a super type.
  void addRefMarked(JClass* other);
  // Whether a marked entry satisfies the reference test of pcO (pcOTable).
  bool hasRefMatching();
  // The superinterfaces (reference entries with kind bit 1) in list order.
  std::vector<JClass*> superinterfaces();
  // Iterators over the superinterfaces (part 7) or any kind mask (part 8).
  ClassRefIterator refIterator();
  ClassRefIterator refIteratorOf(uint32_t mask, bool invert);
  // Annotation data of the class (kinds 10/11 and 12/13); sets state bit 22.
  void addAttrFG(IRAttr* value, bool flag);
  void addAttrFGB(IRAttr* value, bool flag);

  // Members.
  void beginAddField();
  void beginAddMethod();
  // Mode is the resolution mode of the descriptor's classes; fromKernel
  // declares a member of the kernel's type information (access bit 0x8000
  // then selects the class-number form).
  JVarMember* addField(const Name& name, const Name& descriptor, uint32_t accessFlags,
                       int32_t mode = 0, bool fromKernel = false);
  JStaticField* addStaticField(const Name& name, const Name& descriptor, uint32_t accessFlags,
                               int32_t mode = 0, bool fromKernel = false);
  JMethod* addMethod(const Name& name, const Name& descriptor, uint32_t accessFlags,
                     int32_t mode = 0, bool fromKernel = false);
  JInstanceField* newInstanceField();
  JVirtualMethod* newVirtualMethod();
  void declareField(JVarMember* field, const Name& name, const Name& descriptor, int32_t mode,
                    bool fromKernel, uint32_t accessFlags);
  void declareMethod(JMethod* method, const Name& name, const Name& descriptor, int32_t mode,
                     bool fromKernel, uint32_t accessFlags);
  // Asks the resolver for a name with this class as the current class.
  JClass* resolveInContext(const Name& name, int32_t level);
  // Resolves (once) class constant `index` of the class's class file (the
  // record ObjectModelAttrs::setClassFile attached): a class, or the array
  // type of an array descriptor. A class without a record has no class
  // constants.
  IRType* cpClassRef(int32_t index);
  // Stores every member of the list at its ordinal in the member index.
  void indexMembers(IRObject* first);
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
