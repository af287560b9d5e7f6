// Pins for runtime code that reads or fills an object through its raw
// address: a pinned object stays alive and in place until it is unpinned.
// A pin is an entry in the thread's pool of JNI local references, which the
// collector marks as roots and whose blocks it keeps from moving. The handle
// is the object's reference itself.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory {

struct ObjectPin {
  // Pins a non-null object for the calling thread and answers the handle;
  // 0, with java.lang.OutOfMemoryError "Not enough memory to pin object"
  // pending, when the pin cannot be recorded (nothing is pinned then).
  static uint64_t pin(thread::ExecEnv* ee, uint64_t ref) noexcept;
  static uint64_t pin(uint64_t ref) noexcept;
  // Releases the newest pin of the handle's object; an unknown handle
  // changes nothing.
  static void unpin(thread::ExecEnv* ee, uint64_t handle) noexcept;
  static void unpin(uint64_t handle) noexcept;
};

}  // namespace qkrn::memory
