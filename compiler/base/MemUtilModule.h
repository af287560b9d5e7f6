// Array copy of the compiler.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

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
  // Stores the 16-bit units into target from the offset, each as two bytes
  // little-endian (low byte first); the range is checked like copyBytes.
  static void copyUCharArrToByteArr(std::u16string_view units, std::span<uint8_t> target,
                                    int32_t targetOffset) {
    int64_t end = static_cast<int64_t>(targetOffset) + 2 * static_cast<int64_t>(units.size());
    int64_t length = static_cast<int64_t>(target.size());
    if (targetOffset < 0 || end > length) {
      Traps::indexOutOfBounds(targetOffset < 0 ? targetOffset : end, length);
    }
    size_t at = static_cast<size_t>(targetOffset);
    for (char16_t unit : units) {
      target[at++] = static_cast<uint8_t>(unit & 0xFF);
      target[at++] = static_cast<uint8_t>((unit >> 8) & 0xFF);
    }
  }
};

}  // namespace qjit::u
