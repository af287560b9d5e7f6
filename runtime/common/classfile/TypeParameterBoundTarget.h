// The target item of a type annotation on a bound of a type parameter of a
// generic class or method (target types 0x11 and 0x12): the type
// parameter's index, then the bound's index, one byte each.
#pragma once

#include <cstdint>

namespace qkrn::common::classfile {

struct TypeParameterBoundTarget {
  uint8_t typeParameterIndex;
  uint8_t boundIndex;

  static constexpr int32_t size() noexcept { return 2; }
  // Writes the two bytes, in order, through the writer's writeU1.
  template <typename ClassFileOutput>
  void write(ClassFileOutput& out) const {
    out.writeU1(typeParameterIndex);
    out.writeU1(boundIndex);
  }
};

}  // namespace qkrn::common::classfile
