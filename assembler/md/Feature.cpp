/*
 * Prints feature sets and finds features by name, scanning the full list in ordinal order and
 * throwing std::invalid_argument when nothing matches.
 */
#include "assembler/md/Feature.h"

#include <cstdio>
#include <stdexcept>

namespace qkrn::assembler::md {

std::string Feature::Set::toString() const {
  // Room for the eight hexadecimal digits of a 32-bit value and the terminator.
  char bits[16];
  std::snprintf(bits, sizeof bits, "%x", static_cast<uint32_t>(bitset_));
  return std::string("com.corvantis.vex.assembler.md.Feature$Set@") + bits;
}

std::span<const Feature> Feature::values() {
  static constexpr Feature all[] = {FPU,        AMD64, CMOV, I486, CMPXCHG8B,
                                    SHORTJUMPS, MMX,   SSE,  SSE2, SSE3};
  return all;
}

Feature Feature::valueOf(std::string_view name) {
  for (Feature f : values()) {
    if (f.name() == name) return f;
  }
  throw std::invalid_argument("No constant Feature." + std::string(name));
}

}  // namespace qkrn::assembler::md
