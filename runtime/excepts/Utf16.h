// Comparison of UTF-16 text regions.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct Utf16 {
  // 1 when the n units at a and b are equal, else 0.
  static int regionEquals(const uint16_t* a, const uint16_t* b, int64_t n) noexcept {
    for (int64_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return 0;
    }
    return 1;
  }
};

}  // namespace qkrn::excepts

// Copies n bytes from source to destination; correct for overlapping ranges
// (forwards when the source is at or above the destination, else backwards).
extern "C" void VR_MOVE(const void* source, void* destination, int64_t n) noexcept;
