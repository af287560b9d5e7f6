/*
 * Checks float to int conversion by Java's rules: the fraction is dropped toward zero, NaN gives
 * 0, and values outside the int range give its nearest end.
 */
#include "runtime/util/JavaFloatToInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qkrn::util::javaFloatToInt;

TEST(JavaFloatToInt, NarrowsAsJavaDoes) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::int32_t expected;
  } cases[] = {
      {48.0f, 48},
      {64 * 0.75f, 48},
      {2.9f, 2},
      {-2.9f, -2},
      {0.0f, 0},
      {-0.0f, 0},
      {std::nanf(""), 0},
      {inf, INT32_MAX},
      {-inf, INT32_MIN},
      {3e9f, INT32_MAX},
      {-3e9f, INT32_MIN},
      {2147483648.0f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {2147483520.0f, 2147483520},  // largest float below 2^31
  };
  for (const Case& c : cases) EXPECT_EQ(javaFloatToInt(c.value), c.expected) << c.value;
  // Compiles only if the conversion works in a constant expression.
  static_assert(javaFloatToInt(1024 * 0.75f) == 768);
}

}  // namespace
