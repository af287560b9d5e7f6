// What the compiler needs to know of each of the 162 intrinsic operations
// (`be386::Intrinsic`, whose calls the code generator replaces by inline
// code): the kind of value it moves or yields, how many of its trailing
// arguments must be literal constants, and for the four unsigned divisions
// which result (quotient or remainder) and which operand width they stand
// for. The records are a constant table in ordinal order; the bytecode
// prepass sizes its ring of recent literals from it and the expander reads
// the value types and arithmetic codes.
//
// A method's constant is found through its classification code
// (`KnownNames::classifyMethod`, mapped by `rts::CoreEnumIds`); there is no
// lookup by name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/Intrinsic.h"
#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::known {

struct IntrinsicRecord {
  static constexpr int8_t kNoType = -1;
  int8_t valueType = kNoType;  // a be386::TypeKind, or kNoType
  int8_t literalArgCount = 0;  // 0 to 3
  int8_t arithOp = 0;          // 1 quotient, 2 remainder, 0 none
  int8_t arithWidth = 0;       // 1 32-bit, 2 64-bit, 0 none
};

namespace detail {

using be386::Intrinsic;
using be386::TypeKind;

constexpr int32_t kIntrinsicCount = 162;

constexpr int8_t kind(TypeKind k) {
  return static_cast<int8_t>(k);
}

// Fills ordinals [from, from + n) with the value types of `kinds` and the
// literal-argument count `literals`.
template <size_t N>
constexpr void typedRun(std::array<IntrinsicRecord, kIntrinsicCount>& t, int from,
                        const std::array<TypeKind, N>& kinds, int8_t literals = 0) {
  int i = from;
  for (TypeKind k : kinds) {
    t[static_cast<size_t>(i)].valueType = kind(k);
    t[static_cast<size_t>(i)].literalArgCount = literals;
    ++i;
  }
}

constexpr std::array<IntrinsicRecord, kIntrinsicCount> buildIntrinsicRecords() {
  using enum TypeKind;
  std::array<IntrinsicRecord, kIntrinsicCount> t{};
  // The Address_ and FieldAccess_ families run Boolean, Byte, Short, Char,
  // Int, Long, Float, Double; the ArrayAccessHelper_ and FieldAccessHelper_
  // families Byte, Short, Char, Int, Long, Boolean, Float, Double.
  const std::array<TypeKind, 8> zbscijfd = {BOOLEAN, BYTE, SHORT, CHAR, INT, LONG, FLOAT, DOUBLE};
  const std::array<TypeKind, 8> bscijzfd = {BYTE, SHORT, CHAR, INT, LONG, BOOLEAN, FLOAT, DOUBLE};
  t[0].literalArgCount = 1;   // BString_bstr
  t[1].literalArgCount = 1;   // UString_ustr
  t[2].literalArgCount = 2;   // StackAlloc_rawAlloc
  t[35].literalArgCount = 3;  // CodeAddrIntrinsics_getMethodAddr
  t[58].literalArgCount = 1;  // BuiltInClasses_getBuiltInTypeDesc
  typedRun(t, 3, zbscijfd);   // Address_get*
  typedRun(t, 11, zbscijfd);  // Address_put*
  // VarArgsBuilder_arg_B, S, I, J, C, Z, F, D, Object: Z travels as a byte.
  typedRun(t, 26,
           std::array<TypeKind, 9>{BYTE, SHORT, INT, LONG, CHAR, BYTE, FLOAT, DOUBLE, CLASS});
  t[36] = {IntrinsicRecord::kNoType, 0, 1, 1};                 // UInt32_div
  t[37] = {IntrinsicRecord::kNoType, 0, 2, 1};                 // UInt32_mod
  typedRun(t, 39, zbscijfd, 2);                                // FieldAccess_get*
  t[47] = {kind(CLASS), 2, 0, 0};                              // FieldAccess_getObject
  typedRun(t, 48, zbscijfd, 2);                                // FieldAccess_set*
  t[56] = {kind(CLASS), 2, 0, 0};                              // FieldAccess_setObject
  typedRun(t, 60, bscijzfd);                                   // ArrayAccessHelper_get*
  typedRun(t, 68, bscijzfd);                                   // ArrayAccessHelper_set*
  typedRun(t, 78, std::array<TypeKind, 2>{BOOLEAN, BOOLEAN});  // UInt32_lss, UInt32_leq
  t[80] = {IntrinsicRecord::kNoType, 0, 1, 2};                 // UInt64_div
  t[81] = {IntrinsicRecord::kNoType, 0, 2, 2};                 // UInt64_mod
  typedRun(t, 82, std::array<TypeKind, 2>{BOOLEAN, BOOLEAN});  // UInt64_lss, UInt64_leq
  typedRun(t, 88, zbscijfd);                                   // Address_get*Volatile
  typedRun(t, 96, zbscijfd);                                   // Address_put*Volatile
  typedRun(t, 109, bscijzfd);                                  // FieldAccessHelper_get*
  typedRun(t, 117, bscijzfd);                                  // FieldAccessHelper_set*
  typedRun(t, 125, bscijzfd);                                  // FieldAccessHelper_get*Volatile
  typedRun(t, 133, bscijzfd);                                  // FieldAccessHelper_set*Volatile
  for (int i = 141; i <= 156; ++i) t[static_cast<size_t>(i)].valueType = kind(DOUBLE);
  t[157].valueType = kind(FLOAT);  // Math_fabs
  return t;
}

}  // namespace detail

struct Intrinsics {
  using Intrinsic = be386::Intrinsic;
  using TypeKind = be386::TypeKind;

  static constexpr int32_t kCount = detail::kIntrinsicCount;
  static constexpr std::array<IntrinsicRecord, kCount> kRecords = detail::buildIntrinsicRecords();

  // The 162 constants in ordinal order, a fresh copy per call.
  static std::vector<Intrinsic> values();
  static std::string_view name(Intrinsic i) { return be386::nameOf(i); }
  static constexpr int32_t ordinal(Intrinsic i) { return static_cast<int32_t>(i); }
  static constexpr const IntrinsicRecord& record(Intrinsic i) {
    return kRecords[static_cast<size_t>(i)];
  }
  static constexpr bool hasValueType(Intrinsic i) {
    return record(i).valueType != IntrinsicRecord::kNoType;
  }
  // The value type; a constant without one is the caller's error (a bare
  // assertion failure).
  static TypeKind valueType(Intrinsic i);
  // 0 for the constants without literal arguments; no check.
  static constexpr int32_t literalArgCount(Intrinsic i) { return record(i).literalArgCount; }
  // 1 quotient or 2 remainder, and 1 (32-bit) or 2 (64-bit) operands; a
  // constant that is no division is the caller's error.
  static int32_t arithOp(Intrinsic i);
  static int32_t arithWidth(Intrinsic i);

  // The largest literal-argument count of all constants: the length of the
  // bytecode prepass's ring of recent literals.
  static constexpr int32_t maxLiteralArgCount() {
    int32_t most = 0;
    for (const IntrinsicRecord& r : kRecords)
      most = r.literalArgCount > most ? r.literalArgCount : most;
    return most;
  }
};

}  // namespace qjit::known
