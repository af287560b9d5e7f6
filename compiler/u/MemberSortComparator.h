// Orders the entries of the class-file reader's member table: by name, then,
// for entries of one name, by signature, both in the kernel's byte-string
// order (unsigned bytes, then length).
#pragma once

#include <cstdint>
#include <span>

#include "compiler/base/Name.h"
#include "compiler/base/Sorting.h"

namespace qjit::u {

// One row of the member table: a name and an optional signature (none for
// rows that have no signature).
struct MemberTableEntry {
  fe::Name name;
  fe::Name signature;
};

class MemberSortComparator final : public fe::SortCompare {
 public:
  explicit MemberSortComparator(std::span<const MemberTableEntry> table) : table_(table) {}
  // True when entry i sorts after entry j. Signatures are compared only when
  // the names are equal and entry i has one; a row without a signature then
  // sorts before a row with one. Indexes outside the table are index failures.
  bool test(int32_t i, int32_t j) override;

 private:
  const MemberTableEntry& at(int32_t i) const;

  std::span<const MemberTableEntry> table_;
};

}  // namespace qjit::u
