#include "runtime/classload/resolve/Resolver.h"

#include <cstring>

#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::classload::resolve {

using typedesc::classobj::ClassObject;

namespace {

// Enclosing-class chains longer than this are malformed (a cycle).
constexpr int kMaxNesting = 256;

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

uint64_t superOf(uint64_t cls) noexcept {
  return queries().superclass != nullptr ? queries().superclass(cls) : 0;
}

int32_t declared(uint64_t cls, const char* name, const char* descriptor) noexcept {
  return queries().declaredMethod != nullptr ? queries().declaredMethod(cls, name, descriptor) : -1;
}

// The outer class that a link may be followed to: the class's claim, when
// the outer class confirms it and both share a runtime package.
uint64_t confirmedOuter(uint64_t cls) noexcept {
  ClassQueries& q = queries();
  if (q.declaredOuterClass == nullptr || q.listsInner == nullptr) return 0;
  const uint64_t outer = q.declaredOuterClass(cls);
  if (outer == 0 || outer == cls || !q.listsInner(outer, cls)) return 0;
  return Resolver::samePackage(outer, cls) ? outer : 0;
}

bool loaderConstraintHolds(void* ee, uint64_t cls, uint64_t owner,
                           const char* descriptor) noexcept {
  if (constraints::CLConstraintRegistry::addConstraintsForSignature(ee, descriptor, loaderOf(cls),
                                                                    loaderOf(owner))) {
    return true;
  }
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
  if (loaderOf(a) != loaderOf(b)) return false;
  const char* na = nameOf(a);
  const char* nb = nameOf(b);
  const char* da = std::strrchr(na, '.');
  const char* db = std::strrchr(nb, '.');
  const size_t la = da != nullptr ? static_cast<size_t>(da - na) : 0;
  const size_t lb = db != nullptr ? static_cast<size_t>(db - nb) : 0;
  return la == lb && std::strncmp(na, nb, la) == 0;
}

bool Resolver::isMagicAccessor(uint64_t cls) noexcept {
  int depth = 0;
  for (uint64_t c = superOf(cls); c != 0 && depth < kMaxNesting; c = superOf(c), ++depth) {
    if (std::strcmp(nameOf(c), "sun.reflect.MagicAccessorImpl") == 0) return true;
  }
  return false;
}

bool Resolver::isSelfOrEnclosing(uint64_t accessor, uint64_t cls) noexcept {
  uint64_t c = accessor;
  for (int depth = 0; c != 0 && depth <= kMaxNesting; ++depth) {
    if (c == cls) return true;
    c = confirmedOuter(c);
  }
  return false;
}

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
  const uint16_t flags = queries().accessFlags != nullptr ? queries().accessFlags(target) : 0;
  if ((flags & PUBLIC) != 0) return true;
  if (samePackage(accessor, target)) return true;
  if (isMagicAccessor(accessor)) return true;
  return isSelfOrEnclosing(accessor, target);
}

bool Resolver::checkAccess(void* ee, uint64_t accessor, uint64_t target) noexcept {
  if (isAccessible(accessor, target)) return true;
  ClassLoadingErrors::raise(ee, "java.lang.IllegalAccessError", nameOf(target));
  return false;
}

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
    if (m >= 0 && (m & COPY) == 0 && canOverride(cls, c, m)) return {c, m};
  }
  return {0, -1};
}

Resolver::Method Resolver::findPublicInstanceMethod(uint64_t start, const char* name,
                                                    const char* descriptor) noexcept {
  int depth = 0;
  for (uint64_t c = start; c != 0 && depth < kMaxNesting; c = superOf(c), ++depth) {
    const int32_t m = declared(c, name, descriptor);
    if (m >= 0 && (m & COPY) == 0 && (m & PUBLIC) != 0 && (m & STATIC) == 0) return {c, m};
  }
  return {0, -1};
}

bool Resolver::checkOverrides(void* ee, uint64_t cls, uint64_t superclass, const char* name,
                              const char* descriptor) noexcept {
  const Method m = findOverridden(cls, superclass, name, descriptor);
  if (m.owner == 0) return true;
  if ((m.modifiers & FINAL) != 0) {
    util::BStringBuffer text;
    text.appendFormat("class %s overrides final method %s.%s", nameOf(cls), name, descriptor);
    ClassLoadingErrors::raise(ee, "java.lang.VerifyError", text.chars());
    text.free();
    return false;
  }
  return loaderConstraintHolds(ee, cls, m.owner, descriptor);
}

bool Resolver::checkInheritedMethodConstraints(void* ee, uint64_t start, uint64_t cls,
                                               const char* name, const char* descriptor) noexcept {
  const Method m = findPublicInstanceMethod(start, name, descriptor);
  if (m.owner == 0) return true;
  return loaderConstraintHolds(ee, cls, m.owner, descriptor);
}

}  // namespace qkrn::classload::resolve
