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

TEST(MemUtilModule, CharactersBecomeLittleEndianBytePairsWithinTheTarget) {
  // A surrogate pair and a character above 0xFF keep both bytes of each unit.
  std::array<uint8_t, 8> target{};
  MemUtilModule::copyUCharArrToByteArr(u"A\u00e9\xd83d\xde00", target, 0);
  EXPECT_EQ(target, (std::array<uint8_t, 8>{0x41, 0x00, 0xe9, 0x00, 0x3d, 0xd8, 0x00, 0xde}));
  std::array<uint8_t, 4> small{};
  MemUtilModule::copyUCharArrToByteArr(u"\u20ac", small, 2);
  EXPECT_EQ(small, (std::array<uint8_t, 4>{0, 0, 0xac, 0x20}));
  // Two bytes per unit must fit: nothing is written otherwise.
  EXPECT_THROW(MemUtilModule::copyUCharArrToByteArr(u"ab", small, 1), Trap);
  EXPECT_THROW(MemUtilModule::copyUCharArrToByteArr(u"a", small, -1), Trap);
  EXPECT_EQ(small, (std::array<uint8_t, 4>{0, 0, 0xac, 0x20}));
}

}  // namespace
}  // namespace qjit::u
