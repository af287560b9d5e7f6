/*
 * Decides whether one class may use another class or member, which field or method a symbolic
 * reference names, and whether a class legally overrides what it inherits. Classes travel as
 * 64-bit references, and facts about them come from compiled type descriptors or from the loading
 * records behind ClassQueries, so the checks also work on a class still being defined. The resolve
 * methods run in a fixed order: get the descriptor, look the member up, check access, then add
 * loader constraints. The look-ups raise nothing and answer null, while the resolve and check
 * methods raise the Java error. Walks along superclass or enclosing-class chains are bounded by
 * kMaxNesting, so a cyclic chain still ends.
 */
#include "runtime/classload/resolve/Resolver.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/HostClasses.h"
#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::classload::resolve {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;
using typedesc::classobj::ClassObject;

namespace {

// Enclosing-class chains longer than this are malformed (a cycle).
constexpr int kMaxNesting = 256;

// With no table installed this answers one whose entries are all null. Callers therefore test the
// single function pointer before a call and need no test of the table itself.
ClassQueries& queries() noexcept {
  static constinit ClassQueries none = {};
  return ClassQueries::current != nullptr ? *ClassQueries::current : none;
}

const char* nameOf(uint64_t cls) noexcept {
  return ClassObject::nameOf(ClassObject::fromReference(cls));
}

uint64_t loaderOf(uint64_t cls) noexcept {
  return ClassObject::getClassLoader(ClassObject::fromReference(cls));
}

// The class's descriptor when it has one with metadata (no compilation).
ClassOrInterfTypeDesc* describedOrNull(uint64_t cls) noexcept {
  if (cls == 0) return nullptr;
  // The descriptor may be absent, belong to a type that is no class or interface, or carry no
  // metadata. All three answer null, which sends callers to the loading record instead.
  typedesc::TypeDesc* td = ClassObject::typeDescOf(ClassObject::fromReference(cls));
  if (td == nullptr || !td->isClassOrInterface()) return nullptr;
  auto* c = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  return c->metaInfo != 0 ? c : nullptr;
}

// A 0 from the loading record may mean either no superclass or no answer, so the descriptor is
// asked as well before the chain is taken to end. Interfaces end here with 0, so walks built on
// this function do not continue from an interface to java.lang.Object.
uint64_t superOf(uint64_t cls) noexcept {
  const uint64_t fromRecord = queries().superclass != nullptr ? queries().superclass(cls) : 0;
  if (fromRecord != 0) return fromRecord;
  ClassOrInterfTypeDesc* td = describedOrNull(cls);
  if (td == nullptr || !td->asTypeDesc()->isClass()) return 0;
  ClassTypeDesc* super = ClassLinking::superclassOf(td);
  return super != nullptr ? super->asTypeDesc()->classObject : 0;
}

// The modifiers of the method the class declares (inherited copies
// skipped), from its descriptor when it has one, else from its loading
// record; -1 when there is none.
int32_t declared(uint64_t cls, const char* name, const char* descriptor) noexcept {
  // A descriptor settles the answer: when it lacks the method, the loading record is not asked.
  // The modifiers from this path have passed through METHOD_MODIFIERS, which clears COPY, so the
  // COPY tests in the callers matter for the answers of the loading record.
  if (ClassOrInterfTypeDesc* td = describedOrNull(cls)) {
    ResolvedMember m;
    return Resolver::findDeclaredMethod(&m, td, name, descriptor, true) != nullptr ? m.modifiers
                                                                                   : -1;
  }
  return queries().declaredMethod != nullptr ? queries().declaredMethod(cls, name, descriptor) : -1;
}

// Without a query or a descriptor the flags are 0, so the class counts as not public and
// isAccessible goes on to its narrower rules.
uint16_t classFlags(uint64_t cls) noexcept {
  if (queries().accessFlags != nullptr) return queries().accessFlags(cls);
  const typedesc::TypeDesc* td = ClassObject::typeDescOf(ClassObject::fromReference(cls));
  return td != nullptr ? static_cast<uint16_t>(ClassObject::classModifiers(td)) : 0;
}

uint64_t classRef(const ClassOrInterfTypeDesc* td) noexcept {
  return td->classObject;
}

// Sets every member of `out`, including `conflict`, so a result object reused from an earlier
// look-up keeps nothing stale.
ResolvedMember* fill(ResolvedMember* out, const ClassOrInterfTypeDesc* owner, int32_t index,
                     uint16_t modifiers, uint8_t conflict = 0) noexcept {
  out->owner = classRef(owner);
  out->index = index;
  out->modifiers = modifiers;
  out->conflict = conflict;
  return out;
}

ClassOrInterfTypeDesc* objectClass() noexcept {
  return typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object);
}

// Superinterface k of td's flattened list.
ClassOrInterfTypeDesc* superInterfaceAt(ClassOrInterfTypeDesc* td, uint32_t k) noexcept {
  auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
  typedesc::TypeDesc* t =
      typedesc::TypesTable::typeAtNoResolve(table, Members::superInterfaceIndex(td, k));
  // Null is an acceptable answer for the caller: collectSuperinterfaceMethods hands it straight to
  // findDeclaredMethod, which treats a null descriptor as not found.
  return t != nullptr && t->isClassOrInterface() ? reinterpret_cast<ClassOrInterfTypeDesc*>(t)
                                                 : nullptr;
}

ResolvedMember* findFieldIn(ResolvedMember* out, ClassOrInterfTypeDesc* td, const char* name,
                            const char* descriptor, int depth) noexcept {
  // The depth limit ends the recursion when the hierarchy is cyclic. Reaching it looks the same as
  // not finding the field.
  if (td == nullptr || td->metaInfo == 0 || depth > kMaxNesting) return nullptr;
  const int32_t i = Members::findField(td, name, descriptor);
  if (i >= 0) {
    return fill(out, td, i,
                Members::fieldModifiers(td, static_cast<uint32_t>(i)) & Resolver::FIELD_MODIFIERS);
  }
  // Superinterfaces are searched before the superclass, so a constant inherited from an interface
  // hides a superclass field of the same name and descriptor. The first hit ends the search, and
  // no ambiguity is reported.
  const uint32_t n = ClassLinking::directSuperInterfaceCount(td);
  for (uint32_t k = 0; k < n; ++k) {
    if (findFieldIn(out, ClassLinking::directSuperInterface(td, k), name, descriptor, depth + 1)) {
      return out;
    }
  }
  // An interface stops after its superinterfaces; fields of java.lang.Object are not searched on
  // its behalf.
  if (td->asTypeDesc()->isClass()) {
    return findFieldIn(out, ClassLinking::superclassOf(td), name, descriptor, depth + 1);
  }
  return nullptr;
}

// The separate declaration carries the format attribute, which GCC does not accept after the
// declarator of a definition. The numbers 3 and 4 are the positions of the format string and of
// the first variadic argument.
void raiseFormatted(thread::ExecEnv* ee, const char* errorClass, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void raiseFormatted(thread::ExecEnv* ee, const char* errorClass, const char* format, ...) noexcept {
  util::BStringBuffer text;
  va_list args;
  va_start(args, format);
  text.appendFormatV(format, args);
  va_end(args);
  ClassLoadingErrors::raise(ee, errorClass, text.chars());
  text.free();
}

// The dotted name of the class at types-table entry `index` of td.
void appendClassName(const ClassOrInterfTypeDesc* td, uint16_t index,
                     util::BStringBuffer* out) noexcept {
  util::BStringBuffer sig;
  Members::appendTypeSignature(td, index, &sig);
  const char* s = sig.chars();
  const size_t n = std::strlen(s);
  // Turns "La/B;" into "a.B": the length is 5, so indexes 1 to 3 are copied and '/' becomes '.'. A
  // primitive or array signature such as "I" or "[I" appends nothing, which is why callers test
  // for an empty name.
  if (n >= 2 && s[0] == 'L' && s[n - 1] == ';') {
    for (size_t i = 1; i + 1 < n; ++i) out->append(s[i] == '/' ? '.' : s[i]);
  }
  sig.free();
}

// The outer class a compiled class names, when its loader has loaded it
// (the check never loads a class).
uint64_t describedOuterClass(uint64_t cls, const ClassOrInterfTypeDesc* td) noexcept {
  // Index 0 stands for a class that names no declaring class.
  const uint16_t outerIndex = Members::declaringClassIndex(td);
  if (outerIndex == 0) return 0;
  thread::ExecEnv* self = thread::ExecEnv::current();
  if (self == nullptr) return 0;
  util::BStringBuffer name;
  appendClassName(td, outerIndex, &name);
  // The look-up goes through the loader of `cls`, so an outer class which that loader does not
  // report as loaded gives 0, and the nesting claim then counts for nothing.
  const uint64_t outer =
      !name.isEmpty() ? ClassLoading::findLoadedClass(self, loaderOf(cls), name.chars()) : 0;
  name.free();
  return outer;
}

bool describedListsInner(const ClassOrInterfTypeDesc* outer, uint64_t inner) noexcept {
  const char* innerName = nameOf(inner);
  bool listed = false;
  const uint32_t count = Members::memberClassNum(outer);
  for (uint32_t i = 0; i < count && !listed; ++i) {
    util::BStringBuffer name;
    appendClassName(outer, Members::memberClass(outer, i).clazz, &name);
    // Compares names alone. confirmedOuter adds the samePackage test, which also requires equal
    // loaders, so a class of the same name from another loader does not pass as the inner class.
    listed = !name.isEmpty() && std::strcmp(name.chars(), innerName) == 0;
    name.free();
  }
  return listed;
}

// The outer class that a link may be followed to: the class's claim, when
// the outer class confirms it and both share a runtime package. Compiled
// classes answer from their metadata, classes still being defined from
// their loading records.
uint64_t confirmedOuter(uint64_t cls) noexcept {
  ClassQueries& q = queries();
  uint64_t outer = 0;
  // The source is chosen separately for the inner class here and for the outer class below,
  // because one may already have a descriptor while the other is still being defined.
  if (const ClassOrInterfTypeDesc* td = describedOrNull(cls)) {
    outer = describedOuterClass(cls, td);
  } else if (q.declaredOuterClass != nullptr) {
    outer = q.declaredOuterClass(cls);
  }
  // A class naming itself as its outer class is dropped, otherwise outermostClass would step in
  // place until its depth limit.
  if (outer == 0 || outer == cls) return 0;
  bool listed;
  if (const ClassOrInterfTypeDesc* td = describedOrNull(outer)) {
    listed = describedListsInner(td, cls);
  } else {
    listed = q.listsInner != nullptr && q.listsInner(outer, cls);
  }
  return listed && Resolver::samePackage(outer, cls) ? outer : 0;
}

bool loaderConstraintHolds(thread::ExecEnv* ee, uint64_t cls, uint64_t owner,
                           const char* descriptor) noexcept {
  if (constraints::CLConstraintRegistry::addConstraintsForSignature(ee, descriptor, loaderOf(cls),
                                                                    loaderOf(owner))) {
    return true;
  }
  // When adding the constraints failed with an exception of its own, that one stays pending; the
  // LinkageError is for a plain refusal.
  if (excepts::StandardExceptions::pending(ee) != 0) return false;
  util::BStringBuffer text;
  text.appendFormat("loader constraints violated while linking %s to %s", nameOf(cls),
                    nameOf(owner));
  ClassLoadingErrors::raise(ee, "java.lang.LinkageError", text.chars());
  text.free();
  return false;
}

}  // namespace

bool Resolver::samePackage(uint64_t a, uint64_t b) noexcept {
  // Loaders are compared first: the same package name under two loaders makes two distinct runtime
  // packages.
  if (loaderOf(a) != loaderOf(b)) return false;
  const char* na = nameOf(a);
  const char* nb = nameOf(b);
  const char* da = std::strrchr(na, '.');
  const char* db = std::strrchr(nb, '.');
  // The package is the text before the last dot. "a.b.C" and "a.b.D" both give length 3 and match
  // on "a.b", while "a.bc.D" gives 4 and differs. Two names without a dot give 0 and 0, and
  // comparing zero characters succeeds, so they share the unnamed package.
  const size_t la = da != nullptr ? static_cast<size_t>(da - na) : 0;
  const size_t lb = db != nullptr ? static_cast<size_t>(db - nb) : 0;
  return la == lb && std::strncmp(na, nb, la) == 0;
}

bool Resolver::isReflectionLoader(uint64_t loader) noexcept {
  if (loader == 0) return true;
  // A non-null loader is a Java object, so its class is read from its object header.
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(loader)->typeDesc);
  if (td == nullptr || td->classObject == 0) return false;
  // The name alone proves nothing, since another loader may define a class with it; the loader's
  // class must itself come from the boot loader.
  return std::strcmp(nameOf(td->classObject), "sun.reflect.DelegatingClassLoader") == 0 &&
         loaderOf(td->classObject) == 0;
}

bool Resolver::isMagicAccessor(uint64_t cls) noexcept {
  // A class of another loader that extends the boot loader's class (an
  // impostor shadowed by it on the class path) claims nothing.
  if (!isReflectionLoader(loaderOf(cls))) return false;
  int depth = 0;
  // The walk starts at the superclass, so sun.reflect.MagicAccessorImpl itself does not qualify.
  // The first class of that name decides the answer, and the search does not go on above it.
  for (uint64_t c = superOf(cls); c != 0 && depth < kMaxNesting; c = superOf(c), ++depth) {
    // Only the boot loader's class exempts: one of that name from another
    // loader is an ordinary class.
    if (std::strcmp(nameOf(c), "sun.reflect.MagicAccessorImpl") == 0) return loaderOf(c) == 0;
  }
  return false;
}

// Walks outward from the accessor, so the relation is one-way. With a.A$B nested in a.A, accessor
// a.A$B reaches a.A and gets true, while accessor a.A asked about a.A$B gets false. A link that
// confirmedOuter rejects ends the walk.
bool Resolver::isSelfOrEnclosing(uint64_t accessor, uint64_t cls) noexcept {
  uint64_t c = accessor;
  for (int depth = 0; c != 0 && depth <= kMaxNesting; ++depth) {
    if (c == cls) return true;
    c = confirmedOuter(c);
  }
  return false;
}

// A class with no confirmed outer class is its own answer. On a cyclic chain the result is
// whichever class is reached after kMaxNesting steps.
uint64_t Resolver::outermostClass(uint64_t cls) noexcept {
  uint64_t c = cls;
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    const uint64_t outer = confirmedOuter(c);
    if (outer == 0) break;
    c = outer;
  }
  return c;
}

bool Resolver::isAccessible(uint64_t accessor, uint64_t target) noexcept {
  // The flag test comes first because it settles public targets without walking superclass or
  // enclosing-class chains.
  if ((classFlags(target) & PUBLIC) != 0) return true;
  // A class defined for a host class has its host's access.
  const uint64_t host = HostClasses::hostOf(accessor);
  // The host can add access but not take it away: when the host fails, the accessor is still
  // judged on its own below.
  if (host != 0 && isAccessible(host, target)) return true;
  if (samePackage(accessor, target)) return true;
  if (isMagicAccessor(accessor)) return true;
  return isSelfOrEnclosing(accessor, target);
}

bool Resolver::checkAccess(thread::ExecEnv* ee, uint64_t accessor, uint64_t target) noexcept {
  if (isAccessible(accessor, target)) return true;
  ClassLoadingErrors::raise(ee, "java.lang.IllegalAccessError", nameOf(target));
  return false;
}

// FINAL is deliberately not considered, so that findOverridden still returns a final method and
// checkOverrides can reject it. With neither public, protected nor private set, the method is
// package-private and can be overridden from its own runtime package.
bool Resolver::canOverride(uint64_t cls, uint64_t owner, int32_t modifiers) noexcept {
  if ((modifiers & (PRIVATE | STATIC)) != 0) return false;
  if ((modifiers & (PUBLIC | PROTECTED)) != 0) return true;
  return samePackage(cls, owner);
}

Resolver::Method Resolver::findOverridden(uint64_t cls, uint64_t superclass, const char* name,
                                          const char* descriptor) noexcept {
  int depth = 0;
  for (uint64_t c = superclass; c != 0 && depth < kMaxNesting; c = superOf(c), ++depth) {
    const int32_t m = declared(c, name, descriptor);
    // A method that cannot be overridden does not end the search. If p.C extends q.B extends p.A
    // and both ancestors declare a package-private m, q.B is passed over because its package
    // differs, and p.A's m is the answer.
    if (m >= 0 && (m & COPY) == 0 && canOverride(cls, c, m)) return {c, m};
  }
  return {0, -1};
}

Resolver::Method Resolver::findPublicInstanceMethod(uint64_t start, const char* name,
                                                    const char* descriptor) noexcept {
  int depth = 0;
  for (uint64_t c = start; c != 0 && depth < kMaxNesting; c = superOf(c), ++depth) {
    const int32_t m = declared(c, name, descriptor);
    // A non-public or static method of the same name and descriptor is likewise passed over, and
    // the search continues above it.
    if (m >= 0 && (m & COPY) == 0 && (m & PUBLIC) != 0 && (m & STATIC) == 0) return {c, m};
  }
  return {0, -1};
}

bool Resolver::checkOverrides(thread::ExecEnv* ee, uint64_t cls, uint64_t superclass,
                              const char* name, const char* descriptor) noexcept {
  const Method m = findOverridden(cls, superclass, name, descriptor);
  if (m.owner == 0) return true;
  // Tested before the loader constraints, so nothing is added to the constraint registry for an
  // override that is rejected here.
  if ((m.modifiers & FINAL) != 0) {
    util::BStringBuffer text;
    text.appendFormat("class %s overrides final method %s.%s", nameOf(cls), name, descriptor);
    ClassLoadingErrors::raise(ee, "java.lang.VerifyError", text.chars());
    text.free();
    return false;
  }
  return loaderConstraintHolds(ee, cls, m.owner, descriptor);
}

// `start` is where the search begins and `cls` is the class on whose behalf it is made. The
// constraints tie the loader of `cls` to the loader of the class that declares the method, which
// may lie above `start`. Finding no method is success.
bool Resolver::checkInheritedMethodConstraints(thread::ExecEnv* ee, uint64_t start, uint64_t cls,
                                               const char* name, const char* descriptor) noexcept {
  const Method m = findPublicInstanceMethod(start, name, descriptor);
  if (m.owner == 0) return true;
  return loaderConstraintHolds(ee, cls, m.owner, descriptor);
}

ClassOrInterfTypeDesc* ResolvedMember::ownerDesc() const noexcept {
  return owner != 0 ? describedOrNull(owner) : nullptr;
}

// Follows superclasses, not superinterfaces, so this is not a general subtype test.
bool Resolver::isSubclassOf(uint64_t sub, uint64_t cls) noexcept {
  int depth = 0;
  for (uint64_t c = sub; c != 0 && depth <= kMaxNesting; c = superOf(c), ++depth) {
    if (c == cls) return true;
  }
  return false;
}

ClassOrInterfTypeDesc* Resolver::descriptorOf(thread::ExecEnv* ee, uint64_t cls) noexcept {
  typedesc::TypeDesc* td = ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
  if (td == nullptr) return nullptr;
  // An array has no member metadata of its own here, so java.lang.Object's descriptor stands in
  // and its methods are found. Callers that must tell arrays apart have to ask before this call,
  // as resolveMethod does.
  if (!td->isClassOrInterface()) return objectClass();
  return reinterpret_cast<ClassOrInterfTypeDesc*>(td);
}

ResolvedMember* Resolver::findField(ResolvedMember* out, ClassOrInterfTypeDesc* td,
                                    const char* name, const char* descriptor) noexcept {
  return findFieldIn(out, td, name, descriptor, 0);
}

ResolvedMember* Resolver::findDeclaredMethod(ResolvedMember* out, ClassOrInterfTypeDesc* td,
                                             const char* name, const char* descriptor,
                                             bool skipCopies) noexcept {
  if (td == nullptr || td->metaInfo == 0) return nullptr;
  const int32_t i = Members::findDeclaredMethod(td, name, descriptor);
  if (i < 0) return nullptr;
  const uint16_t raw = Members::methodModifiers(td, static_cast<uint32_t>(i));
  // Tested on the raw value, because the mask below clears the COPY bit: raw 0x601 masked with
  // 0x1dff leaves 0x401, which no longer shows that the entry is a copy.
  if (skipCopies && (raw & COPY) != 0) return nullptr;
  return fill(out, td, i, raw & METHOD_MODIFIERS);
}

ResolvedMember* Resolver::findMethod(ResolvedMember* out, ClassOrInterfTypeDesc* td,
                                     const char* name, const char* descriptor,
                                     bool skipCopies) noexcept {
  if (td == nullptr) return nullptr;
  if (td->asTypeDesc()->isInterface()) {
    if (findDeclaredMethod(out, td, name, descriptor, skipCopies) != nullptr) return out;
    // Object's methods are accepted here whatever their modifiers, unlike in findInterfaceMethod,
    // which takes just the public non-static ones.
    if (findDeclaredMethod(out, objectClass(), name, descriptor, skipCopies) != nullptr) {
      return out;
    }
  } else {
    int depth = 0;
    // The whole superclass chain is searched before superinterfaces, so a method declared by a
    // class wins over an interface's default method.
    for (ClassOrInterfTypeDesc* c = td; c != nullptr && depth <= kMaxNesting;
         c = ClassLinking::superclassOf(c), ++depth) {
      if (findDeclaredMethod(out, c, name, descriptor, skipCopies) != nullptr) return out;
    }
  }
  return selectSuperinterfaceMethod(out, td, name, descriptor);
}

ResolvedMember* Resolver::findInterfaceMethod(ResolvedMember* out, ClassOrInterfTypeDesc* td,
                                              const char* name, const char* descriptor) noexcept {
  if (findDeclaredMethod(out, td, name, descriptor, true) != nullptr) return out;
  // Looks Object's method up into a local, so `out` stays untouched when the method is rejected.
  // The protected `clone` and `finalize` are such cases: an interface reference to them goes on to
  // the superinterfaces.
  ResolvedMember m;
  if (findDeclaredMethod(&m, objectClass(), name, descriptor, true) != nullptr &&
      (m.modifiers & (PUBLIC | STATIC)) == PUBLIC) {
    *out = m;
    return out;
  }
  return selectSuperinterfaceMethod(out, td, name, descriptor);
}

int32_t Resolver::collectSuperinterfaceMethods(ClassOrInterfTypeDesc* td, const char* name,
                                               const char* descriptor, ResolvedMember* found,
                                               int32_t capacity) noexcept {
  if (td == nullptr || td->metaInfo == 0) return 0;
  const uint32_t n = Members::superInterfaceNum(td);
  int32_t count = 0;
  // The scan stops once `found` is full. A capacity equal to the number of superinterfaces is
  // enough, since an interface adds at most one entry.
  for (uint32_t k = 0; k < n && count < capacity; ++k) {
    ResolvedMember m;
    if (findDeclaredMethod(&m, superInterfaceAt(td, k), name, descriptor, true) == nullptr) {
      continue;
    }
    if ((m.modifiers & (STATIC | PRIVATE)) != 0) continue;
    bool seen = false;
    // Two entries are the same method when owner and metadata index agree. An interface listed
    // twice therefore adds one entry and cannot later look like a conflict with itself.
    for (int32_t j = 0; j < count && !seen; ++j) {
      seen = found[j].owner == m.owner && found[j].index == m.index;
    }
    if (!seen) found[count++] = m;
  }
  return count;
}

ResolvedMember* Resolver::selectSuperinterfaceMethod(ResolvedMember* out, ClassOrInterfTypeDesc* td,
                                                     const char* name,
                                                     const char* descriptor) noexcept {
  if (td == nullptr || td->metaInfo == 0) return nullptr;
  const uint32_t n = Members::superInterfaceNum(td);
  // Returns before allocating, because malloc of zero bytes may answer null, which would be
  // mistaken for a failure.
  if (n == 0) return nullptr;
  auto* found = static_cast<ResolvedMember*>(std::malloc(sizeof(ResolvedMember) * n));
  auto* alive = static_cast<bool*>(std::malloc(n));
  if (found == nullptr || alive == nullptr) {
    // One of the two allocations may have succeeded; free accepts null, so both are released
    // without a test.
    std::free(found);
    std::free(alive);
    return nullptr;
  }
  const int32_t count =
      collectSuperinterfaceMethods(td, name, descriptor, found, static_cast<int32_t>(n));
  for (int32_t i = 0; i < count; ++i) alive[i] = true;
  // Drops every method whose owner is a superinterface of another's owner.
  for (int32_t i = 0; i < count; ++i) {
    // Take I.m and J.m where J extends I: at i = 0, J is a subtype of I, so I.m is dropped and J.m
    // remains. A dropped entry need not be compared further, because subtyping is transitive and
    // the more specific owner eliminates whatever the dropped one would have.
    if (!alive[i]) continue;
    const typedesc::TypeDesc* oi = found[i].ownerDesc()->asTypeDesc();
    for (int32_t j = i + 1; j < count; ++j) {
      if (!alive[j]) continue;
      const typedesc::TypeDesc* oj = found[j].ownerDesc()->asTypeDesc();
      if (typechecks::TypeChecks::isSubtype(oj, oi)) {
        alive[i] = false;
        break;
      }
      if (typechecks::TypeChecks::isSubtype(oi, oj)) alive[j] = false;
    }
  }
  // With survivors abstract A.m, default B.m and default C.m, `first` becomes 0, `chosen` becomes
  // 1 and `conflict` becomes 1. Abstract survivors do not raise `conflict`, so A.m and B.m alone
  // give B.m with conflict 0.
  int32_t chosen = -1, first = -1;
  uint8_t conflict = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!alive[i]) continue;
    if (first < 0) first = i;
    if ((found[i].modifiers & ABSTRACT) != 0) continue;
    if (chosen < 0) {
      chosen = i;
    } else {
      conflict = 1;
    }
  }
  // With abstract survivors alone, the earliest in the superinterface list is the answer.
  if (chosen < 0) chosen = first;
  ResolvedMember* answer = nullptr;
  if (chosen >= 0) {
    *out = found[chosen];
    out->conflict = conflict;
    answer = out;
  }
  std::free(found);
  std::free(alive);
  return answer;
}

bool Resolver::isMemberAccessible(uint64_t accessor, const ResolvedMember& member,
                                  uint64_t referenced) noexcept {
  if ((member.modifiers & PUBLIC) != 0) return true;
  const uint64_t host = HostClasses::hostOf(accessor);
  // As in isAccessible, a host's access is added to the accessor's own.
  if (host != 0 && isMemberAccessible(host, member, referenced)) return true;
  const uint64_t outermost = outermostClass(accessor);
  // Private members are settled here, so sharing a package is not enough. Access goes from a
  // nested class to the classes enclosing it, not from an outer class into its nested ones.
  if ((member.modifiers & PRIVATE) != 0) {
    return member.owner == outermost || isSelfOrEnclosing(accessor, member.owner);
  }
  if (samePackage(accessor, member.owner)) return true;
  // The protected rule is applied to the outermost class, so a nested class gets the access its
  // top-level class has by inheritance. Interfaces are excluded.
  if ((member.modifiers & PROTECTED) != 0 && (classFlags(outermost) & INTERFACE) == 0 &&
      isSubclassOf(outermost, member.owner)) {
    // An instance member must also be named through a related class. Let q.B and q.D both extend
    // p.A, which declares a protected field. From q.B, naming it through q.B or p.A succeeds, but
    // through q.D it fails, since neither of q.B and q.D is a subclass of the other. Static
    // members need no such relation.
    if ((member.modifiers & STATIC) != 0 || accessor == referenced || referenced == member.owner ||
        isSubclassOf(outermost, referenced) || isSubclassOf(referenced, outermost)) {
      return true;
    }
  }
  return isMagicAccessor(accessor);
}

namespace {

// A class the compiler refused (it failed verification, say) lost its
// members: looking one up would answer NoSuchFieldError or NoSuchMethodError
// where the class's own error is due, so the class is linked first, which
// raises it.
bool linkedFirst(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  if (!td->hasModifier(typedesc::mods::VERIFY_ERROR)) return true;
  return ClassLinking::link(ee, td);
}

}  // namespace

ResolvedMember* Resolver::resolveField(thread::ExecEnv* ee, ResolvedMember* out, uint64_t accessor,
                                       uint64_t referenced, const char* name,
                                       const char* descriptor) noexcept {
  ClassOrInterfTypeDesc* td = descriptorOf(ee, referenced);
  // descriptorOf and linkedFirst come before the look-up, so a compilation or link failure is
  // reported as itself and not as a missing field.
  if (td == nullptr || !linkedFirst(ee, td)) return nullptr;
  if (findField(out, td, name, descriptor) == nullptr) {
    ClassLoadingErrors::raise(ee, "java.lang.NoSuchFieldError", name);
    return nullptr;
  }
  if (accessor == 0) return out;
  // Passes the descriptor's own class, not `referenced`; the two differ for an array, whose
  // descriptor is java.lang.Object's.
  if (!isMemberAccessible(accessor, *out, classRef(td))) {
    raiseFormatted(ee, "java.lang.IllegalAccessError", "Field %s.%s is not accessible from %s",
                   nameOf(out->owner), name, nameOf(accessor));
    return nullptr;
  }
  // `out` is already filled when access or a loader constraint fails, so callers must go by the
  // returned pointer and not by the contents of `out`.
  return loaderConstraintHolds(ee, accessor, out->owner, descriptor) ? out : nullptr;
}

ResolvedMember* Resolver::resolveMethod(thread::ExecEnv* ee, ResolvedMember* out, uint64_t accessor,
                                        uint64_t referenced, const char* name, bool interfaceRef,
                                        const char* descriptor) noexcept {
  // Asked before descriptorOf, whose answer for an array is java.lang.Object's descriptor and no
  // longer tells that the reference was an array.
  const bool isArray = ClassObject::isArray(ClassObject::fromReference(referenced));
  ClassOrInterfTypeDesc* td = descriptorOf(ee, referenced);
  if (td == nullptr || !linkedFirst(ee, td)) return nullptr;
  const bool isInterface = td->asTypeDesc()->isInterface();
  // The kind of reference must match the kind of class: an interface reference to a class fails,
  // and so does a class reference to an interface. Arrays are exempt from this test.
  if (!isArray && interfaceRef != isInterface) {
    ClassLoadingErrors::raise(ee, "java.lang.IncompatibleClassChangeError", nameOf(referenced));
    return nullptr;
  }
  // Inherited copies are skipped in both look-ups, so `owner` names the interface that really
  // declares the method. A conflict between default methods raises nothing here; it is passed on
  // in `out->conflict`.
  const bool hit = isInterface ? findInterfaceMethod(out, td, name, descriptor) != nullptr
                               : findMethod(out, td, name, descriptor, true) != nullptr;
  if (!hit) {
    ClassLoadingErrors::raise(ee, "java.lang.NoSuchMethodError", name);
    return nullptr;
  }
  // An abstract method reached through a concrete class is not an error
  // here: the call dispatches on the receiver, whose class may implement it.
  if (accessor == 0) return out;
  // For `clone` called on an int[], td is java.lang.Object and so is the method's owner. The
  // protected rule then succeeds through `referenced == member.owner` for an accessor whose
  // outermost class is an ordinary class, which passing the array class itself would not achieve.
  if (!isMemberAccessible(accessor, *out, classRef(td))) {
    raiseFormatted(ee, "java.lang.IllegalAccessError", "Method %s.%s%s is not accessible from %s",
                   nameOf(out->owner), name, descriptor, nameOf(accessor));
    return nullptr;
  }
  return loaderConstraintHolds(ee, accessor, out->owner, descriptor) ? out : nullptr;
}

}  // namespace qkrn::classload::resolve
