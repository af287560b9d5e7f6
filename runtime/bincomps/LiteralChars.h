// The characters of a component's string literals may be stored with every
// byte exclusive-or a one-byte key; they are made plain once, at load.
#pragma once

#include <cstdint>

namespace qkrn::bincomps {

struct LiteralChars {
  // Rewrites the 2 x length bytes of the char array body in plain form; a
  // mask of 0 leaves them alone.
  static void unmask(void* charArrayBody, uint8_t mask) noexcept {
    if (mask == 0) return;
    auto* body = static_cast<uint8_t*>(charArrayBody);
    const uint32_t length = *reinterpret_cast<const uint32_t*>(body + 16);
    uint8_t* chars = body + 32;
    for (uint64_t i = 0; i < 2 * uint64_t{length}; ++i) chars[i] ^= mask;
  }
};

}  // namespace qkrn::bincomps
