// Copying, comparing, clearing and unmasking memory.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "runtime/bincomps/LiteralChars.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/os/Memory.h"

namespace {

// Checks the low-level memory helpers against results obtained another way: memmove on a copy for
// VR_MOVE, a per-byte predicate for the two zeroing calls, and fixed arrays for UTF-16 comparison
// and literal unmasking. Each test builds its own buffers, so the tests share no state.
TEST(VR_MOVE, CopiesOverlappingRangesInEitherDirection) {
  struct Case {
    int from, to, n;
  };
  const Case cases[] = {{0, 5, 20}, {5, 0, 20}, {3, 3, 10}, {0, 30, 10}, {10, 11, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    std::vector<unsigned char> buffer(64), expected(64);
    std::iota(buffer.begin(), buffer.end(), 1);
    expected = buffer;
    std::memmove(expected.data() + c.to, expected.data() + c.from, static_cast<size_t>(c.n));
    // VR_MOVE takes the source first, the reverse of memmove's argument order above.
    VR_MOVE(buffer.data() + c.from, buffer.data() + c.to, c.n);
    EXPECT_EQ(buffer, expected) << c.from << "->" << c.to;
  }
}

TEST(Memory, ZeroBytesAndQwordsClearExactlyTheirRange) {
  alignas(8) unsigned char buffer[48];
  std::memset(buffer, 0xee, sizeof buffer);
  qkrn::excepts::Memory::zeroBytes(buffer + 3, 5);
  // The count is in 8-byte units, so 2 clears bytes 16 to 31.
  qkrn::excepts::Memory::zeroQwords(buffer + 16, 2);
  for (int i = 0; i < 48; ++i) {
    const bool cleared = (i >= 3 && i < 8) || (i >= 16 && i < 32);
    EXPECT_EQ(buffer[i], cleared ? 0 : 0xee) << i;
  }
}

TEST(Utf16, RegionEquals) {
  const uint16_t a[] = {0x41, 0xd83d, 0xde00, 0};
  const uint16_t b[] = {0x41, 0xd83d, 0xde01, 0};
  // The arrays first differ at index 2, so a length of 2 matches even though it splits the
  // surrogate pair.
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 2), 1);
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 3), 0);
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 0), 1);
}

TEST(LiteralChars, UnmaskRewritesTwiceTheLengthBytes) {
  alignas(8) unsigned char body[32 + 8] = {};
  const uint32_t length = 3;
  // The length at offset 16 counts UTF-16 units, so 3 makes unmask change the 6 bytes from offset
  // 32.
  std::memcpy(body + 16, &length, 4);
  const unsigned char plain[8] = {'h', 0, 'i', 0, '!', 0, 0x77, 0x77};
  for (int i = 0; i < 6; ++i) body[32 + i] = plain[i] ^ 0x5a;
  body[38] = body[39] = 0x77;  // beyond the characters: untouched
  qkrn::bincomps::LiteralChars::unmask(body, 0x5a);
  EXPECT_EQ(std::memcmp(body + 32, plain, 8), 0);
  qkrn::bincomps::LiteralChars::unmask(body, 0);
  EXPECT_EQ(std::memcmp(body + 32, plain, 8), 0);
}

}  // namespace
