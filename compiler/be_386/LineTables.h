// The source lines of a method's bytecode, from its LineNumberTable, as
// `java` reads them: the line of a bytecode offset is that of the first entry
// (in table order) whose start_pc equals the offset; else that of the last
// entry among those with the greatest start_pc below it; else -1. Entries may
// repeat a start_pc and come in any order. The class-file check refuses an
// entry that starts beyond the code ("Invalid pc in LineNumberTable"); the
// rule still holds for one, which names no offset inside the code. As on
// java, an entry equal to the one before it in table order (the first one
// compared with pc 0, line 0) counts as absent: a table that starts
// {0, 0} has no line at pc 0.
//
// The line records a compiled method carries hold one site wherever the line
// changes along the code; `lineChanges` gives those points over a method's
// instruction offsets in code order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::be {

class LineRule {
 public:
  explicit LineRule(std::span<const u::LineNumberEntry> table);
  // The line of bytecode offset pc, -1 when no entry starts at or below it.
  int32_t lineOf(uint32_t pc) const noexcept;
  bool empty() const noexcept { return starts_.empty(); }

 private:
  struct Start {
    uint32_t pc;
    int32_t firstLine;  // of the first entry at pc, in table order
    int32_t lastLine;   // of the last entry at pc, in table order
  };
  std::vector<Start> starts_;  // ascending pc, one per distinct start_pc
};

struct LineChange {
  uint32_t pc;
  int32_t line;
};

// The offsets, among instructionOffsets (in code order), at which the line
// differs from the previous instruction's, with their lines; the first
// instruction always starts a change.
std::vector<LineChange> lineChanges(const LineRule& rule,
                                    std::span<const uint32_t> instructionOffsets);

using be386::BytecodePosition;

// One site of a method's line record: from `codeOffset` on (up to the next
// site) the code is that of `line`.
struct LineSite {
  int32_t codeOffset;
  int32_t line;
};

// The sites of a method's line record over its instructions' positions
// (bytecode order; taken in code order): one site wherever the line changes
// along the code. The code before the first instruction (the
// prologue) takes bytecode offset 0's line, so the first site is at code
// offset 0; of instructions that share a code offset (those before the last
// emitted no code) the last one's line holds. Answers no site without
// positions.
std::vector<LineSite> lineSites(const LineRule& rule, std::span<const BytecodePosition> positions);

}  // namespace qjit::be
