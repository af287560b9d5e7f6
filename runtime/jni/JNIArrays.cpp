// The JNI functions over primitive arrays, for the eight element types:
// New<Type>Array, Get<Type>ArrayElements and Release<Type>ArrayElements,
// Get<Type>ArrayRegion and Set<Type>ArrayRegion, and
// GetPrimitiveArrayCritical/ReleasePrimitiveArrayCritical. Element access
// never copies: native code works on the heap array itself, whose block
// carries one more pin and which a local reference keeps reachable until the
// release (JNI_COMMIT keeps both for the final release; a count never goes
// below 0).
#include <cstdint>
#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/ElementPins.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace {

using qkrn::excepts::ExceptionCode;
using qkrn::excepts::StandardExceptions;
using qkrn::jni::ElementPins;
using qkrn::jni::FromNative;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::jni::NativeFrame;
using qkrn::jobject::JavaArray;
using qkrn::thread::ExecEnv;

JavaArray* arrayOf(uint64_t ref) noexcept {
  return qkrn::jobject::Ref(ref).bodyAs<JavaArray>();
}

JNIRef newArray(ExecEnv* env, uint32_t code, int32_t length) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const auto* td = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
  const uint64_t array = qkrn::memory::jalloc::Allocator::newArray(env, td, length);
  const JNIRef result =
      array == 0 || env->exceptionObj != 0 ? 0 : LocalReference::createFromJNI(env, array);
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

constexpr int32_t kCommit = 1;  // JNI_COMMIT

// The block pinned, then the array recorded: when the record fails the pin
// stays and OutOfMemoryError is pending, the address answered all the same.
void* hold(ExecEnv* env, uint64_t a) noexcept {
  ElementPins::pin(a);
  LocalReference::createFromJNI(env, a);
  return arrayOf(a)->firstElement();
}

void* elements(ExecEnv* env, JNIRef array, uint8_t* isCopy) noexcept {
  const uint64_t a = JNIReference::decode(array);
  if (a == 0) return nullptr;
  if (isCopy != nullptr) *isCopy = 0;
  return hold(env, a);
}

// Changes are in the array already: every mode but JNI_COMMIT ends the
// access (JNI_ABORT discards nothing); JNI_COMMIT keeps the pin and the
// record for the final release.
void release(ExecEnv* env, JNIRef array, int32_t mode) noexcept {
  if (mode == kCommit) return;
  const uint64_t a = JNIReference::decode(array);
  ElementPins::unpin(a);
  LocalReference::deleteReference(a, env);
}

// Copies `length` elements of 1 << log2 bytes between the array from
// `start` and the buffer; out of bounds: ArrayIndexOutOfBoundsException.
void region(ExecEnv* env, JNIRef array, int32_t start, int32_t length, void* buffer, uint32_t log2,
            bool out) noexcept {
  if (length == 0) return;
  const uint64_t a = JNIReference::decode(array);
  const int64_t size = arrayOf(a)->length;
  if (start < 0 || length < 0 || length > size - start) {
    NativeFrame frame;
    LocalReference::saveNativeFrame(&frame, env);
    StandardExceptions::throwCode(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    LocalReference::restoreNativeFrame(&frame, env);
    return;
  }
  char* at = arrayOf(a)->firstElement() + (static_cast<uint64_t>(start) << log2);
  const size_t bytes = static_cast<size_t>(length) << log2;
  if (out) {
    std::memmove(buffer, at, bytes);
  } else {
    std::memmove(at, buffer, bytes);
  }
}

}  // namespace

extern "C" {

#define QVM_JNI_PRIMITIVE_ARRAY(Type, CType, code, log2)                                           \
  JNIRef qkrn_jni_New##Type##Array(ExecEnv* env, int32_t length) noexcept {                        \
    FromNative in(env);                                                                            \
    return newArray(env, code, length);                                                            \
  }                                                                                                \
  CType* qkrn_jni_Get##Type##ArrayElements(ExecEnv* env, JNIRef array, uint8_t* isCopy) noexcept { \
    FromNative in(env);                                                                            \
    return static_cast<CType*>(elements(env, array, isCopy));                                      \
  }                                                                                                \
  void qkrn_jni_Release##Type##ArrayElements(ExecEnv* env, JNIRef array, CType*,                   \
                                             int32_t mode) noexcept {                              \
    FromNative in(env);                                                                            \
    release(env, array, mode);                                                                     \
  }                                                                                                \
  void qkrn_jni_Get##Type##ArrayRegion(ExecEnv* env, JNIRef array, int32_t start, int32_t length,  \
                                       CType* buffer) noexcept {                                   \
    FromNative in(env);                                                                            \
    region(env, array, start, length, buffer, log2, true);                                         \
  }                                                                                                \
  void qkrn_jni_Set##Type##ArrayRegion(ExecEnv* env, JNIRef array, int32_t start, int32_t length,  \
                                       const CType* buffer) noexcept {                             \
    FromNative in(env);                                                                            \
    region(env, array, start, length, const_cast<CType*>(buffer), log2, false);                    \
  }

QVM_JNI_PRIMITIVE_ARRAY(Boolean, uint8_t, 2, 0)
QVM_JNI_PRIMITIVE_ARRAY(Byte, int8_t, 1, 0)
QVM_JNI_PRIMITIVE_ARRAY(Char, uint16_t, 3, 1)
QVM_JNI_PRIMITIVE_ARRAY(Short, int16_t, 4, 1)
QVM_JNI_PRIMITIVE_ARRAY(Int, int32_t, 5, 2)
QVM_JNI_PRIMITIVE_ARRAY(Long, int64_t, 6, 3)
QVM_JNI_PRIMITIVE_ARRAY(Float, float, 7, 2)
QVM_JNI_PRIMITIVE_ARRAY(Double, double, 8, 3)
#undef QVM_JNI_PRIMITIVE_ARRAY

void* qkrn_jni_GetPrimitiveArrayCritical(ExecEnv* env, JNIRef array, uint8_t* isCopy) noexcept {
  FromNative in(env);
  if (isCopy != nullptr) *isCopy = 0;
  return hold(env, JNIReference::decode(array));
}

void qkrn_jni_ReleasePrimitiveArrayCritical(ExecEnv* env, JNIRef array, void*,
                                            int32_t mode) noexcept {
  FromNative in(env);
  release(env, array, mode);
}

}  // extern "C"
