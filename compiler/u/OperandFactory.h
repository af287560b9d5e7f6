// Operand values that the driver's modules hand to the built-in baseline code
// generator: the count of variable arguments of a runtime call, and the 32-bit
// type-descriptor index of a class, which names the class's type-descriptor
// symbol (the back end's object standing for the class).
//
// Seam: `CodeGenOperand` stands for the code generator's operand interface
// until code generation brings its own (the assembler's argument interface).
#pragma once

#include <cstdint>
#include <string>

namespace qjit::fe {
class IRObject;
class JClass;
}  // namespace qjit::fe

namespace qjit::u {

// The code generator's operand interface form: an immutable value with a text.
class CodeGenOperand {
 public:
  virtual std::string toString() const = 0;

 protected:
  ~CodeGenOperand() = default;
};

// n further argument words of the callee that lie on the operand stack above
// the explicit arguments of a runtime call.
class VarArgCount final : public CodeGenOperand {
 public:
  explicit VarArgCount(int32_t count) noexcept : count_(count) {}
  int32_t count() const noexcept { return count_; }
  // "varargs<" count ">"
  std::string toString() const override;

 private:
  int32_t count_;
};

// The 32-bit type-descriptor index of a class; a type-index fixup on the
// class's type-descriptor symbol fills it in when the code is written.
class TDIndexSymbol final : public CodeGenOperand {
 public:
  TDIndexSymbol(fe::JClass* cls, fe::IRObject* symbol) noexcept : class_(cls), symbol_(symbol) {}
  fe::JClass* typeClass() const noexcept { return class_; }
  fe::IRObject* symbol() const noexcept { return symbol_; }
  // "TDIndex32(" symbol name ")"
  std::string toString() const override;

 private:
  fe::JClass* class_;
  fe::IRObject* symbol_;
};

struct OperandFactory {
  // A new count value in the request's memory.
  static const CodeGenOperand* varargsCount(int32_t count);
  // A new index operand of the class in the request's memory; the class must
  // be given.
  static const CodeGenOperand* tdIndex32(fe::JClass* cls);
};

}  // namespace qjit::u
