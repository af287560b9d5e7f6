// Operand values for generated cases: every register of every width, the
// immediates at the edges of each width, fixup immediates, and memory shapes
// sized and unsized; plus short lists of partners that suit a given operand.
#pragma once

#include <vector>

#include "assembler/md/Operand.h"
#include "assembler/md/instructions/ArgumentKind.h"
#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {

class OperandPools {
 public:
  OperandPools(bool amd64, Symbol* symbol);

  // Every value of a kind that the target can encode.
  const std::vector<Operand>& pool(md::instructions::ArgumentKind kind) const;
  // A few values of a kind that suit the operand `other` (same width first).
  std::vector<Operand> partners(md::instructions::ArgumentKind kind, const Operand& other) const;

  const std::vector<Operand>& registers() const { return registers_; }
  const std::vector<Operand>& memories() const { return memories_; }
  const std::vector<Operand>& immediates() const { return immediates_; }

 private:
  bool amd64_;
  Symbol* symbol_;
  std::vector<Operand> registers_, xmms_, memories_, addrModes_, immediates_, conditions_,
      fpuConditions_, fpuRegisters_, symbols_;
};

}  // namespace qkrn::assembler::testing
