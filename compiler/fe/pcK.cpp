/*
 * Holds the process-wide state of the IR kernel and the operations on it, in one static record
 * reached through k(). Objects and types come from the current request arena; the object table
 * maps a class number to its module object, from which class names are read. Bits, flags and
 * attachments belong to an epoch: newEpoch clears the registered attachments and advances the
 * counter, and an object notices on its next checked access and resets itself. Hooks must be
 * installed before the lookups that assert them. In a request, the object table and the standard
 * types have to be set up before names are printed or types built on them.
 */
#include "compiler/fe/pcK.h"

#include <typeinfo>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcK";
constexpr int32_t kQualifiedNameLimit = 4096;
constexpr size_t kRegistryStart = 3000;

// Outlives the requests, although objectTable and types point into request arena memory. These
// pointers therefore have to be dropped or rebuilt for each request, while the registry vector
// keeps its own storage.
struct KernelState {
  bool initialised = false;
  IRObject** objectTable = nullptr;
  int32_t objectTableLength = 0;
  int32_t objectCount = 0;
  int32_t currentNumber = -1;
  int32_t epoch = 0;
  std::vector<IREntity*> registry;
  IRHooks* hooks = nullptr;
  FrontEndHooks* frontEndPass = nullptr;
  CompilerPass* middlePass = nullptr;
  ClassLookupHook* lookup = nullptr;
  ClassTest* knownNames = nullptr;
  NumberFactory* numbers = nullptr;
  StdTypes types;
};

// The function-local static is built on the first call, so the setters can be used before init()
// has run.
KernelState& k() {
  static KernelState s;
  return s;
}

// The arena owns what is made here, so callers keep plain pointers and do not delete them.
template <class T>
T* newEntity() {
  return RequestArena::current().make<T>();
}

Name format1(std::string_view format, const u::FormatArg& arg) {
  return NameTable::formatName(format, std::span<const u::FormatArg>(&arg, 1));
}

}  // namespace

// Hooks' abstract operations.
void CompilerPass::processClass(int32_t, int32_t) {
  u::Assert::failAt(kModule, 2905);
}
void FrontEndHooks::processClass(int32_t, int32_t) {
  u::CompilerEnv::fault(11, {});
}
int32_t IRHooks::sizeOf(const IRType*) {
  u::Assert::failAt(kModule, 2913);
}
IRType* ClassLookupHook::classByNumber(int32_t) {
  u::Assert::failAt(kModule, 2313);
}
bool ClassTest::test(const IREntity*) {
  u::Assert::failAt(kModule, 3188);
}
NumValue* NumberFactory::namedNumber(const Name&) {
  u::Assert::failAt(kModule, 2421);
}
NumValue* NumberFactory::newValue(const IRType*) {
  u::Assert::failAt(kModule, 2426);
}

// Types.
IRType* IRType::base() const {
  // The test is on the form and not on baseRef: the null type has a baseRef too (void), yet asking
  // for its base fails here.
  u::Assert::check(form == ty_pointer || form == ty_array || form == ty_array_of, kModule, 1662);
  return baseRef;
}

Name JType::name() const {
  u::Assert::failAt(kModule, 1686);
}
JArrayType* JType::arrayType() const {
  u::Assert::failAt(kModule, 1708);
}
void JType::setArrayType(JArrayType*) {
  u::Assert::failAt(kModule, 1715);
}
bool JType::isPrimitive() const {
  u::Assert::failAt(kModule, 1691);
}

JType* JType::baseType() const {
  // The cast yields null both for a missing base and for a base that is no JType, so one check
  // covers the two cases.
  auto* b = dynamic_cast<JType*>(base());
  u::Assert::check(b != nullptr, kModule, 1724);
  return b;
}

Name JPrimitiveType::name() const {
  return NameTable::makeName(kPrimitiveNames[primIndex]);
}
Name JPointerType::name() const {
  return format1("%S*", baseType()->name());
}

// An array of 8 elements of a type named T prints as T[8].
Name JFixedArrayType::name() const {
  const u::FormatArg args[] = {baseType()->name(), length};
  return NameTable::formatName("%S[%d]", args);
}

Name JFixedArrayTypeB::name() const {
  // The length is passed and not printed: every raw array has one name.
  const u::FormatArg args[] = {length};
  return NameTable::formatName("{raw: i}", args);
}

// The name is read from the object table by class number, so it can be asked for just as long as
// that table is in place; otherwise objectAt traps.
Name JClassRefType::name() const {
  return format1("%S{i}", pcK::classNameByNumber(number));
}
// Recurses one dimension at a time: for T with dims 2 the component has dims 1 and gives T[], and
// the outer call appends the second pair of brackets.
Name JArrayType::name() const {
  return format1("%S[]", componentType()->name());
}
Name JObjectTypeB::name() const {
  return NameTable::makeName("{null}");
}
Name JClassBase::name() const {
  return pcK::classNameByNumber(number);
}

IRType* JObjectType::pointerType() const {
  u::Assert::check(form != ty_pointer, kModule, 1977);
  u::Assert::failAt(kModule, 1978);
}

// With one dimension the component is the element itself. With more, baseRef is the pointer type
// that newArrayOfType made for the array of one dimension less, so the component lies behind two
// baseRef steps.
JType* JArrayType::componentType() const {
  if (dims == 1) return elem;
  u::Assert::check(baseRef != nullptr && typeid(*baseRef) == typeid(JPointerType), kModule, 2009);
  auto* component = dynamic_cast<JArrayType*>(baseRef->baseRef);
  if (component == nullptr) u::Traps::classCast("JArrayType");
  return component;
}

// Objects.
void IRObject::checkEpoch() {
  if (epoch != pcK::epoch()) resetForEpoch();
}

void IRObject::resetForEpoch() {
  // newEpoch has nulled the registered attachments by now. One still present means it was set
  // without going through setExt, and it would belong to an earlier epoch.
  u::Assert::check(extRef == nullptr, kModule, 1551);
  bitsWord &= kBitsSurvivingEpoch;
  flagsWord &= kFlagsSurvivingEpoch;
  epoch = pcK::epoch();
}

uint32_t IRObject::bits() {
  checkEpoch();
  return bitsWord;
}

void IRObject::setBits(uint32_t word) {
  // Has to come before the store. Otherwise the object would stay stale and the next read would
  // mask the new word down to the surviving bits.
  checkEpoch();
  bitsWord = word;
}

Name IRObject::descriptor() const {
  return name->descriptor();
}

// A module object has no value node; asking for one fails instead of returning null.
IRNode* IRObject::valueNode() const {
  u::Assert::check(mode != ob_module, kModule, 2281);
  return value;
}

void IRObject::setValueNode(IRNode* node) {
  u::Assert::check(mode != ob_module, kModule, 2287);
  value = node;
}

void IRObject::makeGeneratedName(const Name& text) {
  setNameRecord(pcNames::newGeneratedName(text));
}

bool IRObject::descriptorEquals(const Name& d) const {
  return name->descriptorEquals(d);
}

void IRObject::makeName(const Name& memberName, const Name& d) {
  setNameRecord(pcNames::newMemberName(memberName, d));
}

Name IRObject::nameString() const {
  return name->nameString();
}

bool IRObject::nameEquals(const Name& text) const {
  return name->nameString().equals(text);
}

// The hash comes from the name record, so an object must be named before it goes into a hash
// table, and renaming it may change its hash.
int32_t IRObject::hashCode() const {
  u::Assert::check(name != nullptr, kModule, 3255);
  return name->hashCode();
}

// Builds owner.name plus descriptor, as far as asked for. For a method f with descriptor ()V in
// class a/B, both arguments true give a/B.f()V. The result is cut to 4096 characters.
Name IRObject::qualifiedName(bool withOwner, bool withDescriptor) {
  IRObject* subject = this;
  // The placeholder object of a class reference type has no telling name, so the object of the
  // class's type from the lookup hook is named in its place. Both the exact type and the name must
  // match.
  if (type != nullptr && typeid(*type) == typeid(JClassRefType) &&
      nameString().equals(NameTable::wellKnown().fakeObject)) {
    subject = pcK::classByNumber(ownerNumber)->obj;
  }
  bool qualify = withOwner && subject->mode != ob_module;
  // Only procedures get a descriptor, either on request or because their bit 5 demands it. The
  // bits are read last, since reading them can reset the object or load class parts.
  bool addDescriptor =
      isProcedureMode(subject->mode) && (withDescriptor || (subject->bits() & (1u << 5)) != 0);
  if (!qualify && !addDescriptor) {
    Name text = subject->nameString();
    // A plain name within the limit is returned as it is, without a buffer; one of 5000 characters
    // comes back with its first 4096.
    if (text.length() <= kQualifiedNameLimit) return text;
    return NameTable::makeName(Text{text.data(), kQualifiedNameLimit});
  }
  TextBuffer buffer;
  if (qualify) {
    buffer.append(pcK::objectAt(subject->ownerNumber)->nameString());
    buffer.appendChar('.');
  }
  buffer.append(subject->nameString());
  if (addDescriptor) buffer.append(subject->descriptor());
  if (buffer.length() > kQualifiedNameLimit) buffer.setLength(kQualifiedNameLimit);
  return buffer.toName();
}

IRExt* IRObject::ext() {
  checkEpoch();
  return extRef;
}

void IRObject::setExt(IRExt* attachment) {
  checkEpoch();
  // Registration happens on the step from null to an attachment, so replacing one adds no second
  // entry. Clearing and setting again within an epoch does add one, which is harmless because
  // clearExts merely nulls the pointer twice.
  if (extRef == nullptr && attachment != nullptr) pcK::registerExt(this);
  extRef = attachment;
}

uint32_t IRObject::flags() {
  checkEpoch();
  return flagsWord;
}

// The number n is a bit position and must lie in 0 to 31, the width of the shifted value.
void IRObject::setFlag(int n) {
  checkEpoch();
  flagsWord |= 1u << n;
}

void IRObject::clearFlag(int n) {
  checkEpoch();
  flagsWord &= ~(1u << n);
}

void IRObject::makeProcType() {
  type = pcK::newProcType(this);
}

// The kernel module.
void pcK::init() {
  KernelState& s = k();
  if (s.initialised) return;
  AttrAPI::init();
  pcNames::init();
  NameTable::init();
  u::CompilerEnv::init();
  s.hooks = nullptr;
  s.frontEndPass = nullptr;
  s.objectCount = 0;
  s.epoch = 0;
  s.registry.reserve(kRegistryStart);
  s.numbers = nullptr;
  s.initialised = true;
}

// Entries are nulled so that a number without an object reads as null. The current number goes
// back to -1, meaning no class.
void pcK::resetObjectTable(int32_t capacity) {
  KernelState& s = k();
  s.objectTable = static_cast<IRObject**>(RequestArena::current().allocate(
      sizeof(IRObject*) * static_cast<size_t>(capacity), alignof(IRObject*)));
  for (int32_t i = 0; i < capacity; ++i) s.objectTable[i] = nullptr;
  s.objectTableLength = capacity;
  s.objectCount = 0;
  s.currentNumber = -1;
}

// With the length at 0 any later objectAt or setObjectAt traps instead of reaching into the old
// arena.
void pcK::dropObjectTable() {
  KernelState& s = k();
  s.objectTable = nullptr;
  s.objectTableLength = 0;
  s.objectCount = 0;
}

int32_t pcK::objectCount() {
  return k().objectCount;
}
int32_t pcK::objectTableLength() {
  return k().objectTableLength;
}
void pcK::setObjectCount(int32_t n) {
  k().objectCount = n;
}

IRObject* pcK::objectAt(int32_t n) {
  KernelState& s = k();
  // The bound is the table length and not the object count. With 3 objects in a table of 100,
  // number 50 returns null and number 100 traps.
  if (n < 0 || n >= s.objectTableLength) u::Traps::indexOutOfBounds(n, s.objectTableLength);
  return s.objectTable[n];
}

void pcK::setObjectAt(int32_t n, IRObject* object) {
  KernelState& s = k();
  if (n < 0 || n >= s.objectTableLength) u::Traps::indexOutOfBounds(n, s.objectTableLength);
  s.objectTable[n] = object;
}

// Copies into a new array and leaves the old one to the arena. The length must not be below the
// object count, or the entries past it are lost; the count itself stays as it was.
void pcK::growObjectTable(int32_t length) {
  KernelState& s = k();
  IRObject** old = s.objectTable;
  int32_t oldLength = s.objectTableLength;
  s.objectTable = static_cast<IRObject**>(RequestArena::current().allocate(
      sizeof(IRObject*) * static_cast<size_t>(length), alignof(IRObject*)));
  for (int32_t i = 0; i < length; ++i) s.objectTable[i] = i < oldLength ? old[i] : nullptr;
  s.objectTableLength = length;
}

int32_t pcK::currentNumber() {
  return k().currentNumber;
}
void pcK::setCurrentNumber(int32_t n) {
  k().currentNumber = n;
}

int32_t pcK::epoch() {
  return k().epoch;
}

void pcK::newEpoch() {
  // Must precede the increment: once the epoch differs, the next access to an object runs
  // resetForEpoch, which asserts that its attachment is gone.
  clearExts();
  ++k().epoch;
}

// Registered entities must be objects or types, the two kinds that carry an attachment; anything
// else traps.
void pcK::clearExts() {
  KernelState& s = k();
  for (IREntity*& entity : s.registry) {
    if (auto* object = dynamic_cast<IRObject*>(entity)) {
      object->extRef = nullptr;
    } else if (auto* type = dynamic_cast<IRType*>(entity)) {
      type->ext = nullptr;
    } else {
      u::Traps::guardTrap();
    }
    entity = nullptr;
  }
  // The vector keeps its capacity when cleared, so later epochs register without growing it again.
  s.registry.clear();
}

void pcK::registerExt(IREntity* entity) {
  std::vector<IREntity*>& r = k().registry;
  // Doubles explicitly, from the 3000 reserved in init to 6000, so registryCapacity follows a
  // fixed sequence and not the growth policy of the library.
  if (r.size() == r.capacity()) r.reserve(2 * r.capacity());
  r.push_back(entity);
}

int32_t pcK::registryCount() {
  return static_cast<int32_t>(k().registry.size());
}
int32_t pcK::registryCapacity() {
  return static_cast<int32_t>(k().registry.capacity());
}

void pcK::setHooks(IRHooks* hooks) {
  k().hooks = hooks;
}
IRHooks* pcK::hooks() {
  return k().hooks;
}
void pcK::setNameHooks(ClassLookupHook* hook) {
  k().lookup = hook;
}
void pcK::setKnownNamesHook(ClassTest* test) {
  k().knownNames = test;
}
void pcK::setKnownNamesHook(ClassTest* first, ClassTest*, ClassTest*) {
  k().knownNames = first;
}
void pcK::setNumberFactory(NumberFactory* factory) {
  k().numbers = factory;
}
NumberFactory* pcK::numberFactory() {
  return k().numbers;
}
void pcK::setFrontEndPass(FrontEndHooks* pass) {
  k().frontEndPass = pass;
}
FrontEndHooks* pcK::frontEndPass() {
  return k().frontEndPass;
}
void pcK::setMiddlePass(CompilerPass* pass) {
  k().middlePass = pass;
}
CompilerPass* pcK::middlePass() {
  return k().middlePass;
}

// With the hook that pcO::init installs, the result is the pointer type of class n and not its
// record type.
IRType* pcK::classByNumber(int32_t n) {
  ClassLookupHook* hook = k().lookup;
  u::Assert::check(hook != nullptr, kModule, 2313);
  return hook->classByNumber(n);
}

Name pcK::classNameByNumber(int32_t n) {
  return objectAt(n)->nameString();
}

bool pcK::callKnownNamesHook(const IREntity* item) {
  ClassTest* test = k().knownNames;
  u::Assert::check(test != nullptr, kModule, 3188);
  return test->test(item);
}

// Mode, name and descriptor must all match, so an overload of finalize with another descriptor
// does not count.
bool pcK::isFinalizeMethod(IRObject* object) {
  const WellKnownNames& w = NameTable::wellKnown();
  return object->mode == ob_xproc && object->nameString().equals(w.finalize) &&
         object->descriptorEquals(w.voidMethodDescriptor);
}

// Writes the two words directly, without the epoch check of setBits. Epoch, name and type are left
// as they are.
void pcK::initObject(IRObject& object, int8_t mode, int32_t ownerNumber) {
  object.scratch = 0;
  object.mode = mode;
  object.ownerNumber = ownerNumber;
  object.bitsWord = 0;
  object.flagsWord = 0;
  object.pos = u::CompilerEnv::neutralPosition();
}

void pcK::initNode(IRNode& node, int8_t mode) {
  node.scratch = 0;
  node.mode = mode;
  node.sub = 0;
  node.flags = 0;
}

// The index is checked here because name() and the form table use it unchecked afterwards.
JPrimitiveType* pcK::newPrimitiveType(int8_t primIndex) {
  if (primIndex < 0 || primIndex >= kPrimitiveCount) {
    u::Traps::indexOutOfBounds(primIndex, kPrimitiveCount);
  }
  auto* t = newEntity<JPrimitiveType>();
  t->form = kPrimitiveForms[primIndex];
  t->number = -1;
  t->primIndex = primIndex;
  // The back end learns the value range of every primitive but void.
  if (primIndex >= 1 && k().hooks != nullptr) {
    // The results are dropped; the calls are made for what the hook does with the type. Hooks
    // installed after the standard types exist do not get these calls.
    k().hooks->minValue(t);
    k().hooks->maxValue(t);
  }
  return t;
}

JPointerType* pcK::newPointerType(IRType* base, int32_t number) {
  auto* t = newEntity<JPointerType>();
  t->form = ty_pointer;
  t->number = number;
  t->baseRef = base;
  return t;
}

// The length, which name() prints, is not set here.
JFixedArrayType* pcK::newFixedArrayType(IRType* base, int32_t number) {
  auto* t = newEntity<JFixedArrayType>();
  t->form = ty_array;
  t->number = number;
  t->baseRef = base;
  return t;
}

// Needs initStdTypes to have run, or the element type would be null. The form equals that of
// JFixedArrayType, so code that must tell them apart has to look at the class.
JFixedArrayTypeB* pcK::newFixedArrayOfStd(int32_t length) {
  auto* t = newEntity<JFixedArrayTypeB>();
  t->form = ty_array;
  t->number = INT32_MIN;
  t->baseRef = stdTypes().prim[prim_card8];
  t->length = length;
  return t;
}

// Makes a new type on each call; makeArrayType is the one that shares them. The element is the
// innermost one, and the pointer type made here serves as base of the next dimension.
JArrayType* pcK::newArrayOfType(JType* element, int32_t dims, IRType* base) {
  auto* t = newEntity<JArrayType>();
  t->form = ty_array_of;
  t->number = -1;
  t->baseRef = base;
  t->dims = dims;
  t->elem = element;
  t->ptr = newPointerType(t, -1);
  return t;
}

// Returns one shared array type per element and dimension count. The element caches its deepest
// array, and shallower ones are reached from it through componentType.
JArrayType* pcK::makeArrayType(JType* element, int32_t dims) {
  u::Assert::check(dims > 0, kModule, 2055);
  if (element->isArray()) {
    auto* array = dynamic_cast<JArrayType*>(element);
    if (array == nullptr) u::Traps::classCast("JArrayType");
    // Flattens an array element: asking for 1 dimension over T[][] becomes 3 dimensions over T, so
    // both ways of asking reach the same cache.
    dims += array->dims;
    element = array->elem;
  } else if (element->isPrimitive()) {
    auto* p = static_cast<JPrimitiveType*>(element);
    u::Assert::check(p->primIndex >= 0 && p->primIndex <= 8, kModule, 2063);
  } else {
    u::Assert::check(element->isClass(), kModule, 2066);
  }
  JArrayType* cached = element->arrayType();
  // If 3 dimensions are cached and 2 are wanted, one componentType step finds them. The cache is
  // left alone, as storing the shallower type would lose the deeper one.
  if (cached != nullptr && cached->dims >= dims) {
    while (cached->dims != dims) cached = static_cast<JArrayType*>(cached->componentType());
    return cached;
  }
  if (cached == nullptr) {
    IRType* firstBase;
    // A primitive element is held directly, a class element through its pointer type.
    if (element->isPrimitive()) {
      firstBase = element;
    } else {
      u::Assert::check(element->isClass(), kModule, 2083);
      firstBase = static_cast<JObjectType*>(element)->pointerType();
    }
    cached = newArrayOfType(element, 1, firstBase);
  }
  // Extends the chain one dimension at a time: from 3 cached to 5 wanted it makes 4 and then 5,
  // each based on the pointer to the one before.
  for (int32_t d = cached->dims + 1; d <= dims; ++d) {
    cached = newArrayOfType(element, d, cached->ptr);
  }
  element->setArrayType(cached);
  return cached;
}

JProcType* pcK::newProcType(IRObject* object) {
  auto* t = newEntity<JProcType>();
  t->form = ty_proctype;
  t->number = object->ownerNumber;
  t->obj = object;
  return t;
}

JModuleType* pcK::newModuleType(int32_t number) {
  auto* t = newEntity<JModuleType>();
  t->form = ty_module;
  t->number = number;
  return t;
}

// The form is ty_longlongint, so the form alone does not identify a class reference; qualifiedName
// tests the exact class for that reason.
JClassRefType* pcK::newClassRefType(int32_t classNumber) {
  auto* t = newEntity<JClassRefType>();
  t->form = ty_longlongint;
  t->number = classNumber;
  return t;
}

void pcK::initStdTypes() {
  StdTypes& t = k().types;
  t = StdTypes();
  // Made ahead of the loop, so it is already in the table that stdTypes() returns when the hooks
  // are called for the others.
  t.prim[prim_ZZ] = newPrimitiveType(prim_ZZ);
  for (int8_t i = 0; i <= 12; ++i) t.prim[i] = newPrimitiveType(i);
  u::Assert::check(t.prim[prim_void] != nullptr, kModule, 3087);
  t.nullType = newEntity<JObjectTypeB>();
  t.nullType->form = ty_null;
  t.nullType->number = -1;
  // Needs prim_void, hence the null type and the void pointer are made after the loop.
  t.nullType->baseRef = t.prim[prim_void];
  t.voidPointer = newPointerType(t.prim[prim_void], -1);
}

void pcK::dropStdTypes() {
  k().types = StdTypes();
}

const StdTypes& pcK::stdTypes() {
  return k().types;
}

}  // namespace qjit::fe
