/*
 * Answers questions about branch conditions and conversions by indexing two constant tables with
 * the enumerator's ordinal, so the rows must follow the declaration order of the enumerations. The
 * conversion predicates reuse the two type accessors, and no state is kept between calls.
 */
#include "compiler/fe_jbc/BytecodeVocabulary.h"

#include <array>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

namespace {

using qkrn::assembler::md::CC;

struct Conversion {
  TypeKind from;
  TypeKind to;
};

// Row n belongs to the conversion with ordinal n: I2B is 12 and finds INT to BYTE. Moving an
// enumerator without its row would silently give wrong types.
constexpr std::array<Conversion, 15> kConversions = {{
    {TypeKind::INT, TypeKind::LONG},
    {TypeKind::INT, TypeKind::FLOAT},
    {TypeKind::INT, TypeKind::DOUBLE},
    {TypeKind::LONG, TypeKind::INT},
    {TypeKind::LONG, TypeKind::FLOAT},
    {TypeKind::LONG, TypeKind::DOUBLE},
    {TypeKind::FLOAT, TypeKind::INT},
    {TypeKind::FLOAT, TypeKind::LONG},
    {TypeKind::FLOAT, TypeKind::DOUBLE},
    {TypeKind::DOUBLE, TypeKind::INT},
    {TypeKind::DOUBLE, TypeKind::LONG},
    {TypeKind::DOUBLE, TypeKind::FLOAT},
    {TypeKind::INT, TypeKind::BYTE},
    {TypeKind::INT, TypeKind::CHAR},
    {TypeKind::INT, TypeKind::SHORT},
}};

// The case number of each condition (by ordinal EQ NE GE GT LT LE): EQ 1,
// NE 2, LT 3, LE 4, GT 5, GE 6.
constexpr std::array<int, 6> kConditionCase = {1, 2, 6, 5, 3, 4};

}  // namespace

// GT has ordinal 3, which maps to case 5 and so to G. An ordinal past the table becomes case 0 and
// takes the default.
const CC* toMachineCondition(BranchCondition c) {
  size_t ordinal = static_cast<size_t>(c);
  int caseNumber = ordinal < kConditionCase.size() ? kConditionCase[ordinal] : 0;
  switch (caseNumber) {
    case 1:
      return &CC::E;
    case 2:
      return &CC::NE;
    case 3:
      return &CC::L;
    case 4:
      return &CC::LE;
    case 5:
      return &CC::G;
    case 6:
      return &CC::GE;
    default:
      if (ModelChecks::assertionChecks()) throw u::InternalError("assert");
      return nullptr;
  }
}

// `at` throws std::out_of_range for a value past the last row instead of reading beyond the table.
TypeKind fromType(ConversionOpcode c) {
  return kConversions.at(static_cast<size_t>(c)).from;
}
TypeKind toType(ConversionOpcode c) {
  return kConversions.at(static_cast<size_t>(c)).to;
}
bool involvesFloating(ConversionOpcode c) {
  return be386::isFloating(fromType(c)) || be386::isFloating(toType(c));
}
bool involvesWide(ConversionOpcode c) {
  return be386::isWide(fromType(c)) || be386::isWide(toType(c));
}

}  // namespace qjit::fe_jbc
