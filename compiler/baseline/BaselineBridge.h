// The bridge between the baseline tier's operand records and the reference
// values: compiler objects are wrapped into their references (through the
// reference cache of the class being compiled) and references given as
// operands are unwrapped into compiler objects. Each baseline code generator
// owns one bridge.
//
// The bridge is the built-in generator's constant-pool context of the
// driver's `AbstractBaseline` layer: the tier's context (`CPImplContext`)
// extends it and answers the context's seven entry operations.
#pragma once

#include <cstdint>

#include "compiler/baseline/AbstractBaseline.h"
#include "compiler/rts/MethodCodeRef.h"
#include "compiler/rts/ReferenceValues.h"

namespace qjit::fe {
class IREntity;
class JMember;
class JType;
}  // namespace qjit::fe

namespace qjit::rts {

// An operand of the baseline tier: its operand code, its reference value and
// the tier's flag byte, copied unchanged.
struct BaselineOperand {
  int32_t code = 0;
  CompilerObjectRef* value = nullptr;
  uint8_t flag = 0;
};

class BaselineBridge : public baseline::BaselineCPContext {
 public:
  // `codeGen` created the bridge and owns it; it is set once.
  explicit BaselineBridge(BaselineCodeGen& codeGen) noexcept : codeGen_(codeGen) {}
  BaselineBridge(const BaselineBridge&) = delete;
  BaselineBridge& operator=(const BaselineBridge&) = delete;

  BaselineCodeGen& codeGen() const noexcept { return codeGen_; }

  static BaselineOperand newOperand(int32_t code, uint8_t flag, CompilerObjectRef* value) {
    return BaselineOperand{code, value, flag};
  }
  // The reference of `object`; the first argument is not used.
  static CompilerObjectRef* wrap(const void* ignored, fe::IREntity* object);
  // The operand with another code: `op`'s code must be the code generator's
  // current code (an assertion).
  BaselineOperand withCode(int32_t code, const BaselineOperand& op) const;
  // A type's TypeRef, a field's FieldRef, a method's MethodRef; any other
  // object is a cast failure.
  static CompilerObjectRef* wrapObject(fe::IREntity* object);
  // The operand's kind minus one: 0, 1 or 2.
  static uint8_t kindByte(const OperandValue& value);
  // The type inside the operand's TypeRef (its kind must not be 2, an
  // assertion); another reference is a cast failure.
  static fe::JType* unwrapType(const OperandValue& value);
  // The field or method inside the operand's FieldRef or MethodRef (its kind
  // must be 1, an assertion); another reference is a cast failure.
  static fe::JMember* unwrapMember(const OperandValue& value);

 private:
  BaselineCodeGen& codeGen_;
};

}  // namespace qjit::rts
