#include "runtime/jni/JNIClassLoading.h"

#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/ExecEnv.h"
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

}  // namespace

uint64_t JNIClassLoading::chooseLoader(thread::ExecEnv*) noexcept {
  return classload::StandardClassLoaders::systemLoader;
}

uint64_t JNIClassLoading::findClass(thread::ExecEnv* ee, const char* name) noexcept {
  const uint64_t loader = chooseLoader(ee);
  if (std::strchr(name, '.') != nullptr) {
    raiseNoClassDef(ee, name);
    return 0;
  }
  util::BStringBuffer binary;
  const size_t length = std::strlen(name);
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
  if (td->isClassOrInterface() && !classload::ClassInitialization::ensureInitialized(
                                      ee, reinterpret_cast<typedesc::ClassOrInterfTypeDesc*>(td))) {
    return 0;
  }
  return cls;
}

}  // namespace qkrn::jni
