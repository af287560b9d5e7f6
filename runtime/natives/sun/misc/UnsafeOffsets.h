// The field offsets that sun.misc.Unsafe hands out: the field's byte offset
// from the object's lock word (an instance field) or from the start of the
// class's statics block (a static one), with bit 31 set when the field's
// declared type is an interface (its slot may hold the encoded form of an
// interface value), sign-extended to 64 bits. Compiled code that expands
// Unsafe accesses inline decodes offsets with the same functions.
#pragma once

#include <cstdint>

namespace qkrn::natives::sun::misc {

struct UnsafeOffsets {
  static constexpr uint32_t INTERFACE_FIELD_BIT = 0x8000'0000u;
  // Unsafe.ARRAY_*_BASE_OFFSET: the elements start 32 bytes into the body.
  static constexpr int32_t ARRAY_BASE_OFFSET = 32;
  static constexpr int32_t INVALID_FIELD_OFFSET = -1;

  static constexpr int64_t encode(uint32_t byteOffset, bool interfaceTyped) noexcept {
    const uint32_t word = interfaceTyped ? (byteOffset | INTERFACE_FIELD_BIT) : byteOffset;
    return static_cast<int64_t>(static_cast<int32_t>(word));
  }
  // The byte offset of a field's slot: only the interface bit is dropped, so
  // fields more than 64 KB into an object or statics block keep their place.
  static constexpr uint64_t fieldSlot(int64_t offset) noexcept {
    return static_cast<uint32_t>(offset) & ~INTERFACE_FIELD_BIT;
  }
  static constexpr bool isInterfaceField(int64_t offset) noexcept {
    return (static_cast<uint32_t>(offset) & INTERFACE_FIELD_BIT) != 0;
  }
};

static_assert(UnsafeOffsets::encode(16, true) == -2147483632);
static_assert(UnsafeOffsets::fieldSlot(UnsafeOffsets::encode(0x12340, true)) == 0x12340);
static_assert(UnsafeOffsets::fieldSlot(0x12340) == 0x12340);

}  // namespace qkrn::natives::sun::misc
