// The JNI direct-buffer functions: NewDirectByteBuffer makes a
// java.nio.DirectByteBuffer over native memory through its (long, int)
// constructor; GetDirectBufferAddress and GetDirectBufferCapacity read a
// direct buffer's `address` and `capacity` (null and -1 for any other
// object, as JNI callers expect).
#include <cstdint>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/TypeDesc.h"

namespace {

using qkrn::classload::LibraryObjects;
using qkrn::excepts::ExceptionCode;
using qkrn::excepts::StandardExceptions;
using qkrn::jni::FromNative;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::jni::NativeFrame;
using qkrn::thread::ExecEnv;

// The library's direct-buffer class (every direct buffer is one), or null
// with nothing pending when the library lacks it (no object is then a
// direct buffer).
const qkrn::typedesc::TypeDesc* directBufferType(ExecEnv* env) noexcept {
  qkrn::typedesc::ClassTypeDesc* td = LibraryObjects::bootClass(env, "java.nio.DirectByteBuffer");
  if (td == nullptr) StandardExceptions::clearPending(env);
  return td == nullptr ? nullptr : td->asTypeDesc();
}

// The decoded object when it is a direct buffer, else 0.
uint64_t directBuffer(ExecEnv* env, JNIRef buf) noexcept {
  const uint64_t object = JNIReference::decode(buf);
  if (object == 0) return 0;
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const qkrn::typedesc::TypeDesc* type = directBufferType(env);
  const bool direct =
      type != nullptr && qkrn::typechecks::TypeChecks::isNullOrInstance(object, type);
  LocalReference::restoreNativeFrame(&frame, env);
  return direct ? object : 0;
}

template <class T>
T bufferField(uint64_t object, const char* name, const char* signature) noexcept {
  const int32_t offset = LibraryObjects::instanceFieldOffsetOf(object, name, signature);
  return offset < 0 ? T{} : *LibraryObjects::field<T>(object, offset);
}

}  // namespace

extern "C" {

JNIRef qkrn_jni_NewDirectByteBuffer(ExecEnv* env, void* address, int64_t capacity) noexcept {
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  JNIRef result = 0;
  if (capacity < 0 || capacity > INT32_MAX) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "capacity out of range");
  } else if (qkrn::typedesc::ClassTypeDesc* cls =
                 LibraryObjects::bootClass(env, "java.nio.DirectByteBuffer")) {
    auto* constructor = reinterpret_cast<qkrn::thread::JavaCall::Method>(
        LibraryObjects::findMethod(cls, "<init>", "(JI)V"));
    const uint64_t object =
        constructor == nullptr ? 0 : qkrn::memory::jalloc::Allocator::newInstance(env, cls);
    if (constructor == nullptr) {
      StandardExceptions::throwCode(env, ExceptionCode::NoSuchMethodError);
    } else if (object != 0) {
      const uint64_t local = LocalReference::createFromJNI(env, object);
      qkrn::thread::JavaCall::invoke(env, constructor, object, reinterpret_cast<uint64_t>(address),
                                     static_cast<uint64_t>(capacity));
      if (env->exceptionObj == 0) result = local;
    }
  }
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

void* qkrn_jni_GetDirectBufferAddress(ExecEnv* env, JNIRef buf) noexcept {
  FromNative in(env);
  const uint64_t object = directBuffer(env, buf);
  return object == 0 ? nullptr
                     : reinterpret_cast<void*>(bufferField<int64_t>(object, "address", "J"));
}

int64_t qkrn_jni_GetDirectBufferCapacity(ExecEnv* env, JNIRef buf) noexcept {
  FromNative in(env);
  const uint64_t object = directBuffer(env, buf);
  return object == 0 ? -1 : bufferField<int32_t>(object, "capacity", "I");
}

}  // extern "C"
