// The code generator's vocabulary that the bytecode model shares: value
// types (`TypeKind`), arithmetic codes (`ArithmeticOp`), call kinds
// (`CallKind`) and the states of a resolved constant-pool reference
// (`MethodRefState`). Enumerations are constant tables: `values` answers a
// fresh copy in ordinal order, `valueOf` of an unknown name throws
// std::invalid_argument.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

// Names and values of one enumeration whose constants are 0..N-1.
template <class E, size_t N>
struct EnumNames {
  std::array<std::string_view, N> names;

  constexpr std::string_view name(E e) const { return names.at(static_cast<size_t>(e)); }
  std::vector<E> values() const {
    std::vector<E> out;
    out.reserve(N);
    for (size_t i = 0; i < N; ++i) out.push_back(static_cast<E>(i));
    return out;
  }
  E valueOf(std::string_view name) const {
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == name) return static_cast<E>(i);
    }
    throw std::invalid_argument("No enum constant " + std::string(name));
  }
};

enum class TypeKind : int8_t {
  VOID,
  BOOLEAN,
  BYTE,
  SHORT,
  CHAR,
  INT,
  LONG,
  FLOAT,
  DOUBLE,
  CLASS,
  INTERFACE,
  ARRAY
};

inline constexpr EnumNames<TypeKind, 12> kTypeKindNames{{"VOID", "BOOLEAN", "BYTE", "SHORT", "CHAR",
                                                         "INT", "LONG", "FLOAT", "DOUBLE", "CLASS",
                                                         "INTERFACE", "ARRAY"}};

constexpr std::string_view nameOf(TypeKind k) {
  return kTypeKindNames.name(k);
}
constexpr bool isFloating(TypeKind k) {
  return k == TypeKind::FLOAT || k == TypeKind::DOUBLE;
}
constexpr bool isWide(TypeKind k) {
  return k == TypeKind::LONG || k == TypeKind::DOUBLE;
}
// The kind of a field or method descriptor character ('V' is VOID), or none.
constexpr std::optional<TypeKind> kindOfDescriptorChar(char c) {
  switch (c) {
    case 'B':
      return TypeKind::BYTE;
    case 'C':
      return TypeKind::CHAR;
    case 'D':
      return TypeKind::DOUBLE;
    case 'F':
      return TypeKind::FLOAT;
    case 'I':
      return TypeKind::INT;
    case 'J':
      return TypeKind::LONG;
    case 'L':
      return TypeKind::CLASS;
    case 'S':
      return TypeKind::SHORT;
    case 'V':
      return TypeKind::VOID;
    case 'Z':
      return TypeKind::BOOLEAN;
    case '[':
      return TypeKind::ARRAY;
    default:
      return std::nullopt;
  }
}
// Operand-stack slots of a value: 2 for LONG and DOUBLE, else 1 (VOID too).
constexpr int32_t slots(TypeKind k) {
  return isWide(k) ? 2 : 1;
}
constexpr bool isReference(TypeKind k) {
  return k == TypeKind::CLASS || k == TypeKind::ARRAY || k == TypeKind::INTERFACE;
}
constexpr bool isPrimitive(TypeKind k) {
  return !isReference(k);
}
constexpr bool isIntegral(TypeKind k) {
  return k == TypeKind::BOOLEAN || k == TypeKind::BYTE || k == TypeKind::SHORT ||
         k == TypeKind::CHAR || k == TypeKind::INT || k == TypeKind::LONG;
}
// log2 of the value's size in bytes; references take the pointer shift of
// the architecture. VOID has no size: "should not reach here".
int32_t sizeShift(TypeKind k, u::Architecture cpu);
inline int32_t size(TypeKind k, u::Architecture cpu) {
  return 1 << sizeShift(k, cpu);
}
// The kind of a machine word: INT on X86, LONG on AMD64.
constexpr TypeKind wordKind(u::Architecture cpu) {
  return cpu == u::Architecture::X86 ? TypeKind::INT : TypeKind::LONG;
}

// Arithmetic and compare operations, plain int constants 1..15.
struct ArithmeticOp {
  static constexpr int32_t ADD = 1, SUB = 2, NEG = 3, MUL = 4, DIV = 5, REM = 6, SHL = 7, SHR = 8,
                           USHR = 9, AND = 10, OR = 11, XOR = 12, CMP = 13, LCMP = CMP, CMPL = 14,
                           CMPG = 15;
  // A fresh copy of {1, ..., 15}.
  static std::vector<int32_t> values() {
    std::vector<int32_t> v;
    for (int32_t i = ADD; i <= CMPG; ++i) v.push_back(i);
    return v;
  }
};

enum class CallKind : int8_t {
  NORMAL,
  INTRINSIC_CALL,
  INTRINSIC_WITH_BODY_CALL,
  INDIRECT_CALL,
  INDIRECT_CALL_TO_MANAGED,
  CALL_TO_MANAGED,
  UNCHECKED_CALL,
  UNCHECKED_NEW
};

inline constexpr EnumNames<CallKind, 8> kCallKindNames{
    {"NORMAL", "INTRINSIC_CALL", "INTRINSIC_WITH_BODY_CALL", "INDIRECT_CALL",
     "INDIRECT_CALL_TO_MANAGED", "CALL_TO_MANAGED", "UNCHECKED_CALL", "UNCHECKED_NEW"}};

constexpr std::string_view nameOf(CallKind k) {
  return kCallKindNames.name(k);
}

// States a resolved constant-pool reference reports: resolved at compile
// time, failed with a linkage error, or linked at run time through the link
// cache of a class the compiler knows only by name.
struct MethodRefState {
  static constexpr int32_t RESOLVED = 1;
  static constexpr int32_t FAILED = 2;
  static constexpr int32_t LINKED_AT_RUN_TIME = 3;
};

}  // namespace qjit::be386
