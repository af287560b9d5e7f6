// Conversion between UTF-16 text and the platform's multibyte encoding (the
// current locale's code set) with iconv.
//
// Text that cannot be converted never ends the process: towards the platform
// each unit that cannot be represented becomes '?', towards UTF-16 each byte
// that is invalid or cut short becomes U+FFFD. The result always holds the
// whole text, NUL-terminated.
#pragma once

namespace qkrn::util {
class BStringBuffer;
class UStringBuffer;
}  // namespace qkrn::util

namespace qkrn::os {

class OSStringConversion {
 public:
  // Converts the NUL-terminated text from the platform encoding into u.
  static void toUnicode(const char* text, util::UStringBuffer& u) noexcept;
  static void toUnicode_gc_aware(const char* text, util::UStringBuffer& u) noexcept;
  // Converts the NUL-terminated UTF-16 text into the platform encoding in b.
  static void toPlatform(const char16_t* text, util::BStringBuffer& b) noexcept;
  static void toPlatform_gc_aware(const char16_t* text, util::BStringBuffer& b) noexcept;
  // The name of the UTF-16 code set as the kernel publishes it.
  static const char* unicodeName() noexcept;
};

}  // namespace qkrn::os
