// Compares programs written by our emitters with what GNU as makes of their
// listings: one as run per batch, each program in a slot of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "tests/assembler/differential/Gas.h"

namespace qkrn::assembler::testing {

// Where our bytes may differ from gas's, judged by equal disassembly instead.
// REGISTER_AS_MEMORY: a register handed as a memory operand keeps the ModRM
// form (push/pop FF /6 and 8F /0, and "op reg, r/m" with the operands in the
// other direction), where gas picks the short or the other-direction opcode.
enum class Divergence {
  NONE,
  XCHG_ORDER,
  SSE_PREFIX_BEFORE_SEGMENT,
  MOFFS_FORM,
  RET_ZERO,
  REGISTER_AS_MEMORY
};

struct Program {
  std::string description;
  std::vector<std::string> listing;
  std::vector<uint8_t> bytes;
  struct Fixup {
    int32_t offset;
    bytes::FixupKind kind;
    std::string symbol;
    int64_t addend;
  };
  std::vector<Fixup> fixups;
  Divergence divergence = Divergence::NONE;
};

// Takes the bytes and the fixups left in a segment (those on symbols outside
// it) with the listing of the same calls. On x86-64 the addends move out of
// the fields, as gas keeps them in its relocations.
Program capture(std::string description, bytes::Segment& segment, std::vector<std::string> listing,
                bool amd64);

struct BatchResult {
  int equal = 0;
  int judgedByDisassembly = 0;
  int failures = 0;
};

class DifferentialBatch {
 public:
  DifferentialBatch(bool amd64, bool shortJumps, int slotSize);
  void add(Program program) { programs_.push_back(std::move(program)); }
  size_t size() const { return programs_.size(); }
  // Assembles the batch and reports every unexplained difference as a test
  // failure.
  BatchResult check();

 private:
  bool relocationsMatch(const Program& p, const std::vector<GasRelocation>& gas, uint64_t base);

  bool amd64_;
  bool shortJumps_;
  int slot_;
  std::vector<Program> programs_;
};

}  // namespace qkrn::assembler::testing
