// The natives of java.lang.Thread over the thread records (ExecEnv) and the
// thread layer. `eetop` is the only link from a Thread object to its record;
// every native that follows it for another thread reads it under the
// threads lock, so the target cannot start or end in between.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ThreadNatives {
  static uint64_t currentThread(thread::ExecEnv* env) noexcept;
  static void yield(thread::ExecEnv* env) noexcept;
  // 0 yields without any check; negative: IllegalArgumentException "timeout
  // value is negative"; else a timed wait on the interrupt event (without
  // limit from 2^32 ms) between two interrupt checks.
  static void sleep(thread::ExecEnv* env, int64_t millis) noexcept;
  static void start0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isAlive(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isInterrupted(thread::ExecEnv* env, uint64_t self, uint8_t clear) noexcept;
  // The record's flag; with `clear` a set flag is cleared and the interrupt
  // event reset.
  static bool isInterruptedEnv(thread::ExecEnv* target, bool clear) noexcept;
  static void interrupt0(thread::ExecEnv* env, uint64_t self) noexcept;
  static void stop0(thread::ExecEnv* env, uint64_t self, uint64_t throwable) noexcept;
  static void suspend0(thread::ExecEnv* env, uint64_t self) noexcept;
  static void resume0(thread::ExecEnv* env, uint64_t self) noexcept;
  static void setPriority0(thread::ExecEnv* env, uint64_t self, int32_t priority) noexcept;
  static uint8_t holdsLock(thread::ExecEnv* env, uint64_t object) noexcept;
  static int32_t countStackFrames(thread::ExecEnv* env, uint64_t self) noexcept;
  // The thread's state as Thread.State's ordinal: the live thread's record while it has one,
  // else the object's own status (NEW before start, TERMINATED after its end).
  static int32_t getState0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getThreads(thread::ExecEnv* env) noexcept;
  static void setNativeName(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
  static void registerNatives(thread::ExecEnv* env) noexcept;
};

}  // namespace qkrn::natives::lang
