/*
 * Lists the nine argument kinds in ordinal order and finds one by scanning that list for its name.
 */
#include "assembler/md/instructions/ArgumentKind.h"

#include <stdexcept>
#include <string>

namespace qkrn::assembler::md::instructions {

std::span<const ArgumentKind> ArgumentKind::values() {
  static constexpr ArgumentKind all[] = {AK_Register,    AK_Memory, AK_AddrMode,
                                         AK_Immediate,   AK_CC,     AK_Symbol,
                                         AK_FPURegister, AK_FPUCC,  AK_XMM};
  return all;
}

// The name includes the prefix: "AK_CC" is found, while "CC" throws std::invalid_argument.
ArgumentKind ArgumentKind::valueOf(std::string_view name) {
  for (ArgumentKind k : values()) {
    if (k.name() == name) return k;
  }
  throw std::invalid_argument("No constant ArgumentKind." + std::string(name));
}

}  // namespace qkrn::assembler::md::instructions
