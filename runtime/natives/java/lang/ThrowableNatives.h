// The stack-trace natives of java.lang.Throwable and Thread.dumpThreads
// over the kernel's backtraces (runtime/excepts/stacktrace).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ThrowableNatives {
  // Records the current stack in `backtrace`; answers the throwable.
  static uint64_t fillInStackTrace(thread::ExecEnv* env, uint64_t self, int32_t dummy) noexcept;
  // 0 for no backtrace, 4 for the unknown-trace marker, else the frames.
  static int32_t getStackTraceDepth(thread::ExecEnv* env, uint64_t self) noexcept;
  // The element of frame `index`; IndexOutOfBoundsException outside the
  // recorded frames.
  static uint64_t getStackTraceElement(thread::ExecEnv* env, uint64_t self, int32_t index) noexcept;
};

struct ThreadStackNatives {
  // One StackTraceElement[] per thread: the calling thread's own frames,
  // null for every other thread (stacks are read only by their own thread);
  // NullPointerException for a null array.
  static uint64_t dumpThreads(thread::ExecEnv* env, uint64_t threads) noexcept;
};

}  // namespace qkrn::natives::lang
