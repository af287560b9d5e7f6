// JNI local references and native frames. A local reference is the object
// reference itself: making one records the object in the calling thread's
// local-reference pool (LocalRefsPool), which keeps it alive and unmoved,
// and hands the same value back. Bit 1 of a local reference is clear, which
// tells it apart from a global or weak-global handle (bit 1 set).
//
// A NativeFrame is what a JNI function that may run managed code or raise
// an exception keeps on its own stack: the pending exception it found and a
// copy of the thread's register dump, which managed code run by the function
// may overwrite (its native calls save their own context there).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct NativeFrame {
  uint64_t pendingException;
  // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 .. r15, then a word set to 0.
  uint64_t registers[16];
  uint64_t extra;
};

struct LocalReference {
  // The object, recorded in the thread's pool; null for null; on exhausted
  // memory null with OutOfMemoryError pending (code running for native
  // code, inside a JNI function).
  static uint64_t createFromJNI(thread::ExecEnv* ee, uint64_t ref) noexcept;
  // The object, recorded in the current thread's pool; null for null; on
  // exhausted memory OutOfMemoryError "Not enough memory to create local
  // reference" is pending and the answer is null (called from managed
  // code).
  static uint64_t newLocalRef(uint64_t ref) noexcept;
  // The object, recorded; null for null or when the pool cannot grow (no
  // exception). `ee` is the thread record.
  static uint64_t add(thread::ExecEnv* ee, uint64_t ref) noexcept;
  // Removes one entry holding the object (DeleteLocalRef).
  static void deleteReference(uint64_t ref, thread::ExecEnv* ee) noexcept;
  static bool pushFrame(thread::ExecEnv* ee, int64_t capacity) noexcept;
  static void popFrame(thread::ExecEnv* ee) noexcept;
  static bool ensureCapacity(thread::ExecEnv* ee, int64_t count) noexcept;

  // Entry half of a JNI function that may run managed code or raise an
  // exception (the thread already UNSAFE): the dump and the pending
  // exception move into the frame, none is pending after; stackStart is
  // raised to the frame when the frame lies above it.
  static void saveNativeFrame(NativeFrame* frame, thread::ExecEnv* ee) noexcept;
  // Exit half: the registers back into the dump, stackEnd from the saved
  // rsp; the saved exception is pending again unless the function raised
  // one of its own.
  static void restoreNativeFrame(NativeFrame* frame, thread::ExecEnv* ee) noexcept;
};

}  // namespace qkrn::jni
