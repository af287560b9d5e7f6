// Operand widths: the size of a register, a memory access or an immediate.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/errorhandling/Assert.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler {

class QKRN_EXPORT Width {
 public:
  static const Width ZERO;
  static const Width BYTE;
  static const Width WORD;
  static const Width DWORD;
  static const Width QWORD;
  static const Width OWORD;
  static const Width TWORD;
  static const Width ADDRESS_WIDE;
  static const Width NO_WIDTH;

  static constexpr int COUNT = 9;

  constexpr int ordinal() const { return ordinal_; }

  // The byte count; ADDRESS_WIDE and NO_WIDTH have none.
  constexpr int nbytes() const {
    QKRN_DEBUG_ASSERT(ordinal_ < 7);
    return rawBytes();
  }
  constexpr bool lessThan(Width w) const { return rawBytes() < w.rawBytes(); }
  constexpr bool greaterThan(Width w) const { return w.rawBytes() < rawBytes(); }
  // The widths that share the 16/32/64-bit opcode of an instruction.
  constexpr bool is248() const {
    return ordinal_ == 2 || ordinal_ == 3 || ordinal_ == 4 || ordinal_ == 7;
  }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {"ZERO",  "BYTE",  "WORD",         "DWORD",   "QWORD",
                                               "OWORD", "TWORD", "ADDRESS_WIDE", "NO_WIDTH"};
    return names[ordinal_];
  }
  constexpr bool operator==(const Width&) const = default;

  static std::span<const Width> values();
  // Throws std::invalid_argument for an unknown name.
  static Width valueOf(std::string_view name);

 private:
  constexpr explicit Width(uint8_t ordinal) : ordinal_(ordinal) {}
  // ZERO 0, BYTE 1, WORD 2, DWORD 4, QWORD 8, OWORD 16, TWORD 10, then the
  // markers -1 and -2.
  constexpr int rawBytes() const {
    switch (ordinal_) {
      case 0:
        return 0;
      case 1:
        return 1;
      case 2:
        return 2;
      case 3:
        return 4;
      case 4:
        return 8;
      case 5:
        return 16;
      case 6:
        return 10;
      case 7:
        return -1;
      default:
        return -2;
    }
  }

  uint8_t ordinal_;
};

inline constexpr Width Width::ZERO{0};
inline constexpr Width Width::BYTE{1};
inline constexpr Width Width::WORD{2};
inline constexpr Width Width::DWORD{3};
inline constexpr Width Width::QWORD{4};
inline constexpr Width Width::OWORD{5};
inline constexpr Width Width::TWORD{6};
inline constexpr Width Width::ADDRESS_WIDE{7};
inline constexpr Width Width::NO_WIDTH{8};

}  // namespace qkrn::assembler
