// A position in a code segment, bound once; Segment::Label.
#pragma once

#include <cstdint>
#include <string>

#include "assembler/Symbol.h"
#include "runtime/common/Export.h"

namespace qkrn::assembler::bytes {

class Segment;

class QKRN_EXPORT SegmentLabel : public Label {
 public:
  // Only a segment makes labels.
  class Passkey {
    friend class Segment;
    Passkey() = default;
  };
  SegmentLabel(Segment* segment, Passkey) : Label(LabelKind::SEGMENT), segment_(segment) {}
  static constexpr int32_t INVALID_POSITION = INT32_MIN;

  ~SegmentLabel() override;

  // The label behind a symbol, or null when the symbol is no segment label.
  static SegmentLabel* from(Symbol* s) {
    return s != nullptr && s->labelKind() == LabelKind::SEGMENT ? static_cast<SegmentLabel*>(s)
                                                                : nullptr;
  }

  bool isBound() const { return position_ != INVALID_POSITION; }
  // Fails with "Cannot get position of unbound label".
  int32_t position() const;
  Segment* segment() const { return segment_; }
  // Fails with "Labels can be bound only once".
  void bind(int32_t position);
  void incrementPosition(int32_t delta);
  void moveTo(Segment* s, int32_t offset);
  std::string toString() const override;

 private:
  Segment* segment_;
  int32_t position_ = INVALID_POSITION;
};

}  // namespace qkrn::assembler::bytes
