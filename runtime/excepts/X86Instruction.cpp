#include "runtime/excepts/X86Instruction.h"

namespace qkrn::excepts {

namespace {

std::uint8_t byteAt(std::uint64_t address) noexcept {
  return *reinterpret_cast<const std::uint8_t*>(address);
}

}  // namespace

bool X86Instruction::hasRex(std::uint64_t pc) noexcept {
  return (byteAt(pc) & 0xF0) == 0x40;
}

bool X86Instruction::rexW(std::uint64_t pc) noexcept {
  return hasRex(pc) && (byteAt(pc) & 0x08) != 0;
}

bool X86Instruction::isIdiv(std::uint64_t pc) noexcept {
  const std::uint64_t opcode = pc + (hasRex(pc) ? 1 : 0);
  return byteAt(opcode) == 0xF7 && ((byteAt(opcode + 1) >> 3) & 7) == 7;
}

bool X86Instruction::isIdivOverflow(std::uint64_t pc, std::uint64_t rax,
                                    std::uint64_t rdx) noexcept {
  if (!isIdiv(pc)) return false;
  if (rexW(pc)) return rax == 0x8000000000000000ULL && rdx == ~std::uint64_t{0};
  return static_cast<std::uint32_t>(rax) == 0x80000000U &&
         static_cast<std::uint32_t>(rdx) == 0xFFFFFFFFU;
}

}  // namespace qkrn::excepts
