/*
 * Implements the front end's class model: lazily completed parts, the reference list, member
 * tables and stub states. Many accessors call ensureParts, which hands pending parts to the
 * completer, and then read what it filled in. Names from descriptors and constant pools go through
 * lookupNestedOrNone, which caches the class found and can record a reference to it. Members are
 * declared into open tables while their class is the current one, and lookups use sorted arrays
 * once those exist. State bits order the work: numbering closes the instance layout and the
 * vtable, and stubbing drops parts.
 */
#include "compiler/fe/JClass.h"
#include "compiler/fe_jbc/ClassFileRecord.h"

#include <algorithm>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/DescriptorScanner.h"
#include "compiler/u/TypeInfoCalls.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

bool isRootClass(JClass* c) {
  return pcK::callKnownNamesHook(c);
}

}  // namespace

void ClassRefIterator::init(JClass* cls, uint32_t mask, bool invert) {
  cls_ = cls;
  mask_ = mask;
  invert_ = invert;
  position_ = cls->refList == nullptr ? -1 : find(0);
}

// A mask of 0 matches everything. Otherwise an entry needs at least one mask bit, or none of them
// when invert_ is set. With kinds 0x41, 0x42 and 0x100 and mask 0x40, the plain search finds
// indexes 0 and 1, the inverted one index 2.
int32_t ClassRefIterator::find(int32_t from) const {
  const std::vector<ClassRefEntry>& list = *cls_->refList;
  for (auto i = static_cast<size_t>(from); i < list.size(); ++i) {
    uint32_t kind = list[i].kind;
    bool matches = mask_ == 0 || (invert_ ? (kind & mask_) == 0 : (kind & mask_) != 0);
    if (matches) return static_cast<int32_t>(i);
  }
  return -1;
}

// Advances position_ before returning. The pointer reaches into the refList vector, so an addRef
// that inserts or moves entries invalidates it.
ClassRefEntry* ClassRefIterator::nextEntry() {
  check(hasCurrent(), 2888);
  ClassRefEntry* entry = &(*cls_->refList)[static_cast<size_t>(position_)];
  position_ = find(position_ + 1);
  return entry;
}

JClass* ClassRefIterator::next() {
  check(hasCurrent(), 2899);
  return nextEntry()->cls;
}

// Members.
JClass* JMember::ownerClass() const {
  return pcOTable::classByNumber(ownerNumber);
}

namespace {

class StringIndexAttr final : public IRAttrExt {
 public:
  int32_t index = -1;
};

}  // namespace

// The flag is set even for a none name, so a flagged member may carry no name record. Kind 1 keeps
// this name apart from the one setLinkNameB stores under kind 21.
void JMember::setLinkName(const Name& name) {
  memberFlags |= 1u;
  if (name.isNone()) return;
  auto* attr = RequestArena::current().make<LinkNameAttr>();
  attr->name = name;
  AttrAPI::add(*this, attr, 1);
}

void JMember::setLinkNameB(const Name& name) {
  memberFlags |= 2u;
  if (name.isNone()) return;
  check(hasLinkNameB(), 13365);
  auto* attr = RequestArena::current().make<LinkNameAttr>();
  attr->name = name;
  AttrAPI::add(*this, attr, 21);
}

Name JMember::linkName() const {
  check(hasLinkNameB(), 13373);
  auto* attr = static_cast<LinkNameAttr*>(AttrAPI::find(*this, 21));
  return attr == nullptr ? Name() : attr->name;
}

// Members are the same by identity or by equal numbers under one owner; a scratch of 0 or less
// counts as unnumbered. When a number is missing the answer is false, and the check insists that
// two records of one class do not share both name and descriptor.
bool JMember::equals(const JMember* other) const {
  if (other == this) return true;
  if (other == nullptr || other->ownerNumber != ownerNumber) return false;
  if (scratch > 0 && other->scratch > 0) return scratch == other->scratch;
  check(!nameString().equals(other->nameString()) ||
            !name->descriptor().equals(other->name->descriptor()),
        858);
  return false;
}

// Returns -1 for a field without a string index. Kind 5 must stay the same here and in
// setStringIndex.
int32_t JStaticField::stringIndex() const {
  auto* attr = static_cast<StringIndexAttr*>(AttrAPI::find(*this, 5));
  return attr == nullptr ? -1 : attr->index;
}

void JStaticField::setStringIndex(int32_t index) {
  auto* attr = RequestArena::current().make<StringIndexAttr>();
  attr->index = index;
  AttrAPI::add(*this, attr, 5);
}

JType* JVarMember::jtype() const {
  auto* t = dynamic_cast<JType*>(type);
  if (type != nullptr && t == nullptr) u::Traps::guardTrap();
  return t;
}

void JInstanceField::setNumber(int32_t value) {
  JClass* cls = ownerClass();
  if ((cls->moduleObject()->bits() & (1u << 6)) != 0) {
    // A class marked by name may receive the same offset again.
    check(!hasNumber() || offset == value, 4156);
    // number() requires state bit 3, so here the bit is set along with the offset. In the other
    // branch it must still be clear, because there it marks the layout as finished.
    cls->setStateBit(3);
  } else {
    check(!cls->stateBit(3), 4159);
    check(!hasNumber(), 4160);
  }
  offset = value;
  varFlags |= 1u << 4;
}

int32_t JInstanceField::number() const {
  check(ownerClass()->stateBit(3), 4170);
  check(hasNumber(), 4171);
  return offset;
}

JType* JMethod::paramType(int32_t) const {
  u::Assert::failAt(kModule, 4564);
}
int32_t JMethod::leadingParams() const {
  u::Assert::failAt(kModule, 4569);
}
int32_t JMethod::paramCount() const {
  u::Assert::failAt(kModule, 4535);
}

// Two parameter types sit inline and the rest in moreParamTypes, so five parameters are two plus a
// vector of three. Without the vector the first null slot ends the count, so slot 1 must not be
// filled while slot 0 is empty.
int32_t JMethod::declaredParamCount() const {
  if (moreParamTypes != nullptr) return 2 + static_cast<int32_t>(moreParamTypes->size());
  return paramTypes[0] == nullptr ? 0 : (paramTypes[1] == nullptr ? 1 : 2);
}

// An index outside the declared range, negative ones included, answers null. Index 4 reads element
// 2 of moreParamTypes.
JType* JMethod::declaredParamType(int32_t i) const {
  if (i < 0) return nullptr;
  if (i < 2) return paramTypes[i];
  if (moreParamTypes == nullptr || static_cast<size_t>(i - 2) >= moreParamTypes->size()) {
    return nullptr;
  }
  return (*moreParamTypes)[static_cast<size_t>(i - 2)];
}

// Replaces a type and does not extend the list: for an index of 2 or more, moreParamTypes must
// already hold slot i - 2.
void JMethod::setDeclaredParamType(int32_t i, JType* type) {
  if (i < 2) {
    paramTypes[i] = type;
  } else {
    (*moreParamTypes)[static_cast<size_t>(i - 2)] = type;
  }
}

// Index 0 is the receiver, typed as a pointer to the owner class, so paramType(1) is
// declaredParamType(0).
JType* JVirtualMethod::paramType(int32_t i) const {
  if (i == 0) return ownerClass()->pointerTypeRef;
  return declaredParamType(i - 1);
}

// Parts, names and flags.
void JClass::ensureParts(uint32_t mask) {
  // Only parts still pending reach the completer, which must clear their bits before it returns. A
  // part left pending would be completed again on the next access, and the last check catches
  // that.
  uint32_t parts = pending & mask;
  if (parts == 0) return;
  check(completer != nullptr, 501);
  completer->complete(this, parts);
  check((pending & parts) == 0, 504);
}

// A non-null sorted array means that member set is closed, so adding to it fails. The open table
// is made when the first member arrives.
void JClass::addMember(IRObject* member) {
  check(member->mode != ob_localvar, 5789);
  if (isProcedureMode(member->mode)) {
    ensureParts(1u << part_methods);
    check(methodArray == nullptr, 5792);
    if (methodTable == nullptr) methodTable = RequestArena::current().make<MemberTable>();
    pcOTable::addUnique(methodTable, member);
  } else if (member->mode == ob_field || member->mode == ob_sfield) {
    ensureParts(1u << part_fields);
    check(fieldArray == nullptr, 5799);
    if (fieldTable == nullptr) fieldTable = RequestArena::current().make<MemberTable>();
    pcOTable::addUnique(fieldTable, member);
  } else {
    u::Assert::failAt(kModule, 5805);
  }
}

IRObject* JClass::moduleObject() const {
  return pcK::objectAt(number);
}
Name JClass::className() const {
  return moduleObject()->nameString();
}
IRSimpleName* JClass::nameRecord() const {
  return moduleObject()->nameRecord();
}

// The header part fills state, so readers and writers of it complete the header first; a bit
// written earlier could be lost when the header arrives.
uint32_t JClass::stateFlags() {
  ensureParts(1u << part_header);
  return state;
}

void JClass::setStateBit(int n) {
  ensureParts(1u << part_header);
  state |= 1u << n;
}

void JClass::clearStateBit(int n) {
  ensureParts(1u << part_header);
  state &= ~(1u << n);
}

// 0xE000 covers state bits 13 to 15. With none of them set the class is managed; otherwise it
// needs bit 29 as well. State 0x2000 gives false and 0x20002000 gives true.
bool JClass::isManaged() {
  uint32_t s = stateFlags();
  return (s & (1u << 29)) != 0 || (s & 0xE000u) == 0;
}

bool JClass::isInterface() {
  ensureParts(1u << part_header);
  return (access & acc_interface) != 0;
}

bool JClass::isAbstract() {
  ensureParts(1u << part_header);
  return (access & acc_abstract) != 0;
}

bool JClass::isFinal() {
  ensureParts(1u << part_header);
  return (access & acc_final) != 0;
}

bool JClass::attrBit(int n) {
  ensureParts(1u << part_header);
  return (flags2 & (1u << n)) != 0;
}

void JClass::setAttrBit(int n) {
  ensureParts(1u << part_header);
  flags2 |= 1u << n;
}

int32_t JClass::instanceSize() {
  ensureParts(1u << part_numbering);
  check(stateBit(3), 2446);
  check(instanceSizeValue >= 0, 2447);
  return instanceSizeValue;
}

// The size is stored once, while it is still -1, and before state bit 3 is set. Numbering must
// therefore store the size first and set the bit afterwards.
void JClass::setInstanceSize(int32_t size) {
  check(!stateBit(3), 2438);
  check(instanceSizeValue == -1, 2439);
  instanceSizeValue = size;
}

int32_t JClass::vtableLength() {
  ensureParts(1u << part_numbering);
  check(stateBit(2), 2493);
  return vtableLengthValue;
}

// Must run before state bit 2 is set, since vtableLength() takes that bit as the sign that the
// value is final.
void JClass::setVtableLength(int32_t n) {
  check(!stateBit(2), 2486);
  vtableLengthValue = n;
}

int32_t JClass::indexM() {
  ensureParts(1u << part_numbering);
  check(!isInterface(), 2332);
  check(depth >= 0, 2333);
  return depth;
}

// 0 stands for not set. A repeat of the same size passes, so 48 after 48 is accepted while 64
// after 48 fails.
void JClass::setCodeFreeSize(int32_t size) {
  check(size > 0, 2350);
  check(codeFreeSize == 0 || codeFreeSize == size, 2351);
  codeFreeSize = size;
}

void JClass::setIndexM(int32_t d) {
  check(d >= 0, 2340);
  depth = d;
}

bool JClass::hasLinkedClassB() {
  ensureParts(1u << part_hostClass);
  return hostClass != nullptr;
}

JClass* JClass::linkedClassB() {
  ensureParts(1u << part_hostClass);
  return hostClass;
}

void JClass::setLinkedClassB(JClass* host) {
  check(host != nullptr, 3096);
  hostClass = host;
}

// The id comes from the kernel handle in a LoaderName. A class with another kind of name must have
// state bit 18 and answers -1.
int32_t JClass::classLoaderId() {
  if (auto* loader = dynamic_cast<LoaderName*>(nameRecord())) {
    return u::TypeInfoCalls::getClassloaderID(loader->type);
  }
  check(stateBit(18), 1962);
  return -1;
}

bool JClass::loaderTest() {
  auto* loader = dynamic_cast<LoaderName*>(nameRecord());
  return loader != nullptr && !u::TypeInfoCalls::needVerify(loader->type);
}

// Hierarchy.
JClass* JClass::superclass() {
  ensureParts(1u << part_superclass);
  check(!stateBit(16), 3054);
  check(!stateBit(19), 3055);
  // groupEnds[0] is the index of the last entry in the superclass group: -1 means there is no
  // superclass, 0 means refList[0] is it. A larger value would mean several superclasses and fails
  // the check.
  if (groupEnds[0] < 0) return nullptr;
  check(groupEnds[0] == 0, 3060);
  return (*refList)[0].cls;
}

// Bits 16, 18 and 19 are tested first because superclass() asserts that 16 and 19 are clear. Apart
// from itself, an interface is a subclass of the root class only. A target without a superclass is
// the root, so the answer is true without a walk.
bool JClass::isSubclassOf(JClass* other) {
  constexpr uint32_t kSpecial = (1u << 16) | (1u << 18) | (1u << 19);
  if ((stateFlags() & kSpecial) != 0 || (other->stateFlags() & kSpecial) != 0) return false;
  if (this == other) return true;
  if (isInterface()) return isRootClass(other);
  if (other->isInterface()) return false;
  if (other->superclass() == nullptr) {
    check(isRootClass(other), 3714);
    return true;
  }
  for (JClass* c = superclass(); c != nullptr; c = c->superclass()) {
    if (c == other) return true;
  }
  return false;
}

// Tries each level of the superclass chain by identity and then recursively through its
// superinterfaces. If C extends B, B implements J and J extends K, a query for K on C succeeds at
// level B. An interface stops after its own level, as the recursion has covered what it extends.
bool JClass::implementsInterface(JClass* iface) {
  constexpr uint32_t kSpecial = (1u << 16) | (1u << 18) | (1u << 19);
  JClass* last = this;
  for (JClass* c = this; c != nullptr; c = c->superclass()) {
    check(iface->isInterface(), 3746);
    if ((c->stateFlags() & kSpecial) != 0 || (iface->stateFlags() & kSpecial) != 0) return false;
    if (c == iface) return true;
    for (JClass* r : c->superinterfaces()) {
      if (r == iface || r->implementsInterface(iface)) return true;
    }
    last = c;
    if (c->isInterface()) break;
  }
  check(last->isInterface() || isRootClass(last), 3767);
  return false;
}

// An interface target goes to implementsInterface even if the source is an interface too, which
// covers one interface extending another.
bool JClass::isAssignableTo(JClass* target) {
  if (target->isInterface()) return implementsInterface(target);
  if (isInterface()) return isRootClass(target);
  return isSubclassOf(target);
}

// One package name under two class loaders means two packages, so the loader ids decide in the
// end. Special and stub classes pass before that, because classLoaderId asserts on a class with
// neither a LoaderName nor state bit 18.
bool JClass::samePackage(JClass* other) {
  if (this == other) return true;
  if (!packageName.equals(other->packageName)) return false;
  if (isSpecialOrStub() || other->isSpecialOrStub()) return true;
  return classLoaderId() == other->classLoaderId();
}

bool JClass::isAccessibleFrom(JClass* from) {
  if (stateBit(18) || stateBit(19)) return true;
  if ((access & acc_public) != 0) return true;
  if (samePackage(from)) return true;
  // Walks outward through the hosts of the asking class. If A is hosted by B and B by this class,
  // A gains access on the second step.
  for (JClass* c = from; c != nullptr && c->hasLinkedClassB();) {
    c = c->linkedClassB();
    if (c == this) return true;
  }
  return from->loaderTest();
}

// Keeps refList in three consecutive groups: kinds with bit 0, kinds with bit 1, and the rest.
// groupEnds[g] is the index of the last entry of group g, or the end of the previous group when g
// is empty. A class appears once, and adding it again merges the kinds. A reference to the class
// itself answers null, and the returned pointer holds only until entries are next inserted or
// moved.
ClassRefEntry* JClass::addRef(JClass* ref, uint32_t kind, bool registerName) {
  ensureParts(1u << part_refList);
  if (ref == this) return nullptr;
  if (refList == nullptr) refList = RequestArena::current().make<std::vector<ClassRefEntry>>();
  std::vector<ClassRefEntry>& list = *refList;
  int32_t g = (kind & 1u) != 0 ? 0 : ((kind & 2u) != 0 ? 1 : 2);
  int32_t found = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].cls == ref) found = static_cast<int32_t>(i);
  }
  int32_t at;
  if (found >= 0) {
    list[static_cast<size_t>(found)].kind |= kind;
    int32_t h = 0;
    while (h < 3 && found > groupEnds[h]) ++h;
    check(h < 3, 2937);
    at = found;
    // An entry moves only towards an earlier group. With ends {0, 2, 4}, entry 4 gaining bit 1 is
    // erased and put back at index 3, and groupEnds[1] alone grows, giving {0, 3, 4}. The ends
    // from h onward stay, as the list keeps its length.
    if (h > g) {
      ClassRefEntry moved = list[static_cast<size_t>(found)];
      list.erase(list.begin() + found);
      at = groupEnds[g] + 1;
      list.insert(list.begin() + at, moved);
      for (int32_t k = g; k < h; ++k) ++groupEnds[k];
    }
  } else {
    at = groupEnds[g] + 1;
    list.insert(list.begin() + at, ClassRefEntry{kind, ref});
    // A new entry pushes out the end of its own group and of the later ones: an interface added to
    // ends {0, 2, 4} lands at index 3 and gives {0, 3, 5}.
    for (int32_t k = g; k < 3; ++k) ++groupEnds[k];
  }
  if (registerName) {
    if (nameCache == nullptr)
      nameCache = RequestArena::current().make<u::HashtableData<Name, JClass*>>();
    Name refName = ref->className();
    if (!nameCache->contains(refName)) nameCache->put(refName, ref);
  }
  return &list[static_cast<size_t>(at)];
}

// In 0x41, bit 0 places the entry in the superclass group and 0x40 is the bit addRefMarked tests.
// addRefs passes 0x42 to do the same for interfaces.
void JClass::addRef41(JClass* super) {
  check(super != nullptr, 3068);
  addRef(super, 0x41, true);
}

void JClass::addRefs(const std::vector<JClass*>& interfaces) {
  for (JClass* i : interfaces) addRef(i, 0x42, true);
}

ClassRefEntry* JClass::findRef(JClass* other) {
  ensureParts(1u << part_refList);
  if (refList == nullptr) return nullptr;
  for (ClassRefEntry& e : *refList) {
    if (e.cls == other) return &e;
  }
  return nullptr;
}

// Kind 0 puts an unknown class in the last group and leaves a known entry's kind as it was. The
// test for the class itself must come first, because addRef answers null in that case and entry is
// dereferenced.
void JClass::addRefMarked(JClass* other) {
  if (other == this) return;
  ClassRefEntry* entry = addRef(other, 0, true);
  if ((entry->kind & 0x40u) == 0) entry->kind |= 0x100u;
}

bool JClass::hasRefMatching() {
  ensureParts(1u << part_refList);
  if (refList == nullptr) return false;
  for (const ClassRefEntry& e : *refList) {
    if ((e.kind & 0x100u) != 0 && pcOTable::refTest(this, e.cls)) return true;
  }
  return false;
}

// Returns a copy, so callers can load more classes during their loop even if that adds references
// or moves entries in refList.
std::vector<JClass*> JClass::superinterfaces() {
  ensureParts(1u << part_superinterfaces);
  std::vector<JClass*> out;
  if (refList == nullptr) return out;
  for (const ClassRefEntry& e : *refList) {
    if ((e.kind & 2u) != 0) out.push_back(e.cls);
  }
  return out;
}

// Members.
void JClass::beginAddField() {
  // Gate for new fields: a sorted array or state bit 4 means the set is closed. The caller must
  // also have made this class the current one in pcK.
  ensureParts(1u << part_fields);
  check(fieldArray == nullptr, 1253);
  check(!stateBit(4), 1254);
  clearStateBit(0);
  check(number == pcK::currentNumber(), 1257);
}

void JClass::beginAddMethod() {
  ensureParts(1u << part_methods);
  check(methodArray == nullptr, 1538);
  check(!stateBit(4), 1539);
  clearStateBit(1);
  check(number == pcK::currentNumber(), 1541);
}

// Static fields branch off before the check of state bit 3, since they have no place in the
// instance layout and can still be added once it is numbered.
JVarMember* JClass::addField(const Name& name, const Name& descriptor, uint32_t accessFlags,
                             int32_t mode, bool fromKernel) {
  if ((accessFlags & acc_static) != 0) {
    return addStaticField(name, descriptor, accessFlags, mode, fromKernel);
  }
  check(!stateBit(3), 1317);
  beginAddField();
  JInstanceField* field = newInstanceField();
  declareField(field, name, descriptor, mode, fromKernel, accessFlags);
  return field;
}

JStaticField* JClass::addStaticField(const Name& name, const Name& descriptor, uint32_t accessFlags,
                                     int32_t mode, bool fromKernel) {
  beginAddField();
  auto* field = RequestArena::current().make<JStaticField>();
  pcOTable::initNewObject(*field, ob_sfield, number);
  declareField(field, name, descriptor, mode, fromKernel, accessFlags);
  return field;
}

JInstanceField* JClass::newInstanceField() {
  auto* field = RequestArena::current().make<JInstanceField>();
  pcOTable::initNewObject(*field, ob_field, number);
  return field;
}

JVirtualMethod* JClass::newVirtualMethod() {
  auto* method = RequestArena::current().make<JVirtualMethod>();
  pcOTable::initNewObject(*method, ob_xproc, number);
  method->initFlags();
  method->slotValue = JVirtualMethod::kUnnumbered;
  return method;
}

void JClass::declareField(JVarMember* field, const Name& name, const Name& descriptor, int32_t mode,
                          bool fromKernel, uint32_t accessFlags) {
  // The name record comes first, because addMember enters the field in a table that findMember
  // searches by name record.
  field->makeName(name, descriptor);
  addMember(field);
  fieldList = pcOTable::linkObject(fieldList, field);
  fe_jbc::DescriptorScanner scanner;
  scanner.init(descriptor.text());
  (void)mode;
  field->type = scanDescriptorType(scanner, descriptor);
  bool classRefForm = false;
  if (fromKernel) {
    // In kernel flags 0x8000 is no access flag but carries the class-reference form for setType.
    // It is stripped, so 0x8001 is stored as access 0x0001. Flags from elsewhere must lie within
    // 0x50DF, which excludes that bit.
    classRefForm = (accessFlags & 0x8000u) != 0;
    accessFlags &= ~0x8000u;
  } else {
    check((accessFlags & ~0x50DFu) == 0, 1279);
  }
  check(field->access == 0, 1286);
  field->access = accessFlags;
  pcOTable::setExportBits(field, accessFlags);
  field->setType(classRefForm);
}

// An instance method needs state bit 2 clear, because the vtable is final once it is set. Static
// methods skip that check.
JMethod* JClass::addMethod(const Name& name, const Name& descriptor, uint32_t accessFlags,
                           int32_t mode, bool fromKernel) {
  JMethod* method;
  if ((accessFlags & acc_static) == 0) {
    check(!stateBit(2), 1636);
    beginAddMethod();
    method = newVirtualMethod();
  } else {
    beginAddMethod();
    method = RequestArena::current().make<JStaticMethod>();
    pcOTable::initNewObject(*method, ob_proc, number);
    method->initFlags();
  }
  declareMethod(method, name, descriptor, mode, fromKernel, accessFlags);
  return method;
}

void JClass::declareMethod(JMethod* method, const Name& name, const Name& descriptor, int32_t mode,
                           bool fromKernel, uint32_t accessFlags) {
  method->makeName(name, descriptor);
  addMember(method);
  methodList = pcOTable::linkObject(methodList, method);
  check(method->ownerNumber == pcK::currentNumber(), 1556);
  method->makeProcType();
  pcO::setMethodSignature(method, name, descriptor, mode);
  int8_t secondKind = 0;
  if (fromKernel) {
    // Here the 0x8000 bit of kernel flags selects sigForm 1 instead of 0, and it is removed before
    // access is stored.
    secondKind = (accessFlags & 0x8000u) != 0 ? 1 : 0;
    accessFlags &= ~0x8000u;
  } else {
    check((accessFlags & ~0x1DFFu) == 0, 1564);
    pcO::touchParamTypes(method);
  }
  check(method->access == 0, 1586);
  method->access = accessFlags;
  pcOTable::setExportBits(method, accessFlags);
  const WellKnownNames& w = NameTable::wellKnown();
  if (method->mode == ob_xproc && !fromKernel && name.equals(w.init)) {
    method->access |= acc_constructor;
  }
  if (method->mode == ob_proc) {
    check(!name.equals(w.init), 1591);
    // Name and descriptor must both match; a static method named w.clinit with another descriptor
    // stays an ordinary one.
    if (name.equals(w.clinit) && descriptor.equals(w.voidMethodDescriptor)) {
      method->setBit(0);
      method->flags |= 1u << 3;
      if (!fromKernel) flags2 |= (1u << 18) | (1u << 8);
    }
  }
  method->sigForm = secondKind;
  method->normalizeSignature(nullptr, nullptr);
}

// The hook works under pcK's global current number, so this class is made current for the call and
// the caller's number is put back when it returns.
JClass* JClass::resolveInContext(const Name& name, int32_t level) {
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(number);
  JClass* r = pcOTable::resolveViaHook(name, level);
  pcK::setCurrentNumber(saved);
  return r;
}

// Stores the resolved type in the pool, so later calls for the same entry return at once. A plain
// name yields the class itself, while an array entry is written as a descriptor, such as [[I, and
// yields the array type.
IRType* JClass::cpClassRef(int32_t index) {
  u::ClassFileRecord* record = ObjectModelAttrs::classFileOf(this);
  check(record != nullptr && record->tagAt(index) == u::ClassFileRecord::kClassTag, 1226);
  u::ClassFileRecord& pool = *record;
  if (IRType* cached = pool.resolvedAt(index)) return cached;
  Name t = pool.classNameAt(index);
  IRType* r;
  if (t.isEmpty() || t.at(0) != '[') {
    r = lookupNested(t, true);
  } else {
    JType* d = descriptorType(t);
    check(d != nullptr && typeid(*d) == typeid(JPointerType), 1214);
    // descriptorType answers the pointer to an array, so a step through baseRef is needed to
    // return the array type itself.
    r = d->baseRef;
    if (r == nullptr || typeid(*r) != typeid(JArrayType)) u::Traps::guardTrap();
  }
  pool.setResolved(index, r);
  return r;
}

// Files members under their number in scratch. Numbers start at 1, so slot 0 stays null, and a
// memberCount of 4 admits numbers 1 to 3. memberCount must be final before the first call, which
// sizes the vector.
void JClass::indexMembers(IRObject* first) {
  if (memberIndex == nullptr) {
    memberIndex = RequestArena::current().make<std::vector<JMember*>>(
        static_cast<size_t>(memberCount), nullptr);
  }
  for (IRObject* o = first; o != nullptr; o = o->next) {
    check(o->scratch > 0 && o->scratch < memberCount, 2627);
    (*memberIndex)[static_cast<size_t>(o->scratch)] = static_cast<JMember*>(o);
  }
}

// A walk needs the whole list, so an on-demand class declares its remaining methods here. The flag
// is cleared first, so that a nested call returns the list as it stands instead of starting the
// work again.
IRObject* JClass::firstMethod() {
  ensureParts(1u << part_methods);
  if (methodsOnDemand) {
    methodsOnDemand = false;
    completer->declareRemainingMethods(this);
  }
  return methodList;
}

IRObject* JClass::firstField() {
  ensureParts(1u << part_fields);
  return fieldList;
}

namespace {

// Binary search over a frozen member array; an ambiguous name-only lookup is
// reported (fault 617) and answers none.
IRObject* findSorted(JClass* cls, const std::vector<JMember*>& array, const Name& name,
                     const Name& descriptor) {
  // c starts non-zero so that an empty array, for which the loop never runs, answers none.
  int32_t lo = 0, hi = static_cast<int32_t>(array.size()) - 1, mid = 0, c = 1;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    JMember* m = array[static_cast<size_t>(mid)];
    c = name.compareTo(m->nameString());
    // The array must be sorted by name and then by descriptor. Without a descriptor, whichever
    // member of that name is met first ends the search.
    if (c == 0 && !descriptor.isNone()) c = descriptor.compareTo(m->descriptor());
    if (c == 0) break;
    if (c > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (c != 0) return nullptr;
  if (!descriptor.isNone()) return array[static_cast<size_t>(mid)];
  auto sameName = [&](int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(array.size()) &&
           array[static_cast<size_t>(i)]->nameString().equals(name);
  };
  if (!sameName(mid - 1) && !sameName(mid + 1)) return array[static_cast<size_t>(mid)];
  // Equal names are adjacent, so the hit is widened to its whole run and the report lists every
  // candidate. A hit at 5 in a run from 4 to 6 gives first 4 and last 6.
  int32_t first = mid, last = mid;
  while (sameName(first - 1)) --first;
  while (sameName(last + 1)) ++last;
  check(first < last, 5981);
  TextBuffer descriptors;
  for (int32_t i = first; i <= last; ++i) {
    if (i != first) descriptors.appendChar(',');
    descriptors.append(array[static_cast<size_t>(i)]->descriptor());
  }
  const u::FormatArg args[] = {cls->className(), name, descriptors.toName()};
  u::CompilerEnv::fault(617, args);
  return nullptr;
}

// The one member of that name in an open table (none when absent); more than
// one is reported (617) and answers none.
IRObject* lookupUniqueSimpleName(JClass* context, MemberTable* table, const Name& text) {
  if (table == nullptr) return nullptr;
  TextBuffer descriptors;
  IRObject* first = nullptr;
  bool ambiguous = false;
  // The open table is searched by name and descriptor together, so a name alone needs a full scan.
  // It continues past the first hit to notice overloads and collect their descriptors.
  auto it = table->newIterator(false);
  while (it.hasNext()) {
    IRObject* o = it.next().value;
    if (!o->nameString().equals(text)) continue;
    if (first == nullptr) {
      first = o;
      descriptors.append(o->descriptor());
    } else {
      ambiguous = true;
      descriptors.appendChar(',');
      descriptors.append(o->descriptor());
    }
  }
  if (ambiguous) {
    const u::FormatArg args[] = {context->typeObject()->nameString(), text, descriptors.toName()};
    u::CompilerEnv::fault(617, args);
    return nullptr;
  }
  return first;
}

}  // namespace

// An open class has its members in the table, a frozen one in the sorted array, and the check
// refuses both at once. In either form a none descriptor means a lookup by name alone, which
// answers null when the name is ambiguous.
IRObject* JClass::findMember(int part, std::vector<JMember*>* array, MemberTable* table,
                             const Name& name, const Name& descriptor, int line) {
  ensureParts(1u << part);
  if (array != nullptr) {
    check(table == nullptr, line);
    return findSorted(this, *array, name, descriptor);
  }
  if (descriptor.isNone()) return lookupUniqueSimpleName(this, table, name);
  return pcOTable::lookupObject(table, pcNames::newMemberName(name, descriptor));
}

JMethod* JClass::findMethod(const Name& name, const Name& descriptor) {
  ensureParts(1u << part_methods);
  // Declares just the methods of this name. It must happen before methodArray and methodTable are
  // read as arguments below, since declaring can create the table.
  if (methodsOnDemand) completer->declareMethodsNamed(this, name);
  IRObject* found = findMember(part_methods, methodArray, methodTable, name, descriptor, 6212);
  if (found == nullptr) return nullptr;
  auto* method = dynamic_cast<JMethod*>(found);
  if (method == nullptr) u::Traps::guardTrap();
  return method;
}

JVarMember* JClass::findField(const Name& name, const Name& descriptor) {
  IRObject* found = findMember(part_fields, fieldArray, fieldTable, name, descriptor, 6047);
  if (found == nullptr) return nullptr;
  auto* field = dynamic_cast<JVarMember*>(found);
  if (field == nullptr) u::Traps::guardTrap();
  return field;
}

// Follows superclasses only, so a method declared solely in an interface is not found this way.
JMethod* JClass::findMethodInSupers(const Name& name, const Name& descriptor) {
  for (JClass* c = this; c != nullptr; c = c->superclass()) {
    if (JMethod* m = c->findMethod(name, descriptor)) return m;
  }
  return nullptr;
}

// Searches the class, then its superinterfaces, then its superclass, the order the JVM
// specification gives for field resolution. An interface constant is therefore found before a
// superclass field of the same name and descriptor.
JVarMember* JClass::findMemberInSupers(const Name& name, const Name& descriptor) {
  if (JVarMember* f = findField(name, descriptor)) return f;
  for (JClass* i : superinterfaces()) {
    if (JVarMember* f = i->findMemberInSupers(name, descriptor)) return f;
  }
  JClass* s = superclass();
  return s == nullptr ? nullptr : s->findMemberInSupers(name, descriptor);
}

JType* JClass::descriptorType(const Name& descriptor) {
  fe_jbc::DescriptorScanner scanner;
  scanner.init(descriptor.text());
  return scanDescriptorType(scanner, descriptor);
}

JType* JClass::scanDescriptorType(fe_jbc::DescriptorScanner& scanner, const Name& descriptor) {
  if (!scanner.hasMore() || !scanner.next()) u::Assert::failAt(kModule, 1120);
  int32_t start = scanner.typeStart(false);
  int32_t end = scanner.position();
  check(end > start, 1125);
  JType* element;
  // A class element is a class by construction: no type test is needed to
  // answer its pointer type.
  JClass* cls = nullptr;
  switch (descriptor.at(start)) {
    case 'B':
      element = pcK::byteType();
      break;
    case 'C':
      element = pcK::charType();
      break;
    case 'D':
      element = pcK::doubleType();
      break;
    case 'F':
      element = pcK::floatType();
      break;
    case 'I':
      element = pcK::intType();
      break;
    case 'J':
      element = pcK::longType();
      break;
    case 'S':
      element = pcK::shortType();
      break;
    case 'V':
      element = pcK::voidType();
      break;
    case 'Z':
      element = pcK::booleanType();
      break;
    case 'L': {
      check(descriptor.at(end - 1) == ';', 1138);
      // Cuts off the leading L and the closing semicolon. For Ljava/lang/String; with start 0 and
      // end 18, the name is the 16 bytes from offset 1.
      Name className = NameTable::intern(Text{descriptor.data() + start + 1, end - start - 2});
      cls = lookupNested(className, true);
      element = cls;
      break;
    }
    default:
      u::Traps::caseTrap();
  }
  if (scanner.isArray()) return pcK::makeArrayType(element, scanner.arrayDims())->ptr;
  if (cls != nullptr) return cls->pointerTypeRef;
  return element;
}

void JClass::setMethodSignature(JMethod* m, const Name& name, const Name& d) {
  pcO::setMethodSignature(m, name, d, 0);
}

JClass* JClass::lookupNested(const Name& name, bool registerName) {
  JClass* r = lookupNestedOrNone(name, registerName);
  check(r != nullptr, 1080);
  return r;
}

// Tries the class itself, then the cache, then the resolver. Successes are cached but failures are
// not, so a missing name is looked up again next time. A class with state bit 18 works through
// hostLink, so cache entries and references land on the host. A cached hit returns before addRef,
// so registerName counts only when the name is resolved.
JClass* JClass::lookupNestedOrNone(const Name& name, bool registerName) {
  if (className().equals(name)) return this;
  JClass* c = this;
  if (stateBit(18)) {
    check(hostLink != nullptr, 1059);
    c = hostLink;
  }
  if (c->nameCache != nullptr) {
    if (JClass* cached = c->nameCache->get(name)) return cached;
  }
  JClass* r = c->resolveInContext(name, 2);
  if (r == nullptr) return nullptr;
  if (c->nameCache == nullptr) {
    c->nameCache = RequestArena::current().make<u::HashtableData<Name, JClass*>>();
  }
  c->nameCache->put(name, r);
  if (registerName) c->addRef(r, 0, false);
  return r;
}

namespace {

constexpr int8_t kAliasTargetKind = 3;
constexpr int8_t kStubBodyKind = 4;

class StubBodyAttr final : public IRAttrExt {
 public:
  NodeTriple body;
};

class AliasTargetAttr final : public IRAttrExt {
 public:
  JClass* target = nullptr;
};

}  // namespace

void JClass::stubMembersWithThrow(int8_t exception, const Name& message) {
  finishLoading(ObjectModelAttrs::addThrowStdCall(exception, message));
}

void JClass::stubClassWithThrow(int8_t exception, const Name& message) {
  makeClassStub(ObjectModelAttrs::addThrowStdCall(exception, message));
}

// State bit 17 marks a class whose members are stubbed, bit 16 one stubbed as a whole.
// makeClassStub tests only bit 16, so a class in the first form can still move to the second.
void JClass::finishLoading(const NodeTriple& body) {
  if (!isOrdinary()) return;
  setStateBit(17);
  clearHasInitializer();
  dropParts();
  setStubBody(body);
}

void JClass::makeClassStub(const NodeTriple& body) {
  if (stateBit(16)) return;
  setStateBit(16);
  clearHasInitializer();
  dropParts();
  setStubBody(body);
}

void JClass::setStubBody(const NodeTriple& body) {
  auto* attr = RequestArena::current().make<StubBodyAttr>();
  attr->body = body;
  // Takes off the body of an earlier stubbing, so that classAttrBody finds the new one.
  AttrAPI::remove(*moduleObject(), kStubBodyKind);
  ObjectModelAttrs::addClassAttr(this, attr, kStubBodyKind);
}

const NodeTriple* JClass::classAttrBody() {
  auto* attr = static_cast<StubBodyAttr*>(ObjectModelAttrs::classAttr(this, kStubBodyKind));
  return attr == nullptr ? nullptr : &attr->body;
}

// Gives this class the same form of stub as the source, which must be stubbed already and have a
// stored body.
void JClass::copyStubFrom(JClass* stub) {
  check(!stub->isOrdinary(), 12498);
  const NodeTriple* body = stub->classAttrBody();
  check(body != nullptr, 12498);
  NodeTriple copy = body->build();
  if (stub->stateBit(16)) {
    makeClassStub(copy);
  } else {
    check(stub->stateBit(17), 12503);
    finishLoading(copy);
  }
}

// setStateBit completes the header part, so the zeros written to flags2 and access afterwards are
// not overwritten by a header that arrives later. The target must already be in refList.
void JClass::makeSpecial(JClass* target) {
  setStateBit(19);
  flags2 = 0;
  access = 0;
  check(findRef(target) != nullptr, 11899);
  auto* attr = RequestArena::current().make<AliasTargetAttr>();
  attr->target = target;
  ObjectModelAttrs::addClassAttr(this, attr, kAliasTargetKind);
  dropParts();
}

JClass* JClass::specialTarget() {
  check(stateBit(19), 11884);
  auto* attr = static_cast<AliasTargetAttr*>(ObjectModelAttrs::classAttr(this, kAliasTargetKind));
  check(attr != nullptr, 11886);
  return attr->target;
}

namespace {

// Clears the member chain of dropped methods: signatures, names, links and
// attributes go, so the class can make its methods again.
void resetMethodChain(IRObject* first) {
  for (IRObject* o = first; o != nullptr;) {
    IRObject* next = o->next;
    if (auto* m = dynamic_cast<JMethod*>(o)) {
      m->paramsRef = nullptr;
      m->localsRef = nullptr;
      m->moreParamTypes = nullptr;
      m->resultType = nullptr;
      m->thrown = nullptr;
    }
    o->setNameRecord(nullptr);
    o->next = nullptr;
    o->type = nullptr;
    // A member with a value node must not be dropped; it fails here instead of losing the node.
    check(o->value == nullptr, 5087);
    AttrAPI::clearList(*o);
    o = next;
  }
}

}  // namespace

// Parts still pending are skipped, completed ones lose their lists, tables and arrays. memberIndex
// goes with either fields or methods, as it can point at both. Clearing the four pending bits at
// the end makes these parts count as complete and empty, so ensureParts will not load them again.
void JClass::dropParts() {
  constexpr uint32_t kMethods = 1u << part_methods;
  constexpr uint32_t kFields = 1u << part_fields;
  constexpr uint32_t kInner = 1u << part_innerClasses;
  constexpr uint32_t kStrings = 1u << part_strings;
  if ((pending & kMethods) == 0) {
    methodsOnDemand = false;
    resetMethodChain(methodList);
    methodList = nullptr;
    methodArray = nullptr;
    methodTable = nullptr;
    memberIndex = nullptr;
  }
  if ((pending & kFields) == 0) {
    fieldList = nullptr;
    fieldArray = nullptr;
    fieldTable = nullptr;
    memberIndex = nullptr;
  }
  if ((pending & kInner) == 0) innerClasses = nullptr;
  if ((pending & kStrings) == 0) strings = nullptr;
  pending &= ~(kMethods | kFields | kInner | kStrings);
}

// Makes the object that holds the class's string literals on first request. Stubs, special classes
// and classes whose module object has flag 12 get null, so callers must test the result.
JClassObj* JClass::classObject() {
  if (strings != nullptr) return strings;
  if (isSpecialOrStub() || (moduleObject()->flags() & (1u << 12)) != 0) return nullptr;
  check(strings == nullptr, 5128);
  check(isOrdinary(), 5129);
  auto* table = RequestArena::current().make<JClassObj>();
  pcOTable::initNewObject(*table, ob_sfield, number);
  // A hidden name never equals a MemberName, so a declared field with the same text is not taken
  // for this object.
  table->setNameRecord(pcNames::newHiddenMemberName(NameTable::makeName("<cstrings>"), Name()));
  table->setBit(4);
  table->pos = moduleObject()->pos;
  table->access = acc_final;
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(number);
  JType* stringType = descriptorType(NameTable::wellKnown().stringDescriptor);
  pcK::setCurrentNumber(saved);
  // The class needs an array type of its own here, because addLiteral changes its length as
  // literals arrive.
  table->type = pcK::newFixedArrayType(stringType, number);
  strings = table;
  return table;
}

// Numbers literals by first appearance and ignores repeats: adding a, b, a stores a at 0 and b at
// 1 and leaves the length at 2. The list, the index and the array type's length must change
// together.
void JClassObj::addLiteral(const Name& text) {
  ownerClass()->ensureParts(1u << part_strings);
  if (index == nullptr) {
    check(strings == nullptr, 5159);
    strings = RequestArena::current().make<std::vector<Name>>();
    index = RequestArena::current().make<u::HashtableData<Name, int32_t>>();
  }
  if (index->contains(text)) return;
  auto i = static_cast<int32_t>(strings->size());
  strings->push_back(text);
  index->put(text, i);
  static_cast<JFixedArrayType*>(type)->length = i + 1;
}

Name JClassObj::stringAt(int32_t i) {
  ownerClass()->ensureParts(1u << part_strings);
  check(strings != nullptr, 5198);
  if (i < 0 || static_cast<size_t>(i) >= strings->size()) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(strings->size()));
  }
  return (*strings)[static_cast<size_t>(i)];
}

// Works only for literals added before; an unknown text fails the check.
int32_t JClassObj::indexOf(const Name& text) {
  ownerClass()->ensureParts(1u << part_strings);
  check(index != nullptr, 5186);
  check(index->contains(text), 5189);
  return index->get(text);
}

int32_t JClassObj::count() {
  ownerClass()->ensureParts(1u << part_strings);
  return strings == nullptr ? 0 : static_cast<int32_t>(strings->size());
}

// State bit 2 marks the vtable as final, so the table is refused before that.
const std::vector<JMethod*>& JClass::slotTable() {
  check(stateBit(2) && slotTableRef != nullptr, 2493);
  return *slotTableRef;
}

}  // namespace qjit::fe
