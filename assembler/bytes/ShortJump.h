// A jump written in its short form that relaxation may lengthen.
#pragma once

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/SegmentLabel.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {

class QKRN_EXPORT ShortJump {
 public:
  ShortJump(SegmentLabel* opcodeLabel, Fixup* fixup, int longOpcode);
  ShortJump(const ShortJump&) = delete;
  ShortJump& operator=(const ShortJump&) = delete;

  // Bound at the jump's first opcode byte.
  SegmentLabel* opcodePos() const { return opcodePos_; }
  Fixup* fixup() const { return fixup_; }
  // 0xE9, or 0x0F80 plus the condition code.
  int longOpcode() const { return longOpcode_; }
  SegmentLabel* targetPos() const { return SegmentLabel::from(fixup_->target()); }

 private:
  SegmentLabel* opcodePos_;
  Fixup* fixup_;
  int longOpcode_;
};

}  // namespace qkrn::assembler::bytes
