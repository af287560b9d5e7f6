/*
 * Applies a one-byte XOR mask to texts in place, into another buffer or onto a string buffer, and
 * to counted bytes. The text forms use unscrambleByte, which turns no nonzero byte into 0, so the
 * terminator still marks the end; xorBytes can produce zeros and therefore takes a count.
 */
#include "runtime/util/TextScrambler.h"

#include "runtime/util/BStringBuffer.h"

namespace qkrn::util {

void TextScrambler::unscramble(char* text, std::uint8_t key) noexcept {
  if (key == 0) return;
  for (auto* p = reinterpret_cast<std::uint8_t*>(text); *p != 0; ++p) *p = unscrambleByte(*p, key);
}

void TextScrambler::unscrambleCopy(const char* source, char* destination,
                                   std::uint8_t key) noexcept {
  const auto* from = reinterpret_cast<const std::uint8_t*>(source);
  auto* to = reinterpret_cast<std::uint8_t*>(destination);
  for (;; ++from, ++to) {
    *to = unscrambleByte(*from, key);
    // Testing after the store gets the terminator copied too, since 0 stays 0.
    if (*from == 0) return;
  }
}

void TextScrambler::unscrambleAppend(const char* source, BStringBuffer* out,
                                     std::uint8_t key) noexcept {
  for (const auto* p = reinterpret_cast<const std::uint8_t*>(source); *p != 0; ++p) {
    out->append(static_cast<char>(unscrambleByte(*p, key)));
  }
}

void TextScrambler::xorBytes(const std::uint8_t* source, std::uint8_t* destination,
                             std::size_t count, std::uint8_t key) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    destination[i] = static_cast<std::uint8_t>(source[i] ^ key);
  }
}

}  // namespace qkrn::util
