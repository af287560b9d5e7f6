/*
 * Turns the class names and class bytes native code hands over into calls on the class-loading
 * subsystem, and answers class objects as raw references, with 0 for failure. A lookup picks a
 * loader from the calling Java frame, rewrites the name with dots, loads the class, then compiles
 * it and initialises it if it is a class or interface. A definition checks its loader and buffer
 * first and does neither of the last two steps. Both work on decoded references, so making a local
 * reference for native code is left to the caller.
 */
#include "runtime/jni/JNIClassLoading.h"

#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/CallStackUtils.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/MemberLookup.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::jni {

namespace {

void raiseNoClassDef(thread::ExecEnv* ee, const char* name) noexcept {
  const uint64_t error = classload::ClassNames::noClassDefFoundError(ee, 0, name);
  if (error != 0) {
    excepts::StandardExceptions::raise(ee, error, name);
  }
}

// The loader of the class that ClassLoader$NativeLibrary.getFromClass
// answers (the class loading the library whose JNI_OnLoad runs).
uint64_t nativeLibraryLoader(thread::ExecEnv* ee,
                             const typedesc::TypeDesc* nativeLibrary) noexcept {
  // The method is looked up as a static one on the class object of the frame's own type, so no
  // second lookup of the class by name is needed.
  JNIMethodDesc* fromClass =
      MemberLookup::getMethodID(ee, jobject::JavaObj::fromReference(nativeLibrary->classObject),
                                "getFromClass", "()Ljava/lang/Class;", true);
  if (fromClass == nullptr) return 0;
  uint64_t cls = 0;
  // The call writes its result into cls as a JNI reference, which must be decoded before it is
  // used as an object. Presetting cls to 0 makes a call that stores nothing end in the null
  // branch.
  JNIMetaCall::call0(&cls, ee, fromClass, CallKind::STATIC, 0, ArgsKind::JVALUES, nullptr, nullptr);
  cls = JNIReference::decode(cls);
  if (cls == 0) return 0;
  return typedesc::classobj::ClassObject::getClassLoader(jobject::JavaObj::fromReference(cls));
}

}  // namespace

uint64_t JNIClassLoading::chooseLoader(thread::ExecEnv* ee) noexcept {
  using excepts::stacktrace::CallStackUtils;
  const typedesc::TypeDesc* caller = CallStackUtils::getCallerClassTD(ee, 0);
  if (caller == nullptr) return classload::StandardClassLoaders::systemLoader;
  // The kind is tested first because the cast to read nameText holds only for a class or
  // interface.
  if (caller->isClassOrInterface() &&
      std::strcmp(reinterpret_cast<const typedesc::ElemTypeDesc*>(caller)->nameText(),
                  "java.lang.ClassLoader$NativeLibrary") == 0) {
    // Native code in a library's JNI_OnLoad: the loader of the class that
    // loads the library.
    return nativeLibraryLoader(ee, caller);
  }
  return CallStackUtils::classLoaderOf(caller);
}

uint64_t JNIClassLoading::findClass(thread::ExecEnv* ee, const char* name) noexcept {
  if (name == nullptr) {
    raiseNoClassDef(ee, "No class name given");
    return 0;
  }
  const uint64_t loader = chooseLoader(ee);
  // This test must come before the conversion below: once '/' has become '.', "x.Y" and "x/Y"
  // would look the same.
  if (std::strchr(name, '.') != nullptr) {
    raiseNoClassDef(ee, name);
    return 0;
  }
  util::BStringBuffer binary;
  const size_t length = std::strlen(name);
  // "Lx/Y;" has length 5, so 3 characters from index 1 are kept and "x/Y" becomes "x.Y". An array
  // name such as "[Lx/Y;" starts with '[' and keeps its wrapping, giving "[Lx.Y;".
  if (length >= 2 && name[0] == 'L' && name[length - 1] == ';') {
    binary.append(name + 1, length - 2);
  } else {
    binary.append(name);
  }
  binary.replaceChar('/', '.');
  const uint64_t cls = classload::ClassLoading::loadClass(ee, loader, binary.chars());
  binary.free();
  if (cls == 0) {
    classload::ClassLoading::replaceClassNotFound(ee, name);
    return 0;
  }
  void* body = jobject::JavaObj::fromReference(cls);
  typedesc::TypeDesc* td = typedesc::classobj::ClassObject::ensureCompiled(ee, body);
  if (td == nullptr) return 0;
  // Array types have no initialiser to run, so they skip this step.
  if (td->isClassOrInterface() && !classload::ClassInitialization::ensureInitialized(
                                      ee, reinterpret_cast<typedesc::ClassOrInterfTypeDesc*>(td))) {
    return 0;
  }
  return cls;
}

uint64_t JNIClassLoading::defineClass(thread::ExecEnv* ee, const char* name, uint64_t loader,
                                      const uint8_t* buffer, int32_t length) noexcept {
  using excepts::ExceptionCode;
  using excepts::StandardExceptions;
  if (loader != 0) {
    typedesc::ClassTypeDesc* loaderClass =
        classload::LibraryObjects::bootClass(ee, "java.lang.ClassLoader");
    if (loaderClass == nullptr) return 0;
    if (!typechecks::TypeChecks::isNullOrInstance(loader, loaderClass->asTypeDesc())) {
      StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException);
      return 0;
    }
  }
  // A null buffer with length 0 passes here and is replaced by kEmpty below, so the definition
  // gets a non-null pointer and judges the empty input itself.
  if (length < 0 || (buffer == nullptr && length > 0)) {
    StandardExceptions::throwCode(ee, ExceptionCode::ClassFormatError, "Truncated class file");
    return 0;
  }
  static const uint8_t kEmpty[1] = {0};
  util::BStringBuffer dotted;
  if (name != nullptr) {
    for (const char* p = name; *p != 0; ++p) dotted.append(*p == '/' ? '.' : *p);
  }
  // The buffer is native memory, which no collection moves: it is read in place.
  const uint64_t cls =
      classload::ClassLoading::defineClass(ee, loader, name != nullptr ? dotted.chars() : nullptr,
                                           buffer != nullptr ? buffer : kEmpty, length, 0, 0, true);
  dotted.free();
  return cls;
}

}  // namespace qkrn::jni
