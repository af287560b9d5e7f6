/*
 * Pins down 64-bit integer arithmetic with Java's results, the splitting and joining of words, the
 * bit views of floating-point numbers, and range-checked byte copying. The cases sit at the edges
 * where plain C++ would overflow with undefined behaviour or where a sign could be lost. Failures
 * come in two kinds: division by zero raises InternalError with a fixed text, a bad copy range
 * raises Trap.
 */
#include "compiler/base/NumUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compiler/base/CompilerError.h"
#include "compiler/base/MemUtilModule.h"

namespace qjit::u {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(NumUtil, WrappingArithmeticLikeJava) {
  EXPECT_EQ(NumUtil::add64(kMax, 1), kMin);
  EXPECT_EQ(NumUtil::sub64(kMin, 1), kMax);
  EXPECT_EQ(NumUtil::mul64(kMin, -1), kMin);
  // (2^32 + 1)^2 = 2^64 + 2^33 + 1; the top term falls away and leaves 0x200000001.
  EXPECT_EQ(NumUtil::mul64(0x100000001LL, 0x100000001LL), 0x200000001LL);
  struct Div {
    int64_t a, b, q;
  };
  // Quotients are cut toward zero, so -7 / 2 is -3 and not -4. The smallest value divided by -1
  // has no 64-bit result and wraps to itself.
  for (Div d : {Div{-7, 2, -3}, Div{7, -2, -3}, Div{kMin, -1, kMin}, Div{kMin, 1, kMin},
                Div{kMax, -1, -kMax}, Div{0, 5, 0}}) {
    EXPECT_EQ(NumUtil::div64(d.a, d.b), d.q) << d.a << "/" << d.b;
  }
  try {
    NumUtil::div64(1, 0);
    ADD_FAILURE() << "no failure";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "should not divide by zero (extra information: NumUtil.div64)");
  }
}

TEST(NumUtil, WordsAndBits) {
  // The low word comes first and is widened without its sign; otherwise -1 would fill the high
  // word too.
  EXPECT_EQ(NumUtil::makeLong(-1, 0), 4294967295LL);
  EXPECT_EQ(NumUtil::makeLong(0, -1), static_cast<int64_t>(0xFFFFFFFF00000000ULL));
  EXPECT_EQ(NumUtil::low32(0x123456789ALL), 0x3456789A);
  EXPECT_EQ(NumUtil::high32(-1), -1);
  EXPECT_EQ(NumUtil::high32(0x123456789ALL), 0x12);
  EXPECT_EQ(NumUtil::doubleFromHalves(0, 0x3FF00000), 1.0);
  EXPECT_EQ(NumUtil::intBitsToFloat(0x3FC00000), 1.5f);
  EXPECT_EQ(NumUtil::floatBits(-0.0f), static_cast<int32_t>(0x80000000u));
  EXPECT_TRUE(NumUtil::isNegZeroDouble(-0.0));
  EXPECT_FALSE(NumUtil::isNegZeroDouble(0.0));
  // This NaN has its sign bit set, so looking at the sign alone would wrongly report negative
  // zero.
  EXPECT_FALSE(NumUtil::isNegZeroDouble(-std::nan("")));
  EXPECT_TRUE(NumUtil::isNegZeroFloat(-0.0f));
  EXPECT_FALSE(NumUtil::isNegZeroFloat(-std::nanf("")));
}

TEST(MemUtilModule, CopyChecksRanges) {
  uint8_t source[4] = {1, 2, 3, 4};
  uint8_t target[6] = {};
  // Copies four bytes to index 2, ending exactly at the target's size of 6. Starting at 3 would
  // need 7 and traps.
  MemUtilModule::copyBytes(source, 4, 0, target, 6, 2, 4);
  EXPECT_EQ(target[2], 1);
  EXPECT_EQ(target[5], 4);
  EXPECT_THROW(MemUtilModule::copyBytes(source, 4, 0, target, 6, 3, 4), Trap);
}

}  // namespace
}  // namespace qjit::u
