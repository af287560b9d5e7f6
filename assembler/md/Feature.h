// CPU features an emitter may rely on, and sets of them. The caller names the
// features; nothing here detects them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

// Names ten CPU features and packs choices of them into a 32-bit set. Each feature is a one-byte
// ordinal, and Set uses that ordinal as a bit position, so testing for a feature is a single mask.
// The ordinals also index the name table, which ties the order of the constants to the order of
// the names.
class QKRN_EXPORT Feature {
 public:
  static const Feature FPU;
  static const Feature AMD64;
  static const Feature CMOV;
  static const Feature I486;
  static const Feature CMPXCHG8B;
  static const Feature SHORTJUMPS;
  static const Feature MMX;
  static const Feature SSE;
  static const Feature SSE2;
  static const Feature SSE3;

  static constexpr int COUNT = 10;
  static_assert(COUNT <= 32,
                "number of Features is too large to implement Feature.Set as integer bit vector");

  // A set of features, one bit per feature numbered by its ordinal.
  class QKRN_EXPORT Set {
   public:
    constexpr Set() = default;
    static constexpr Set of(std::initializer_list<Feature> features) {
      Set set;
      // Duplicates do no harm because the bits are joined with OR. CMOV and SSE2 give 0x4 | 0x100
      // = 0x104.
      for (Feature f : features) set.bitset_ |= mask(f);
      return set;
    }
    // Sets all 32 bits, not just the ten in use, so it contains every feature but differs from a
    // set built with of() from all ten, which is 0x3FF.
    static constexpr Set all() { return Set(-1); }
    static constexpr Set empty() { return Set(0); }
    static constexpr int32_t mask(Feature f) {
      // The shift is done unsigned so that bit 31 would be well defined too.
      return static_cast<int32_t>(uint32_t{1} << f.ordinal());
    }
    constexpr bool contains(Feature f) const { return (bitset_ & mask(f)) != 0; }
    constexpr int32_t bitset() const { return bitset_; }
    constexpr bool operator==(const Set&) const = default;
    // The qualified class name, "@" and the bits in lower-case hexadecimal.
    std::string toString() const;

   private:
    constexpr explicit Set(int32_t bits) : bitset_(bits) {}
    int32_t bitset_ = 0;
  };

  constexpr int ordinal() const { return ordinal_; }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {"FPU",        "AMD64", "CMOV", "I486", "CMPXCHG8B",
                                               "SHORTJUMPS", "MMX",   "SSE",  "SSE2", "SSE3"};
    return names[ordinal_];
  }
  constexpr bool operator==(const Feature&) const = default;

  static std::span<const Feature> values();
  static Feature valueOf(std::string_view name);

 private:
  constexpr explicit Feature(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

inline constexpr Feature Feature::FPU{0};
inline constexpr Feature Feature::AMD64{1};
inline constexpr Feature Feature::CMOV{2};
inline constexpr Feature Feature::I486{3};
inline constexpr Feature Feature::CMPXCHG8B{4};
inline constexpr Feature Feature::SHORTJUMPS{5};
inline constexpr Feature Feature::MMX{6};
inline constexpr Feature Feature::SSE{7};
inline constexpr Feature Feature::SSE2{8};
inline constexpr Feature Feature::SSE3{9};

}  // namespace qkrn::assembler::md
