// The bytecode vocabulary passed between the opcode table, the walk, the
// constant-pool view, the prepass and the code generator: constant-pool tags,
// invocation kinds, field accesses, branch conditions and conversions. Each
// is a fixed enumeration; `values` answers a fresh copy in ordinal order and
// `valueOf` of an unknown name throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <string_view>

#include "assembler/md/CC.h"
#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::fe_jbc {

using be386::EnumNames;
using be386::TypeKind;

// Ordinal = the constant-pool tag byte; unassigned bytes are UNDEFINED_n.
enum class ConstantPoolTag : uint8_t {
  UNDEFINED_0,
  UTF8,
  UNDEFINED_2,
  INTEGER,
  FLOAT,
  LONG,
  DOUBLE,
  CLASS,
  STRING,
  FIELDREF,
  METHODREF,
  INTERFACE_METHODREF,
  NAME_AND_TYPE,
  UNDEFINED_13,
  UNDEFINED_14,
  METHOD_HANDLE,
  METHOD_TYPE,
  UNDEFINED_17,
  INVOKE_DYNAMIC
};
inline constexpr EnumNames<ConstantPoolTag, 19> kConstantPoolTagNames{
    {"UNDEFINED_0", "UTF8", "UNDEFINED_2", "INTEGER", "FLOAT", "LONG", "DOUBLE", "CLASS", "STRING",
     "FIELDREF", "METHODREF", "INTERFACE_METHODREF", "NAME_AND_TYPE", "UNDEFINED_13",
     "UNDEFINED_14", "METHOD_HANDLE", "METHOD_TYPE", "UNDEFINED_17", "INVOKE_DYNAMIC"}};

enum class InvokeKind : uint8_t { STATIC, VIRTUAL, INTERFACE, SPECIAL, DYNAMIC };
inline constexpr EnumNames<InvokeKind, 5> kInvokeKindNames{
    {"STATIC", "VIRTUAL", "INTERFACE", "SPECIAL", "DYNAMIC"}};

enum class FieldAccessKind : uint8_t { GETFIELD, PUTFIELD, GETSTATIC, PUTSTATIC };
inline constexpr EnumNames<FieldAccessKind, 4> kFieldAccessKindNames{
    {"GETFIELD", "PUTFIELD", "GETSTATIC", "PUTSTATIC"}};

constexpr bool isStatic(FieldAccessKind k) {
  return k == FieldAccessKind::GETSTATIC || k == FieldAccessKind::PUTSTATIC;
}
constexpr bool isPut(FieldAccessKind k) {
  return k == FieldAccessKind::PUTFIELD || k == FieldAccessKind::PUTSTATIC;
}

// In this order, which is not the order of the opcodes.
enum class BranchCondition : uint8_t { EQ, NE, GE, GT, LT, LE };
inline constexpr EnumNames<BranchCondition, 6> kBranchConditionNames{
    {"EQ", "NE", "GE", "GT", "LT", "LE"}};

// The assembler's condition under which a jump after the compare of the
// instruction's operands is taken exactly when the bytecode condition holds
// (signed conditions). Answers null only on the disabled-check path of a
// constant without a case, which the six constants never reach.
const qkrn::assembler::md::CC* toMachineCondition(BranchCondition c);

enum class ConversionOpcode : uint8_t {
  I2L,
  I2F,
  I2D,
  L2I,
  L2F,
  L2D,
  F2I,
  F2L,
  F2D,
  D2I,
  D2L,
  D2F,
  I2B,
  I2C,
  I2S
};
inline constexpr EnumNames<ConversionOpcode, 15> kConversionOpcodeNames{
    {"I2L", "I2F", "I2D", "L2I", "L2F", "L2D", "F2I", "F2L", "F2D", "D2I", "D2L", "D2F", "I2B",
     "I2C", "I2S"}};

TypeKind fromType(ConversionOpcode c);
TypeKind toType(ConversionOpcode c);
// Either type is FLOAT or DOUBLE (the from-type asked first).
bool involvesFloating(ConversionOpcode c);
// Either type is LONG or DOUBLE.
bool involvesWide(ConversionOpcode c);

constexpr std::string_view nameOf(ConstantPoolTag t) {
  return kConstantPoolTagNames.name(t);
}
constexpr std::string_view nameOf(InvokeKind k) {
  return kInvokeKindNames.name(k);
}
constexpr std::string_view nameOf(FieldAccessKind k) {
  return kFieldAccessKindNames.name(k);
}
constexpr std::string_view nameOf(BranchCondition c) {
  return kBranchConditionNames.name(c);
}
constexpr std::string_view nameOf(ConversionOpcode c) {
  return kConversionOpcodeNames.name(c);
}

}  // namespace qjit::fe_jbc
