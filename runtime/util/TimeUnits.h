// Conversions of microsecond counts into coarser or finer units, computed
// without overflow and saturating instead of wrapping.
#pragma once

#include <cstdint>

namespace qkrn::util {

struct TimeUnits {
  static constexpr int64_t kMicrosPerSecond = 1'000'000;

  // a * b / 1,000,000, exact (truncated toward zero), saturating at the
  // largest and smallest 64-bit values.
  static int64_t mulDivMillion(int64_t a, int64_t b) noexcept;

  // t microseconds in a unit of unitsPerSecond parts per second.
  static int64_t fromMicros(int64_t micros, int64_t unitsPerSecond) noexcept {
    return mulDivMillion(micros, unitsPerSecond);
  }
  static int64_t microsToSeconds(int64_t micros) noexcept { return fromMicros(micros, 1); }
  static int64_t microsToMillis(int64_t micros) noexcept { return fromMicros(micros, 1'000); }

  // a + b, saturating at the largest and smallest 64-bit values.
  static int64_t saturatingAdd(int64_t a, int64_t b) noexcept;
};

}  // namespace qkrn::util
