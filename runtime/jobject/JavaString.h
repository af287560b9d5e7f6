// java.lang.String objects made from the kernel's own text (modified UTF-8,
// UTF-16, bytes, a component's member-name pool) and read back. Strings made
// here have offset 0 and hash 0; a String of at most 84 characters shares
// one KEY cell with its char[].
//
// The platform-encoding conversions need the class library and come with it.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bincomps {
struct ComponentDescriptor;
}
namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::jobject {

struct JavaString {
  // Field offsets from the object address, as declared.
  using Layout = ExportedDeclarations::JavaString_Instance;
  static constexpr uint32_t OFFSET = Layout::offset_OFFS, VALUE = Layout::value_OFFS,
                            COUNT = Layout::count_OFFS, HASH = Layout::hash_OFFS;

  // A String with a char[] of n characters not yet written; 0 with the
  // exception pending when allocation fails.
  static uint64_t allocate(thread::ExecEnv* ee, int32_t n) noexcept;
  // The decoded characters of a NUL-terminated modified-UTF-8 text; 0 for
  // null.
  static uint64_t newStringUTF(thread::ExecEnv* ee, const char* text) noexcept;
  // n characters copied from a UTF-16 buffer; 0 for null.
  static uint64_t newString(thread::ExecEnv* ee, const uint16_t* chars, int32_t n) noexcept;
  // One character per byte, bytes 0x80 and above as '?'; 0 for null.
  static uint64_t fromBuffer(thread::ExecEnv* ee, const char* text) noexcept;
  // The referenced text of a component's member-name pool.
  static uint64_t newStringFromBytes(thread::ExecEnv* ee, uint32_t stringRef,
                                     const bincomps::ComponentDescriptor* cd) noexcept;
  // Decodes the referenced text into the String's characters from `offset`.
  static void fillFromStringRef(uint32_t stringRef, const bincomps::ComponentDescriptor* cd,
                                uint64_t string) noexcept;
  // Decodes modified-UTF-8 bytes into the String's characters from `offset`.
  static void decodeInto(uint64_t string, const char* text) noexcept;
  // Clears the buffer and appends the characters while they are in
  // 1..0x7f; true when all were.
  static bool appendToBuffer(uint64_t string, util::BStringBuffer* buffer) noexcept;
  // count = n and the characters equal (or are the String's own).
  static bool regionEquals(uint64_t string, const uint16_t* chars, int32_t n) noexcept;
  static int32_t hashOfChars(int32_t n, const uint16_t* chars) noexcept;

  static int32_t count(uint64_t string) noexcept;
  static int32_t offset(uint64_t string) noexcept;
  static int32_t hash(uint64_t string) noexcept;
  static uint64_t value(uint64_t string) noexcept;
  static uint16_t* chars(uint64_t string) noexcept;  // value's elements + 2 x offset

  // A permanent String outside the heap at `header`: TSWord 0x2010000, the
  // String descriptor, lock word 0, then the fields (the array by its
  // object address).
  static void formatPermanentString(void* header, void* charArray, int32_t offset, int32_t count,
                                    int32_t hash) noexcept;
};

}  // namespace qkrn::jobject
