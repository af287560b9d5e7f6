/*
 * Creates the shared exception objects once and publishes each through a 64-bit slot registered as
 * a collector root. The creations run in a fixed order under a once flag, and the first failure
 * ends the sequence. The accessors' acquire loads pair with the release stores, so a thread that
 * reads a non-zero reference also sees the object as it was built. The out-of-memory error lives
 * in a slot of StandardExceptions, the others in this unit.
 */
#include "runtime/excepts/PreallocatedExceptions.h"

#include <atomic>

#include "runtime/common/OnceFlag.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"

namespace qkrn::excepts {

namespace {

// Collector roots (direct global references): a thrown preallocated
// exception is held by nothing else once its handler is done with it.
constinit uint64_t negativeArraySize = 0;
constinit uint64_t stackOverflow = 0;
constinit uint64_t nullPointer = 0;
constinit uint64_t arrayIndex = 0;
constinit std::atomic<bool> initialised{false};
constinit common::OnceFlag once;

bool root(uint64_t* slot) noexcept {
  return jobject::strings::DirectGlobalReferenceManager::add_gc_aware(slot);
}

// The slot becomes a root before the object is created, so the reference is never held in a slot
// the collector has not been told about. A failed creation stores 0, which reads as not made.
bool make(thread::ExecEnv* ee, ExceptionCode code, uint64_t* into) noexcept {
  if (!root(into)) return false;
  const uint64_t exception = StandardExceptions::create(ee, code);
  __atomic_store_n(into, exception, __ATOMIC_RELEASE);
  return exception != 0;
}

}  // namespace

bool PreallocatedExceptions::init(thread::ExecEnv* ee) noexcept {
  return once.run([ee]() noexcept {
    // With stack traces on, these two slots stay 0 and their accessors answer 0.
    if (!ExceptionSettings::stackTracesOn()) {
      if (!make(ee, ExceptionCode::NullPointerException, &nullPointer)) return false;
      if (!make(ee, ExceptionCode::ArrayIndexOutOfBoundsException, &arrayIndex)) return false;
    }
    if (!root(&StandardExceptions::preallocatedOutOfMemoryError)) return false;
    const uint64_t oom = StandardExceptions::create(ee, ExceptionCode::OutOfMemoryError);
    if (oom == 0) return false;
    __atomic_store_n(&StandardExceptions::preallocatedOutOfMemoryError, oom, __ATOMIC_RELEASE);
    if (!make(ee, ExceptionCode::NegativeArraySizeException, &negativeArraySize)) return false;
    if (!make(ee, ExceptionCode::StackOverflowError, &stackOverflow)) return false;
    // Set last, so true means that every step above succeeded; after a failure it stays false,
    // although slots filled earlier keep their objects.
    initialised.store(true, std::memory_order_release);
    return true;
  });
}

bool PreallocatedExceptions::isInitialised() noexcept {
  return initialised.load(std::memory_order_acquire);
}

uint64_t PreallocatedExceptions::outOfMemoryError() noexcept {
  return __atomic_load_n(&StandardExceptions::preallocatedOutOfMemoryError, __ATOMIC_ACQUIRE);
}

uint64_t PreallocatedExceptions::negativeArraySizeException() noexcept {
  return __atomic_load_n(&negativeArraySize, __ATOMIC_ACQUIRE);
}

uint64_t PreallocatedExceptions::stackOverflowError() noexcept {
  return __atomic_load_n(&stackOverflow, __ATOMIC_ACQUIRE);
}

uint64_t PreallocatedExceptions::nullPointerException() noexcept {
  return __atomic_load_n(&nullPointer, __ATOMIC_ACQUIRE);
}

uint64_t PreallocatedExceptions::arrayIndexOutOfBoundsException() noexcept {
  return __atomic_load_n(&arrayIndex, __ATOMIC_ACQUIRE);
}

}  // namespace qkrn::excepts
