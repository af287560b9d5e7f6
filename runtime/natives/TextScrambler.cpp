/*
 * Masks and unmasks text with a one-byte key, either in place up to the terminating zero or over a
 * counted range.
 */
#include "runtime/natives/TextScrambler.h"

namespace qkrn::natives {

void TextScrambler::unscramble(char* text, std::uint8_t key) noexcept {
  if (key == 0) return;
  for (auto* p = reinterpret_cast<std::uint8_t*>(text); *p != 0; ++p) *p = unscrambleByte(*p, key);
}

// The count sets the end, so zero bytes are processed too; a second pass with the same key
// restores the source.
void TextScrambler::xorBytes(const std::uint8_t* source, std::uint8_t* destination,
                             std::size_t count, std::uint8_t key) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    destination[i] = static_cast<std::uint8_t>(source[i] ^ key);
  }
}

}  // namespace qkrn::natives
