// The class record's small queries: completer and pending parts, state,
// flag and module-object words, identifiers, the static initializer, the
// reference-list iterators and the annotation attributes of a class.
#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// An attribute holding the data of an annotation attribute of the class
// file, attached to a class's module object or to a member.
void attachAnnotationData(IRItem& item, IRAttr* value, int8_t kind) {
  AttrAPI::add(item, value, kind);
}

}  // namespace

// Only a completer that declares methods on demand marks a class so.
void ClassCompleter::declareMethodsNamed(JClass* cls, const Name& name) {
  (void)cls;
  (void)name;
  u::Assert::failAt(kModule, 471);
}

void ClassCompleter::declareRemainingMethods(JClass* cls) {
  (void)cls;
  u::Assert::failAt(kModule, 472);
}

void JClass::setCompleter(ClassCompleter* c) {
  check(c != nullptr, 470);
  completer = c;
}

u::SourcePos JClass::sourcePos() {
  // The position is read from the module object only after its part has been asked for; the other
  // getters that call ensureParts keep the same order.
  ensureParts(1u << part_position);
  return moduleObject()->pos;
}

Name JClass::nameB() {
  check(pcO::runtimeProcClass() != this, 1984);
  ensureParts(1u << part_componentName);
  return componentName;
}

void JClass::setNameB(const Name& text) {
  // Write once: a second call fails as soon as a name is present.
  check(componentName.isNone(), 1973);
  componentName = NameTable::internName(text);
}

int32_t JClass::number2() {
  ensureParts(1u << part_classId);
  // Zero stands for no number assigned, which is why setNumber2 refuses to store it.
  check(classId != 0, 3390);
  return classId;
}

void JClass::setNumber2(int32_t id) {
  check(id != 0, 3400);
  classId = id;
}

void JClass::setStateBit26(int32_t on) {
  if (on == 0) {
    clearStateBit(26);
  } else {
    setStateBit(26);
  }
}

uint32_t JClass::objFlags() const {
  return moduleObject()->flags();
}

void JClass::setObjFlag(int n) {
  moduleObject()->setFlag(n);
}

void JClass::clearObjFlagB(int n) {
  moduleObject()->clearFlag(n);
}

uint32_t JClass::objBits() {
  ensureParts(1u << part_objectBits);
  return moduleObject()->bits();
}

void JClass::setObjBit(int n) {
  ensureParts(1u << part_objectBits);
  moduleObject()->setBit(n);
}

int32_t JClass::vtableLengthRaw() {
  // Readable only while state bit 2 is clear, the condition JVirtualMethod::setSlot also needs;
  // JVirtualMethod::slot needs the bit set.
  check(!stateBit(2), 2501);
  return vtableLengthValue;
}

JMethod* JClass::classInitializer() {
  // Attribute bit 8 decides whether an initializer is expected: when clear the result is null
  // without a search, when set a missing method, or one without flag bit 3, is an internal error.
  if (!attrBit(8)) return nullptr;
  const WellKnownNames& w = NameTable::wellKnown();
  JMethod* m = findMethod(w.clinit, w.voidMethodDescriptor);
  check(m != nullptr, 6131);
  check(m->flagBit3(), 6132);
  return m;
}

bool JClass::isMethodAccessor() {
  if (!isOrdinary() || isInterface()) return false;
  for (JClass* c = this; c != nullptr; c = c->superclass()) {
    // The name is compared before the class is tested for being ordinary, so a superclass that is
    // not ordinary can still match, but its own superclass is never asked for.
    if (c->className().equals(std::string_view("sun/reflect/MethodAccessorImpl"))) return true;
    if (!c->isOrdinary()) break;
  }
  return false;
}

ClassRefIterator JClass::refIterator() {
  ensureParts(1u << part_superinterfaces);
  ClassRefIterator it;
  it.init(this, 2, false);
  return it;
}

ClassRefIterator JClass::refIteratorOf(uint32_t mask, bool invert) {
  ensureParts(1u << part_refList);
  ClassRefIterator it;
  it.init(this, mask, invert);
  return it;
}

void JClass::addAttrFG(IRAttr* value, bool flag) {
  ensureParts(1u << part_classAttrs);
  attachAnnotationData(*moduleObject(), value, flag ? 10 : 11);
  // State bit 22 is set on the class both for its own annotation data and for that of its members,
  // so one test of the class covers both.
  setStateBit(22);
}

void JClass::addAttrFGB(IRAttr* value, bool flag) {
  ensureParts(1u << part_classAttrs);
  attachAnnotationData(*moduleObject(), value, flag ? 12 : 13);
  setStateBit(22);
}

void JMember::addAttrFG(IRAttr* value, bool flag) {
  attachAnnotationData(*this, value, flag ? 10 : 11);
  ownerClass()->setStateBit(22);
}

void JMember::addAttrFGB(IRAttr* value, bool flag) {
  attachAnnotationData(*this, value, flag ? 12 : 13);
  ownerClass()->setStateBit(22);
}

Name JMember::qualifiedName(bool withOwner, bool withDescriptor) {
  JClass* rts = pcO::runtimeProcClass();
  // The null test lets names be formed while there is no runtime-procedure class; the base's
  // qualified form is used then.
  if (rts != nullptr && rts->number == ownerNumber) return nameString();
  return IRObject::qualifiedName(withOwner, withDescriptor);
}

void JVarMember::setType(bool classRefForm) {
  JClass* c = pcO::refClass(type);
  if (c == nullptr) {
    // A type that designates no class has no class-number form, so only the reference form may be
    // asked for and the field must not carry bit 5.
    check(!classRefForm, 5037);
    check(!isClassRefForm(), 5038);
    return;
  }
  if (classRefForm) {
    check(c->isInterface(), 5043);
    varFlags |= 1u << 5;
    type = c->classRefType;
    return;
  }
  // Leaving the class-number form requires an interface or a class with state bit 18 or 19. Bit 5
  // and the type change together, since isClassRefForm reads only the bit.
  if (isClassRefForm()) check(c->isInterface() || c->stateBits18or19(), 5048);
  varFlags &= ~(1u << 5);
  type = c->pointerTypeRef;
}

}  // namespace qjit::fe
