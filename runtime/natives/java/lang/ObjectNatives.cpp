/*
 * Implements the object-level primitives over raw references: each call turns the reference into a
 * heap body or header and works from what is found there. Arrays and plain instances take
 * different paths for class lookup and cloning, because an array carries its element type and
 * dimensions in its body. The monitor calls share one rule: the calling thread must hold the
 * object's lock, else an exception is made pending and nothing is signalled or waited for.
 * Failures are reported as pending exceptions in the environment, with 0 as the result where there
 * is one.
 */
#include "runtime/natives/java/lang/ObjectNatives.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaArray;
using jobject::JavaObj;

// Bit 2 of a class's instance TSWord template: the class implements
// java.lang.Cloneable.
constexpr uint32_t kCloneableTemplateBit = 0x4;

// Valid only for a reference already known to be an array, since the cast checks nothing.
const JavaArray* arrayOf(uint64_t ref) noexcept {
  return reinterpret_cast<const JavaArray*>(JavaObj::fromReference(ref));
}

}  // namespace

uint64_t ObjectNatives::getClass(thread::ExecEnv*, uint64_t self) noexcept {
  const void* body = JavaObj::fromReference(self);
  if (!JavaObj::isArray(body)) {
    auto* td = reinterpret_cast<typedesc::TypeDesc*>(JavaObj::headerOfReference(self)->typeDesc);
    return VR_GetClassObject(td, 0);
  }
  const JavaArray* a = arrayOf(self);
  // A one-dimensional array with the object element code is answered from the array type registry.
  // When the registry has no entry yet, control falls through to the general lookup by element
  // type and dimension count.
  if (a->tag == JavaArray::ARRAY_OBJECT_TAG && a->elemTypeCode == typedesc::ETC_OBJECT &&
      a->dimensions == 1) {
    if (void* objects = typedesc::ArrayTypeRegistry::objectArrayTypeDesc()) {
      return JavaObj::toReference(objects);
    }
  }
  return VR_GetClassObject(reinterpret_cast<typedesc::TypeDesc*>(a->elemType), a->dimensions);
}

int32_t ObjectNatives::hashCode(thread::ExecEnv*, uint64_t self) noexcept {
  return static_cast<int32_t>(JavaObj::identityHashCode(JavaObj::fromReference(self)));
}

uint64_t ObjectNatives::clone(thread::ExecEnv* env, uint64_t self) noexcept {
  const void* body = JavaObj::fromReference(self);
  // Arrays leave here, before the header's descriptor is read as a class descriptor below.
  if (JavaObj::isArray(body)) return memory::jalloc::Allocator::cloneArray(env, self);
  const auto* td =
      reinterpret_cast<const typedesc::ClassTypeDesc*>(JavaObj::headerOfReference(self)->typeDesc);
  // Only the one bit counts: 0x5 & 0x4 is 0x4 and the copy goes ahead, 0x3 & 0x4 is 0 and the
  // exception is raised.
  if ((td->objTypeInfo & kCloneableTemplateBit) == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::CloneNotSupportedException);
    return 0;
  }
  return memory::jalloc::Allocator::cloneObject(env, self);
}

void ObjectNatives::notifyImpl(thread::ExecEnv* env, uint64_t self, bool all) noexcept {
  if (!thread::sync::LockWord::holdsLock(env, self)) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalMonitorStateException);
    return;
  }
  thread::sync::WaitNotify::notify(env, self, all);
}

void ObjectNatives::notify(thread::ExecEnv* env, uint64_t self) noexcept {
  notifyImpl(env, self, false);
}

void ObjectNatives::notifyAll(thread::ExecEnv* env, uint64_t self) noexcept {
  notifyImpl(env, self, true);
}

void ObjectNatives::wait(thread::ExecEnv* env, uint64_t self, int64_t timeoutMillis) noexcept {
  // Zero passes this test and is handed to the wait unchanged.
  if (timeoutMillis < 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "timeout value is negative");
    return;
  }
  if (!thread::sync::LockWord::holdsLock(env, self)) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalMonitorStateException);
    return;
  }
  // checkInterrupted answers false when it made InterruptedException (or a
  // pending stop) pending.
  if (!thread::JavaThread::checkInterrupted(env)) return;
  // A false answer ends the call at once, without the second interrupt check.
  if (!thread::sync::WaitNotify::wait(env, self, timeoutMillis, true)) return;
  // The answer is not needed here: an interrupt that arrived during the wait is left pending as an
  // exception for the caller.
  thread::JavaThread::checkInterrupted(env);
}

}  // namespace qkrn::natives::lang
