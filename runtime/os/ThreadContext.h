// The machine state of a thread: the 16 general registers in register-number
// order (RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8 to R15) and the
// instruction pointer, 136 bytes, as taken from a signal context, a
// suspended thread or a thread record's register dump.
#pragma once

#include <sys/ucontext.h>

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::thread {

struct ExecEnv;

struct ThreadContext : jobject::ThreadContextLayout {
  // Copies the registers of an interrupted context.
  void init(const ucontext_t* context) noexcept;
  // Fills the context from 16 register values and an instruction pointer.
  void init(const uint64_t (&registers)[THREADCONTEXT_N_GPRS], uint64_t ip) noexcept;
  void copyFrom(const ThreadContext& other) noexcept { *this = other; }

  uint64_t reg(int i) const noexcept { return regs[i]; }
  void setReg(int i, uint64_t value) noexcept { regs[i] = value; }
  uint64_t ip() const noexcept { return rip; }
  void setStackPointer(uint64_t sp) noexcept { regs[REG_NUMBER_RSP] = sp; }
};

static_assert(sizeof(ThreadContext) == THREADCONTEXT_SIZE);
static_assert(offsetof(ThreadContext, rsp) == 32);
static_assert(offsetof(ThreadContext, r8) == 64);
static_assert(offsetof(ThreadContext, rip) == THREADCONTEXT_rip);

}  // namespace qkrn::thread
