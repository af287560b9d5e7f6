// The JNI field functions: Get<Type>Field, Set<Type>Field,
// GetStatic<Type>Field and SetStatic<Type>Field for the eight primitive
// types and Object. They take the fast road:
// the field ID is decoded inline (a short-form ID carries its offset, so it
// costs no call), memory is read or written directly, and nothing is
// validated: a wrong ID, a null object or a mismatched type reads or writes
// whatever the ID designates. The class argument of the static forms is not
// used: the class comes from the ID. A reference store passes the
// collector's store barrier on the target object (for a static field, the
// class's statics holder) before it writes.
#include "runtime/jni/JNIFieldAccess.h"

#include <cstdint>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/Eop.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::jni::FromNative;
using qkrn::jni::JNIFieldAccess;
using qkrn::jni::JniIds;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::thread::ExecEnv;

// The field's byte offset: in the ID for the short form (no call), else
// asked of the declaring class on every access.
inline uint64_t offsetOf(uint64_t id) noexcept {
  if (!JniIds::isLongForm(id)) return JniIds::shortOffset(id);
  return static_cast<uint32_t>(
      qkrn::typedesc::Members::fieldOffset(JniIds::fieldClass(id), JniIds::fieldIndex(id)));
}

inline char* fieldIn(uint64_t object, uint64_t id) noexcept {
  return qkrn::jobject::Ref(object).at<char>(offsetOf(id));
}

inline char* instanceField(JNIRef object, uint64_t id) noexcept {
  return fieldIn(JNIReference::decode(object), id);
}

// A static field lives in the statics block of the ID's class.
inline char* staticField(uint64_t id) noexcept {
  return static_cast<char*>(
      JniIds::fieldClass(id)->staticFieldAddress(static_cast<uint32_t>(offsetOf(id))));
}

// The statics holder of the ID's class, as a reference.
inline uint64_t staticsHolder(uint64_t id) noexcept {
  return qkrn::jobject::Ref::of(reinterpret_cast<const void*>(JniIds::fieldClass(id)->sfBundle))
      .raw();
}

template <class T>
inline T load(const char* at) noexcept {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
inline void store(char* at, T value) noexcept {
  std::memcpy(at, &value, sizeof value);
}

// A reference slot holds an Eop (an interface-typed field may hold the
// encoded form); the answer is a new local reference, null for null.
inline JNIRef objectAt(ExecEnv* env, const char* at) noexcept {
  const uint64_t word = load<uint64_t>(at);
  if (word == 0) return 0;
  return LocalReference::createFromJNI(env, qkrn::jobject::Eop::reference(word));
}

// The reference store: the barrier on the target, then the word, unless the
// ID names a field of the two-word interface form.
inline void putReference(uint64_t target, char* at, uint64_t id, uint64_t value) noexcept {
  qkrn::memory::MemoryManager::noteReferenceStore(target);
  if (JniIds::isLongInterface(id)) JNIFieldAccess::putLongInterface0(value);
  store(at, value);
}

// ---- checkFieldAccess1's reports ----

constexpr const char* kSource = "runtime/jni/JNIFieldAccess";

// "Class.field", dotted.
void appendFieldName(qkrn::util::BStringBuffer* out,
                     const qkrn::typedesc::ClassOrInterfTypeDesc* td, uint32_t index) noexcept {
  using qkrn::typedesc::StringRef;
  out->append(td->nameText());
  out->append('.');
  const auto* cd = reinterpret_cast<const qkrn::bincomps::ComponentDescriptor*>(td->compDesc);
  const uint32_t ref = qkrn::typedesc::Members::fieldName(td, index);
  const uint32_t n = StringRef::length(cd, ref);
  const int32_t at = out->getLen();
  out->ensureCapacity(static_cast<int64_t>(at) + n + 1);
  StringRef::copyTo(cd, ref, out->chars() + at, n + 1);
  out->setLength(at + static_cast<int32_t>(n));
}

[[noreturn]] void misuse(int line, const char* format,
                         const qkrn::typedesc::ClassOrInterfTypeDesc* td, uint32_t index,
                         const char* className = nullptr) noexcept {
  qkrn::util::BStringBuffer name;
  appendFieldName(&name, td, index);
  if (className != nullptr) {
    qkrn::errorhandling::report::FatalErrors::runtimeError(kSource, line, format, className,
                                                           name.chars());
  }
  qkrn::errorhandling::report::FatalErrors::runtimeError(kSource, line, format, name.chars());
}

}  // namespace

namespace qkrn::jni {

uint64_t JNIFieldAccess::offsetOf(uint64_t fieldID) noexcept {
  return ::offsetOf(fieldID);
}

void* JNIFieldAccess::staticFieldAddress(void*, uint64_t fieldID) noexcept {
  return staticField(fieldID);
}

void* JNIFieldAccess::instanceFieldAddress(thread::ExecEnv*, JNIRef obj,
                                           uint64_t fieldID) noexcept {
  return instanceField(obj, fieldID);
}

void* JNIFieldAccess::fieldAddress(uint64_t object, uint64_t fieldID) noexcept {
  return fieldIn(object, fieldID);
}

void* JNIFieldAccess::fieldAddress(void*, uint64_t object, uint64_t fieldID) noexcept {
  return fieldIn(object, fieldID);
}

void JNIFieldAccess::putObjectField(thread::ExecEnv*, uint64_t object, uint64_t fieldID,
                                    uint64_t value) noexcept {
  putReference(object, fieldIn(object, fieldID), fieldID, value);
}

void JNIFieldAccess::putLongInterface(thread::ExecEnv*, JNIRef, uint64_t, JNIRef value) noexcept {
  putLongInterface0(JNIReference::decode(value));
}

// The two-word interface form is the 32-bit targets' own: its cast is fatal
// here, so nothing is ever stored.
void JNIFieldAccess::putLongInterface0(uint64_t value) noexcept {
  typechecks::InterfaceTypeChecks::longInterfaceCast(value, nullptr);
}

void JNIFieldAccess::checkFieldAccess1(bool isStatic, JNIRef obj, JNIRef clazz, uint64_t fieldID,
                                       JNIRef value, uint32_t accessType) noexcept {
  using typedesc::Members;
  if (fieldID == 0) {
    errorhandling::report::FatalErrors::runtimeError(kSource, 166, "%s",
                                                     "Incorrect JNI use: fieldID == 0");
  }
  const uint32_t index = JniIds::fieldIndex(fieldID);
  typedesc::ClassOrInterfTypeDesc* td = JniIds::fieldClass(fieldID);
  const bool fieldIsStatic = (Members::fieldModifiers(td, index) & 0x0008) != 0;
  if (fieldIsStatic != isStatic) {
    if (isStatic) {
      misuse(179, "Incorrect JNI use: trying to access instance field %s as static", td, index);
    }
    misuse(181, "Incorrect JNI use: trying to access static field %s as instance", td, index);
  }
  if (!isStatic) {
    const uint64_t object = JNIReference::decode(obj);
    if (object == 0) {
      misuse(192, "Incorrect JNI use: trying to access instance field %s of null object", td,
             index);
    }
    if (!typechecks::TypeChecks::isNullOrInstance(object, td->asTypeDesc())) {
      misuse(196, "Incorrect JNI use: trying to access instance field %s of incompatible object",
             td, index);
    }
  } else {
    const uint64_t classRef = JNIReference::decode(clazz);
    void* body = classRef == 0 ? nullptr : jobject::JavaObj::fromReference(classRef);
    typedesc::TypeDesc* used = body == nullptr ? nullptr
                                               : typedesc::classobj::ClassObject::ensureCompiled(
                                                     thread::ExecEnv::current(), body);
    if (used == nullptr || !typechecks::TypeChecks::isSubtype(used, td->asTypeDesc())) {
      misuse(187, "Incorrect JNI use: incompatible class %s is used to access static field %s", td,
             index, body == nullptr ? "null" : typedesc::classobj::ClassObject::nameOf(body));
    }
  }
  typedesc::TypeDesc* declared = typedesc::TypesTable::typeAt(
      reinterpret_cast<uint64_t*>(td->typesTable), Members::fieldTypeIndex(td, index));
  if (accessType != OBJECT) {
    const bool same = accessType <= DOUBLE &&
                      declared == reinterpret_cast<typedesc::TypeDesc*>(
                                      typedesc::builtin::PrimTypeCode::typeDescOf(accessType));
    if (!same) {
      misuse(209, "Incorrect JNI use: trying to access field %s with incompatible access type", td,
             index);
    }
    return;
  }
  const uint64_t v = JNIReference::decode(value);
  if (v != 0 && (declared == nullptr || !typechecks::TypeChecks::isNullOrInstance(v, declared))) {
    misuse(203, "Incorrect JNI use: trying to set field %s to incompatible object", td, index);
  }
}

}  // namespace qkrn::jni

extern "C" {

void qkrn_jni_SetObjectField(ExecEnv* env, JNIRef object, uint64_t id, JNIRef value) noexcept {
  FromNative in(env);
  const uint64_t target = JNIReference::decode(object);
  putReference(target, fieldIn(target, id), id, JNIReference::decode(value));
}

void qkrn_jni_SetStaticObjectField(ExecEnv* env, JNIRef, uint64_t id, JNIRef value) noexcept {
  FromNative in(env);
  putReference(staticsHolder(id), staticField(id), id, JNIReference::decode(value));
}

JNIRef qkrn_jni_GetObjectField(ExecEnv* env, JNIRef object, uint64_t id) noexcept {
  FromNative in(env);
  return objectAt(env, instanceField(object, id));
}

JNIRef qkrn_jni_GetStaticObjectField(ExecEnv* env, JNIRef, uint64_t id) noexcept {
  FromNative in(env);
  return objectAt(env, staticField(id));
}

// A boolean reads as 1 for any non-zero byte. It is stored as its lowest bit,
// as java stores it: a field holding another byte would read true to one
// test of compiled code and false to another.
uint8_t qkrn_jni_GetBooleanField(ExecEnv* env, JNIRef object, uint64_t id) noexcept {
  FromNative in(env);
  return load<uint8_t>(instanceField(object, id)) != 0 ? 1 : 0;
}

uint8_t qkrn_jni_GetStaticBooleanField(ExecEnv* env, JNIRef, uint64_t id) noexcept {
  FromNative in(env);
  return load<uint8_t>(staticField(id)) != 0 ? 1 : 0;
}

void qkrn_jni_SetBooleanField(ExecEnv* env, JNIRef object, uint64_t id, uint8_t value) noexcept {
  FromNative in(env);
  store(instanceField(object, id), static_cast<uint8_t>(value & 1));
}

void qkrn_jni_SetStaticBooleanField(ExecEnv* env, JNIRef, uint64_t id, uint8_t value) noexcept {
  FromNative in(env);
  store(staticField(id), static_cast<uint8_t>(value & 1));
}

#define QVM_JNI_FIELD(Type, CType)                                                                 \
  CType qkrn_jni_Get##Type##Field(ExecEnv* env, JNIRef object, uint64_t id) noexcept {             \
    FromNative in(env);                                                                            \
    return load<CType>(instanceField(object, id));                                                 \
  }                                                                                                \
  CType qkrn_jni_GetStatic##Type##Field(ExecEnv* env, JNIRef, uint64_t id) noexcept {              \
    FromNative in(env);                                                                            \
    return load<CType>(staticField(id));                                                           \
  }                                                                                                \
  void qkrn_jni_Set##Type##Field(ExecEnv* env, JNIRef object, uint64_t id, CType value) noexcept { \
    FromNative in(env);                                                                            \
    store(instanceField(object, id), value);                                                       \
  }                                                                                                \
  void qkrn_jni_SetStatic##Type##Field(ExecEnv* env, JNIRef, uint64_t id, CType value) noexcept {  \
    FromNative in(env);                                                                            \
    store(staticField(id), value);                                                                 \
  }

QVM_JNI_FIELD(Byte, int8_t)
QVM_JNI_FIELD(Char, uint16_t)
QVM_JNI_FIELD(Short, int16_t)
QVM_JNI_FIELD(Int, int32_t)
QVM_JNI_FIELD(Long, int64_t)
QVM_JNI_FIELD(Float, float)
QVM_JNI_FIELD(Double, double)
#undef QVM_JNI_FIELD

}  // extern "C"
