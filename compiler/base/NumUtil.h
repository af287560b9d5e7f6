// 64-bit integer and floating-point bit procedures with Java semantics:
// arithmetic wraps (done unsigned, so it is defined in C++).
#pragma once

#include <bit>
#include <cstdint>

namespace qjit::u {

struct NumUtil {
  // Module initialisation: sets the once flag; the procedures keep no state.
  static void init() noexcept;
  static bool initialised() noexcept;

  static int64_t add64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
  }
  static int64_t sub64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
  }
  static int64_t mul64(int64_t a, int64_t b) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
  }
  // Truncates toward zero; MIN / -1 is MIN (as Java); division by 0 is an
  // internal error.
  static int64_t div64(int64_t a, int64_t b);
  static int32_t low32(int64_t x) noexcept { return static_cast<int32_t>(x); }
  static int32_t high32(int64_t x) noexcept {
    return static_cast<int32_t>(static_cast<uint64_t>(x) >> 32);
  }
  static int64_t makeLong(int32_t lo, int32_t hi) noexcept {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) +
                                static_cast<uint32_t>(lo));
  }
  static int64_t doubleBits(double d) noexcept { return std::bit_cast<int64_t>(d); }
  static double doubleFromHalves(int32_t lo, int32_t hi) noexcept {
    return std::bit_cast<double>(makeLong(lo, hi));
  }
  static int32_t floatBits(float f) noexcept { return std::bit_cast<int32_t>(f); }
  static float intBitsToFloat(int32_t i) noexcept { return std::bit_cast<float>(i); }
  static bool isNegZeroDouble(double d) noexcept {
    return d == 0.0 && (static_cast<uint64_t>(doubleBits(d)) >> 56) == 0x80;
  }
  static bool isNegZeroFloat(float f) noexcept {
    return f == 0.0f && (static_cast<uint32_t>(floatBits(f)) >> 24) == 0x80;
  }
};

}  // namespace qjit::u
