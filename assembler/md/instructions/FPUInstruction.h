// The x87 floating-point instructions the assembler can encode: one constant per
// mnemonic, each with its composed format; every form needs the feature FPU.
#pragma once

#include <span>
#include <string_view>

#include "assembler/md/Instruction.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

class QKRN_EXPORT FPUInstruction : public Instruction {
 public:
  static const FPUInstruction FADD, FADDP, FIADD, FMUL, FMULP, FIMUL, FSUB, FSUBP, FISUB, FSUBR,
      FSUBRP, FISUBR, FDIV, FDIVP, FIDIV, FDIVR, FDIVRP, FIDIVR, FCOM, FCOMP, FCOMPP, FICOM, FICOMP,
      FUCOM, FUCOMP, FUCOMPP, FCOMI, FCOMIP, FUCOMI, FUCOMIP, FXCH, FLD, FST, FSTP, FILD, FIST,
      FISTP, FISTTP, FLDCW, FNSTCW, FNSTSW, FCMOV, FLD1, FLDL2T, FLDL2E, FLDPI, FLDLG2, FLDLN2,
      FLDZ, FCHS, FABS, FTST, FXAM, F2XM1, FYL2X, FPTAN, FPATAN, FXTRACT, FPREM1, FPREM, FYL2XP1,
      FSQRT, FSINCOS, FRNDINT, FSCALE, FSIN, FCOS;
  static constexpr int COUNT = 67;

  static std::span<const FPUInstruction* const> values();
  // Throws std::invalid_argument for an unknown name.
  static const FPUInstruction& valueOf(std::string_view name);

  // Made only by the table.
  template <size_t N>
  constexpr FPUInstruction(const char* name, int ordinal, const std::array<Form, N>& forms)
      : Instruction(name, ordinal, forms, Format::guardedBy(Feature::FPU)) {}
};

}  // namespace qkrn::assembler::md::instructions
