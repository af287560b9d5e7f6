// The 6-byte indirect jump of run-time compiled code: 0xFF 0x25 and a
// little-endian signed 32-bit displacement D; executed at address A it jumps
// to the address held in the 8-byte cell at A + 6 + D. The compiler's stub
// maker takes the cell and the stub from the pools of one compilation, so
// the cell is always within reach.
#pragma once

#include <cstdint>

namespace qkrn::common::jit {

struct JumpStub {
  static constexpr uint32_t SIZE = 6;

  // Writes the jump at stub through cell. A cell out of the displacement's
  // reach is a runtime error rather than a jump elsewhere.
  static void writeIndirectJump(void* stub, const void* cell) noexcept;
};

// An address used as a value.
struct BytePointer {
  static int8_t readByte(const void* address) noexcept {
    return *static_cast<const int8_t*>(address);
  }
  static const void* address(const void* address) noexcept { return address; }
  static const void* next(const void* address) noexcept {
    return static_cast<const int8_t*>(address) + 1;
  }
};

}  // namespace qkrn::common::jit
