// The SSE instructions the assembler can encode: one constant per
// mnemonic, each with its composed format; every form needs the feature SSE2.
#pragma once

#include <span>
#include <string_view>

#include "assembler/md/Instruction.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

class QKRN_EXPORT SSEInstruction : public Instruction {
 public:
  static const SSEInstruction MOVSD, MOVSS, MOVD, MOVQ, MOVDQU, MOVAPS, MOVAPD, COMISD, COMISS,
      UCOMISD, UCOMISS, ANDPD, ANDPS, SQRTSD, SQRTSS, ADDSD, ADDSS, MULSD, MULSS, SUBSD, SUBSS,
      DIVSD, DIVSS, XORPD, XORPS, CVTTSD2SI, CVTTSS2SI, CVTSD2SS, CVTSS2SD, CVTSI2SD, CVTSI2SS,
      MFENCE, LAST;
  static constexpr int COUNT = 33;

  static std::span<const SSEInstruction* const> values();
  // Throws std::invalid_argument for an unknown name.
  static const SSEInstruction& valueOf(std::string_view name);

  // Made only by the table.
  template <size_t N>
  constexpr SSEInstruction(const char* name, int ordinal, const std::array<Form, N>& forms)
      : Instruction(name, ordinal, forms, Format::guardedBy(Feature::SSE2)) {}
};

}  // namespace qkrn::assembler::md::instructions
