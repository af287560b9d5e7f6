/*
 * Operand text comes from whichever union member the kind tag marks as live; a null symbol prints
 * as "null".
 */
#include "assembler/md/Operand.h"

namespace qkrn::assembler::md {

std::string Operand::toString() const {
  switch (kind_) {
    case Kind::REGISTER:
      return std::string(register_.name());
    case Kind::ADDRMODE:
      return addrMode_.toString();
    case Kind::NUMBER:
      return Immediate::toString(number_);
    case Kind::CC:
      return std::string(cc_.name());
    case Kind::SYMBOL:
      return symbol_ ? symbol_->toString() : "null";
    case Kind::FPUREGISTER:
      return std::string(fpuRegister_.name());
    case Kind::FPUCC:
      return std::string(fpucc_.name());
  }
  // Reached only if kind_ holds no enumerator, as the switch covers all seven.
  return {};
}

}  // namespace qkrn::assembler::md
