// The 64-bit entry words that the class-file reader keeps per constant-pool
// slot for three constant kinds: bits 0-15 the constant's tag in the
// class-file format, bits 16-31 a 16-bit constant-pool index, bits 32-63 a
// 32-bit value (0 for strings).
#pragma once

#include <cstdint>

namespace qkrn::common::classfile {

template <int32_t kTag>
struct ConstantPoolEntryWord {
  static constexpr int32_t TAG = kTag;

  // (value << 32) | ((index & 0xffff) << 16) | tag.
  static constexpr int64_t make(int32_t value, int32_t index) noexcept {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32) |
                                ((static_cast<uint64_t>(index) & 0xffff) << 16) |
                                static_cast<uint64_t>(kTag));
  }
  // Bits 16-31 as a signed 16-bit value, widened.
  static constexpr int32_t index(int64_t word) noexcept {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(word) >> 16));
  }
  static constexpr int64_t word(int64_t word) noexcept { return word; }

 protected:
  static constexpr int32_t high(int64_t word) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(word) >> 32));
  }
};

// CONSTANT_MethodHandle: the reference kind (1 to 9) and the reference index.
struct MethodHandleCPEntry : ConstantPoolEntryWord<15> {
  static constexpr int32_t value(int64_t word) noexcept { return high(word); }
};

// CONSTANT_String: the string index; the value bits stay 0.
struct StringCPEntry : ConstantPoolEntryWord<8> {
  static constexpr int64_t make(int32_t index) noexcept {
    return ConstantPoolEntryWord<8>::make(0, index);
  }
};

// CONSTANT_InvokeDynamic: the bootstrap-method attribute index and the
// name-and-type index.
struct InvokeDynamicCPEntry : ConstantPoolEntryWord<18> {};

}  // namespace qkrn::common::classfile
