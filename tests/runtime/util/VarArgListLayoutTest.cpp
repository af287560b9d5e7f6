// The declared layout of the platform's argument list, walked by hand, finds
// the same arguments as va_arg: register slots first, then the memory area.
#include "runtime/util/VarArgListLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using qkrn::util::VarArgListLayout;

struct Walk {
  std::vector<std::uint64_t> byLayout;
  std::vector<std::uint64_t> byVaArg;
  std::uint32_t firstGpOffs = 0;
};

// Reads count 8-byte integer slots through the layout, then again with
// va_arg from a copy of the same list.
Walk walk(int count, ...) {
  Walk result;
  va_list args;
  va_start(args, count);
  va_list copy;
  va_copy(copy, args);
  VarArgListLayout layout;
  std::memcpy(&layout, args, sizeof layout);
  result.firstGpOffs = layout.gpOffs;
  auto* saveArea = static_cast<char*>(layout.regSaveArea);
  auto* overflow = static_cast<char*>(layout.overflowArea);
  std::uint32_t gp = layout.gpOffs;
  for (int i = 0; i < count; ++i) {
    std::uint64_t slot;
    if (gp < 48) {
      std::memcpy(&slot, saveArea + gp, 8);
      gp += 8;
    } else {
      std::memcpy(&slot, overflow, 8);
      overflow += 8;
    }
    result.byLayout.push_back(slot);
    result.byVaArg.push_back(va_arg(copy, std::uint64_t));
  }
  va_end(copy);
  va_end(args);
  return result;
}

TEST(VarArgListLayout, WalksTheSameSlotsAsVaArg) {
  Walk w = walk(9, std::uint64_t{11}, std::uint64_t{22}, std::uint64_t{33}, std::uint64_t{44},
                std::uint64_t{55}, std::uint64_t{66}, std::uint64_t{77}, std::uint64_t{88},
                std::uint64_t{0xFFFFFFFFFFFFFFFF});
  // The hidden pointer to the returned record and the named count took the
  // first two registers.
  EXPECT_EQ(w.firstGpOffs, 16u);
  EXPECT_EQ(w.byLayout, w.byVaArg);
  EXPECT_EQ(w.byLayout.back(), 0xFFFFFFFFFFFFFFFFu);
}

}  // namespace
