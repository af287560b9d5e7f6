// An explicit argument of a runtime call: a general register, an immediate
// integer (`IntArgument`), a type index (`TDIndexSymbol`), a call target or
// assembler symbol (passed as its address), a memory operand, or a count of
// further arguments on the operand stack (`VarArgCount`: the argument is the
// address of the operand-stack top, where the counted 64-bit slots lie, and
// the call removes them).
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "assembler/Symbol.h"
#include "assembler/md/AddrMode.h"
#include "assembler/md/Register.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/u/OperandFactory.h"

namespace qjit::be386 {

class RuntimeCallOperand {
 public:
  using GPR = qkrn::assembler::md::GPR;
  using AddrMode = qkrn::assembler::md::AddrMode;
  using Value = std::variant<GPR, std::shared_ptr<const IntArgument>, TDIndexSymbol,
                             const CallTarget*, qkrn::assembler::Symbol*, AddrMode, u::VarArgCount>;

  RuntimeCallOperand(GPR reg) : value_(reg) {}  // NOLINT: operands convert implicitly
  RuntimeCallOperand(std::shared_ptr<const IntArgument> v) : value_(std::move(v)) {}  // NOLINT
  RuntimeCallOperand(TDIndexSymbol s) : value_(s) {}                                  // NOLINT
  RuntimeCallOperand(const CallTarget* t) : value_(t) {}                              // NOLINT
  RuntimeCallOperand(qkrn::assembler::Symbol* s) : value_(s) {}                       // NOLINT
  RuntimeCallOperand(const AddrMode& a) : value_(a) {}                                // NOLINT
  RuntimeCallOperand(u::VarArgCount n) : value_(n) {}                                 // NOLINT

  const Value& value() const { return value_; }
  std::string toString() const;
  bool operator==(const RuntimeCallOperand& o) const { return toString() == o.toString(); }

 private:
  Value value_;
};

}  // namespace qjit::be386
