/*
 * Turns an array class name into the class object for that element type and depth. Both public
 * entries share the worker arrayClass and differ only in the service code, which decides whether a
 * class element is loaded or just looked up. The worker answers 0 for failure, and loadArray turns
 * a 0 that has no pending exception into ClassNotFoundException.
 */
#include "runtime/classload/ArrayClassLoading.h"

#include <cstring>

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::classload {

using excepts::StandardExceptions;
using jobject::JavaObj;
using typedesc::TypeDesc;
using typedesc::classobj::ClassObject;

uint64_t ArrayClassLoading::arrayClass(thread::ExecEnv* ee, uint64_t loader, const char* name,
                                       int32_t service) noexcept {
  uint32_t dims = 0;
  while (name[dims] == '[') ++dims;
  if (dims == 0 || dims > kMaxDimensions) return 0;
  // For "[[I" dims is 2 and rest is "I"; for "[Ljava.lang.String;" dims is 1 and rest starts at
  // the 'L'.
  const char* rest = name + dims;
  TypeDesc* element = nullptr;
  if (rest[0] == 'L') {
    // Brackets may only lead the name, so "[L[I;" is malformed.
    if (rest[1] == '[') return 0;
    const char* semicolon = std::strchr(rest + 1, ';');
    // The first semicolon must also be the last character: "[LA;B" is refused.
    if (semicolon == nullptr || semicolon[1] != '\0') return 0;
    util::BStringBuffer buffer;
    // Copies the name between 'L' and ';', so "LFoo;" gives the 3 characters "Foo".
    buffer.append(rest + 1, static_cast<std::size_t>(semicolon - rest - 1));
    uint64_t cls = 0;
    switch (service) {
      case kLoad:
        cls = ClassLoading::loadClass(ee, loader, buffer.chars());
        break;
      case kFindLoaded:
        cls = ClassLoading::findLoadedClass(ee, loader, buffer.chars());
        break;
      default:
        buffer.free();
        QKRN_RUNTIME_ERROR("Unknown class loading service %d", service);
    }
    buffer.free();
    if (cls == 0) return 0;
    element = ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
    if (element == nullptr) return 0;
  } else {
    // A primitive is exactly one letter, so "[II" fails, and 'V' is refused because void has no
    // arrays.
    if (rest[0] == 'V' || rest[0] == '\0' || rest[1] != '\0') return 0;
    auto* prim = typedesc::builtin::PrimTypeCode::typeDescForLetter(rest[0]);
    if (prim == nullptr) return 0;
    element = prim->asTypeDesc();
  }
  void* body = typedesc::ArrayTypeRegistry::getArrayClass_gc_aware(element, dims);
  if (body == nullptr) {
    StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  return JavaObj::toReference(body);
}

uint64_t ArrayClassLoading::loadArray(thread::ExecEnv* ee, uint64_t loader,
                                      const char* name) noexcept {
  const uint64_t cls = arrayClass(ee, loader, name, kLoad);
  // An exception already pending, such as one from the element's load, is kept rather than
  // replaced.
  if (cls == 0 && StandardExceptions::pending(ee) == 0) {
    ClassLoadingErrors::raise(ee, "java.lang.ClassNotFoundException", name);
  }
  return cls;
}

uint64_t ArrayClassLoading::findLoadedArray(thread::ExecEnv* ee, uint64_t loader,
                                            const char* name) noexcept {
  // The lookup never loads, so it never raises ClassNotFoundException.
  return arrayClass(ee, loader, name, kFindLoaded);
}

}  // namespace qkrn::classload
