// The thunk harness's state record and entry (ThunkHarness.S) for tests that
// call the entry table's production thunks as compiled code calls them: a
// chosen value in every general and vector register going in, every register
// recorded coming out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvm::testing {

struct HarnessState {
  uint64_t gprIn[16];  // rax rcx rdx rbx rsp rbp rsi rdi r8-r15
  uint64_t gprOut[16];
  uint64_t xmmIn[16][2];
  uint64_t xmmOut[16][2];
  uint64_t stack[8];
  uint64_t stackCount;
  uint64_t misalign;
  uint64_t target;
  uint64_t rspAtCall;
  uint64_t rspAfter;
  uint64_t flagsAfter;
  uint64_t caught;  // 1: a twin's throw path; 2: forwarded to the landing pad
  uint64_t caughtReturn;
  uint64_t returnAddress;
  uint64_t savedRsp;
  uint64_t setDirection;
};
static_assert(offsetof(HarnessState, xmmOut) == 512 && offsetof(HarnessState, misalign) == 840 &&
              offsetof(HarnessState, setDirection) == 912);

// The state's numbering of the general registers.
namespace gprs {
enum HarnessGpr { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };
}  // namespace gprs

// A distinct canary in every register of `s`, varied by `round`.
inline void fillCanaries(HarnessState& s, int round) {
  for (int g = 0; g < 16; ++g) {
    s.gprIn[g] = 0xC0DE000000000000ull | (uint64_t(round) << 16) | uint64_t(g) << 4;
  }
  for (int x = 0; x < 16; ++x) {
    s.xmmIn[x][0] = 0xF00D000000000000ull | (uint64_t(round) << 16) | uint64_t(x);
    s.xmmIn[x][1] = ~s.xmmIn[x][0];
  }
}

}  // namespace qvm::testing

extern "C" void qvm_harness_call(qvm::testing::HarnessState* state);
