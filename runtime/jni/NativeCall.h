// TEMPORARY SEAM until the JNI layer lands its native-call bridge: the
// minimal form of the call that takes a managed thread into native code and
// back, with the same contract.
//   - the thread leaves the managed state for the call: its registers and
//     stack end are saved and it is GC-safe while the procedure runs;
//   - it returns to the managed state afterwards (a collection in progress
//     holds it there);
//   - an exception that the procedure leaves pending stays in the record
//     for the caller to forward.
// The bridge also records the last Java frame in the record's chain of
// runtime-call transitions once compiled frames exist to be walked.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct NativeCallRecord {
  void (*procedure)(void* argument) noexcept;
  void* argument;
  uint64_t result;
};

struct NativeCall {
  static void invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept;
};

}  // namespace qkrn::jni
