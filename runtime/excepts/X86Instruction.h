// Decoding of the few machine instructions the fault handlers must
// recognise in compiled code.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct X86Instruction {
  // A REX prefix (0x40 .. 0x4F) at the address.
  static bool hasRex(std::uint64_t pc) noexcept;
  static bool rexW(std::uint64_t pc) noexcept;
  // A signed divide: opcode 0xF7 with ModRM.reg 7, after an optional REX.
  static bool isIdiv(std::uint64_t pc) noexcept;
  // A signed divide whose dividend is the minimum value: EDX:EAX =
  // 0xFFFFFFFF:0x80000000, or with REX.W RDX:RAX = all ones:2^63. Divided by
  // -1 it overflows, where Java defines the minimum value as the result.
  static bool isIdivOverflow(std::uint64_t pc, std::uint64_t rax, std::uint64_t rdx) noexcept;
};

}  // namespace qkrn::excepts
