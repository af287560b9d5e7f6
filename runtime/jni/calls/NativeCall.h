// The kernel's way to call a foreign C routine (a library's JNI_OnLoad, the
// termination callback, the body of a system thread) under the native-call
// protocol that native-method wrappers follow, in this order:
//   1. the thread leaves managed state: registers and stack end are saved
//      into its record first, then it is marked SAFE, then it polls;
//   2. the local-reference count (the pool's index) is kept;
//   3. the record's runtime-call record notes the last Java frame (the slot
//      of the call's return address and the caller's frame base) while the
//      procedure runs, and is cleared (frameAddr 0) after it;
//   4. the thread is marked UNSAFE and polls (a collection in progress holds
//      it there);
//   5. the result is read (a global or weak handle becomes its object);
//   6. only then is the local-reference count put back, which discards the
//      local references the procedure made: until the thread is UNSAFE
//      again a collection must still see what the result names;
//   7. an exception the procedure left pending stays in the record for the
//      caller to forward.
// The procedure runs GC-safe: it may block or call foreign code freely and
// touches heap objects only through the JNI functions.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct NativeCallRecord {
  void (*procedure)(void* argument) noexcept;
  void* argument;
  // What the procedure left for its caller; an object result (a local
  // reference or a global or weak handle) is read as its object.
  uint64_t result;
  bool resultIsObject = false;
};

struct NativeCall {
  static void invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept;

  // The implementation of the runtime class's static native
  // `invoke(long record)` "(J)V": runs the record's procedure with its
  // argument. It is entered through that method's native wrapper, so it
  // runs GC-safe like any native method.
  static void invoke0(void* env, uint64_t cls, int64_t record) noexcept;
  // Core initialisation, once the core classes exist: registers invoke0 as
  // the implementation of "invoke" "(J)V" of the runtime's NativeCall class
  // (a failure is fatal).
  static void lookupInvoke() noexcept;
  // The record's address as the long that `invoke` takes, and back.
  static int64_t addressOf(NativeCallRecord* call) noexcept {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(call));
  }
  static NativeCallRecord* withProcedure(NativeCallRecord* call,
                                         void (*procedure)(void*) noexcept) noexcept {
    call->procedure = procedure;
    return call;
  }
};

}  // namespace qkrn::jni

// The machine-level call: notes the last Java frame in the record's
// runtime-call record, calls procedure(argument), clears frameAddr.
extern "C" void qkrn_callNativeProcedure(qkrn::thread::ExecEnv* record,
                                         void (*procedure)(void* argument) noexcept,
                                         void* argument) noexcept;
// The return address of that call, which the noted slot holds.
extern "C" const char qkrn_nativeCallReturnPoint[];
