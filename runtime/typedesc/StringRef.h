// Member-name references: a u32 naming text in a component's member-name
// pool. Short form (bit 31 clear): offset in bits 0-23, length in bits 24-30.
// Long form (bit 31 set): bits 0-30 index the long-name table of {u32 offset,
// u32 length}. 0 is the empty reference. The stored bytes are the text
// exclusive-or the component's one-byte key (0: none); readers undo it.
#pragma once

#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::memory::rtalloc {
struct RuntimeAllocator;
}

namespace qkrn::typedesc {

struct StringRef {
  static constexpr uint32_t EMPTY = 0;
  static constexpr uint32_t LONG_FORM = 0x80000000u;

  // The stored bytes and their count.
  static const uint8_t* bytes(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                              uint32_t* length) noexcept;
  static uint32_t length(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept {
    uint32_t n;
    bytes(cd, ref, &n);
    return n;
  }
  // Copies the text, unmasked and NUL-terminated, into buffer[0 .. capacity);
  // false (buffer untouched) when it does not fit.
  static bool copyTo(const bincomps::ComponentDescriptor* cd, uint32_t ref, char* buffer,
                     uint32_t capacity) noexcept;
  // Three-way comparison with a C string over unsigned bytes: the unmasked
  // byte minus the given byte at the first difference (a missing byte
  // counts as 0).
  static int compare(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                     const char* text) noexcept;
  static bool equals(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                     const char* text) noexcept {
    return compare(cd, ref, text) == 0;
  }
  // Number of UTF-16 characters of the modified-UTF-8 text.
  static int32_t countChars(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept;
  // Decodes into UTF-16; answers the character count.
  static int32_t decode(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                        uint16_t* destination) noexcept;
  // A new native C string with the text, or null when memory runs out.
  static char* toCString(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept;
  static char* toCString_gc_aware(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept {
    return toCString(cd, ref);
  }
};

}  // namespace qkrn::typedesc
