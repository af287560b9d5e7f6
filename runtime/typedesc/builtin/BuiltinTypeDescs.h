// Descriptors the kernel provides itself: the nine primitive types, the one
// descriptor in the header of every array (`ArrayTD`) and the special-object
// marker. They are static data; start-up fills them in a fixed order.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc::builtin {

// Primitive type codes 0..8 (the element type codes of the primitive types).
struct PrimTypeCode {
  static constexpr int COUNT = 9;

  static bool isValid(uint32_t code) noexcept { return code <= 8; }
  // "void", "byte", ...; a code above 8 is fatal.
  static const char* name(uint32_t code) noexcept;
  // "V", "B", ...; a code above 8 is fatal.
  static const char* descriptorLetter(uint32_t code) noexcept;
  static char letterOf(const PrimTypeDesc* td) noexcept;
  static const char* nameOfTypeDesc(const PrimTypeDesc* td) noexcept;
  // The descriptor of B, C, D, F, I, J, S, V or Z; null for any other letter.
  static PrimTypeDesc* typeDescForLetter(char letter) noexcept;
  static PrimTypeDesc* typeDescOf(uint32_t code) noexcept;
  // The wrapper class's descriptor, once the core classes are registered.
  static ClassTypeDesc* wrapperClassOf(uint32_t code) noexcept;
  // Value size in bytes (0 for void).
  static uint32_t sizeOf(uint32_t code) noexcept;
};

struct BuiltinTypeDescs {
  // Rewrites the nine primitive descriptors (byte, short, char, int, long,
  // float, double, boolean, void, in that order) and pairs each with its
  // wrapper class (from `wrappers`, indexed by code; entries may be null).
  static void initPrimitiveDescriptors(ClassTypeDesc* const wrappers[PrimTypeCode::COUNT]) noexcept;
  // Sets `ArrayTD` up (a class of level 1, element code 0, access bits 0x411
  // within 0x761f) and `SpecialObjTD`.
  static void initArrayTD() noexcept;
  // Copies java.lang.Object's five virtual slots into `ArrayTD` when Object's
  // descriptor registers.
  static void adoptObjectVirtuals(const ClassTypeDesc* object) noexcept;

  static ClassTypeDesc* arrayTD() noexcept;
  static ClassTypeDesc* specialObjTD() noexcept;
};

}  // namespace qkrn::typedesc::builtin
