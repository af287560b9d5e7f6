// The exceptions that exist before they are needed, for the moments when
// allocating is impossible (out of memory, stack overflow) or when stack
// traces are off: made once by `init` during Java-level start-up and shared
// by every thread for the life of the process. Throwing one is a plain store
// into the thread's exceptionObj.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts {

struct PreallocatedExceptions {
  // Creates, on thread `ee`, the NullPointerException and the
  // ArrayIndexOutOfBoundsException when stack traces are off, then the
  // OutOfMemoryError, the NegativeArraySizeException and the
  // StackOverflowError; false (the creation's exception pending) when one
  // cannot be made. Runs once; later calls answer the first one's result.
  static bool init(thread::ExecEnv* ee) noexcept;
  static bool isInitialised() noexcept;

  // 0 until made.
  static uint64_t outOfMemoryError() noexcept;
  static uint64_t negativeArraySizeException() noexcept;
  static uint64_t stackOverflowError() noexcept;
  static uint64_t nullPointerException() noexcept;
  static uint64_t arrayIndexOutOfBoundsException() noexcept;
};

}  // namespace qkrn::excepts
