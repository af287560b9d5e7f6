#include "runtime/jni/MemberLookup.h"

#include <string_view>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::jni {

namespace {

using classload::ClassInitialization;
using classload::resolve::ResolvedMember;
using classload::resolve::Resolver;
using excepts::ExceptionCode;
using excepts::StandardExceptions;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::Members;
using typedesc::TypeDesc;
using typedesc::classobj::ClassObject;

constexpr uint16_t kStatic = 0x0008;
constexpr uint16_t kLongInterface = 0x8000;

}  // namespace

uint64_t MemberLookup::getFieldID(thread::ExecEnv* ee, void* classBody, const char* name,
                                  const char* signature, bool isStatic) noexcept {
  TypeDesc* type = ClassObject::ensureCompiled(ee, classBody);
  if (type == nullptr) return 0;
  if (!type->isClassOrInterface()) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchFieldError, name);
    return 0;
  }
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  ResolvedMember found;
  if (Resolver::findField(&found, td, name, signature) == nullptr) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchFieldError, name);
    return 0;
  }
  ClassOrInterfTypeDesc* owner = found.ownerDesc();
  const uint32_t index = static_cast<uint32_t>(found.index);
  const uint16_t modifiers = Members::fieldModifiers(owner, index);
  if (((modifiers & kStatic) != 0) != isStatic) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchFieldError, name);
    return 0;
  }
  if (!ClassInitialization::ensureInitialized(ee, owner)) return 0;
  const uint32_t offset = isStatic ? 0u : static_cast<uint32_t>(Members::fieldOffset(owner, index));
  return JniIds::fieldID(owner, index, !isStatic, offset, (modifiers & kLongInterface) != 0);
}

JNIMethodDesc* MemberLookup::getMethodID(thread::ExecEnv* ee, void* classBody, const char* name,
                                         const char* signature, bool isStatic) noexcept {
  TypeDesc* type = ClassObject::ensureCompiled(ee, classBody);
  if (type == nullptr) return nullptr;
  ClassOrInterfTypeDesc* td = nullptr;
  if (type->isClassOrInterface()) {
    td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  } else if (type->isArray()) {
    td = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object);
  }
  if (td == nullptr) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchMethodError, name);
    return nullptr;
  }
  ResolvedMember found;
  const bool constructor = std::string_view(name) == "<init>";
  const ResolvedMember* m = constructor
                                ? Resolver::findDeclaredMethod(&found, td, name, signature, true)
                                : Resolver::findMethod(&found, td, name, signature, true);
  if (m == nullptr || ((found.modifiers & kStatic) != 0) != isStatic) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchMethodError, name);
    return nullptr;
  }
  ClassOrInterfTypeDesc* owner = found.ownerDesc();
  if (!ClassInitialization::ensureInitialized(ee, owner)) return nullptr;
  return JniIds::methodID(ee, owner, static_cast<uint32_t>(found.index), isStatic);
}

uint64_t MemberLookup::getFieldIDForJNI(thread::ExecEnv* ee, uint64_t clazz, const char* name,
                                        const char* signature, bool isStatic) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, ee);
  uint64_t id = getFieldID(ee, ClassObject::fromReference(JNIReference::decode(clazz)), name,
                           signature, isStatic);
  if (ee->exceptionObj != 0) id = 0;
  LocalReference::restoreNativeFrame(&frame, ee);
  return id;
}

JNIMethodDesc* MemberLookup::getMethodIDForJNI(thread::ExecEnv* ee, uint64_t clazz,
                                               const char* name, const char* signature,
                                               bool isStatic) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, ee);
  JNIMethodDesc* id = getMethodID(ee, ClassObject::fromReference(JNIReference::decode(clazz)), name,
                                  signature, isStatic);
  if (ee->exceptionObj != 0) id = nullptr;
  LocalReference::restoreNativeFrame(&frame, ee);
  return id;
}

}  // namespace qkrn::jni
