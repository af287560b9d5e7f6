// Array copy of the compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "compiler/base/CompilerError.h"

namespace qjit::u {

struct MemUtilModule {
  // Module initialisation: sets the once flag; the copies keep no state.
  static void init() noexcept;
  static bool initialised() noexcept;

  // Copies count bytes from the start of source into target at the offset;
  // ranges are checked like the platform's array copy, and a failure names
  // the end of the range that does not fit, with its own array's length.
  static void copyBytes(const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                        uint8_t* target, int32_t targetLength, int32_t targetOffset,
                        int32_t count) {
    int64_t sourceEnd = static_cast<int64_t>(sourceOffset) + count;
    int64_t targetEnd = static_cast<int64_t>(targetOffset) + count;
    if (count < 0 || sourceOffset < 0 || sourceEnd > sourceLength) {
      Traps::indexOutOfBounds(sourceOffset < 0 ? sourceOffset : sourceEnd, sourceLength);
    }
    if (targetOffset < 0 || targetEnd > targetLength) {
      Traps::indexOutOfBounds(targetOffset < 0 ? targetOffset : targetEnd, targetLength);
    }
    if (count > 0)
      std::memmove(target + targetOffset, source + sourceOffset, static_cast<size_t>(count));
  }
  [[noreturn]] static void copyUCharArrToByteArr() {
    throw std::runtime_error("MemUtilModule.copyUCharArrToByteArr() is not implemented");
  }
};

}  // namespace qjit::u
