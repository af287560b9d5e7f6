/*
 * Scales and adds 64-bit counts, clamping results that do not fit.
 */
#include "runtime/util/TimeUnits.h"

namespace qkrn::util {

int64_t TimeUnits::mulDivMillion(int64_t a, int64_t b) noexcept {
  // The product needs at most 2^126, which 128 bits hold; 1,500 x 1,000 / 1,000,000 gives 1.
  __int128 quotient = static_cast<__int128>(a) * b / kMicrosPerSecond;
  if (quotient > INT64_MAX) return INT64_MAX;
  if (quotient < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(quotient);
}

int64_t TimeUnits::saturatingAdd(int64_t a, int64_t b) noexcept {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only operands of equal sign can overflow, so the sign of a gives the direction.
  return a > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace qkrn::util
