// The general registers of generated x86-64 code that have a fixed role,
// named once. They are the conventions generated code shares with the
// kernel's assembly (its entries, thunks and stubs take the thread record in
// r15 and walk frames through rbp) and with the call lowering's sequences.
// Code that means a role writes its name; everything else is a scratch
// register and comes from a ScratchScope (ScratchScope.h), which never hands
// out a register of a fixed role.
#pragma once

#include "assembler/md/Register.h"

namespace qjit::be386::regs {

using GPR = qkrn::assembler::md::GPR;
using XMM = qkrn::assembler::md::XMM;

// The thread record (ExecEnv) while managed code runs.
inline constexpr GPR kThread = GPR::R15;
// The frame register: the frame's locals, records and saved words are
// addressed from it; it is 0 while an unmanaged callee runs.
inline constexpr GPR kFrame = GPR::RBP;
// The machine stack pointer, which is the top of the Java operand stack.
inline constexpr GPR kStack = GPR::RSP;
// The operand-stack top saved while a call's arguments are placed on an
// aligned machine stack; the call's stack arguments are read from it and
// the stack is restored from it after the call.
inline constexpr GPR kSavedStack = GPR::R14;
// The frame register saved across an unmanaged call, which runs with rbp 0.
inline constexpr GPR kSavedFrame = GPR::R13;
// A call target loaded from a link cell, a call site or the operand stack.
inline constexpr GPR kLinkTarget = GPR::R12;
// The target of an indirect call, loaded just before the call.
inline constexpr GPR kIndirectTarget = GPR::R11;
// The code emitter's own scratch, used inside one operation (a far symbol's
// address, a filler); the indirect target shares it, being loaded only
// right before its call.
inline constexpr GPR kEmitterScratch = GPR::R11;
// The scratch of the call lowering's stack arguments.
inline constexpr GPR kStackArgScratch = GPR::R10;

// Call conventions, not fixed roles: a scratch scope may hand these out.
// A call's result (an int, a long or a reference), and a float's or a
// double's.
inline constexpr GPR kResult = GPR::RAX;
inline constexpr XMM kFloatResult = XMM::XMM0;
// The runtime procedures' first and second argument registers (the VEX
// convention's argument registers are rcx, rdx, r8, r9): an operand left
// there is not moved.
inline constexpr GPR kRuntimeArgument0 = GPR::RCX;
inline constexpr GPR kRuntimeArgument1 = GPR::RDX;
// The instruction scratch: free in every operation, and cleared before a
// runtime call unless it is kept live across it.
inline constexpr GPR kInstructionScratch = GPR::RBX;

// Whether `reg` has one of the fixed roles above.
constexpr bool isFixedRole(GPR reg) {
  return reg == kThread || reg == kFrame || reg == kStack || reg == kSavedStack ||
         reg == kSavedFrame || reg == kLinkTarget || reg == kIndirectTarget ||
         reg == kEmitterScratch || reg == kStackArgScratch;
}

static_assert(!isFixedRole(kResult) && !isFixedRole(kRuntimeArgument0) &&
              !isFixedRole(kRuntimeArgument1) && !isFixedRole(kInstructionScratch));

}  // namespace qjit::be386::regs
