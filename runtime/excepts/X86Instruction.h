// Decoding of the few machine instructions the fault handlers must
// recognise in compiled code: the forms of a method prologue (for undoing a
// partly built frame after a stack overflow) and the signed divide.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct X86Instruction {
  // A REX prefix (0x40 .. 0x4F) at the address.
  static bool hasRex(std::uint64_t pc) noexcept;
  static std::uint32_t prefixLength(std::uint64_t pc) noexcept { return hasRex(pc) ? 1 : 0; }
  static bool rexW(std::uint64_t pc) noexcept;
  static bool rexR(std::uint64_t pc) noexcept;
  static bool rexB(std::uint64_t pc) noexcept;
  static std::uint8_t opcode(std::uint64_t pc) noexcept;
  static std::uint8_t modRM(std::uint64_t pc) noexcept;
  static std::uint64_t addressAfter(std::uint64_t pc, std::uint32_t n) noexcept {
    return pc + prefixLength(pc) + n;
  }
  static std::int32_t imm8At(std::uint64_t address) noexcept;
  static std::int32_t imm32At(std::uint64_t address) noexcept;

  // The prologue forms (register numbers: RAX 0 .. R15 15). Each recogniser
  // checks the shape; the operand accessors and the restriction checks
  // belong to its users.
  static bool isPushRegister(std::uint64_t pc) noexcept;  // 50+r
  static int pushRegister(std::uint64_t pc) noexcept;
  static bool isPushImmediate(std::uint64_t pc) noexcept;  // 6A ib, 68 id
  static std::uint64_t pushImmediateEnd(std::uint64_t pc) noexcept;
  static bool isLeaRipRelative(std::uint64_t pc) noexcept;  // REX.W 8D, any operand
  static bool leaIsRipRelative(std::uint64_t pc) noexcept;  // mod 00 rm 101
  static int leaRegister(std::uint64_t pc) noexcept;
  static bool isMoveImmediate64(std::uint64_t pc) noexcept;  // REX.W B8+r io
  static int moveImmediate64Register(std::uint64_t pc) noexcept;
  static bool isRegisterMove(std::uint64_t pc) noexcept;  // REX.W 89/8B mod 11
  static bool isMoveRspToRbp(std::uint64_t pc) noexcept;
  static bool isSubImmediate(std::uint64_t pc) noexcept;  // REX.W 81/83 /5
  static bool isAddImmediate(std::uint64_t pc) noexcept;  // REX.W 81/83 /0
  // The operand of 81/83 forms: register (mod 11 only, else -1) and immediate.
  static int immediateOperandRegister(std::uint64_t pc) noexcept;
  static std::int32_t arithmeticImmediate(std::uint64_t pc) noexcept;
  static bool isStackProbeLoad(std::uint64_t pc) noexcept;  // 8B mod 01/10, no SIB
  static int probeLoadBase(std::uint64_t pc) noexcept;
  static bool isStackProbeCompare(std::uint64_t pc) noexcept;  // cmp rsp, [rsp+disp]
  // The displacement of a probe load or compare.
  static std::int32_t probeDisplacement(std::uint64_t pc) noexcept;
  // The address after any of the forms above (0 for an unknown one).
  static std::uint64_t instructionEnd(std::uint64_t pc) noexcept;

  // A signed divide: opcode 0xF7 with ModRM.reg 7, after an optional REX.
  static bool isIdiv(std::uint64_t pc) noexcept;
  // A signed divide whose dividend is the minimum value: EDX:EAX =
  // 0xFFFFFFFF:0x80000000, or with REX.W RDX:RAX = all ones:2^63. Divided by
  // -1 it overflows, where Java defines the minimum value as the result.
  static bool isIdivOverflow(std::uint64_t pc, std::uint64_t rax, std::uint64_t rdx) noexcept;
};

}  // namespace qkrn::excepts
