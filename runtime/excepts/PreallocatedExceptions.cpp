#include "runtime/excepts/PreallocatedExceptions.h"

#include <atomic>

#include "runtime/bootstrap/OnceFlag.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::excepts {

namespace {

constinit std::atomic<uint64_t> negativeArraySize{0};
constinit std::atomic<uint64_t> stackOverflow{0};
constinit std::atomic<uint64_t> nullPointer{0};
constinit std::atomic<uint64_t> arrayIndex{0};
constinit std::atomic<bool> initialised{false};
constinit bootstrap::OnceFlag once;

bool make(void* ee, ExceptionCode code, std::atomic<uint64_t>& into) noexcept {
  const uint64_t exception = StandardExceptions::create(ee, code);
  into.store(exception, std::memory_order_release);
  return exception != 0;
}

}  // namespace

bool PreallocatedExceptions::init(void* ee) noexcept {
  return once.run([ee]() noexcept {
    if (!ExceptionSettings::stackTracesOn()) {
      if (!make(ee, ExceptionCode::NullPointerException, nullPointer)) return false;
      if (!make(ee, ExceptionCode::ArrayIndexOutOfBoundsException, arrayIndex)) return false;
    }
    const uint64_t oom = StandardExceptions::create(ee, ExceptionCode::OutOfMemoryError);
    if (oom == 0) return false;
    __atomic_store_n(&StandardExceptions::preallocatedOutOfMemoryError, oom, __ATOMIC_RELEASE);
    if (!make(ee, ExceptionCode::NegativeArraySizeException, negativeArraySize)) return false;
    if (!make(ee, ExceptionCode::StackOverflowError, stackOverflow)) return false;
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
  return negativeArraySize.load(std::memory_order_acquire);
}

uint64_t PreallocatedExceptions::stackOverflowError() noexcept {
  return stackOverflow.load(std::memory_order_acquire);
}

uint64_t PreallocatedExceptions::nullPointerException() noexcept {
  return nullPointer.load(std::memory_order_acquire);
}

uint64_t PreallocatedExceptions::arrayIndexOutOfBoundsException() noexcept {
  return arrayIndex.load(std::memory_order_acquire);
}

}  // namespace qkrn::excepts
