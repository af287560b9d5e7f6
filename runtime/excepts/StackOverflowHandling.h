// The stack reserves of compiled code and the explicit stack check of runtime
// code. Compiled methods probe below their future frame and fault on the
// guard page; runtime and native code test the remaining stack before every
// call into Java code instead.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::excepts {

struct StackOverflowHandling {
  static constexpr uint64_t STACK_RESERVE_FOR_RT_METHOD = 0x800;
  static constexpr uint64_t STACK_RESERVE_FOR_JAVA_METHOD = 0xC00;
  static constexpr uint64_t STACK_RESERVE_FOR_NATIVE_METHOD = 0x800;
  static constexpr uint64_t UNMANAGED_STACK_RESERVE = 0x2000;
  // What a call into Java code from runtime code needs above the stack base.
  static constexpr uint64_t CALL_RESERVE = UNMANAGED_STACK_RESERVE + STACK_RESERVE_FOR_JAVA_METHOD;

  // The address of the caller's frame (an approximation of its stack pointer).
  [[gnu::always_inline]] static inline uint64_t currentFrameAddress() noexcept {
    return reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  }
  // Makes the preallocated StackOverflowError pending on `ee` and answers
  // false unless `frameAddress` minus 11,264 bytes lies above the thread's
  // stack base.
  static bool checkStackAt(jobject::ExecEnvLayout* ee, uint64_t frameAddress) noexcept;
  [[gnu::always_inline]] static inline bool checkStack(jobject::ExecEnvLayout* ee) noexcept {
    return checkStackAt(ee, currentFrameAddress());
  }
  // Makes the preallocated StackOverflowError pending.
  static void throwStackOverflowError(jobject::ExecEnvLayout* ee) noexcept;
};

}  // namespace qkrn::excepts
