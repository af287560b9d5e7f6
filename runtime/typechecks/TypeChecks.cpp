/*
 * Decides subtype, instance and array-store questions by reducing each to one of three
 * comparisons: the ancestor at a known depth for classes, a linear search of the super-interface
 * list for interfaces, or dimensions and innermost element for arrays. isSubtype and
 * isAssignableArrayShape call each other, which ends because the element handed back is the
 * innermost one and no longer an array. Tests on objects start from the header's class, but since
 * arrays share one class, array questions must first establish that the object is an array and
 * then read its type from the body.
 */
#include "runtime/typechecks/TypeChecks.h"

#include <cstdio>
#include <cstring>

#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::typechecks {

using jobject::JavaArray;
using jobject::JavaObj;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;
using typedesc::Members;

namespace {

// Casts without checking, so the caller must know that the reference is a non-null array.
const JavaArray* arrayOf(uint64_t ref) noexcept {
  return reinterpret_cast<const JavaArray*>(JavaObj::fromReference(ref));
}

// Only valid for a class descriptor: level 0 is the root of the class hierarchy, which is
// java.lang.Object.
bool isObjectClass(const TypeDesc* t) noexcept {
  return reinterpret_cast<const ClassTypeDesc*>(t)->level == 0;
}

// Dimensions and element of an array descriptor (any tag but 0, 3 and 4).
struct Shape {
  uint32_t dims;
  const TypeDesc* elem;
};
Shape shapeOf(const TypeDesc* t) noexcept {
  const auto* a = reinterpret_cast<const ArrayTypeDesc*>(t);
  return {a->dimNum, a->elemTypeDesc()};
}

}  // namespace

ClassTypeDesc* TypeChecks::classOf(uint64_t ref) noexcept {
  return reinterpret_cast<ClassTypeDesc*>(JavaObj::headerOfReference(ref)->typeDesc);
}

// Costs the same at any depth. With T at level 2 and S at level 4, the ancestor of S at level 2 is
// compared with T; an S at level 1 is rejected before the ancestor look-up, as it has none that
// deep.
bool TypeChecks::isSubclass(const ClassTypeDesc* s, const ClassTypeDesc* t) noexcept {
  if (t->level == 0) return true;
  return s->level >= t->level && s->ancestorAt(t->level, nullptr) == t;
}

int32_t TypeChecks::superInterfacePosition(const ClassOrInterfTypeDesc* td,
                                           const TypeDesc* iface) noexcept {
  if (td->metaInfo == 0) return -1;  // a built-in marker class lists none
  const uint32_t n = Members::superInterfaceNum(td);
  const auto* table = reinterpret_cast<const uint64_t*>(td->typesTable);
  for (uint32_t k = 0; k < n; ++k) {
    // The list holds indexes into the types table, not descriptors. The result is the list
    // position k and not that index, because the method table offsets are paired with list
    // positions.
    if (table[Members::superInterfaceIndex(td, k)] == reinterpret_cast<uint64_t>(iface)) {
      return static_cast<int32_t>(k);
    }
  }
  return -1;
}

bool TypeChecks::isCloneableOrSerializable(const TypeDesc* t) noexcept {
  return t == CoreTypeDescs::get(CoreClass::Cloneable)->asTypeDesc() ||
         t == CoreTypeDescs::get(CoreClass::Serializable)->asTypeDesc();
}

// The class-or-interface test must come first, since the element code is read through a cast that
// does not suit primitives or arrays.
bool TypeChecks::isArrayCompatible(const TypeDesc* elem) noexcept {
  if (!elem->isClassOrInterface()) return false;
  const uint8_t code = reinterpret_cast<const typedesc::ElemTypeDesc*>(elem)->elemTypeCode;
  return code == typedesc::ETC_OBJECT || code == typedesc::ETC_CLONEABLE ||
         code == typedesc::ETC_SERIALIZABLE;
}

bool TypeChecks::isSubtype(const TypeDesc* s, const TypeDesc* t) noexcept {
  // Identity is settled first, so that a primitive still equals itself before the next line
  // rejects primitives.
  if (s == t) return true;
  if (s->isPrimitive() || t->isPrimitive()) return false;
  if (t->isClass()) {
    if (s->isClass()) {
      return isSubclass(reinterpret_cast<const ClassTypeDesc*>(s),
                        reinterpret_cast<const ClassTypeDesc*>(t));
    }
    // S is an interface or an array here, and the only class above either is java.lang.Object.
    return isObjectClass(t);
  }
  if (!s->isClassOrInterface()) {
    if (t->isInterface()) return isCloneableOrSerializable(t);
    const Shape from = shapeOf(s), to = shapeOf(t);
    return ArrayTypeChecks::isAssignableArrayShape(from.dims, from.elem, to.dims, to.elem);
  }
  if (t->isInterface()) {
    return superInterfacePosition(reinterpret_cast<const ClassOrInterfTypeDesc*>(s), t) >= 0;
  }
  // Only an array T is left, and S is a class or interface, so it cannot fit.
  return false;
}

bool TypeChecks::isNullOrInstance(uint64_t ref, const TypeDesc* t) noexcept {
  // Comes before the null test, because null is no instance of a primitive type.
  if (t->isPrimitive()) return false;
  if (ref == 0) return true;
  const ClassTypeDesc* c = classOf(ref);
  if (t->isClass()) return isSubclass(c, reinterpret_cast<const ClassTypeDesc*>(t));
  if (t->isInterface()) {
    // Every array is Cloneable and Serializable, whatever the built-in array
    // class's own metadata says.
    if (JavaObj::isArray(JavaObj::fromReference(ref))) return isCloneableOrSerializable(t);
    return superInterfacePosition(c, t) >= 0;
  }
  const Shape to = shapeOf(t);
  return ArrayTypeChecks::isArrayInstance(ref, to.dims, to.elem);
}

void TypeChecks::appendClassName(uint64_t ref, char* out, uint32_t size) noexcept {
  if (!JavaObj::isArray(JavaObj::fromReference(ref))) {
    std::snprintf(out, size, "%s", classOf(ref)->nameText());
    return;
  }
  const JavaArray* a = arrayOf(ref);
  util::BStringBuffer name;
  // Writes one bracket per dimension before the element signature, so a two-dimensional String
  // array becomes "[[Ljava.lang.String;" once slashes are turned into dots.
  for (uint32_t d = 0; d < a->dimensions; ++d) name.append('[');
  typedesc::Signatures::appendSignature(reinterpret_cast<const TypeDesc*>(a->elemType), &name);
  name.replaceChar('/', '.');
  std::snprintf(out, size, "%s", name.chars());
  name.free();
}

void TypeChecks::raiseClassCast(thread::ExecEnv* ee, uint64_t ref) noexcept {
  // A longer name is cut to 399 characters plus the terminator by snprintf.
  char name[400];
  appendClassName(ref, name, sizeof name);
  excepts::FormattedExceptions::raise(ee, "java.lang.ClassCastException", "%s", name);
}

// Integer[] fits Number[] because the dimensions match and the elements are subtypes. int[][] fits
// Object[] because its components are themselves arrays, whatever the innermost type. int[] does
// not fit Object[], and fewer dimensions never fit more.
bool ArrayTypeChecks::isAssignableArrayShape(uint32_t dimsS, const TypeDesc* elemS, uint32_t dimsT,
                                             const TypeDesc* elemT) noexcept {
  if (dimsS == dimsT) return elemS == elemT || TypeChecks::isSubtype(elemS, elemT);
  if (dimsS > dimsT) return TypeChecks::isArrayCompatible(elemT);
  return false;
}

bool ArrayTypeChecks::isAssignableArrayType(const void* s, const void* t) noexcept {
  const auto* from = static_cast<const ArrayTypeDesc*>(s);
  const auto* to = static_cast<const ArrayTypeDesc*>(t);
  return isAssignableArrayShape(from->dimNum, from->elemTypeDesc(), to->dimNum, to->elemTypeDesc());
}

bool ArrayTypeChecks::isArrayInstance(uint64_t ref, uint32_t dims, const TypeDesc* elem) noexcept {
  if (!JavaObj::isArray(JavaObj::fromReference(ref))) return false;
  const JavaArray* a = arrayOf(ref);
  return isAssignableArrayShape(a->dimensions, reinterpret_cast<const TypeDesc*>(a->elemType), dims,
                                elem);
}

bool ArrayTypeChecks::isInstanceOfArrayType(uint64_t ref, const ArrayTypeDesc* t) noexcept {
  return isArrayInstance(ref, t->dimNum, t->elemTypeDesc());
}

// The components of an array have one dimension less: a String[][] (dims 2) takes null or a value
// of shape String with dims 1. At dims 1 the component is the element type itself, which may be a
// class or an interface.
bool ArrayTypeChecks::checkStore(uint64_t value, const TypeDesc* elem, uint32_t dims) noexcept {
  if (dims == 1) return TypeChecks::isNullOrInstance(value, elem);
  return value == 0 || isArrayInstance(value, dims - 1, elem);
}

bool ArrayTypeChecks::canStore(uint64_t array, uint64_t value) noexcept {
  if (value == 0) return true;
  const JavaArray* a = arrayOf(array);
  if (a->bundle == JavaArray::FOR_OBJECT_ARRAY_1D) return true;
  // The exact-class shortcut holds only for one dimension. elemType is the innermost type, so
  // without that condition a String would be accepted into a String[][].
  if (a->dimensions == 1 && reinterpret_cast<uint64_t>(TypeChecks::classOf(value)) == a->elemType) {
    return true;
  }
  return checkStore(value, reinterpret_cast<const TypeDesc*>(a->elemType), a->dimensions);
}

// Both references must be non-null reference arrays. Copying Object[] into String[] answers
// String, and copying Object[] into String[][] answers the descriptor of String[], built with 2 -
// 1 dimensions; String[] into Object[] answers null.
TypeDesc* ArrayTypeChecks::objarraysCheck(uint64_t src, uint64_t dst) noexcept {
  const JavaArray* s = arrayOf(src);
  const JavaArray* d = arrayOf(dst);
  auto* dstElem = reinterpret_cast<TypeDesc*>(d->elemType);
  if (isAssignableArrayShape(s->dimensions, reinterpret_cast<const TypeDesc*>(s->elemType),
                             d->dimensions, dstElem)) {
    return nullptr;
  }
  if (d->dimensions == 1) return dstElem;
  return reinterpret_cast<TypeDesc*>(
      typedesc::ArrayTypeRegistry::getArrayTypeDesc_gc_aware(dstElem, d->dimensions - 1u));
}

}  // namespace qkrn::typechecks
