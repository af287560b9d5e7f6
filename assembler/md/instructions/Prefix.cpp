/*
 * Lists the x86 prefixes and finds one by its exact name, throwing when nothing matches.
 */
#include "assembler/md/instructions/Prefix.h"

#include <stdexcept>
#include <string>

namespace qkrn::assembler::md::instructions {

std::span<const Prefix> Prefix::values() {
  // Static storage keeps the returned span valid; the order follows the ordinals.
  static constexpr Prefix all[] = {
      LOCK, REPNZ, REPNE, REP, REPZ,    REPE,     CS,           DS,
      ES,   SS,    FS,    GS,  OP_SIZE, ADR_SIZE, BRANCH_TAKEN, BRANCH_NOT_TAKEN};
  return all;
}

Prefix Prefix::valueOf(std::string_view name) {
  for (Prefix p : values()) {
    if (p.name() == name) return p;
  }
  throw std::invalid_argument("No constant Prefix." + std::string(name));
}

}  // namespace qkrn::assembler::md::instructions
