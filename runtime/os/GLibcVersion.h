// The C library's version, as two numbers and as text.
#pragma once

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

class GLibcVersion {
 public:
  // Reads the running C library's version; false when its text is missing,
  // empty or has no ".".
  static bool get() noexcept;
  // The same on a given version text.
  static bool parse(const char* text) noexcept;
  static int32_t major() noexcept;
  static int32_t minor() noexcept;
  // The C library's own version text ("glibc 2.36").
  static void describe(util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::os
