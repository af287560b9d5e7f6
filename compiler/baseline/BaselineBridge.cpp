/*
 * Converts between compiler objects (types, fields, methods) and the reference values that
 * baseline operands carry. Wrapping picks the reference by the object's dynamic type, and
 * unwrapping casts back and returns the object inside. Assertions on operand kinds can be switched
 * off, but the casts are always checked.
 */
#include "compiler/baseline/BaselineBridge.h"

#include "compiler/base/CompilerError.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/rts/RTSConstants.h"

namespace qjit::rts {

namespace {

// An assertion of the bridge; off only while a test has turned the
// assertion-only checks off.
void check(bool condition) {
  if (!condition && fe_jbc::ModelChecks::assertionChecks()) u::Assert::failBare();
}

}  // namespace

CompilerObjectRef* BaselineBridge::wrap(const void*, fe::IREntity* object) {
  return wrapObject(object);
}

BaselineOperand BaselineBridge::withCode(int32_t code, const BaselineOperand& op) const {
  check(op.code == codeGen_.currentCode());
  return BaselineOperand{code, op.value, op.flag};
}

CompilerObjectRef* BaselineBridge::wrapObject(fe::IREntity* object) {
  // A null object fails all three casts and ends in the cast failure, just like an object of
  // another type.
  if (auto* type = dynamic_cast<fe::JType*>(object)) return RTSConstants::typeRefOf(type);
  if (auto* field = dynamic_cast<fe::JVarMember*>(object)) return RTSConstants::fieldRefOf(field);
  auto* method = dynamic_cast<fe::JMethod*>(object);
  if (method == nullptr) u::Traps::classCast("JMethod");
  return RTSConstants::methodRefOf(method);
}

uint8_t BaselineBridge::kindByte(const OperandValue& value) {
  return static_cast<uint8_t>(value.kind() - 1);
}

fe::JType* BaselineBridge::unwrapType(const OperandValue& value) {
  check(value.kind() != 2);
  // This cast still catches a wrong or null reference when the assertion above is disabled.
  auto* type = dynamic_cast<TypeRef*>(value.value());
  if (type == nullptr) u::Traps::classCast("TypeRef");
  return type->type();
}

fe::JMember* BaselineBridge::unwrapMember(const OperandValue& value) {
  check(value.kind() == 1);
  CompilerObjectRef* r = value.value();
  // Fields are tried first, so only the method cast needs a failure path.
  if (auto* field = dynamic_cast<FieldRef*>(r)) return field->field();
  auto* method = dynamic_cast<MethodRef*>(r);
  if (method == nullptr) u::Traps::classCast("MethodRef");
  return method->method();
}

}  // namespace qjit::rts
