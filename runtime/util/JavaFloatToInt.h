// Java's narrowing of a float to an int: NaN gives 0, values beyond the int
// range give its nearest end, everything else is truncated toward zero. A
// plain C++ conversion of an out-of-range value is undefined.
#pragma once

#include <cstdint>

namespace qkrn::util {

constexpr std::int32_t javaFloatToInt(float value) noexcept {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace qkrn::util
