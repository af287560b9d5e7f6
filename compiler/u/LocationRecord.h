// The base of the code generator's location records: a kind and a flag. The
// code generator's platform tables derive the records of kind 1 and kind 2,
// each with a reference and a 32-bit value of its own.
#pragma once

#include <cstdint>

namespace qjit::u {

class LocationRecord {
 public:
  int32_t kind() const noexcept { return kind_; }
  bool flag() const noexcept { return flag_; }

 protected:
  LocationRecord(int32_t kind, bool flag) noexcept : kind_(kind), flag_(flag) {}
  ~LocationRecord() = default;

 private:
  int32_t kind_;
  bool flag_;
};

}  // namespace qjit::u
