/*
 * Implements the C side of part of the JNI function table: version, exceptions, references, local
 * frames and array length. A typical entry opens a FromNative scope, decodes handles into raw
 * object addresses, works on them, and wraps an object result in a new handle before the scope
 * closes. Bodies that call into reference creation or raise an error also open a Bracket inside
 * that scope. The shared state is the calling thread's ExecEnv, which holds the pending exception
 * and the GC safety state that enterFromNative and leaveToNative switch.
 */
#include "runtime/jni/JNI.h"

#include <unistd.h>

#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using memory::gref::GlobalReference;
using memory::gref::WeakGlobalReference;
using thread::ExecEnv;

// Both EXECENV constants are offsets from the start of ExecEnv, so their difference is the index
// of the state byte within memoryManagerData.
uint8_t* safetyState(ExecEnv* ee) noexcept {
  return &ee->memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData];
}

// The bracket of a body that may raise: the pending exception and the
// register dump are kept in the frame and put back at the end.
class Bracket {
 public:
  // Declare a Bracket after FromNative: locals are destroyed in reverse order, so the frame is
  // restored before the FromNative scope ends.
  explicit Bracket(ExecEnv* ee) noexcept : ee_(ee) { LocalReference::saveNativeFrame(&frame_, ee); }
  ~Bracket() { LocalReference::restoreNativeFrame(&frame_, ee_); }
  Bracket(const Bracket&) = delete;
  Bracket& operator=(const Bracket&) = delete;
  bool raised() const noexcept { return ee_->exceptionObj != 0; }

 private:
  ExecEnv* ee_;
  NativeFrame frame_;
};

constexpr int32_t JNI_OK = 0;
constexpr int32_t JNI_ERR = -1;
// Inclusive limit: a request for 1,048,576 passes, 1,048,577 is refused.
constexpr int64_t MAX_LOCAL_CAPACITY = 0x100000;

}  // namespace

const void* JNI::functionTable() noexcept {
  return qkrn_jniFunctionTable;
}

void JNI::enterFromNative(void*, ExecEnv* ee) noexcept {
  // The store must be visible before the poll reads the trap address.
  __atomic_store_n(safetyState(ee), uint8_t{GC_SAFETY_UNSAFE}, __ATOMIC_SEQ_CST);
  ee->gcPoll();
}

void JNI::leaveToNative(void*, ExecEnv* ee) noexcept {
  // Same store-then-poll order as on entry, so the safe state is published before the poll runs.
  __atomic_store_n(safetyState(ee), uint8_t{GC_SAFETY_SAFE}, __ATOMIC_SEQ_CST);
  ee->gcPoll();
}

}  // namespace qkrn::jni

using qkrn::jni::Bracket;
using qkrn::jni::FromNative;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::memory::gref::GlobalReference;
using qkrn::memory::gref::WeakGlobalReference;
using qkrn::thread::ExecEnv;

extern "C" {

// ---- Version, JavaVM, fatal errors ----

int32_t qkrn_jni_GetVersion(ExecEnv*) noexcept {
  // A constant that touches no object or thread state, so no FromNative scope is needed.
  return qkrn::jni::JNI::VERSION;
}

int32_t qkrn_jni_GetJavaVM(ExecEnv* env, void** vm) noexcept {
  FromNative in(env);
  *vm = qkrn::jni::JavaVMSupport::javaVM();
  return qkrn::jni::JNI_OK;
}

[[noreturn]] void qkrn_jni_FatalError(ExecEnv* env, const char* msg) noexcept {
  // Entered by a direct call instead of a scope object, because control never returns and nothing
  // would run the matching leave.
  qkrn::jni::JNI::enterFromNative(nullptr, env);
  qkrn::errorhandling::report::FatalErrors::fatalError("FATAL ERROR in native method: %s", msg);
}

// ---- Exceptions ----

int32_t qkrn_jni_Throw(ExecEnv* env, JNIRef throwable) noexcept {
  FromNative in(env);
  // Stores the object itself, not the handle, and replaces an exception that is already pending.
  env->exceptionObj = JNIReference::decode(throwable);
  return qkrn::jni::JNI_OK;
}

JNIRef qkrn_jni_ExceptionOccurred(ExecEnv* env) noexcept {
  FromNative in(env);
  // The exception stays pending; the caller only gets a local reference to it, and ExceptionClear
  // is what removes it.
  return LocalReference::createFromJNI(env, env->exceptionObj);
}

void qkrn_jni_ExceptionClear(ExecEnv* env) noexcept {
  FromNative in(env);
  env->exceptionObj = 0;
}

uint8_t qkrn_jni_ExceptionCheck(ExecEnv* env) noexcept {
  FromNative in(env);
  return env->exceptionObj != 0 ? 1 : 0;
}

// ---- Global and weak references ----

JNIRef qkrn_jni_NewGlobalRef(ExecEnv* env, JNIRef ref) noexcept {
  // Null is answered before the thread changes state.
  if (ref == 0) return 0;
  FromNative in(env);
  Bracket bracket(env);
  return GlobalReference::create(JNIReference::decode(ref));
}

void qkrn_jni_DeleteGlobalRef(ExecEnv* env, JNIRef ref) noexcept {
  FromNative in(env);
  Bracket bracket(env);
  GlobalReference::deleteReference(ref);
}

JNIRef qkrn_jni_NewWeakGlobalRef(ExecEnv* env, JNIRef ref) noexcept {
  if (ref == 0) return 0;
  FromNative in(env);
  Bracket bracket(env);
  return WeakGlobalReference::create(JNIReference::decode(ref));
}

void qkrn_jni_DeleteWeakGlobalRef(ExecEnv* env, JNIRef ref) noexcept {
  FromNative in(env);
  Bracket bracket(env);
  WeakGlobalReference::deleteReference(ref);
}

int32_t qkrn_jni_GetObjectRefType(ExecEnv* env, JNIRef ref) noexcept {
  if (ref == 0) return 0;
  FromNative in(env);
  // The codes are those of jobjectRefType: 2 global, 3 weak global, 1 local. A non-null handle
  // that neither test claims is reported as local without further checks.
  if (GlobalReference::isGlobalReference(ref)) return 2;
  if (WeakGlobalReference::isWeakGlobalReference(ref)) return 3;
  return 1;
}

uint8_t qkrn_jni_IsSameObject(ExecEnv* env, JNIRef a, JNIRef b) noexcept {
  FromNative in(env);
  // Compares the decoded objects, not the handles, so a local and a global reference to one object
  // are the same.
  return JNIReference::decode(a) == JNIReference::decode(b) ? 1 : 0;
}

// ---- Local references and frames ----

JNIRef qkrn_jni_NewLocalRef(ExecEnv* env, JNIRef ref) noexcept {
  FromNative in(env);
  return LocalReference::createFromJNI(env, JNIReference::decode(ref));
}

void qkrn_jni_DeleteLocalRef(ExecEnv* env, JNIRef ref) noexcept {
  if (ref == 0) return;
  FromNative in(env);
  // Must precede the delete, which is meant for local references only; a handle of another sort
  // ends the process here.
  if (JNIReference::isHandle(ref)) {
    qkrn::errorhandling::report::FatalErrors::fatalError(
        "FATAL ERROR in native method: %s",
        "JNI DeleteLocalRef : tried to delete non local reference");
  }
  LocalReference::deleteReference(ref, env);
}

int32_t qkrn_jni_EnsureLocalCapacity(ExecEnv* env, int32_t capacity) noexcept {
  FromNative in(env);
  Bracket bracket(env);
  // Rejects a bad count before ensureCapacity sees it: -1 raises IllegalArgumentException, while a
  // valid count that cannot be met raises OutOfMemoryError.
  if (capacity < 0 || capacity > qkrn::jni::MAX_LOCAL_CAPACITY) {
    qkrn::excepts::StandardExceptions::throwCode(
        env, qkrn::excepts::ExceptionCode::IllegalArgumentException);
    return qkrn::jni::JNI_ERR;
  }
  if (LocalReference::ensureCapacity(env, capacity)) return qkrn::jni::JNI_OK;
  qkrn::excepts::StandardExceptions::throwCode(env, qkrn::excepts::ExceptionCode::OutOfMemoryError);
  return qkrn::jni::JNI_ERR;
}

int32_t qkrn_jni_PushLocalFrame(ExecEnv* env, int32_t capacity) noexcept {
  FromNative in(env);
  if (LocalReference::pushFrame(env, capacity)) return qkrn::jni::JNI_OK;
  // Opened only on the failure path, after pushFrame has already refused.
  Bracket bracket(env);
  qkrn::excepts::StandardExceptions::throwCode(env, qkrn::excepts::ExceptionCode::OutOfMemoryError);
  return qkrn::jni::JNI_ERR;
}

JNIRef qkrn_jni_PopLocalFrame(ExecEnv* env, JNIRef result) noexcept {
  FromNative in(env);
  // Decode before the pop, since result may live in the frame being dropped. The new reference is
  // created after it and so belongs to the caller's outer frame.
  const uint64_t object = JNIReference::decode(result);
  LocalReference::popFrame(env);
  return LocalReference::createFromJNI(env, object);
}

// ---- Arrays ----

int32_t qkrn_jni_GetArrayLength(ExecEnv* env, JNIRef array) noexcept {
  FromNative in(env);
  const uint64_t object = JNIReference::decode(array);
  // Reads the length straight from the object body with no type check, so the handle must denote
  // an array.
  return static_cast<int32_t>(
      qkrn::jobject::Ref(object).bodyAs<const qkrn::jobject::JavaArray>()->length);
}

}  // extern "C"
