// Condition codes: the integer conditions of jumps, SETcc and CMOVcc, and the
// x87 conditions of FCMOVcc.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

// Sixteen primary conditions come first, then fourteen aliases that share the
// code of their primary.
class QKRN_EXPORT CC {
  static constexpr uint8_t kCodes[30] = {0,  1, 2, 3, 4, 5,  6,  7, 8, 9, 10, 11, 12, 13, 14,
                                         15, 2, 3, 4, 5, 10, 11, 6, 2, 3, 7,  14, 12, 13, 15};

 public:
  // Listed in order of code, so for these sixteen the ordinal equals the code.
  static const CC O, NO, B, AE, E, NE, BE, A, S, NS, P, NP, L, GE, LE, G;
  // Each has its own ordinal and name but encodes like its primary: C, NAE and B share code 2.
  static const CC C, NC, Z, NZ, PE, PO, NA, NAE, NB, NBE, NG, NGE, NL, NLE;
  static constexpr int COUNT = 30;

  constexpr int ordinal() const { return ordinal_; }
  // The 4-bit condition number of the x86 condition field.
  constexpr int code() const {
    constexpr uint8_t codes[COUNT] = {0,  1, 2, 3, 4, 5,  6,  7, 8, 9, 10, 11, 12, 13, 14,
                                      15, 2, 3, 4, 5, 10, 11, 6, 2, 3, 7,  14, 12, 13, 15};
    // Indexed by ordinal, not by code: Z is ordinal 18 and yields 4, the same as E.
    return codes[ordinal_];
  }
  constexpr std::string_view name() const {
    // Entries follow the ordinals of the constants below; moving one would rename a condition and
    // change what valueOf finds.
    constexpr std::string_view names[COUNT] = {"O",  "NO",  "B",  "AE",  "E",  "NE", "BE", "A",
                                               "S",  "NS",  "P",  "NP",  "L",  "GE", "LE", "G",
                                               "C",  "NC",  "Z",  "NZ",  "PE", "PO", "NA", "NAE",
                                               "NB", "NBE", "NG", "NGE", "NL", "NLE"};
    return names[ordinal_];
  }
  // The negated condition: always a primary constant.
  CC opposite() const;
  // Compares ordinals, so E == Z is false although both encode alike. Compare code() to ask
  // whether two conditions mean the same.
  constexpr bool operator==(const CC&) const = default;

  static std::span<const CC> values();
  // Matches the exact, case-sensitive spelling and throws std::invalid_argument when there is
  // none.
  static CC valueOf(std::string_view name);
  // Does not check the range: the ordinal must be from 0 to COUNT - 1, or code() and name() read
  // outside their tables.
  static constexpr CC fromOrdinal(int ordinal) { return CC(static_cast<uint8_t>(ordinal)); }

 private:
  constexpr explicit CC(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

// Unlike CC, this has no aliases and offers no condition code, only an ordinal and a name.
class QKRN_EXPORT FPUCC {
 public:
  // Each condition is followed by its negation: B is 0 and NB is 1.
  static const FPUCC B, NB, E, NE, BE, NBE, U, NU;
  static constexpr int COUNT = 8;

  constexpr int ordinal() const { return ordinal_; }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {"B", "NB", "E", "NE", "BE", "NBE", "U", "NU"};
    return names[ordinal_];
  }
  constexpr bool operator==(const FPUCC&) const = default;

  static std::span<const FPUCC> values();
  static FPUCC valueOf(std::string_view name);
  static constexpr FPUCC fromOrdinal(int ordinal) { return FPUCC(static_cast<uint8_t>(ordinal)); }

 private:
  constexpr explicit FPUCC(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

// The constants are defined after the class because a constexpr object of the class's own type
// needs the class to be complete.
inline constexpr CC CC::O{0};
inline constexpr CC CC::NO{1};
inline constexpr CC CC::B{2};
inline constexpr CC CC::AE{3};
inline constexpr CC CC::E{4};
inline constexpr CC CC::NE{5};
inline constexpr CC CC::BE{6};
inline constexpr CC CC::A{7};
inline constexpr CC CC::S{8};
inline constexpr CC CC::NS{9};
inline constexpr CC CC::P{10};
inline constexpr CC CC::NP{11};
inline constexpr CC CC::L{12};
inline constexpr CC CC::GE{13};
inline constexpr CC CC::LE{14};
inline constexpr CC CC::G{15};
// Aliases take the ordinals from 16 on. A new constant needs a matching entry in the code and name
// tables and a larger COUNT.
inline constexpr CC CC::C{16};
inline constexpr CC CC::NC{17};
inline constexpr CC CC::Z{18};
inline constexpr CC CC::NZ{19};
inline constexpr CC CC::PE{20};
inline constexpr CC CC::PO{21};
inline constexpr CC CC::NA{22};
inline constexpr CC CC::NAE{23};
inline constexpr CC CC::NB{24};
inline constexpr CC CC::NBE{25};
inline constexpr CC CC::NG{26};
inline constexpr CC CC::NGE{27};
inline constexpr CC CC::NL{28};
inline constexpr CC CC::NLE{29};

inline constexpr FPUCC FPUCC::B{0};
inline constexpr FPUCC FPUCC::NB{1};
inline constexpr FPUCC FPUCC::E{2};
inline constexpr FPUCC FPUCC::NE{3};
inline constexpr FPUCC FPUCC::BE{4};
inline constexpr FPUCC FPUCC::NBE{5};
inline constexpr FPUCC FPUCC::U{6};
inline constexpr FPUCC FPUCC::NU{7};

}  // namespace qkrn::assembler::md
