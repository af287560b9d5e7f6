// The floating-point state the runtime expects: x87 with 53-bit precision and
// all exceptions masked (control word 0x023F), SSE with the default MXCSR
// (0x1F80). The operations are the entries of MachineEntries.S.
#pragma once

#include <cstdint>

#include "runtime/excepts/MachineEntries.h"

namespace qkrn::excepts {

struct FPU {
  static constexpr std::uint16_t kDefaultControlWord = 0x023F;
  static constexpr std::uint32_t kDefaultMXCSR = 0x1F80;

  // Initialises the x87 unit, then loads the default control word.
  static void reset() noexcept { FPU_reset(); }
  static void loadDefaultControlWord() noexcept { FPU_loadDefaultControlWord(); }
  static void loadDefaultMXCSR() noexcept { FPU_loadDefaultMXCSR(); }
  // reset, then the default MXCSR (core initialisation runs it).
  static void resetAll() noexcept { FPU_resetAll(); }
  // reset alone.
  static void resetX87() noexcept { FPU_resetX87(); }
};

}  // namespace qkrn::excepts
