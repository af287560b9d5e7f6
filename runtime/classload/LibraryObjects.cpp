/*
 * Finds fields and methods of library classes by name through the classes' reflection records.
 * Instance fields and methods are searched from the given class upwards, static fields in the
 * given class alone. bootClass supplies a loaded, compiled and initialised class whose descriptor
 * can be passed to these searches.
 */
#include "runtime/classload/LibraryObjects.h"

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::classload {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;

namespace {

// The next class of a superclass walk (null after java.lang.Object).
const ClassTypeDesc* superOf(const ClassTypeDesc* td) noexcept {
  return td->superclass(typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object));
}

}  // namespace

int32_t LibraryObjects::instanceFieldOffset(const ClassTypeDesc* td, const char* name,
                                            const char* signature) noexcept {
  // The walk goes from the class towards Object, so a field declared in a subclass hides one of
  // the same name and signature further up. A null descriptor gives -1.
  for (const ClassTypeDesc* c = td; c != nullptr; c = superOf(c)) {
    // A class without a reflection record is passed over, not treated as the end: its superclasses
    // may still declare the field.
    if (c->metaInfo == 0) continue;
    const int32_t i = Members::findField(c, name, signature);
    if (i >= 0) return Members::fieldOffset(c, static_cast<uint32_t>(i));
  }
  return -1;
}

// The object must not be null, as its header is read at once to get the class.
int32_t LibraryObjects::instanceFieldOffsetOf(uint64_t object, const char* name,
                                              const char* signature) noexcept {
  const auto* td =
      reinterpret_cast<const ClassTypeDesc*>(jobject::JavaObj::headerOfReference(object)->typeDesc);
  return instanceFieldOffset(td, name, signature);
}

// Null covers several cases: no class object, no descriptor yet, an array or primitive type, no
// reflection record, or no such field. Superclasses are not searched, so the caller must pass the
// declaring class.
void* LibraryObjects::staticField(uint64_t classObject, const char* name,
                                  const char* signature) noexcept {
  if (classObject == 0) return nullptr;
  const typedesc::TypeDesc* td =
      typedesc::classobj::ClassObject::typeDescOf(jobject::JavaObj::fromReference(classObject));
  if (td == nullptr || !td->isClassOrInterface()) return nullptr;
  const auto* c = reinterpret_cast<const ClassOrInterfTypeDesc*>(td);
  if (c->metaInfo == 0) return nullptr;
  const int32_t i = Members::findField(c, name, signature);
  if (i < 0) return nullptr;
  // For a static field the recorded offset is relative to the class's static storage, which the
  // descriptor resolves to an address.
  return c->staticFieldAddress(
      static_cast<uint32_t>(Members::fieldOffset(c, static_cast<uint32_t>(i))));
}

// The same upward walk as for instance fields, so an override in a subclass is found before the
// method it overrides. Interfaces are not searched.
void* LibraryObjects::findMethod(const ClassTypeDesc* td, const char* name,
                                 const char* descriptor) noexcept {
  for (const ClassTypeDesc* c = td; c != nullptr; c = superOf(c)) {
    if (c->metaInfo == 0) continue;
    const int32_t i = Members::findDeclaredMethod(c, name, descriptor);
    if (i >= 0) return reinterpret_cast<void*>(c->methodCodeAddress(static_cast<uint32_t>(i)));
  }
  return nullptr;
}

// The steps build on each other: loading gives the class object, compiling gives its descriptor,
// and initialisation needs that descriptor. Loader 0 stands for the boot loader.
ClassTypeDesc* LibraryObjects::bootClass(thread::ExecEnv* ee, const char* dottedName) noexcept {
  const uint64_t cls = classload::ClassLoading::loadClass(ee, 0, dottedName);
  if (cls == 0) return nullptr;
  typedesc::TypeDesc* td =
      typedesc::classobj::ClassObject::ensureCompiled(ee, jobject::JavaObj::fromReference(cls));
  if (td == nullptr || !td->isClass()) return nullptr;
  auto* c = reinterpret_cast<ClassTypeDesc*>(td);
  // Initialisation can run Java code and fail; the class is then not handed out.
  if (!classload::ClassInitialization::ensureInitialized(ee, c)) return nullptr;
  return c;
}

}  // namespace qkrn::classload
