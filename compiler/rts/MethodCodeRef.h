// A method's bytecode view for the code generator: the code bytes, the stack
// and local limits and the exception table, read from the Code attribute that
// the class-file reader parsed. A native or replaceable method has no view of
// its own code (no bytes, limits 0, no handlers).
//
// `BaselineCodeGen` is the code generator of the method's class as the view
// reads it: the Code attribute of a method's parsed record, the operand value
// of a class constant and the operand code of the instruction being
// generated. The built-in tier's code generator (`compiler/baseline`), which
// owns the class's bridge, answers from the class file and its constant-pool
// context; tests implement it over their own class readers.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/rts/ReferenceValues.h"

namespace qjit::fe {
class JMethod;
}

namespace qjit::u {
struct ExceptionTableEntry;
struct ParsedCode;
}  // namespace qjit::u

namespace qjit::rts {

// The code generator of one class.
class BaselineCodeGen {
 public:
  virtual ~BaselineCodeGen() = default;
  // The operand code of the instruction being generated.
  virtual int32_t currentCode() const = 0;
  // The Code attribute of the method's parsed record, or null.
  virtual const u::ParsedCode* codeAttribute(fe::JMethod* method) = 0;
  // The class constant at the index, as an operand value.
  virtual OperandValue* constantValue(int32_t index) = 0;
};

class MethodCodeRef final : public be386::MethodCode {
 public:
  // The view of `method`; `codeGen` is the code generator of the method's
  // class (none is an assertion failure, unless the method is native or
  // replaceable). The attribute's code array must hold the code length and
  // its exception array the table length (assertion failures otherwise).
  MethodCodeRef(fe::JMethod* method, BaselineCodeGen* codeGen);

  std::span<const uint8_t> code() const override;
  int32_t codeLength() const override;
  int32_t maxStack() const override;
  int32_t maxLocals() const override;
  int32_t handlerCount() const override;
  int32_t handlerStart(int32_t i) const override;
  int32_t handlerEnd(int32_t i) const override;
  int32_t handlerPc(int32_t i) const override;
  int32_t handlerCatchIndex(int32_t i) const override;
  // Null for a handler that catches everything, else the code generator's
  // operand value of the class constant.
  OperandValue* handlerCatchType(int32_t i) const;
  // Whether the view holds a Code attribute.
  bool hasCode() const { return code_ != nullptr; }

  // The low 16 bits of a value as an unsigned number.
  static int32_t u16(int32_t v) { return v & 0xFFFF; }

 private:
  const u::ExceptionTableEntry& entry(int32_t i) const;

  const u::ParsedCode* code_ = nullptr;
  BaselineCodeGen* codeGen_ = nullptr;
};

}  // namespace qjit::rts
