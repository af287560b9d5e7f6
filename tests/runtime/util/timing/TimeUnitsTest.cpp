/*
 * Checks the time arithmetic at its limits: scaling by a ratio over one million, cutting
 * microseconds to coarser units, and adding without overflow.
 */
#include "runtime/util/TimeUnits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using qkrn::util::TimeUnits;

TEST(TimeUnits, MulDivMillionIsExactAndSaturates) {
  struct Case {
    int64_t a;
    int64_t b;
    int64_t expected;
  };
  // Quotients are cut toward zero: 1,234,567 * 1,000 / 1,000,000 = 1,234.567 gives 1,234. The
  // factor 1,000,001 is the smallest that pushes INT64_MAX out of range, and a negative result
  // saturates at INT64_MIN.
  const Case cases[] = {
      {0, 1'000, 0},
      {1'234'567, 1, 1},
      {1'234'567, 1'000, 1'234},
      {1'234'567, 1'000'000, 1'234'567},
      {999'999, 1, 0},
      // Products past 64 bits that still fit once divided.
      {INT64_MAX, 1'000, INT64_MAX / 1'000},
      {INT64_MAX, 1, INT64_MAX / 1'000'000},
      {INT64_MAX, 1'000'000, INT64_MAX},
      {9'000'000'000'000'000'000, 1'000'000, 9'000'000'000'000'000'000},
      {9'223'372'036'854'775, 1'000'000'000, 9'223'372'036'854'775'000},
      // Results past 64 bits saturate.
      {INT64_MAX, 1'000'001, INT64_MAX},
      {INT64_MAX, INT64_MAX, INT64_MAX},
      {INT64_MIN, INT64_MAX, INT64_MIN},
      {-5'000'000, 1'000, -5'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeUnits::mulDivMillion(c.a, c.b), c.expected) << c.a << " * " << c.b;
  }
  EXPECT_EQ(TimeUnits::microsToSeconds(2'469'134), 2);
  EXPECT_EQ(TimeUnits::microsToMillis(2'469'134), 2'469);
}

TEST(TimeUnits, SaturatingAddStopsAtTheEnds) {
  EXPECT_EQ(TimeUnits::saturatingAdd(1, 2), 3);
  EXPECT_EQ(TimeUnits::saturatingAdd(INT64_MAX, 1), INT64_MAX);
  // This sum reaches the limit exactly, without overflowing; the neighbouring cases go past it and
  // are held there.
  EXPECT_EQ(TimeUnits::saturatingAdd(INT64_MAX - 5, 5), INT64_MAX);
  EXPECT_EQ(TimeUnits::saturatingAdd(INT64_MAX, INT64_MAX), INT64_MAX);
  EXPECT_EQ(TimeUnits::saturatingAdd(INT64_MIN, -1), INT64_MIN);
}

}  // namespace
