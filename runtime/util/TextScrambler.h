// Compiled components store some names and texts masked with a one-byte key:
// every byte other than 0 and the key itself is XORed with the key, so that a
// masked text never holds a zero byte before its end. Applying the rule twice
// gives back the first text, so masking and unmasking are one operation. A key
// of 0 leaves a text as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

class BStringBuffer;

class TextScrambler {
 public:
  // One byte: 0 stays 0, the key stays the key, any other byte b becomes
  // b XOR key.
  static std::uint8_t unscrambleByte(std::uint8_t b, std::uint8_t key) noexcept {
    return b == 0 || b == key ? b : static_cast<std::uint8_t>(b ^ key);
  }

  // b XOR key, whatever b is.
  static std::uint8_t xorByte(std::uint8_t b, std::uint8_t key) noexcept {
    return static_cast<std::uint8_t>(b ^ key);
  }

  // Rewrites a NUL-terminated masked text in place into its plain form.
  static void unscramble(char* text, std::uint8_t key) noexcept;
  // Writes the plain form of a NUL-terminated masked text, terminator
  // included, to destination (which has room for it).
  static void unscrambleCopy(const char* source, char* destination, std::uint8_t key) noexcept;
  // Appends the plain form of a NUL-terminated masked text (without the NUL).
  static void unscrambleAppend(const char* source, BStringBuffer* out, std::uint8_t key) noexcept;

  // destination[i] = source[i] XOR key for i from 0 to count - 1; source and
  // destination may be the same buffer.
  static void xorBytes(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                       std::uint8_t key) noexcept;
  static void xorBytesCopy(const std::uint8_t* source, std::uint8_t* destination, std::size_t count,
                           std::uint8_t key) noexcept {
    xorBytes(source, destination, count, key);
  }
};

}  // namespace qkrn::util
