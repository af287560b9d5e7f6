/*
 * Translates between member names, reflection objects and JNI member IDs. The paths that make an
 * ID first settle a class descriptor and a member index, then initialise that class, and last have
 * JniIds encode the pair. The paths back take descriptor and index out of the ID and build a
 * reflection object. Failure travels as a 0 or null result beside an exception pending in the
 * thread record. The ForJNI forms put a native frame around the name look-ups, so that an
 * exception pending earlier is not mistaken for the look-up's own.
 */
#include "runtime/jni/MemberLookup.h"

#include <string_view>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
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

using natives::lang::reflect::ReflectClass;
using natives::lang::reflect::ReflectionObjects;

// Tested against member modifiers: 0x0009 (public static) counts as static, 0x0001 as an instance
// member.
constexpr uint16_t kStatic = 0x0008;
constexpr uint16_t kLongInterface = 0x8000;

// The class of an object, exactly.
const typedesc::ClassTypeDesc* exactClassOf(uint64_t object) noexcept {
  // Reads the object's header, so the reference must not be null; both callers test for that
  // first. They compare the answer by address, which a subclass would not match.
  return reinterpret_cast<const typedesc::ClassTypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc);
}

// The declaring class of a reflection object, compiled; null with the
// compiler's exception pending.
TypeDesc* declaringTypeOf(thread::ExecEnv* ee, uint64_t member) noexcept {
  const uint64_t cls = ReflectionObjects::declaringClassOf(member);
  if (cls == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return nullptr;
  }
  // The compile step takes the class object's body address, not the reference, hence the
  // conversion.
  return ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
}

}  // namespace

uint64_t MemberLookup::fromReflectedField(thread::ExecEnv* ee, uint64_t field) noexcept {
  if (field == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return 0;
  }
  // Fetched before the object's class is examined, because this step can itself fail and a null
  // must not enter the comparison.
  const typedesc::ClassTypeDesc* fieldClass =
      ReflectionObjects::reflectClass(ee, ReflectClass::Field);
  if (fieldClass == nullptr) return 0;
  if (exactClassOf(field) != fieldClass) {
    StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException);
    return 0;
  }
  TypeDesc* type = declaringTypeOf(ee, field);
  if (type == nullptr) return 0;
  // The cast below holds for class and interface descriptors alone. There is no return after the
  // error, so the code relies on it not coming back.
  if (!type->isClassOrInterface()) {
    QKRN_RUNTIME_ERROR("Unknown type of field's declaring class (tag %d)",
                       static_cast<int>(type->tag));
  }
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  const int32_t slot = ReflectionObjects::slotOf(field);
  // Valid slots run from 0 to fieldNum - 1: with 3 fields, slot 2 passes, while 3 and -1 are
  // refused. The test stands ahead of initialisation and of the table reads that use the index.
  if (slot < 0 || static_cast<uint32_t>(slot) >= Members::fieldNum(td)) {
    StandardExceptions::throwCode(ee, ExceptionCode::IllegalArgumentException,
                                  "no such member slot in its declaring class");
    return 0;
  }
  const auto index = static_cast<uint32_t>(slot);
  // Initialisation can run Java code. Descriptor and index are already taken from the reflection
  // object, which is not touched again below.
  if (!ClassInitialization::ensureInitialized(ee, td)) return 0;
  const uint16_t modifiers = Members::fieldModifiers(td, index);
  const bool isStatic = (modifiers & kStatic) != 0;
  // A static field is encoded with offset 0; an instance field carries its real offset.
  const uint32_t offset = isStatic ? 0u : static_cast<uint32_t>(Members::fieldOffset(td, index));
  return JniIds::fieldID(td, index, !isStatic, offset, (modifiers & kLongInterface) != 0);
}

JNIMethodDesc* MemberLookup::fromReflectedMethod(thread::ExecEnv* ee, uint64_t method) noexcept {
  if (method == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return nullptr;
  }
  const typedesc::ClassTypeDesc* methodClass =
      ReflectionObjects::reflectClass(ee, ReflectClass::Method);
  if (methodClass == nullptr) return nullptr;
  const typedesc::ClassTypeDesc* constructorClass =
      ReflectionObjects::reflectClass(ee, ReflectClass::Constructor);
  if (constructorClass == nullptr) return nullptr;
  const typedesc::ClassTypeDesc* cls = exactClassOf(method);
  if (cls != methodClass && cls != constructorClass) {
    QKRN_RUNTIME_ERROR("wrong type of object passed to JNI FromReflectedMethod");
  }
  TypeDesc* type = declaringTypeOf(ee, method);
  if (type == nullptr) return nullptr;
  // Methods may be declared by interfaces but constructors may not, so the constructor test below
  // is the stricter one.
  if (cls == methodClass && !type->isClassOrInterface()) {
    QKRN_RUNTIME_ERROR("Invalid type of method's declaring class (tag %d)",
                       static_cast<int>(type->tag));
  }
  if (cls == constructorClass && !type->isClass()) {
    QKRN_RUNTIME_ERROR("Invalid type of constructor's declaring class (tag %d)",
                       static_cast<int>(type->tag));
  }
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  const int32_t slot = ReflectionObjects::slotOf(method);
  // Methods and constructors are numbered in one table, so the same bound serves both.
  if (slot < 0 || static_cast<uint32_t>(slot) >= Members::methodNum(td)) {
    StandardExceptions::throwCode(ee, ExceptionCode::IllegalArgumentException,
                                  "no such member slot in its declaring class");
    return nullptr;
  }
  const auto index = static_cast<uint32_t>(slot);
  if (!ClassInitialization::ensureInitialized(ee, td)) return nullptr;
  const bool isStatic = (Members::methodModifiers(td, index) & kStatic) != 0;
  return JniIds::methodID(ee, td, index, isStatic);
}

uint64_t MemberLookup::toReflectedField(thread::ExecEnv* ee, uint64_t fieldID) noexcept {
  ClassOrInterfTypeDesc* td = JniIds::fieldClass(fieldID);
  // Tested before the index is read, since an index means nothing without its class.
  if (td == nullptr) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchFieldError);
    return 0;
  }
  return ReflectionObjects::newField(ee, td, JniIds::fieldIndex(fieldID));
}

uint64_t MemberLookup::toReflectedMethod(thread::ExecEnv* ee, JNIMethodDesc* methodID) noexcept {
  if (methodID == nullptr) {
    StandardExceptions::throwCode(ee, ExceptionCode::NoSuchMethodError);
    return 0;
  }
  // A method ID is a pointer to its descriptor, so class and index are read directly from it.
  ClassOrInterfTypeDesc* td = methodID->td;
  const uint32_t index = methodID->methodIndex;
  if ((Members::methodModifiers(td, index) & ReflectionObjects::CONSTRUCTOR_FLAG) != 0) {
    return ReflectionObjects::newConstructor(ee, td, index);
  }
  return ReflectionObjects::newMethod(ee, td, index);
}

uint64_t MemberLookup::getFieldID(thread::ExecEnv* ee, void* classBody, const char* name,
                                  const char* signature, bool isStatic) noexcept {
  TypeDesc* type = ClassObject::ensureCompiled(ee, classBody);
  if (type == nullptr) return 0;
  // Arrays and primitive types end here; unlike getMethodID, there is no fallback to Object for
  // arrays.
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
  // The field may be inherited, and found.index counts in the owner's table, not in td's. If B
  // inherits field 2 of A, a look-up through B encodes A and 2, and it is A that gets initialised.
  ClassOrInterfTypeDesc* owner = found.ownerDesc();
  const uint32_t index = static_cast<uint32_t>(found.index);
  const uint16_t modifiers = Members::fieldModifiers(owner, index);
  // The mask yields 8, not 1, for a static field, so it is reduced to a bool before the
  // comparison. Testing this ahead of initialisation keeps a refused request from initialising the
  // class.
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
  // Stays null for a type that is neither class, interface nor array, which then fails as a
  // missing method.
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
  // Compares the text, not the pointer; name must be a non-null, terminated string.
  const bool constructor = std::string_view(name) == "<init>";
  // Constructors are not inherited: if A has a constructor taking an int and its subclass B does
  // not, asking B must fail rather than give A's.
  const ResolvedMember* m = constructor
                                ? Resolver::findDeclaredMethod(&found, td, name, signature, true)
                                : Resolver::findMethod(&found, td, name, signature, true);
  // The null test comes first because found is meaningful only after a successful look-up.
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
  // The JNI reference is decoded to an object reference, then turned into the body address that
  // getFieldID expects.
  uint64_t id = getFieldID(ee, ClassObject::fromReference(JNIReference::decode(clazz)), name,
                           signature, isStatic);
  // Must precede the restore, which can make an earlier exception pending again; tested
  // afterwards, that one would discard a good ID.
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
  // Drops an ID that came back together with an exception, so a non-null answer means the look-up
  // succeeded.
  if (ee->exceptionObj != 0) id = nullptr;
  LocalReference::restoreNativeFrame(&frame, ee);
  return id;
}

}  // namespace qkrn::jni
