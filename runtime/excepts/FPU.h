// The floating-point state the runtime expects: x87 with 53-bit precision and
// all exceptions masked (control word 0x023F), SSE with the default MXCSR.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct FPU {
  static constexpr std::uint16_t kDefaultControlWord = 0x023F;
  static constexpr std::uint32_t kDefaultMXCSR = 0x1F80;

  // Initialises the x87 unit, then loads the default control word.
  static void reset() noexcept;
  static void loadDefaultControlWord() noexcept;
  static void loadDefaultMXCSR() noexcept;
};

}  // namespace qkrn::excepts
