// The machine state of a thread: the 16 general registers in hardware order
// and the instruction pointer (136 bytes), as taken from a signal context or
// a suspended thread.
#pragma once

#include <sys/ucontext.h>

#include <cstddef>
#include <cstdint>

namespace qkrn::thread {

struct ThreadContext {
  std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip;

  // Copies the registers of an interrupted context.
  void init(const ucontext_t* context) noexcept;
};

static_assert(sizeof(ThreadContext) == 136);
static_assert(offsetof(ThreadContext, rsp) == 32);
static_assert(offsetof(ThreadContext, r8) == 64);
static_assert(offsetof(ThreadContext, rip) == 128);

}  // namespace qkrn::thread
