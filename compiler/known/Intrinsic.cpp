/*
 * Lists the intrinsic constants by casting each ordinal in turn, and reads value types and
 * division codes from the constant record table, asserting first that the entry is set, so callers
 * must ask only for constants that have one.
 */
#include "compiler/known/Intrinsic.h"

#include "compiler/base/CompilerError.h"

namespace qjit::known {

std::vector<be386::Intrinsic> Intrinsics::values() {
  std::vector<Intrinsic> out;
  out.reserve(kCount);
  for (int32_t i = 0; i < kCount; ++i) out.push_back(static_cast<Intrinsic>(i));
  return out;
}

be386::TypeKind Intrinsics::valueType(Intrinsic i) {
  u::Assert::checkBare(hasValueType(i));
  return static_cast<TypeKind>(record(i).valueType);
}

int32_t Intrinsics::arithOp(Intrinsic i) {
  u::Assert::checkBare(record(i).arithOp != 0);
  return record(i).arithOp;
}

int32_t Intrinsics::arithWidth(Intrinsic i) {
  u::Assert::checkBare(record(i).arithWidth != 0);
  return record(i).arithWidth;
}

}  // namespace qjit::known
