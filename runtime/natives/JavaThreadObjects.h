// How the thread layer reaches the Java side of a thread: start-up fills
// the binding from the class library's compiled Thread, ThreadGroup and
// Shutdown (`JavaCalls::bindThreadLayer`), which keeps the layer free of
// the library's layout:
//   - the offsets of the java.lang.Thread fields that the layer reads and
//     writes (eetop, priority, name, daemon, stillborn, throwableFromStop,
//     tid, threadStatus), from the object's body, and the procedure field of
//     the runtime's own system threads;
//   - the Java methods it calls (run, exit, dispatchUncaughtException, the
//     Thread and ThreadGroup constructors, and java.lang.Shutdown.shutdown
//     at the end of the main thread), entered as compiled code is entered
//     (r15 = the thread record, rbp = 0, arguments in rcx, rdx, r8);
//   - the allocations it needs (an uninitialised Thread or ThreadGroup, a
//     Thread array, a string from modified UTF-8, the exceptions it throws);
//   - the type descriptors of the managed classes JavaThread and MainThread,
//     which are prepared (VR_PrepareType) before their managed code runs;
//     null until the class library has them, and then nothing is prepared.
// Kernel tests without the class library fill the binding with objects
// built by hand and routines of their own. Unbound methods do nothing;
// unbound allocations answer 0.
#pragma once

#include <cstdint>

#include "runtime/excepts/StackOverflowHandling.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typedesc/TypeDescs.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives {

// A Java method: its code address, called with the compiled-code convention.
using JavaMethod = void (*)() noexcept;

struct JavaThreadFields {
  int32_t eetop = -1;              // u64
  int32_t priority = -1;           // i32
  int32_t name = -1;               // reference to a String (or a test's C string holder)
  int32_t daemon = -1;             // u8
  int32_t stillborn = -1;          // u8
  int32_t throwableFromStop = -1;  // reference
  int32_t tid = -1;                // i64
  int32_t threadStatus = -1;       // i32
  int32_t systemProcedure = -1;    // u64: a system thread's native procedure
};

struct JavaThreadBinding {
  JavaThreadFields fields;
  JavaMethod run = nullptr;  // (this)
  // The run()V a thread object's class has, its own or inherited (the
  // dispatch of Thread.run on the receiver); when unbound or answering
  // null, `run` serves.
  JavaMethod (*runOf)(uint64_t thread) noexcept = nullptr;
  JavaMethod exit = nullptr;                       // (this)
  JavaMethod dispatchUncaughtException = nullptr;  // (this, throwable)
  JavaMethod threadConstructor = nullptr;          // (this, group, name)
  // (this, group, null Runnable): names the thread "Thread-" and the next
  // number; for a thread attached without a name.
  JavaMethod unnamedThreadConstructor = nullptr;
  JavaMethod threadGroupConstructor = nullptr;       // (this)
  JavaMethod childThreadGroupConstructor = nullptr;  // (this, parent, name)
  // ThreadGroup.add(Thread): an attached thread runs, so it is a member of its group, as a
  // started thread is (enumerations list it).
  JavaMethod threadGroupAdd = nullptr;  // (group, thread)
  JavaMethod shutdown = nullptr;        // java.lang.Shutdown.shutdown(), static
  uint64_t (*allocateThread)(thread::ExecEnv* self) noexcept = nullptr;
  uint64_t (*allocateThreadGroup)(thread::ExecEnv* self) noexcept = nullptr;
  uint64_t (*newThreadArray)(thread::ExecEnv* self, int32_t length) noexcept = nullptr;
  uint64_t (*newString)(thread::ExecEnv* self, const char* modifiedUtf8) noexcept = nullptr;
  // The name of a thread object as modified UTF-8 (for queryName).
  const char* (*nameOf)(uint64_t thread) noexcept = nullptr;
  // Exceptions: each makes one pending on the thread.
  void (*throwInterrupted)(thread::ExecEnv* self, const char* message) noexcept = nullptr;
  void (*throwThreadDeath)(thread::ExecEnv* self) noexcept = nullptr;
  void (*throwOutOfMemory)(thread::ExecEnv* self, const char* message) noexcept = nullptr;
  void (*throwArrayIndex)(thread::ExecEnv* self) noexcept = nullptr;
  bool (*isExactlyOutOfMemoryError)(uint64_t throwable) noexcept = nullptr;
  // The thread layer's calls into Java test the stack with the reserve of
  // StackOverflowHandling::checkStack and raise its StackOverflowError.
  uint64_t callReserve = excepts::StackOverflowHandling::CALL_RESERVE;
  void (*throwStackOverflow)(jobject::ExecEnvLayout* self) noexcept =
      &excepts::StackOverflowHandling::throwStackOverflowError;
  // The managed classes of the thread layer, and how a class is prepared.
  typedesc::ClassOrInterfTypeDesc* javaThreadClass = nullptr;
  typedesc::ClassOrInterfTypeDesc* mainThreadClass = nullptr;
  void (*prepareType)(typedesc::ClassOrInterfTypeDesc* type) noexcept = &VR_PrepareType;
};

struct JavaThreadObjects {
  using Binding = JavaThreadBinding;
  static constinit inline Binding binding{};

  // Field access on a thread object (a reference).
  template <typename T>
  static T& field(uint64_t thread, int32_t offset) noexcept {
    return *jobject::Ref(thread).at<T>(static_cast<uint64_t>(offset));
  }
  static uint64_t& eetop(uint64_t t) noexcept { return field<uint64_t>(t, binding.fields.eetop); }
  static int32_t& priority(uint64_t t) noexcept {
    return field<int32_t>(t, binding.fields.priority);
  }
  static uint64_t& name(uint64_t t) noexcept { return field<uint64_t>(t, binding.fields.name); }
  static uint8_t& daemon(uint64_t t) noexcept { return field<uint8_t>(t, binding.fields.daemon); }
  static uint8_t& stillborn(uint64_t t) noexcept {
    return field<uint8_t>(t, binding.fields.stillborn);
  }
  static uint64_t& throwableFromStop(uint64_t t) noexcept {
    return field<uint64_t>(t, binding.fields.throwableFromStop);
  }
  static int64_t& tid(uint64_t t) noexcept { return field<int64_t>(t, binding.fields.tid); }
  static int32_t& threadStatus(uint64_t t) noexcept {
    return field<int32_t>(t, binding.fields.threadStatus);
  }
  // 0 for an object whose class has no such field.
  static uint64_t systemProcedure(uint64_t t) noexcept {
    return binding.fields.systemProcedure < 0 ? 0
                                              : field<uint64_t>(t, binding.fields.systemProcedure);
  }
};

}  // namespace qkrn::natives
