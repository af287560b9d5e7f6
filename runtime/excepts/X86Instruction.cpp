/*
 * Decodes machine instructions straight from code memory by testing the opcode and ModRM bytes
 * that follow an optional REX prefix. The recognisers test the shape of an instruction; the
 * accessors for registers, immediates and displacements assume that the matching recogniser has
 * already accepted the same address. Register numbers combine a three-bit field with a REX bit
 * that adds 8. The instructionEnd method ties the recognisers together to step over one prologue
 * instruction, while the divide tests stand apart from it. No state is kept, so the address must
 * point at readable code and at the start of an instruction.
 */
#include "runtime/excepts/X86Instruction.h"

#include <cstring>

namespace qkrn::excepts {

namespace {

constexpr int RSP = 4;
constexpr int RBP = 5;

std::uint8_t byteAt(std::uint64_t address) noexcept {
  return *reinterpret_cast<const std::uint8_t*>(address);
}
int mod(std::uint8_t m) noexcept {
  return m >> 6;
}
// The middle three bits hold either a register or an opcode extension. For the byte 0xEC the three
// fields are mod 3, reg 5 and rm 4.
int reg(std::uint8_t m) noexcept {
  return (m >> 3) & 7;
}
int rm(std::uint8_t m) noexcept {
  return m & 7;
}

// After an optional REX: the opcode's address.
std::uint64_t opcodeAddress(std::uint64_t pc) noexcept {
  return pc + X86Instruction::prefixLength(pc);
}
// Opcodes 81 and 83 are shared by a group of operations, so the reg field of ModRM has to select
// the one wanted; the opcode alone would not tell an add from a subtract.
bool isArithmeticImmediate(std::uint64_t pc, int extension) noexcept {
  const std::uint8_t op = X86Instruction::opcode(pc);
  return X86Instruction::rexW(pc) && (op == 0x81 || op == 0x83) &&
         reg(X86Instruction::modRM(pc)) == extension;
}

}  // namespace

// The upper four bits of a REX prefix are 0100; the lower four are the flags W, R, X and B, from 8
// down to 1.
bool X86Instruction::hasRex(std::uint64_t pc) noexcept {
  return (byteAt(pc) & 0xF0) == 0x40;
}
bool X86Instruction::rexW(std::uint64_t pc) noexcept {
  return hasRex(pc) && (byteAt(pc) & 0x08) != 0;
}
bool X86Instruction::rexR(std::uint64_t pc) noexcept {
  return hasRex(pc) && (byteAt(pc) & 0x04) != 0;
}
bool X86Instruction::rexB(std::uint64_t pc) noexcept {
  return hasRex(pc) && (byteAt(pc) & 0x01) != 0;
}
std::uint8_t X86Instruction::opcode(std::uint64_t pc) noexcept {
  return byteAt(opcodeAddress(pc));
}
std::uint8_t X86Instruction::modRM(std::uint64_t pc) noexcept {
  return byteAt(opcodeAddress(pc) + 1);
}
// The cast to a signed byte makes the result sign-extended: 0xF8 yields -8, not 248.
std::int32_t X86Instruction::imm8At(std::uint64_t address) noexcept {
  return static_cast<std::int8_t>(byteAt(address));
}
std::int32_t X86Instruction::imm32At(std::uint64_t address) noexcept {
  std::int32_t v;
  // An immediate can sit at any byte offset in the code, so it is copied out instead of being read
  // through a possibly misaligned pointer.
  std::memcpy(&v, reinterpret_cast<const void*>(address), 4);
  return v;
}

bool X86Instruction::isPushRegister(std::uint64_t pc) noexcept {
  const std::uint8_t op = opcode(pc);
  return op >= 0x50 && op <= 0x57;
}
int X86Instruction::pushRegister(std::uint64_t pc) noexcept {
  // The low three opcode bits name the register and REX.B selects the upper eight. The bytes 41 54
  // give 4 + 8 = 12, which is R12.
  return (opcode(pc) & 7) + (rexB(pc) ? 8 : 0);
}
bool X86Instruction::isPushImmediate(std::uint64_t pc) noexcept {
  return !hasRex(pc) && (byteAt(pc) == 0x6A || byteAt(pc) == 0x68);
}
std::uint64_t X86Instruction::pushImmediateEnd(std::uint64_t pc) noexcept {
  // 6A carries a one-byte immediate and 68 a four-byte one. No prefix length is added because the
  // recogniser rejects a REX prefix.
  return pc + (byteAt(pc) == 0x6A ? 2 : 5);
}

bool X86Instruction::isLeaRipRelative(std::uint64_t pc) noexcept {
  return rexW(pc) && opcode(pc) == 0x8D;
}
bool X86Instruction::leaIsRipRelative(std::uint64_t pc) noexcept {
  const std::uint8_t m = modRM(pc);
  // In 64-bit mode, mod 0 with rm 5 means a 32-bit displacement from the next instruction and not
  // a base of RBP.
  return mod(m) == 0 && rm(m) == 5;
}
int X86Instruction::leaRegister(std::uint64_t pc) noexcept {
  return reg(modRM(pc)) + (rexR(pc) ? 8 : 0);
}

bool X86Instruction::isMoveImmediate64(std::uint64_t pc) noexcept {
  const std::uint8_t op = opcode(pc);
  // REX.W is essential here: without it the same opcodes carry a four-byte immediate, and the
  // length of 9 used by instructionEnd would be wrong.
  return rexW(pc) && op >= 0xB8 && op <= 0xBF;
}
int X86Instruction::moveImmediate64Register(std::uint64_t pc) noexcept {
  return (opcode(pc) & 7) + (rexB(pc) ? 8 : 0);
}

bool X86Instruction::isRegisterMove(std::uint64_t pc) noexcept {
  const std::uint8_t op = opcode(pc);
  return rexW(pc) && (op == 0x89 || op == 0x8B) && mod(modRM(pc)) == 3;
}
// Requires that isRegisterMove has accepted the address, since an opcode other than 89 is handled
// as 8B. Both encodings are matched: 48 89 E5 has reg 4 and rm 5, 48 8B EC has reg 5 and rm 4.
bool X86Instruction::isMoveRspToRbp(std::uint64_t pc) noexcept {
  // Either bit would turn RSP or RBP into R12 or R13, whose low three bits are the same.
  if (rexR(pc) || rexB(pc)) return false;
  const std::uint8_t m = modRM(pc);
  // 89: r/m := reg; 8B: reg := r/m.
  if (opcode(pc) == 0x89) return reg(m) == RSP && rm(m) == RBP;
  return reg(m) == RBP && rm(m) == RSP;
}

bool X86Instruction::isSubImmediate(std::uint64_t pc) noexcept {
  return isArithmeticImmediate(pc, 5);
}
bool X86Instruction::isAddImmediate(std::uint64_t pc) noexcept {
  return isArithmeticImmediate(pc, 0);
}
int X86Instruction::immediateOperandRegister(std::uint64_t pc) noexcept {
  const std::uint8_t m = modRM(pc);
  if (mod(m) != 3) return -1;
  return rm(m) + (rexB(pc) ? 8 : 0);
}
std::int32_t X86Instruction::arithmeticImmediate(std::uint64_t pc) noexcept {
  // The immediate directly follows ModRM only in the register form, so callers need a result other
  // than -1 from immediateOperandRegister first. For 48 83 EC 20 the register is 4 (RSP) and the
  // immediate is 32.
  const std::uint64_t at = opcodeAddress(pc) + 2;
  return opcode(pc) == 0x83 ? imm8At(at) : imm32At(at);
}

bool X86Instruction::isStackProbeLoad(std::uint64_t pc) noexcept {
  if (rexW(pc) || opcode(pc) != 0x8B) return false;
  const std::uint8_t m = modRM(pc);
  // An rm of 4 would announce a SIB byte, which would shift the displacement by one and spoil both
  // probeDisplacement and the length.
  return (mod(m) == 1 || mod(m) == 2) && rm(m) != 4;
}
int X86Instruction::probeLoadBase(std::uint64_t pc) noexcept {
  return rm(modRM(pc)) + (rexB(pc) ? 8 : 0);
}
bool X86Instruction::isStackProbeCompare(std::uint64_t pc) noexcept {
  const std::uint8_t op = opcode(pc);
  const std::uint8_t m = modRM(pc);
  return rexW(pc) && !rexB(pc) && !rexR(pc) && (op == 0x39 || op == 0x3B) &&
         (m == 0x64 || m == 0xA4) && byteAt(opcodeAddress(pc) + 2) == 0x24;
}
std::int32_t X86Instruction::probeDisplacement(std::uint64_t pc) noexcept {
  const std::uint8_t m = modRM(pc);
  // The compare has a SIB byte between ModRM and the displacement, the load has none.
  const std::uint64_t at = opcodeAddress(pc) + (isStackProbeCompare(pc) ? 3 : 2);
  return mod(m) == 1 ? imm8At(at) : imm32At(at);
}

// The counts passed to addressAfter start at the opcode, because addressAfter adds the prefix
// itself. For 48 83 EC 20 that is 1 + 3, so the result is pc + 4.
std::uint64_t X86Instruction::instructionEnd(std::uint64_t pc) noexcept {
  if (isPushImmediate(pc)) return pushImmediateEnd(pc);
  if (isPushRegister(pc)) return addressAfter(pc, 1);
  if (isStackProbeCompare(pc)) return addressAfter(pc, 3 + (mod(modRM(pc)) == 1 ? 1 : 4));
  if (isStackProbeLoad(pc)) return addressAfter(pc, 2 + (mod(modRM(pc)) == 1 ? 1 : 4));
  if (isRegisterMove(pc)) return addressAfter(pc, 2);
  if (isAddImmediate(pc) || isSubImmediate(pc)) {
    // A memory operand may bring a SIB byte and a displacement, so the fixed lengths below hold
    // for the register form alone. The caller gets 0, as for an unknown instruction.
    if (mod(modRM(pc)) != 3) return 0;
    return addressAfter(pc, opcode(pc) == 0x83 ? 3 : 6);
  }
  if (isLeaRipRelative(pc)) return leaIsRipRelative(pc) ? addressAfter(pc, 6) : 0;
  if (isMoveImmediate64(pc)) return addressAfter(pc, 9);
  return 0;
}

bool X86Instruction::isIdiv(std::uint64_t pc) noexcept {
  const std::uint64_t op = pc + (hasRex(pc) ? 1 : 0);
  return byteAt(op) == 0xF7 && ((byteAt(op + 1) >> 3) & 7) == 7;
}

bool X86Instruction::isIdivOverflow(std::uint64_t pc, std::uint64_t rax,
                                    std::uint64_t rdx) noexcept {
  if (!isIdiv(pc)) return false;
  if (rexW(pc)) return rax == 0x8000000000000000ULL && rdx == ~std::uint64_t{0};
  // Without REX.W the divide uses EAX and EDX, so the upper halves of the saved registers must not
  // influence the comparison.
  return static_cast<std::uint32_t>(rax) == 0x80000000U &&
         static_cast<std::uint32_t>(rdx) == 0xFFFFFFFFU;
}

}  // namespace qkrn::excepts
