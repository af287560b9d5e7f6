/*
 * Turns a member's index in its declaring type into a filled Field, Method or Constructor object.
 * The builders first make the pieces (types, name, signature, annotation bytes), answering 0 at
 * the first failure, and allocate the reflection object only after them, so a half-filled one is
 * not handed out. Methods and constructors share newExecutable, to which newMethod adds what a
 * constructor lacks. declaringClassOf and slotOf read back the clazz and slot written here, which
 * lead from an object to its member again.
 */
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"

#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/AnnotationBytes.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::lang::reflect {

namespace {

using memory::jalloc::Allocator;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;
using typedesc::Members;
using typedesc::TypeDesc;

constexpr const char* kClassSig = "Ljava/lang/Class;";
constexpr const char* kClassArraySig = "[Ljava/lang/Class;";
constexpr const char* kStringSig = "Ljava/lang/String;";
constexpr const char* kBytesSig = "[B";

using Block = AnnotationBytes::Block;

// False when making a block's byte[] left an exception pending (an absent
// block answers 0 with nothing pending).
bool made(thread::ExecEnv* ee, uint64_t bytes) noexcept {
  // An exception already pending on entry would turn an absent block into a failure, so the
  // builders have to be entered with none pending.
  return bytes != 0 || excepts::StandardExceptions::pending(ee) == 0;
}

// The type at a types-table index, absent entries resolved; null with the
// resolution's exception pending.
TypeDesc* typeAt(ClassOrInterfTypeDesc* td, uint16_t index) noexcept {
  return typedesc::TypesTable::typeAt(reinterpret_cast<uint64_t*>(td->typesTable), index);
}

uint64_t classAt(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint16_t index) noexcept {
  TypeDesc* type = typeAt(td, index);
  if (type == nullptr) {
    // A null type can arrive with nothing pending. Raising NoClassDefFoundError then keeps the
    // callers' rule that 0 means a pending exception, while an exception from the resolution is
    // kept as the more exact cause.
    if (excepts::StandardExceptions::pending(ee) == 0) {
      excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError);
    }
    return 0;
  }
  return ReflectionObjects::classObjectOf(type);
}

// A new Class[] of the types at n indexes; 0 with the exception pending.
// Its element class is the class of the declaring class's own object.
template <typename IndexAt>
uint64_t classArray(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint32_t n,
                    IndexAt indexAt) noexcept {
  const uint64_t self = ReflectionObjects::classObjectOf(td->asTypeDesc());
  // newArray takes the element type, not the array type, so the descriptor of Class gives a
  // Class[]. The header of a class object at hand supplies it without a lookup by name.
  const auto* classClass =
      reinterpret_cast<const TypeDesc*>(jobject::JavaObj::headerOfReference(self)->typeDesc);
  // With n = 0 this makes an empty array, not null: a method without parameters gets a Class[0],
  // and 0 stays free to mean failure.
  const uint64_t array = Allocator::newArray(ee, classClass, static_cast<int32_t>(n));
  if (array == 0) return 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint64_t cls = classAt(ee, td, indexAt(k));
    // One type that cannot be resolved gives up the whole array, and with it the reflection object
    // being built.
    if (cls == 0) return 0;
    auto* a = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(array));
    reinterpret_cast<uint64_t*>(a->firstElement())[k] = cls;
  }
  return array;
}

uint64_t memberName(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint32_t stringRef) noexcept {
  // The string reference is read together with the component descriptor of td, so it has to come
  // from that same type's member data.
  const uint64_t name = jobject::JavaString::newStringFromBytes(
      ee, stringRef, reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc));
  if (name == 0) return 0;
  // Interning makes equal names one String object. The class library's Field.equals and
  // Method.equals compare names by identity, so two objects made for the same member would
  // otherwise be unequal. A 0 from the pool goes to the caller as a failure.
  return jobject::strings::StringPool::intern(ee, name);
}

// The generic signature of a member-name reference as a new String; 0 for
// none (and 0 with the exception pending when it cannot be made).
uint64_t signatureString(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td,
                         uint32_t stringRef) noexcept {
  if (stringRef == typedesc::StringRef::EMPTY) return 0;
  return jobject::JavaString::newStringFromBytes(
      ee, stringRef, reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc));
}

// Writes a field of the new object by name (the class library declares
// every field written here; a missing one is left unwritten).
template <typename T>
void put(uint64_t object, const char* name, const char* signature, T value) noexcept {
  // T has to fit the signature: uint64_t for a reference, int32_t for "I". Nothing checks this,
  // and a T that is too wide would overwrite whatever follows the field.
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(object, name, signature);
  if (offset >= 0) *classload::LibraryObjects::field<T>(object, offset) = value;
}

// The object with the members every reflection object has: clazz, slot,
// modifiers, parameter and exception types.
uint64_t newExecutable(thread::ExecEnv* ee, ReflectClass which, ClassOrInterfTypeDesc* td,
                       uint32_t index) noexcept {
  ClassTypeDesc* cls = ReflectionObjects::reflectClass(ee, which);
  if (cls == nullptr) return 0;
  // The lambda maps position k in the list to its types-table index, so one classArray loop serves
  // both the parameter and the exception types.
  const uint64_t params = classArray(ee, td, Members::paramNum(td, index), [&](uint32_t k) {
    return Members::paramTypeIndex(td, index, k);
  });
  if (params == 0) return 0;
  const uint64_t exceptions = classArray(ee, td, Members::throwsNum(td, index), [&](uint32_t k) {
    return Members::throwsTypeIndex(td, index, k);
  });
  if (exceptions == 0) return 0;
  const uint32_t signatureRef = Members::methodGenericSignature(td, index);
  const uint64_t signature = signatureString(ee, td, signatureRef);
  // A 0 is a failure only when there was a signature to build. For an EMPTY reference it is the
  // proper null that goes into the field.
  if (signature == 0 && signatureRef != typedesc::StringRef::EMPTY) return 0;
  const uint64_t annotations = AnnotationBytes::ofMethod(ee, td, Block::Annotations, index);
  if (!made(ee, annotations)) return 0;
  const uint64_t parameterAnnotations = AnnotationBytes::ofMethod(ee, td, Block::Parameters, index);
  if (!made(ee, parameterAnnotations)) return 0;
  // Allocation is the last step that can fail; after it come only field writes. No constructor is
  // run, so the fields are set directly.
  const uint64_t object = Allocator::newInstance(ee, cls);
  if (object == 0) return 0;
  put<uint64_t>(object, "annotations", kBytesSig, annotations);
  put<uint64_t>(object, "parameterAnnotations", kBytesSig, parameterAnnotations);
  put<uint64_t>(object, "clazz", kClassSig, ReflectionObjects::classObjectOf(td->asTypeDesc()));
  put<uint64_t>(object, "signature", kStringSig, signature);
  // The slot is the member index itself, the number needed to find the member's data in td again.
  put<int32_t>(object, "slot", "I", static_cast<int32_t>(index));
  put<uint64_t>(object, "parameterTypes", kClassArraySig, params);
  put<uint64_t>(object, "exceptionTypes", kClassArraySig, exceptions);
  // The mask drops the internal flags, which share the word with the Java modifiers: a public
  // constructor's 0x4001 becomes 0x4001 & 0x1dff = 0x0001. NOT_DECLARED_FLAG (0x200) is removed in
  // the same way.
  put<int32_t>(object, "modifiers", "I",
               Members::methodModifiers(td, index) & ReflectionObjects::METHOD_MODIFIERS);
  return object;
}

}  // namespace

uint64_t ReflectionObjects::classObjectOf(TypeDesc* type) noexcept {
  // The class object of an array is asked for by its element type and dimension count, so int[][]
  // becomes the pair (int, 2). Other types pass 0 dimensions.
  if (type->isArray()) {
    auto* array = reinterpret_cast<typedesc::ArrayTypeDesc*>(type);
    return VR_GetClassObject(array->elemTypeDesc(), array->dimNum);
  }
  return VR_GetClassObject(type, 0);
}

ClassTypeDesc* ReflectionObjects::reflectClass(thread::ExecEnv* ee, ReflectClass which) noexcept {
  // Both tables are indexed by the value of ReflectClass (Field 0, Method 1, Constructor 2), so a
  // change to the enum's order has to be made in them too.
  static constexpr CoreClass kCore[3] = {CoreClass::Field, CoreClass::Method,
                                         CoreClass::Constructor};
  static constexpr const char* kNames[3] = {"java.lang.reflect.Field", "java.lang.reflect.Method",
                                            "java.lang.reflect.Constructor"};
  const auto i = static_cast<uint32_t>(which);
  if (ClassTypeDesc* td = CoreTypeDescs::getClass(kCore[i])) return td;
  return classload::LibraryObjects::bootClass(ee, kNames[i]);
}

uint64_t ReflectionObjects::declaringClassOf(uint64_t member) noexcept {
  const int32_t offset =
      classload::LibraryObjects::instanceFieldOffsetOf(member, "clazz", kClassSig);
  return offset < 0 ? 0 : *classload::LibraryObjects::field<uint64_t>(member, offset);
}

int32_t ReflectionObjects::slotOf(uint64_t member) noexcept {
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(member, "slot", "I");
  // Slot 0 is a valid member index, so an object without the field answers -1 instead.
  // declaringClassOf can use 0 because a null reference is no class.
  return offset < 0 ? -1 : *classload::LibraryObjects::field<int32_t>(member, offset);
}

uint64_t ReflectionObjects::newField(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td,
                                     uint32_t index) noexcept {
  ClassTypeDesc* cls = reflectClass(ee, ReflectClass::Field);
  if (cls == nullptr) return 0;
  // Making a Field resolves its type, which can fail; the caller then gets 0 and the resolution's
  // exception, not a Field without a type.
  const uint64_t type = classAt(ee, td, Members::fieldTypeIndex(td, index));
  if (type == 0) return 0;
  const uint64_t name = memberName(ee, td, Members::fieldName(td, index));
  if (name == 0) return 0;
  const uint32_t signatureRef = Members::fieldGenericSignature(td, index);
  const uint64_t signature = signatureString(ee, td, signatureRef);
  if (signature == 0 && signatureRef != typedesc::StringRef::EMPTY) return 0;
  const uint64_t annotations = AnnotationBytes::ofField(ee, td, Block::Annotations, index);
  if (!made(ee, annotations)) return 0;
  const uint64_t object = Allocator::newInstance(ee, cls);
  if (object == 0) return 0;
  put<uint64_t>(object, "annotations", kBytesSig, annotations);
  put<uint64_t>(object, "signature", kStringSig, signature);
  put<uint64_t>(object, "clazz", kClassSig, classObjectOf(td->asTypeDesc()));
  put<int32_t>(object, "slot", "I", static_cast<int32_t>(index));
  put<uint64_t>(object, "name", kStringSig, name);
  put<uint64_t>(object, "type", kClassSig, type);
  // Unlike the method mask, this one keeps 0x4000, which marks an enum constant on a field in the
  // class-file format: 0x4019 stays 0x4019, whereas the method mask would cut it to 0x0019.
  put<int32_t>(object, "modifiers", "I", Members::fieldModifiers(td, index) & FIELD_MODIFIERS);
  return object;
}

uint64_t ReflectionObjects::newMethod(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td,
                                      uint32_t index) noexcept {
  const uint64_t returnType = classAt(ee, td, Members::returnTypeIndex(td, index));
  if (returnType == 0) return 0;
  const uint64_t name = memberName(ee, td, Members::methodName(td, index));
  if (name == 0) return 0;
  // For a method without a default value this is 0 with nothing pending, and the annotationDefault
  // field is then written as null.
  const uint64_t annotationDefault = AnnotationBytes::ofMethod(ee, td, Block::Default, index);
  if (!made(ee, annotationDefault)) return 0;
  const uint64_t object = newExecutable(ee, ReflectClass::Method, td, index);
  if (object == 0) return 0;
  // newExecutable has already filled the shared fields; the three written here are those it leaves
  // out.
  put<uint64_t>(object, "annotationDefault", kBytesSig, annotationDefault);
  put<uint64_t>(object, "name", kStringSig, name);
  put<uint64_t>(object, "returnType", kClassSig, returnType);
  return object;
}

uint64_t ReflectionObjects::newConstructor(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td,
                                           uint32_t index) noexcept {
  // Nothing is added to the shared fields: name, returnType and annotationDefault are written by
  // newMethod alone.
  return newExecutable(ee, ReflectClass::Constructor, td, index);
}

}  // namespace qkrn::natives::lang::reflect
