// The natives of java.lang.Object: the class of an object, the identity hash
// code, cloning, and wait/notify over the kernel's monitors with the owner
// check and the interrupt checks around a wait.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ObjectNatives {
  // The class object (a reference): a class's from its descriptor, an
  // array's from its element type and dimension count.
  static uint64_t getClass(thread::ExecEnv* env, uint64_t self) noexcept;
  // The identity hash: the low 32 bits of the header address when first
  // hashed (the hashed flag is set), the stored word once the collector has
  // moved the object.
  static int32_t hashCode(thread::ExecEnv* env, uint64_t self) noexcept;
  // A copy of an array or of an instance of a Cloneable class; else
  // CloneNotSupportedException.
  static uint64_t clone(thread::ExecEnv* env, uint64_t self) noexcept;
  static void notify(thread::ExecEnv* env, uint64_t self) noexcept;
  static void notifyAll(thread::ExecEnv* env, uint64_t self) noexcept;
  static void notifyImpl(thread::ExecEnv* env, uint64_t self, bool all) noexcept;
  // IllegalArgumentException "timeout value is negative" first, then the
  // owner check (IllegalMonitorStateException), then the interrupt check,
  // the wait, and the interrupt check again.
  static void wait(thread::ExecEnv* env, uint64_t self, int64_t timeoutMillis) noexcept;
};

}  // namespace qkrn::natives::lang
