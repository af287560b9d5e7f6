// TEMPORARY SEAM until the JNI layer lands its native-call bridge: the
// minimal form of the call that takes a managed thread into native code and
// back, with the same contract, in the order of a native-method wrapper:
//   - the thread leaves the managed state: its registers and stack end are
//     saved and it is GC-safe while the procedure runs;
//   - the thread's local-reference count is kept, and put back afterwards,
//     which discards the local references the procedure made;
//   - the record's runtime-call record notes the last Java frame (the slot
//     of the call's return address and the caller's frame base) while the
//     procedure runs, and is cleared (frameAddr 0) after it;
//   - the thread returns to the managed state (a collection in progress
//     holds it there);
//   - an exception that the procedure leaves pending stays in the record
//     for the caller to forward.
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

// The machine-level call: notes the last Java frame in the record's
// runtime-call record, calls procedure(argument), clears frameAddr.
extern "C" void qkrn_callNativeProcedure(qkrn::thread::ExecEnv* record,
                                         void (*procedure)(void* argument) noexcept,
                                         void* argument) noexcept;
// The return address of that call, which the noted slot holds.
extern "C" const char qkrn_nativeCallReturnPoint[];
