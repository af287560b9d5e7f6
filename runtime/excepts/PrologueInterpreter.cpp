/*
 * Undoes a partly executed prologue after a stack probe has faulted. The prologue is decoded
 * forwards from the segment's start to the faulting instruction, and the addresses of the
 * instructions that move the stack pointer are recorded. These are then reverted in the opposite
 * order on the thread context, which brings the stack pointer back to its value at the segment's
 * start. An instruction outside the small accepted set ends in a runtime error, since its effect
 * could not be reverted.
 */
#include "runtime/excepts/PrologueInterpreter.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/X86Instruction.h"

namespace qkrn::excepts {

namespace {

constexpr int RSP = 4;
constexpr int RBP = 5;

using X = X86Instruction;

[[noreturn]] void unexpected(const char* what, std::uint64_t pc, std::uint64_t at) noexcept {
  QKRN_RUNTIME_ERROR("Unable to handle stack overflow at %p: unexpected %s at %p",
                     reinterpret_cast<void*>(pc), what, reinterpret_cast<void*>(at));
}

// Classifies the instruction at `a` (in the documented order), checks its
// restriction and answers the address after it; `recorded` tells whether it
// changes the stack pointer.
std::uint64_t step(std::uint64_t pc, std::uint64_t a, bool* recorded) noexcept {
  *recorded = false;
  if (X::isPushRegister(a) || X::isPushImmediate(a)) {
    *recorded = true;
    return X::instructionEnd(a);
  }
  // Probes only touch memory, so there is nothing to undo.
  if (X::isStackProbeCompare(a) || X::isStackProbeLoad(a)) return X::instructionEnd(a);
  if (X::isRegisterMove(a)) {
    if (!X::isMoveRspToRbp(a)) unexpected("mov instruction", pc, a);
    return X::instructionEnd(a);
  }
  // Only an add that grows the frame is accepted, such as adding -32 to rsp; zero or a positive
  // immediate is refused.
  if (X::isAddImmediate(a)) {
    if (X::immediateOperandRegister(a) != RSP || X::arithmeticImmediate(a) >= 0) {
      unexpected("add instruction", pc, a);
    }
    *recorded = true;
    return X::instructionEnd(a);
  }
  if (X::isSubImmediate(a)) {
    if (X::immediateOperandRegister(a) != RSP || X::arithmeticImmediate(a) < 1) {
      unexpected("sub instruction", pc, a);
    }
    *recorded = true;
    return X::instructionEnd(a);
  }
  // This and the 64-bit move below may load only rbp. They are not recorded: the caller's rbp
  // comes back when its recorded push is reverted.
  if (X::isLeaRipRelative(a)) {
    if (!X::leaIsRipRelative(a) || X::leaRegister(a) != RBP) unexpected("lea instruction", pc, a);
    return X::instructionEnd(a);
  }
  if (X::isMoveImmediate64(a)) {
    if (X::moveImmediate64Register(a) != RBP) unexpected("mov instruction", pc, a);
    return X::instructionEnd(a);
  }
  unexpected("instruction", pc, a);
}

}  // namespace

// A load counts as a probe only below rbp (negative displacement); other loads are left to the
// caller's further fault handling.
bool PrologueInterpreter::isProbeInstruction(std::uint64_t pc) noexcept {
  if (X::isStackProbeCompare(pc) || X::isPushRegister(pc) || X::isPushImmediate(pc)) return true;
  return X::isStackProbeLoad(pc) && X::probeLoadBase(pc) == RBP && X::probeDisplacement(pc) < 0;
}

std::uint64_t PrologueInterpreter::probedAddress(std::uint64_t pc, std::uint64_t rsp,
                                                 std::uint64_t rbp) noexcept {
  if (X::isStackProbeCompare(pc)) return rsp + static_cast<std::int64_t>(X::probeDisplacement(pc));
  if (X::isStackProbeLoad(pc)) return rbp + static_cast<std::int64_t>(X::probeDisplacement(pc));
  // A push writes the word below the stack pointer: with rsp at 0x7000 it touches 0x6ff8.
  if (X::isPushRegister(pc) || X::isPushImmediate(pc)) return rsp - 8;
  errorhandling::report::FatalErrors::runtimeError("excepts/PrologueInterpreter", 106,
                                                   "Unexpected stack overflow check instruction");
}

void PrologueInterpreter::decodePrologue(InstructionList* list, std::uint64_t start,
                                         std::uint64_t pc) noexcept {
  list->count = 0;
  std::uint64_t a = start;
  // The instruction at pc is left out because it faulted and so did not take effect. Stepping past
  // pc means that it does not lie on an instruction boundary of this decoding.
  while (a != pc) {
    if (a > pc) {
      QKRN_RUNTIME_ERROR("Unable to handle stack overflow at %p: instruction bounds violated",
                         reinterpret_cast<void*>(pc));
    }
    bool recorded;
    const std::uint64_t next = step(pc, a, &recorded);
    if (recorded) {
      // Checked before the store, so the list never overruns its fixed array.
      if (list->count == MAX_INSTRUCTIONS) {
        QKRN_RUNTIME_ERROR(
            "Unable to handle stack overflow: too many instructions in the prologue");
      }
      list->instructions[list->count++] = a;
    }
    a = next;
  }
}

void PrologueInterpreter::unwind(thread::ThreadContext* context,
                                 const CodeSegment* segment) noexcept {
  InstructionList list;
  decodePrologue(&list, segment->start, context->rip);
  // Last change first. For push rbp, then sub rsp, 32, entered with rsp at S, the context holds S
  // - 40: reverting the sub gives S - 8, and popping rbp gives S.
  for (std::uint32_t i = list.count; i-- > 0;) {
    const std::uint64_t a = list.instructions[i];
    const std::uint64_t sp = context->reg(RSP);
    if (X::isPushRegister(a)) {
      context->setReg(X::pushRegister(a), *reinterpret_cast<const std::uint64_t*>(sp));
      // A pop into RSP itself leaves the loaded value.
      if (X::pushRegister(a) != RSP) context->setReg(RSP, sp + 8);
    } else if (X::isPushImmediate(a)) {
      // The pushed constant belongs to no register, so its slot is just dropped.
      context->setReg(RSP, sp + 8);
    } else if (X::isSubImmediate(a)) {
      context->setReg(RSP, sp + static_cast<std::uint32_t>(X::arithmeticImmediate(a)));
    } else if (X::isAddImmediate(a)) {
      // The immediate is negative here, as decoding required, so subtracting it raises rsp: -32
      // gives sp + 32.
      context->setReg(RSP, sp - static_cast<std::int64_t>(X::arithmeticImmediate(a)));
    } else {
      errorhandling::report::FatalErrors::fatalError("Unexpected instruction");
    }
  }
}

}  // namespace qkrn::excepts
