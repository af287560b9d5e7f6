// Calls from the kernel into Java code: the method is entered as compiled
// code enters it (r15 = the thread record, rbp = 0 ending the frame chain,
// arguments in rcx, rdx, r8), with a fresh head on the record's chain of
// runtime-call transitions for the duration of the call.
#pragma once

#include <cstdint>

namespace qkrn::thread {

struct ExecEnv;

struct JavaCall {
  using Method = void (*)() noexcept;
  // Calls the method; a pending exception stays in the record.
  static void invoke(ExecEnv* self, Method method, uint64_t a0 = 0, uint64_t a1 = 0,
                     uint64_t a2 = 0) noexcept;
};

}  // namespace qkrn::thread

// The machine-level call: target, record, three arguments.
extern "C" void qkrn_invokeJava(void (*target)() noexcept, qkrn::thread::ExecEnv* record,
                                uint64_t a0, uint64_t a1, uint64_t a2) noexcept;
