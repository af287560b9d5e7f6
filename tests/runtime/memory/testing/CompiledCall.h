// Calls a kernel entry the way compiled code does: thread record in r15,
// arguments in rcx, rdx, r8 and r9, and a distinct canary in every register
// the convention says survives the call. `clobbered` reports each canary that
// did not survive, one bit per register (see CompiledCall.S).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qvm::testing {

struct CompiledCall {
  const void* entry;
  qkrn::thread::ExecEnv* ee;
  uint64_t args[4];
  // 0: the managed convention (rbx, rsi, rdi, rbp, r12-r15, xmm6, xmm7,
  // xmm10-15 survive); 1: every register but rax survives.
  uint64_t allButRax;
  uint64_t clobbered;  // out
  uint64_t result;     // out
};

// Register bits of `clobbered`.
enum : uint64_t {
  kRbx = 1 << 0,
  kRsi = 1 << 1,
  kRdi = 1 << 2,
  kRbp = 1 << 3,
  kR12 = 1 << 4,
  kR13 = 1 << 5,
  kR14 = 1 << 6,
  kR15 = 1 << 7,
  kXmm6 = 1 << 8,
  kXmm7 = 1 << 9,
  kXmm10 = 1 << 10,  // through kXmm15 = 1 << 15
  kArgs = 1 << 16,   // rcx, rdx, r8, r9, r10, r11 (all-but-rax only)
  kOtherXmm = 1 << 17,
};

}  // namespace qvm::testing

extern "C" uint64_t qvm_callCompiled(qvm::testing::CompiledCall* call);

namespace qvm::testing {

// Calls the entry with up to four arguments; returns rax.
inline uint64_t callEntry(const void* entry, qkrn::thread::ExecEnv* ee, uint64_t a1 = 0,
                          uint64_t a2 = 0, uint64_t a3 = 0, uint64_t a4 = 0,
                          uint64_t* clobbered = nullptr, bool allButRax = false) {
  CompiledCall c{entry, ee, {a1, a2, a3, a4}, allButRax ? 1u : 0u, 0, 0};
  qvm_callCompiled(&c);
  if (clobbered != nullptr) *clobbered = c.clobbered;
  return c.result;
}

}  // namespace qvm::testing
