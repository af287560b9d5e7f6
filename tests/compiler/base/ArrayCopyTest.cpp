// The compiler's array copy: count bytes from a source offset into a target
// offset, every range checked first; a failure names the end of the range
// that does not fit with its own array's length, and changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "compiler/base/MemUtilModule.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::u {
namespace {

using testing::failureOf;

TEST(MemUtilModule, CopiesOrRefusesWithTheRangeThatDoesNotFit) {
  const std::array<uint8_t, 4> source = {1, 2, 3, 4};
  struct Case {
    int32_t sourceOffset, targetOffset, count;
    const char* failure;
    std::array<uint8_t, 6> after;
  };
  const Case cases[] = {
      {0, 2, 4, "no failure", {0, 0, 1, 2, 3, 4}},
      {1, 0, 3, "no failure", {2, 3, 4, 0, 0, 0}},
      {4, 6, 0, "no failure", {0, 0, 0, 0, 0, 0}},  // empty copy at both ends
      {0, 3, 4, "array index out of bounds: 7 (length 6)", {}},
      {1, 0, 4, "array index out of bounds: 5 (length 4)", {}},
      {-1, 0, 1, "array index out of bounds: -1 (length 4)", {}},
      {0, -2, 1, "array index out of bounds: -2 (length 6)", {}},
      {0, 0, -1, "array index out of bounds: -1 (length 4)", {}},
      {5, 0, 0, "array index out of bounds: 5 (length 4)", {}},
      {0, INT32_MAX, 1, "array index out of bounds: 2147483648 (length 6)", {}},
      {INT32_MAX, 0, INT32_MAX, "array index out of bounds: 4294967294 (length 4)", {}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 6> target{};
    EXPECT_EQ(failureOf([&] {
                MemUtilModule::copyBytes(source.data(), 4, c.sourceOffset, target.data(), 6,
                                         c.targetOffset, c.count);
              }),
              c.failure)
        << c.sourceOffset << " " << c.targetOffset << " " << c.count;
    EXPECT_EQ(target, c.after) << c.sourceOffset << " " << c.targetOffset << " " << c.count;
  }
}

TEST(MemUtilModule, TheCharacterConversionIsNotImplemented) {
  EXPECT_EQ(failureOf<std::runtime_error>([] { MemUtilModule::copyUCharArrToByteArr(); }),
            "MemUtilModule.copyUCharArrToByteArr() is not implemented");
}

}  // namespace
}  // namespace qjit::u
