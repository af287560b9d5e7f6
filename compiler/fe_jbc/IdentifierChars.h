// The identifier classes of characters above 0x7F: start characters and part
// characters of Java identifiers, read from the table that the kernel's
// class-file name checks read too (shared/JavaIdentifierChars.h).
#pragma once

#include <cstdint>

namespace qjit::fe_jbc {

struct IdentifierChars {
  static void init() noexcept;
  static bool initialised() noexcept;
  // Two bits: bit 0 identifier part, bit 1 identifier start; 0 below 0x80.
  static int32_t classOf(int32_t c) noexcept;
  static bool isStart(int32_t c) noexcept { return (classOf(c) & 2) != 0; }
  static bool isPart(int32_t c) noexcept { return (classOf(c) & 1) != 0; }
};

}  // namespace qjit::fe_jbc
