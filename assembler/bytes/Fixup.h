// A fixup records that the bytes of a segment refer to a symbol whose address
// is still open. Its addend is not a field of the record: it is the current
// content of the patched field itself. The field's position is a plain offset
// in the owning segment, which moves it with its bytes (appending,
// relaxation); no label is made for it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/Symbol.h"
#include "assembler/Width.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {

class Segment;

class QKRN_EXPORT FixupKind {
 public:
  static const FixupKind ADDR32, ADDR64, OFFS32, CODE_OFFS32, CODE_OFFS8, TDINDEX32, STRINGREF32;
  static constexpr int COUNT = 7;

  constexpr int ordinal() const { return ordinal_; }
  // The width of the patched field.
  constexpr Width width() const {
    return ordinal_ == 1 ? Width::QWORD : ordinal_ == 4 ? Width::BYTE : Width::DWORD;
  }
  constexpr bool isRelative() const { return ordinal_ >= 2 && ordinal_ <= 4; }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {
        "ADDR32", "ADDR64", "OFFS32", "CODE_OFFS32", "CODE_OFFS8", "TDINDEX32", "STRINGREF32"};
    return names[ordinal_];
  }
  constexpr bool operator==(const FixupKind&) const = default;
  static std::span<const FixupKind> values();
  static FixupKind valueOf(std::string_view name);

 private:
  constexpr explicit FixupKind(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

inline constexpr FixupKind FixupKind::ADDR32{0};
inline constexpr FixupKind FixupKind::ADDR64{1};
inline constexpr FixupKind FixupKind::OFFS32{2};
inline constexpr FixupKind FixupKind::CODE_OFFS32{3};
inline constexpr FixupKind FixupKind::CODE_OFFS8{4};
inline constexpr FixupKind FixupKind::TDINDEX32{5};
inline constexpr FixupKind FixupKind::STRINGREF32{6};

class QKRN_EXPORT Fixup {
 public:
  using Kind = FixupKind;

  Fixup(Kind kind, Segment* segment, int32_t offset, Symbol* target)
      : kind_(kind), offset_(offset), segment_(segment), target_(target) {}
  Fixup(const Fixup&) = delete;
  Fixup& operator=(const Fixup&) = delete;

  Kind kind() const { return kind_; }
  Segment* segment() const { return segment_; }
  Symbol* target() const { return target_; }
  // The patched field's position in the segment.
  int32_t sourceOffset() const { return offset_; }
  // The field's content, read as a signed value of the kind's width.
  int64_t getAddend() const;
  void incAddend(int64_t delta);
  // Sets the target and returns the previous one.
  Symbol* changeTargetTo(Symbol* s);

 private:
  // The segment moves its fixups with their bytes.
  friend class Segment;
  Kind kind_;
  int32_t offset_;
  Segment* segment_;
  Symbol* target_;
};

}  // namespace qkrn::assembler::bytes
