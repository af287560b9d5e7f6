// The one-byte key with which class names in components' import and export
// records are masked (see TextScrambler). The kernel fixes it and whatever
// writes those records (the packaging tools, the test fixtures that build
// components) must use the same value, so it is defined here once and
// included by both sides.
//
// It is not an ASCII byte, so no byte of an ASCII class name equals the key
// and every byte of such a name is masked.
#pragma once

#include <cstdint>

namespace qkrn::natives {

inline constexpr std::uint8_t kImportNameKey = 0x9D;

}  // namespace qkrn::natives
