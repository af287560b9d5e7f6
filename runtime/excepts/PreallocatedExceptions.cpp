#include "runtime/excepts/PreallocatedExceptions.h"

#include <atomic>

namespace qkrn::excepts {

namespace {

constinit std::atomic<std::uint64_t> stackOverflow{0};
constinit std::atomic<std::uint64_t> nullPointer{0};
constinit std::atomic<std::uint64_t> arithmetic{0};

}  // namespace

std::uint64_t PreallocatedExceptions::stackOverflowError() noexcept {
  return stackOverflow.load(std::memory_order_acquire);
}

void PreallocatedExceptions::setStackOverflowError(std::uint64_t reference) noexcept {
  stackOverflow.store(reference, std::memory_order_release);
}

std::uint64_t PreallocatedExceptions::nullPointerException() noexcept {
  return nullPointer.load(std::memory_order_acquire);
}

void PreallocatedExceptions::setNullPointerException(std::uint64_t reference) noexcept {
  nullPointer.store(reference, std::memory_order_release);
}

std::uint64_t PreallocatedExceptions::arithmeticException() noexcept {
  return arithmetic.load(std::memory_order_acquire);
}

void PreallocatedExceptions::setArithmeticException(std::uint64_t reference) noexcept {
  arithmetic.store(reference, std::memory_order_release);
}

}  // namespace qkrn::excepts
