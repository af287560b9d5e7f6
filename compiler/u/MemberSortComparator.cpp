/*
 * Answers whether one table entry sorts after another, comparing names first and signatures
 * second, with both indexes checked.
 */
#include "compiler/u/MemberSortComparator.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

const MemberTableEntry& MemberSortComparator::at(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= table_.size())
    Traps::indexOutOfBounds(i, static_cast<int64_t>(table_.size()));
  return table_[static_cast<size_t>(i)];
}

bool MemberSortComparator::test(int32_t i, int32_t j) {
  const MemberTableEntry& a = at(i);
  const MemberTableEntry& b = at(j);
  int32_t c = a.name.compareTo(b.name);
  if (c == 0 && !a.signature.isNone()) {
    c = b.signature.isNone() ? 1 : a.signature.compareTo(b.signature);
  }
  // Two equal entries leave c at 0 and answer false in both directions.
  return c > 0;
}

}  // namespace qjit::u
