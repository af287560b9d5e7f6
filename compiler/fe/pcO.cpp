/*
 * Keeps the classes of a request, numbers them, finds them by name and answers questions of access
 * and overriding. makeClassRecord gives each class one number that indexes both pcK's object table
 * and the class table here, and enters it in a name table that findClass and classByName read.
 * init must run once per process and resetTables before the first class is made; reset drops the
 * arena pointers at the end. The override searches walk superclasses first and fall back to
 * superinterfaces, reporting through an OverrideResult.
 */
#include "compiler/fe/pcO.h"

#include <algorithm>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/Hashtable.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/base/TimeRec.h"
#include "compiler/fe/Decompile.h"
#include "compiler/fe/pcK.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";
// Start length of both the object table and the class table; makeClassRecord doubles them
// together.
constexpr int32_t kInitialTables = 100;

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Boxes the class so that the cache can remember a failed lookup: a cell with a null class is a
// known miss, while no cell means not yet asked.
struct ClassCacheCell {
  JClass* cls;
};

// The two hash tables live in the request arena and are made with the first class. reset() clears
// them but keeps initialised and the two flags.
struct ObjectModelState {
  bool initialised = false;
  u::HashtableData<IRName*, JClass*>* classNameTable = nullptr;
  u::HashtableData<Name, ClassCacheCell*>* classNameCache = nullptr;
  bool modelFlag = false;
  bool frontEndFlag = false;
  ClassDropListener* knownNamesObj = nullptr;
  void* numerateHook = nullptr;
  JClass* runtimeProcClass = nullptr;
};

ObjectModelState& om() {
  static ObjectModelState s;
  return s;
}

// Installed once, apart from the model's state.
using RegistryStart = void (*)();
// Constant-initialised, so setRegistryStart can be called from a static initialiser of another
// unit without its value being overwritten later.
constinit RegistryStart gRegistryStart = nullptr;

// pcK's class lookup: class number n -> the pointer type of class n.
class ClassTableLookup final : public ClassLookupHook {
 public:
  IRType* classByNumber(int32_t n) override { return pcO::pointerTypeOf(n); }
};

ClassTableLookup gLookup;

// The environment of type objects: every position is undefined.
class TypeObjectEnvironment final : public ObjectEnvironment {
 public:
  u::SourcePos position() override { return u::TextPos::noPosition(); }
};

TypeObjectEnvironment gTypeObjectEnv;

// The filter of dropMemberAttrs: member-level attributes.
class MemberAttrFilter final : public AttrFilter {
 public:
  bool test(const IRAttr* attr) override { return dynamic_cast<const IRAttrExt*>(attr) != nullptr; }
};

MemberAttrFilter gMemberAttrFilter;

// The entries are nulled by hand, so a number without a class reads as null.
JClass** newClassTable(int32_t length) {
  auto** table = static_cast<JClass**>(RequestArena::current().allocate(
      sizeof(JClass*) * static_cast<size_t>(length), alignof(JClass*)));
  for (int32_t i = 0; i < length; ++i) table[i] = nullptr;
  return table;
}

}  // namespace

// The bits of a class's own objects depend on a part that may not be loaded yet, so reading them
// can trigger loading. The owner must be a valid class number.
uint32_t ClassPartObject::bits() {
  check(ownerNumber >= 0, 6844);
  pcO::ensureLoaded(pcO::classByNumber(ownerNumber), part_objectBits);
  return IRObject::bits();
}

void initObjectModelKinds();

void pcO::init() {
  ObjectModelState& s = om();
  if (s.initialised) return;
  u::Hashtable::init();
  u::IntCell::init();
  u::FormatIds::init();
  Decompile::init();
  pcK::init();
  // Comes after pcK::init, which initialises the attribute module, and before the kinds of this
  // model are entered.
  AttrAPI::resetKinds();
  initObjectModelKinds();
  pcK::setNameHooks(&gLookup);
  s.modelFlag = true;
  // Set before the registry start runs, so a call back into init from there returns at once.
  s.initialised = true;
  // The well-known names registry installs the IR kernel's class tests.
  if (gRegistryStart != nullptr) gRegistryStart();
}

// Has an effect only if called before the first init(), which runs the function once.
void pcO::setRegistryStart(void (*start)()) noexcept {
  gRegistryStart = start;
}

bool pcO::isModelFlagSet() {
  return om().modelFlag;
}
void ClassDropListener::forgetClass(int32_t) {}

void pcO::setKnownNamesObj(ClassDropListener* listener) {
  om().knownNamesObj = listener;
}
ClassDropListener* pcO::knownNamesObj() {
  return om().knownNamesObj;
}
void pcO::methodsDropped(int32_t n) {
  if (ClassDropListener* listener = om().knownNamesObj) listener->forgetClass(n);
}
void pcO::setNumerateHook(void* hook) {
  om().numerateHook = hook;
}
void* pcO::numerateHook() {
  return om().numerateHook;
}
void pcO::setFrontEndFlag(bool on) {
  om().frontEndFlag = on;
}
bool pcO::frontEndFlag() {
  return om().frontEndFlag;
}
void pcO::setRuntimeProcClass(JClass* cls) {
  om().runtimeProcClass = cls;
}
JClass* pcO::runtimeProcClass() {
  return om().runtimeProcClass;
}

// Uses a bare record, so the current class number is not disturbed. State and access words are
// written after the part is loaded and so have the last word.
JClass* pcO::makeSpecialClass(const Name& text) {
  JClass* cls = makeBareClassRecord(pcNames::newPlainClassName(text));
  ensurePartsLoaded(cls, 2);
  cls->state |= 1u << 18;
  cls->flags2 = 0;
  cls->access = 0;
  return cls;
}

void pcO::resetClassesForRequest(JClass* cls) {
  // Done for every class, ordinary or not. The epoch change takes care of bits, flags and
  // attachments but not of value nodes, which the loops below clear by hand.
  pcK::newEpoch();
  if (!cls->isOrdinary()) return;
  for (IRObject* f = cls->firstField(); f != nullptr; f = f->next) f->setValueNode(nullptr);
  for (IRObject* m = cls->firstMethod(); m != nullptr; m = m->next) m->setValueNode(nullptr);
}

void pcO::dropMemberAttrs(JClass* cls) {
  AttrAPI::removeWhere(*cls->moduleObject(), gMemberAttrFilter);
}

ClassSlot* pcO::newClassSlot(JClass* cls, int32_t number) {
  return RequestArena::current().make<ClassSlot>(ClassSlot{cls, number});
}

bool pcO::isClassObj(const IRObject* object) {
  return isExactly<JClassObj>(object);
}

// Both tables must start with the same length, since makeClassRecord tests only the object table
// before it stores into both.
void pcO::resetTables() {
  pcK::resetObjectTable(kInitialTables);
  setClassTable(newClassTable(kInitialTables), kInitialTables);
}

// Frees nothing, as the arena owns the tables. With the name table null, lookups answer null until
// the next class is made. The object table is left to pcK::dropObjectTable.
void pcO::reset() {
  ObjectModelState& s = om();
  s.classNameTable = nullptr;
  s.classNameCache = nullptr;
  setClassTable(nullptr, 0);
  setResolver(nullptr);
  s.runtimeProcClass = nullptr;
  s.knownNamesObj = nullptr;
  s.numerateHook = nullptr;
}

// Makes the record together with three objects: the module under the full name, the type object
// under the short name, and the pointer type's object, which shares the module's name record. The
// current number stays at the new class on return.
JClass* pcO::makeClassRecord(IRSimpleName* name) {
  ObjectModelState& s = om();
  int32_t count = pcK::objectCount();
  // The 101st class finds 100 entries used, and both tables grow to 200. Doubling needs a length
  // above 0, so resetTables must have run.
  if (count >= pcK::objectTableLength()) {
    pcK::growObjectTable(2 * count);
    JClass** bigger = newClassTable(2 * count);
    std::copy(classTable(), classTable() + count, bigger);
    setClassTable(bigger, 2 * count);
  }
  int32_t n = count;
  // Set before any object is made; the repeated checks below make sure that none of the steps in
  // between switched to another class.
  pcK::setCurrentNumber(n);
  pcK::setObjectCount(n + 1);
  ClassPartObject* module = newMemberObject(ob_module, n);
  module->setNameRecord(name);
  pcK::setObjectAt(n, module);
  check(n == pcK::currentNumber(), 6890);
  module->type = pcK::newModuleType(n);
  module->type->obj = module;
  check(n == pcK::currentNumber(), 6895);
  ClassPartObject* typeObject = newTypeObject(n);
  Name full = name->nameString();
  // Splits the name at its last slash: java/lang/String has it at index 9, giving the short name
  // String and the package java/lang/ with its slash. Without a slash the index ends at -1, so the
  // whole name is short and the package empty.
  int32_t slash = full.length() - 1;
  while (slash >= 0 && full.at(slash) != '/') --slash;
  typeObject->makeGeneratedName(
      NameTable::makeName(Text{full.data() + slash + 1, full.length() - slash - 1}));
  check(n == pcK::currentNumber(), 6901);
  auto* cls = RequestArena::current().make<JClass>();
  cls->scratch = 0;
  cls->form = ty_record;
  cls->number = n;
  cls->baseRef = nullptr;
  cls->epoch = pcK::epoch();
  cls->pending = 0;
  cls->completer = nullptr;
  cls->instanceSizeValue = -1;
  cls->kernelObjectSize = -1;
  cls->memberCount = 1;
  cls->packageName = NameTable::intern(Text{full.data(), slash + 1});
  typeObject->type = cls;
  cls->obj = typeObject;
  classTable()[n] = cls;
  check(n == pcK::currentNumber(), 6910);
  ClassPartObject* pointerObject = newTypeObject(n);
  pointerObject->setNameRecord(module->nameRecord());
  check(n == pcK::currentNumber(), 6915);
  JPointerType* pointer = pcK::newPointerType(cls, n);
  pointerObject->type = pointer;
  pointer->obj = pointerObject;
  cls->pointerTypeRef = pointer;
  if (s.classNameTable == nullptr) {
    s.classNameTable = RequestArena::current().make<u::HashtableData<IRName*, JClass*>>();
    s.classNameCache = RequestArena::current().make<u::HashtableData<Name, ClassCacheCell*>>();
  }
  // A second record for a name already present fails here, so a caller has to look the name up
  // first.
  check(s.classNameTable->put(name, cls) == nullptr, 5897);
  if (pcNames::isMangledClassName(name) || pcNames::isPlainClassName(name)) {
    // classByName may have cached a miss for this name. Without the removal it would go on
    // answering null although the class now exists.
    s.classNameCache->remove(NameTable::internName(full));
  }
  return cls;
}

// For records made while another class is being worked on: the current number is put back, whereas
// makeClassRecord leaves it on the new class.
JClass* pcO::makeBareClassRecord(IRSimpleName* name) {
  int32_t saved = pcK::currentNumber();
  JClass* cls = makeClassRecord(name);
  pcK::setCurrentNumber(saved);
  return cls;
}

JClass* pcO::newClass(IRSimpleName* name, uint32_t flags2, uint32_t access, uint32_t state) {
  JClass* cls = makeClassRecord(name);
  setExportBits(cls->moduleObject(), flags2);
  setExportBits(cls->typeObject(), access);
  cls->flags2 = flags2;
  cls->access = access;
  cls->state = state;
  cls->moduleObject()->setFlag(11);
  // An interface also gets a class reference type with its own placeholder object. The well-known
  // name together with this type is what qualifiedName recognises and replaces by the class's
  // name.
  if ((access & acc_interface) != 0) {
    int32_t n = cls->number;
    check(n == pcK::currentNumber(), 6955);
    ObjectEnvironment* previous = switchEnvironment(&gTypeObjectEnv);
    IRObject* fake = newObject(ob_type, n);
    // The environment is shared state, so it is restored right after the one object that needs an
    // undefined position.
    switchEnvironment(previous);
    fake->makeGeneratedName(NameTable::wellKnown().fakeObject);
    fake->setBit(0);
    check(n == pcK::currentNumber(), 6959);
    JClassRefType* ref = pcK::newClassRefType(n);
    ref->obj = fake;
    fake->type = ref;
    cls->classRefType = ref;
  }
  return cls;
}

JPointerType* pcO::pointerTypeOf(int32_t n) {
  return classByNumber(n)->pointerTypeRef;
}

JClass* pcO::findClass(IRSimpleName* name) {
  ObjectModelState& s = om();
  if (s.classNameTable == nullptr) return nullptr;
  u::TimeRec::Scope phase(u::TimeRec::kPcOfind);
  return s.classNameTable->get(name);
}

JClass* pcO::findClassByText(const Name& text) {
  return findClass(pcNames::newPlainClassName(text));
}

// Tries the mangled form of the name before the plain one and caches the answer, null included.
// The key is interned first, the same way makeClassRecord interns it for the removal.
JClass* pcO::classByName(const Name& text) {
  ObjectModelState& s = om();
  // Nothing is cached here, because the cache is created together with the name table.
  if (s.classNameTable == nullptr) return nullptr;
  Name key = NameTable::internName(text);
  if (ClassCacheCell* cell = s.classNameCache->get(key)) return cell->cls;
  JClass* c = findClass(pcNames::newMangledClassName(key));
  if (c == nullptr) c = findClass(pcNames::newPlainClassName(key));
  s.classNameCache->put(key, RequestArena::current().make<ClassCacheCell>(ClassCacheCell{c}));
  return c;
}

void pcO::ensurePartsLoaded(JClass* cls, uint32_t mask) {
  cls->ensureParts(mask);
}

// Procedures, fields and local variables are refused, as this makes just a plain object, whose
// bits do not load any class part.
IRObject* pcO::newObject(int8_t mode, int32_t owner) {
  check(!isProcedureMode(mode) && mode != ob_field && mode != ob_sfield, 5719);
  check(mode != ob_localvar, 5720);
  auto* object = RequestArena::current().make<JPlainObject>();
  initNewObject(*object, mode, owner);
  return object;
}

// Refuses the same modes as newObject but makes a ClassPartObject, so reading its bits loads the
// owner's part. The owner must therefore be a real class number.
ClassPartObject* pcO::newMemberObject(int8_t mode, int32_t owner) {
  check(!isProcedureMode(mode) && mode != ob_field && mode != ob_sfield, 6852);
  check(mode != ob_localvar, 6853);
  auto* object = RequestArena::current().make<ClassPartObject>();
  initNewObject(*object, mode, owner);
  return object;
}

ClassPartObject* pcO::newTypeObject(int32_t owner) {
  ObjectEnvironment* previous = switchEnvironment(&gTypeObjectEnv);
  ClassPartObject* object = newMemberObject(ob_type, owner);
  switchEnvironment(previous);
  return object;
}

void pcO::addMemberToClass(JClass* cls, IRObject* member) {
  cls->addMember(member);
}

// Access.
bool pcO::isAccessible(JMember* m, JClass* q, int32_t flag, JClass* from) {
  if (q == nullptr) check(flag == 0, 6320);
  JClass* owner = m->ownerClass();
  if (owner == from) return true;
  if (m->isPublic()) return true;
  JClass* c = from;
  // Climbs the linked classes; reaching the owner grants access even to a private member.
  // Afterwards c is the last class of the chain, and the protected rules below test c and not
  // from.
  while (c->hasLinkedClassB()) {
    c = c->linkedClassB();
    check(c != nullptr, 6332);
    if (c == owner) return true;
  }
  if (m->isPrivate()) return false;
  if (owner->samePackage(from)) return true;
  if (!m->isProtected()) return false;
  if (c->isInterface() || !c->isAssignableTo(owner)) return false;
  if (flag == 0) return true;
  // For a protected instance member of A, code in a subclass B from another package may go through
  // B or A, but not through C, another subclass of A unrelated to B.
  return m->isStatic() || q == from || q == owner || c->isAssignableTo(q) || q->isAssignableTo(c);
}

// Compares neither name nor descriptor: callers must pass methods that agree in both, as
// findMethod with m's name and descriptor ensures.
bool pcO::overrides(JMethod* f, JMethod* m) {
  if (f == m) return true;
  if (f->isPrivate() || f->isStatic() || m->isPrivate()) return false;
  JClass* fc = f->ownerClass();
  JClass* mc = m->ownerClass();
  if (fc == mc || !fc->isSubclassOf(mc)) return false;
  if (isAccessibleUnqualified(m, fc)) return true;
  // Transitively: f overrides a method between them that overrides m.
  for (JClass* c = fc->superclass(); c != nullptr && c != mc; c = c->superclass()) {
    // Example: p.A has a package-private m, p.B overrides it publicly, and q.C extends B. C cannot
    // access A's m, but its method overrides B's, which overrides A's, so the answer is true. The
    // recursion ends because each step covers a shorter stretch of superclasses.
    JMethod* between = c->findMethod(m->nameString(), m->descriptor());
    if (between != nullptr && isExactly<JVirtualMethod>(between) && !between->isPrivate() &&
        overrides(f, between) && overrides(between, m)) {
      return true;
    }
  }
  return false;
}

// Returns an attribute in every case; its class is null if the lookup failed and its method is
// null if class or method was not found. A missing class is reported unless silent, a missing
// method is left to the reader of the attribute.
MethodAttr* pcO::bindMethodRef(JClass* context, const Name& dottedClass, const Name& name,
                               const Name& descriptor, bool silent, const Name& contextName) {
  TextBuffer slashed;
  slashed.append(dottedClass);
  // Turns a.b.C into a/b/C, the form the class lookup expects.
  slashed.replaceChar(0, slashed.length(), '.', '/');
  Name t = slashed.toInternedName();
  JClass* k = context->lookupNestedOrNone(t, true);
  JMethod* m = nullptr;
  if (k != nullptr) {
    m = k->findMethod(name, descriptor);
  } else if (!silent) {
    u::Diagnostics* sink = u::CompilerEnv::sink();
    check(sink != nullptr, 6700);
    const u::FormatArg args[] = {contextName, t};
    sink->fault(u::TextPos::noPosition(), 981, args);
  }
  auto* attr = RequestArena::current().make<MethodAttr>();
  attr->method = m;
  attr->cls = k;
  attr->name = name;
  attr->descriptor = descriptor;
  attr->silent = silent;
  return attr;
}

// An abstract method sets kind 1 and leaves r.method as it was; a concrete one sets the method and
// leaves the kind. The caller must thus have set kind to 0 beforehand.
void pcO::takeMethod(JMethod* m, OverrideResult& r) {
  if (m->isAbstract()) {
    r.kind = 1;
  } else {
    r.method = m;
  }
}

// Finds what m resolves to above cls: the walk begins at the superclass, so a method declared in
// cls itself is passed over.
void pcO::findOverride(JClass* cls, JMethod* m, OverrideResult& r) {
  ensurePartsLoaded(cls, 2);
  r.kind = 0;
  JClass* owner = m->ownerClass();
  if (!(m->accessBit14() || owner->isInterface() || owner == cls || !cls->isSubclassOf(owner))) {
    Name name = m->nameString();
    Name desc = m->descriptor();
    for (JClass* c = cls->superclass(); c != nullptr; c = c->superclass()) {
      JMethod* f = c->findMethod(name, desc);
      if (f != nullptr && isExactly<JVirtualMethod>(f) && !f->accessBit9()) {
        takeMethod(f, r);
        return;
      }
    }
    // The owner of m lies on the chain just walked, so a virtual m without bit 9 would have been
    // found there at the latest. Only a method with that bit may get this far.
    check(m->accessBit9(), 6622);
  }
  if (!m->accessBit9()) {
    takeMethod(m, r);
  } else {
    findInterfaceImpl(m, cls, r);
  }
}

// Finds the method a call of m runs on an object of class cls. Kind 1 means abstract or no body, 2
// a non-public match for an interface method, 3 several competing bodies, and 4 a special or stub
// class that is not searched.
void pcO::findOverriding(JMethod* m, JClass* cls, OverrideResult& r) {
  check(isExactly<JVirtualMethod>(m), 6507);
  check(!m->accessBit14(), 6508);
  if (cls->isSpecialOrStub()) {
    r.kind = 4;
    r.method = m;
    return;
  }
  JClass* owner = m->ownerClass();
  check(cls->isAssignableTo(owner), 6517);
  bool iface = owner->isInterface();
  r.method = nullptr;
  JMethod* taken = nullptr;
  // Starts at cls itself, so the nearest declaration wins. For a class method the match must also
  // really override m: a package-private method of another package with the same name does not.
  // For an interface method name and descriptor suffice.
  for (JClass* c = cls; c != nullptr; c = c->superclass()) {
    JMethod* f = c->findMethod(m->nameString(), m->descriptor());
    if (f != nullptr && !f->accessBit9() && isExactly<JVirtualMethod>(f) &&
        (iface || overrides(f, m))) {
      taken = f;
      break;
    }
  }
  if (taken != nullptr) {
    r.method = taken;
    // The test for a non-public match comes first, so such a method gives kind 2 even if it is
    // abstract.
    r.kind = iface && !taken->isPublic() ? 2 : (taken->isAbstract() ? 1 : 0);
  } else {
    findInterfaceImpl(m, cls, r);
  }
  // The method is non-null on return even when nothing was found, so callers have to read the kind
  // before they use it.
  if (r.method == nullptr) r.method = m;
}

// Picks the body that the superinterfaces supply. The kind is written only when there is no single
// body, so on success the caller's value stands; findOverride sets it to 0 first.
void pcO::findInterfaceImpl(JMethod* m, JClass* cls, OverrideResult& r) {
  std::vector<JMethod*> set;
  if (!cls->isInterface()) {
    for (JClass* c = cls; c != nullptr; c = c->superclass()) collectInterfaceMethods(m, c, set);
  } else {
    collectInterfaceMethods(m, cls, set);
  }
  if (set.empty()) {
    r.method = nullptr;
    r.kind = 1;
    return;
  }
  if (set.size() == 1) {
    r.method = set[0];
    if (set[0]->isAbstract()) {
      r.method = nullptr;
      r.kind = 1;
    }
    return;
  }
  // The set is a hash table keyed by the methods, whose hashes (name and
  // descriptor) are equal: it iterates its members newest first.
  std::vector<JMethod*> a(set.rbegin(), set.rend());
  std::vector<bool> removed(a.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = i + 1; j < a.size(); ++j) {
      JClass* ci = a[i]->ownerClass();
      JClass* cj = a[j]->ownerClass();
      if (ci->implementsInterface(cj)) {
        removed[j] = true;
      } else if (cj->implementsInterface(ci)) {
        removed[i] = true;
      }
    }
  }
  JMethod* candidate = nullptr;
  for (size_t i = 0; i < a.size(); ++i) {
    // Abstract survivors are passed over, so one concrete body beside them is still chosen. Two
    // concrete bodies from unrelated interfaces give kind 3 and leave r.method untouched.
    if (removed[i] || a[i]->isAbstract()) continue;
    if (candidate != nullptr) {
      r.kind = 3;
      return;
    }
    candidate = a[i];
  }
  if (candidate == nullptr) {
    r.kind = 1;
  } else {
    r.method = candidate;
  }
}

// Gathers the nearest matching declarations above c, not one in c itself. A branch ends at the
// first interface with a usable method; one that lacks it, or has it static, private or with bit
// 0x200, is searched further up.
void pcO::collectInterfaceMethods(JMethod* m, JClass* c, std::vector<JMethod*>& set) {
  for (JClass* i : c->superinterfaces()) {
    JMethod* f = i->findMethod(m->nameString(), m->descriptor());
    if (f != nullptr && (f->access & (0x200u | acc_static | acc_private)) == 0) {
      // An interface can be reached by several paths, and a duplicate entry would count as a
      // second competing body in findInterfaceImpl.
      if (std::find(set.begin(), set.end(), f) == set.end()) set.push_back(f);
    } else {
      collectInterfaceMethods(m, i, set);
    }
  }
}

}  // namespace qjit::fe
