/*
 * Records an object in the thread's JNI local references and removes it again; the forms without
 * an ExecEnv fetch the current one from thread-local storage and forward.
 */
#include "runtime/memory/ObjectPin.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/os/ThreadLocalStorage.h"

namespace qkrn::memory {

uint64_t ObjectPin::pin(thread::ExecEnv* ee, uint64_t ref) noexcept {
  if (jni::LocalReference::add(ee, ref) != 0) return ref;
  excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError,
                                         "Not enough memory to pin object");
  // Since only non-null objects are pinned, 0 cannot be confused with a handle.
  return 0;
}

uint64_t ObjectPin::pin(uint64_t ref) noexcept {
  return pin(os::ThreadLocalStorage::get(), ref);
}

void ObjectPin::unpin(thread::ExecEnv* ee, uint64_t handle) noexcept {
  jni::LocalReference::deleteReference(handle, ee);
}

void ObjectPin::unpin(uint64_t handle) noexcept {
  unpin(os::ThreadLocalStorage::get(), handle);
}

}  // namespace qkrn::memory
