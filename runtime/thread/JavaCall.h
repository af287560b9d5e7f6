// Calls from the kernel into Java code: the method is entered as compiled
// code enters it (r15 = the thread record, rbp = 0 ending the frame chain,
// arguments in rcx, rdx, r8).
//
// Kernel code that runs managed code on a thread first opens a
// `ManagedScope`: a fresh head on the record's chain of runtime-call
// transitions (frameAddr 0, "running compiled code", linked to the previous
// head, which the scope keeps in the caller's frame and puts back when it
// ends), and prepares the class whose managed code it runs. Inside the scope
// the thread counts as running compiled code, so calls into Java code need
// no further head; a call made outside any scope opens one for itself.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::thread {

struct ExecEnv;

struct JavaCall {
  using Method = void (*)() noexcept;

  class ManagedScope {
   public:
    // Opens the scope, then prepares `type` (none when null); a preparation
    // that fails leaves its exception pending in the record.
    ManagedScope(ExecEnv* self, typedesc::ClassOrInterfTypeDesc* type) noexcept;
    ~ManagedScope();
    ManagedScope(const ManagedScope&) = delete;
    ManagedScope& operator=(const ManagedScope&) = delete;

   private:
    ExecEnv* self_;
    jobject::RTCallListLayout saved_;
  };

  // The stack test of every call from runtime code into Java code: whether
  // more than `reserve` bytes lie between `frame` and the thread's stack
  // base (compared without wrapping).
  static bool stackAllows(const jobject::ExecEnvLayout* self, uint64_t frame,
                          uint64_t reserve) noexcept {
    return frame > reserve && frame - reserve > self->stackBase;
  }

  // Calls the method; a pending exception stays in the record. No method
  // (a Java method that does not exist yet) calls nothing, and neither does
  // a failed stack check (stackAllows with the reserve of
  // StackOverflowHandling::checkStack), which leaves StackOverflowError
  // pending.
  static void invoke(ExecEnv* self, Method method, uint64_t a0 = 0, uint64_t a1 = 0,
                     uint64_t a2 = 0) noexcept;
};

}  // namespace qkrn::thread

// The machine-level call: target, record, three arguments.
extern "C" void qkrn_invokeJava(void (*target)() noexcept, qkrn::thread::ExecEnv* record,
                                uint64_t a0, uint64_t a1, uint64_t a2) noexcept;
