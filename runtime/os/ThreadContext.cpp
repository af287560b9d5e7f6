/*
 * Fills a thread's register record, either from an interrupted signal context or from plain
 * values.
 */
#include "runtime/os/ThreadContext.h"

namespace qkrn::thread {

void ThreadContext::init(const ucontext_t* context) noexcept {
  const greg_t* r = context->uc_mcontext.gregs;
  auto get = [r](int index) { return static_cast<std::uint64_t>(r[index]); };
  rax = get(REG_RAX);
  // Copied by name because the system's REG_ indexes follow a different order from the record's.
  rcx = get(REG_RCX);
  rdx = get(REG_RDX);
  rbx = get(REG_RBX);
  rsp = get(REG_RSP);
  rbp = get(REG_RBP);
  rsi = get(REG_RSI);
  rdi = get(REG_RDI);
  r8 = get(REG_R8);
  r9 = get(REG_R9);
  r10 = get(REG_R10);
  r11 = get(REG_R11);
  r12 = get(REG_R12);
  r13 = get(REG_R13);
  r14 = get(REG_R14);
  r15 = get(REG_R15);
  rip = get(REG_RIP);
}

void ThreadContext::init(const uint64_t (&registers)[THREADCONTEXT_N_GPRS], uint64_t ip) noexcept {
  // Values must come in register-number order: registers[4] is the stack pointer.
  for (int i = 0; i < THREADCONTEXT_N_GPRS; ++i) regs[i] = registers[i];
  rip = ip;
}

}  // namespace qkrn::thread
