// The integer instructions the assembler can encode: one constant per
// mnemonic, each with its composed format.
#pragma once

#include <span>
#include <string_view>

#include "assembler/md/Instruction.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

class QKRN_EXPORT GeneralPurposeInstruction : public Instruction {
 public:
  static const GeneralPurposeInstruction NOP, LOCK, REP, PUSHF, ADD, OR, ADC, SBB, AND, SUB, XOR,
      CMP, TEST, NOT, NEG, MUL, IMUL, DIV, IDIV, ROL, ROR, RCL, RCR, SHL, SHR, SAR, SHLD, SHRD, BSF,
      BSR, BT, BTS, BTR, BTC, POP, PUSH, XCHG, BSWAP, LEA, MOV, MOVZX, MOVSX, MOVSXD, MOVSB, MOVSW,
      MOVSD, MOVSQ, CBW, CWDE, CDQE, CWD, CDQ, CQO, SET, CMOV, RET, CALL, JMP, JCC, SAHF, LAST;
  static constexpr int COUNT = 61;

  static std::span<const GeneralPurposeInstruction* const> values();
  // Throws std::invalid_argument for an unknown name.
  static const GeneralPurposeInstruction& valueOf(std::string_view name);

  // Made only by the table.
  template <size_t N>
  constexpr GeneralPurposeInstruction(const char* name, int ordinal,
                                      const std::array<Form, N>& forms)
      : Instruction(name, ordinal, forms, Format::NO_GUARD) {}
};

}  // namespace qkrn::assembler::md::instructions
