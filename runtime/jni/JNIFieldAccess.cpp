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
#include <cstdint>
#include <cstring>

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
#include "runtime/typedesc/TypeDesc.h"

namespace {

using qkrn::jni::FromNative;
using qkrn::jni::JniIds;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::thread::ExecEnv;

// The field's byte offset: in the ID for the short form, else asked of the
// declaring class on every access.
inline uint64_t offsetOf(uint64_t id) noexcept {
  if (!JniIds::isLongForm(id)) return JniIds::shortOffset(id);
  return static_cast<uint32_t>(
      qkrn::typedesc::Members::fieldOffset(JniIds::fieldClass(id), JniIds::fieldIndex(id)));
}

inline char* instanceField(JNIRef object, uint64_t id) noexcept {
  return qkrn::jobject::Ref(JNIReference::decode(object)).at<char>(offsetOf(id));
}

// A static field lives in the statics block of the ID's class.
inline char* staticField(uint64_t id) noexcept {
  return static_cast<char*>(
      JniIds::fieldClass(id)->staticFieldAddress(static_cast<uint32_t>(offsetOf(id))));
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

// A field ID with the long-interface flag names a field kept in the
// two-word interface form, which this platform never makes: the cast into
// that form is fatal ("LongInterface should not be used on amd64") and
// nothing is stored.
[[noreturn]] void putLongInterface(uint64_t value) noexcept {
  qkrn::typechecks::InterfaceTypeChecks::longInterfaceCast(value, nullptr);
}

void putReference(uint64_t target, char* at, uint64_t id, JNIRef value) noexcept {
  const uint64_t v = JNIReference::decode(value);
  qkrn::memory::MemoryManager::noteReferenceStore(target);
  if (JniIds::isLongInterface(id)) putLongInterface(v);
  store(at, v);
}

}  // namespace

extern "C" {

void qkrn_jni_SetObjectField(ExecEnv* env, JNIRef object, uint64_t id, JNIRef value) noexcept {
  FromNative in(env);
  const uint64_t target = JNIReference::decode(object);
  putReference(target, qkrn::jobject::Ref(target).at<char>(offsetOf(id)), id, value);
}

void qkrn_jni_SetStaticObjectField(ExecEnv* env, JNIRef, uint64_t id, JNIRef value) noexcept {
  FromNative in(env);
  const uint64_t holder = JniIds::fieldClass(id)->sfBundle;
  putReference(qkrn::jobject::Ref::of(reinterpret_cast<const void*>(holder)).raw(), staticField(id),
               id, value);
}

JNIRef qkrn_jni_GetObjectField(ExecEnv* env, JNIRef object, uint64_t id) noexcept {
  FromNative in(env);
  return objectAt(env, instanceField(object, id));
}

JNIRef qkrn_jni_GetStaticObjectField(ExecEnv* env, JNIRef, uint64_t id) noexcept {
  FromNative in(env);
  return objectAt(env, staticField(id));
}

// A boolean reads as 1 for any non-zero byte; it is stored unchanged.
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
  store(instanceField(object, id), value);
}

void qkrn_jni_SetStaticBooleanField(ExecEnv* env, JNIRef, uint64_t id, uint8_t value) noexcept {
  FromNative in(env);
  store(staticField(id), value);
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
