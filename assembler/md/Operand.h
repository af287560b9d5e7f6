// One operand of an instruction, of any kind: a register of any family, a
// memory or register-direct operand, a number value, a condition, a symbol,
// an x87 register or an x87 condition. Trivially copyable.
#pragma once

#include <cstdint>
#include <string>

#include "assembler/Symbol.h"
#include "assembler/md/AddrMode.h"
#include "assembler/md/CC.h"
#include "assembler/md/Immediate.h"
#include "assembler/md/Register.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

class QKRN_EXPORT Operand {
 public:
  enum class Kind : uint8_t { REGISTER, ADDRMODE, NUMBER, CC, SYMBOL, FPUREGISTER, FPUCC };

  Operand(Register r) : kind_(Kind::REGISTER), register_(r) {}
  Operand(const AddrMode& a) : kind_(Kind::ADDRMODE), addrMode_(a) {}
  Operand(const Number& n) : kind_(Kind::NUMBER), number_(n) {}
  // An int stands for the number value holding that 32-bit integer.
  Operand(int32_t v) : kind_(Kind::NUMBER), number_(v) {}
  Operand(int64_t v) : kind_(Kind::NUMBER), number_(v) {}
  Operand(CC cc) : kind_(Kind::CC), cc_(cc) {}
  Operand(Symbol* s) : kind_(Kind::SYMBOL), symbol_(s) {}
  Operand(FPURegister r) : kind_(Kind::FPUREGISTER), fpuRegister_(r) {}
  Operand(FPUCC cc) : kind_(Kind::FPUCC), fpucc_(cc) {}

  Kind kind() const { return kind_; }
  bool isRegister() const { return kind_ == Kind::REGISTER; }
  bool isAddrMode() const { return kind_ == Kind::ADDRMODE; }
  bool isNumber() const { return kind_ == Kind::NUMBER; }
  bool isCC() const { return kind_ == Kind::CC; }
  bool isSymbol() const { return kind_ == Kind::SYMBOL; }
  bool isFPURegister() const { return kind_ == Kind::FPUREGISTER; }
  bool isFPUCC() const { return kind_ == Kind::FPUCC; }

  // Accessors of the held value; the kind must match.
  Register reg() const { return register_; }
  const AddrMode& addrMode() const { return addrMode_; }
  const Number& number() const { return number_; }
  CC cc() const { return cc_; }
  Symbol* symbol() const { return symbol_; }
  FPURegister fpuRegister() const { return fpuRegister_; }
  FPUCC fpucc() const { return fpucc_; }

  // The text form listings and messages use.
  std::string toString() const;

 private:
  Kind kind_;
  union {
    Register register_;
    AddrMode addrMode_;
    Number number_;
    CC cc_;
    Symbol* symbol_;
    FPURegister fpuRegister_;
    FPUCC fpucc_;
  };
};

}  // namespace qkrn::assembler::md
