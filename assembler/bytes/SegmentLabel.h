// A position in a code segment, bound once; Segment::Label.
#pragma once

#include <cstdint>
#include <string>

#include "assembler/Symbol.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {

class Segment;

class QKRN_EXPORT SegmentLabel : public Label {
 public:
  // Only a segment makes labels.
  class Passkey {
    friend class Segment;
    Passkey() = default;
  };
  SegmentLabel(Segment* segment, Passkey) : Label(LabelKind::SEGMENT, segment) {}

  ~SegmentLabel() override;

  // The label behind a symbol, or null when the symbol is no segment label.
  static SegmentLabel* from(Symbol* s) {
    return s != nullptr && s->labelKind() == LabelKind::SEGMENT ? static_cast<SegmentLabel*>(s)
                                                                : nullptr;
  }

  Segment* segment() const { return static_cast<Segment*>(owner()); }
  void incrementPosition(int32_t delta) { shift(delta); }
  void moveTo(Segment* s, int32_t offset);
  std::string toString() const override;
};

}  // namespace qkrn::assembler::bytes
