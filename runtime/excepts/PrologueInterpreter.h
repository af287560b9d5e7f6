// Undoes a partly built frame after a stack overflow in a prologue: decodes
// the faulting method's prologue from its first byte up to the faulting
// instruction and reverses what it did to the stack pointer and the saved
// registers, so that the caller sees the call raise StackOverflowError.
//
// Prologue forms (REX optional unless stated): push r64 and push imm
// (recorded), lea rbp, [rip+disp32] and mov rbp, imm64 (the code-segment
// address), mov rbp, rsp, sub rsp, imm >= 1 and add rsp, imm < 0 (recorded),
// the probe load mov r32, [reg+disp] and the probe compare
// cmp rsp, [rsp+disp]. Anything else, or a form outside its restriction, is
// fatal: a frame that cannot be undone cannot be forwarded through.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/os/ThreadContext.h"

namespace qkrn::excepts {

using jobject::CodeSegment;

struct PrologueInterpreter {
  static constexpr std::uint32_t MAX_INSTRUCTIONS = 64;
  struct InstructionList {
    std::uint32_t count;
    std::uint64_t instructions[MAX_INSTRUCTIONS];
  };

  // A probe compare, a push, or a probe load through RBP with a negative
  // displacement.
  static bool isProbeInstruction(std::uint64_t pc) noexcept;
  // The address the probe at pc touches; any other instruction is fatal.
  static std::uint64_t probedAddress(std::uint64_t pc, std::uint64_t rsp,
                                     std::uint64_t rbp) noexcept;
  // The recorded instructions from `start` up to `pc`.
  static void decodePrologue(InstructionList* list, std::uint64_t start, std::uint64_t pc) noexcept;
  // Undoes, in `context`, the prologue of `segment` up to the context's pc.
  static void unwind(thread::ThreadContext* context, const CodeSegment* segment) noexcept;
};

}  // namespace qkrn::excepts
