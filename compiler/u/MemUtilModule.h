// Array copy of the compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "compiler/u/CompilerError.h"

namespace qjit::u {

struct MemUtilModule {
  // Module initialisation: sets the once flag; the copies keep no state.
  static void init() noexcept;
  static bool initialised() noexcept;

  // Copies count bytes from the start of source into target at the offset;
  // ranges are checked like the platform's array copy.
  static void copyBytes(const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                        uint8_t* target, int32_t targetLength, int32_t targetOffset,
                        int32_t count) {
    if (count < 0 || sourceOffset < 0 || targetOffset < 0 ||
        static_cast<int64_t>(sourceOffset) + count > sourceLength ||
        static_cast<int64_t>(targetOffset) + count > targetLength) {
      Traps::indexOutOfBounds(static_cast<int64_t>(targetOffset) + count, targetLength);
    }
    if (count > 0)
      std::memmove(target + targetOffset, source + sourceOffset, static_cast<size_t>(count));
  }
  [[noreturn]] static void copyUCharArrToByteArr() {
    throw std::runtime_error("MemUtilModule.copyUCharArrToByteArr() is not implemented");
  }
};

}  // namespace qjit::u
