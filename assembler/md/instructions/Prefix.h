// The x86 instruction prefixes and their bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

// A prefix is only an ordinal, from which the byte and the name are looked up. The constants, both
// arrays and the list in values() must therefore keep the same order.
class QKRN_EXPORT Prefix {
 public:
  static const Prefix LOCK, REPNZ, REPNE, REP, REPZ, REPE, CS, DS, ES, SS, FS, GS, OP_SIZE,
      ADR_SIZE, BRANCH_TAKEN, BRANCH_NOT_TAKEN;
  static constexpr int COUNT = 16;

  constexpr int ordinal() const { return ordinal_; }
  // The prefix byte.
  constexpr int code() const {
    // Bytes repeat, so a byte does not identify a prefix: the branch hints reuse 0x3E of DS and
    // 0x2E of CS.
    constexpr uint8_t codes[COUNT] = {0xF0, 0xF2, 0xF2, 0xF3, 0xF3, 0xF3, 0x2E, 0x3E,
                                      0x26, 0x36, 0x64, 0x65, 0x66, 0x67, 0x3E, 0x2E};
    return codes[ordinal_];
  }
  // Covers CS to GS. The branch hints return false despite sharing bytes with DS and CS.
  constexpr bool isSegmentOverride() const { return ordinal_ >= 6 && ordinal_ <= 11; }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {
        "LOCK", "REPNZ", "REPNE", "REP", "REPZ",    "REPE",     "CS",           "DS",
        "ES",   "SS",    "FS",    "GS",  "OP_SIZE", "ADR_SIZE", "BRANCH_TAKEN", "BRANCH_NOT_TAKEN"};
    return names[ordinal_];
  }
  // Compares ordinals, so REP and REPE differ although both encode as 0xF3.
  constexpr bool operator==(const Prefix&) const = default;

  static std::span<const Prefix> values();
  static Prefix valueOf(std::string_view name);
  // The ordinal must lie between 0 and 15, as it later indexes the arrays.
  static constexpr Prefix fromOrdinal(int ordinal) { return Prefix(static_cast<uint8_t>(ordinal)); }

 private:
  constexpr explicit Prefix(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

// Defined outside the class because Prefix is still incomplete within its own body.
inline constexpr Prefix Prefix::LOCK{0};
inline constexpr Prefix Prefix::REPNZ{1};
inline constexpr Prefix Prefix::REPNE{2};
inline constexpr Prefix Prefix::REP{3};
inline constexpr Prefix Prefix::REPZ{4};
inline constexpr Prefix Prefix::REPE{5};
inline constexpr Prefix Prefix::CS{6};
inline constexpr Prefix Prefix::DS{7};
inline constexpr Prefix Prefix::ES{8};
inline constexpr Prefix Prefix::SS{9};
inline constexpr Prefix Prefix::FS{10};
inline constexpr Prefix Prefix::GS{11};
inline constexpr Prefix Prefix::OP_SIZE{12};
inline constexpr Prefix Prefix::ADR_SIZE{13};
inline constexpr Prefix Prefix::BRANCH_TAKEN{14};
inline constexpr Prefix Prefix::BRANCH_NOT_TAKEN{15};

}  // namespace qkrn::assembler::md::instructions
