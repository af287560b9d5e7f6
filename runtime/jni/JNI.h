// The JNIEnv function table and the native transitions. The table is one
// process-wide array of 233 slots in the JNI 1.6 layout, complete as static
// data of the kernel (JNIFunctionTable.S, from JNIFunctions.inc): slots 0-3
// are null, every other slot holds the kernel's function. Every thread record's first word
// holds the table's address, so a thread record is its thread's JNIEnv.
//
// Every JNI function except GetVersion enters with the thread UNSAFE and a
// poll (enterFromNative), computes its result (including a new local
// reference) while still UNSAFE, then goes back SAFE with a poll
// (leaveToNative). The register dump still describes the native caller's
// context at that point: the functions that may run managed code save and
// restore it around their bodies (LocalReference::saveNativeFrame).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct JNI {
  static constexpr uint32_t TABLE_SLOTS = 233;
  static constexpr int32_t VERSION = 0x00010006;

  static const void* functionTable() noexcept;
  static void enterFromNative(void* frameWord, thread::ExecEnv* ee) noexcept;
  static void leaveToNative(void* frameWord, thread::ExecEnv* ee) noexcept;
  // ExceptionDescribe's body (the thread UNSAFE): the pending exception is
  // taken and printed as "Exception in thread \"<name>\" " on System.err
  // followed by its printStackTrace() (nothing for a ThreadDeath); no
  // exception is pending afterwards, also when printing failed.
  static void describeException(thread::ExecEnv* ee) noexcept;
};

// Holds a thread UNSAFE for a JNI function's body: entry in the
// constructor, exit in the destructor (after the result is computed).
class FromNative {
 public:
  explicit FromNative(thread::ExecEnv* ee) noexcept : ee_(ee) {
    JNI::enterFromNative(nullptr, ee_);
  }
  ~FromNative() { JNI::leaveToNative(nullptr, ee_); }
  FromNative(const FromNative&) = delete;
  FromNative& operator=(const FromNative&) = delete;

 private:
  thread::ExecEnv* ee_;
};

}  // namespace qkrn::jni

extern "C" {
// The table, 233 words.
extern const void* const qkrn_jniFunctionTable[];
}
