/*
 * Builds java.lang.String objects and reads their fields through offsets from a 64-bit reference,
 * which is the object address plus one. Creation from text, UTF-16 or pool data follows one path:
 * find the character count, call allocate, return 0 if that failed, then write through chars.
 * Until that last write the array contents are unset, so the new reference must not be handed out
 * earlier. The decoding and comparing functions work on an existing String through the same chars
 * and count.
 */
#include "runtime/jobject/JavaString.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::jobject {

namespace hw = memory::heapword;

int32_t JavaString::count(uint64_t s) noexcept {
  return hw::fieldS32(s, COUNT);
}
int32_t JavaString::offset(uint64_t s) noexcept {
  return hw::fieldS32(s, OFFSET);
}
int32_t JavaString::hash(uint64_t s) noexcept {
  return hw::fieldS32(s, HASH);
}
uint64_t JavaString::value(uint64_t s) noexcept {
  return hw::fieldU64(s, VALUE);
}
// The reference in value is one above the array body, so the 1 comes off before adding the element
// offset. With value 0x1001 and offset 3 the result is 0x1000 + 0x20 + 6 = 0x1026.
uint16_t* JavaString::chars(uint64_t s) noexcept {
  return reinterpret_cast<uint16_t*>(value(s) - 1 + JavaArray::BODY_OFFS) + offset(s);
}

uint64_t JavaString::allocate(thread::ExecEnv* ee, int32_t n) noexcept {
  // Start-up compiles java.lang.String before any Java string is made.
  if (typedesc::CoreTypeDescs::get(typedesc::CoreClass::String) == nullptr) {
    QKRN_RUNTIME_ERROR(
        "A Java string of %d characters was asked for before java.lang.String is "
        "compiled",
        static_cast<int>(n));
  }
  return memory::jalloc::Allocator::newStringWithChars(ee, n);
}

uint64_t JavaString::newStringUTF(thread::ExecEnv* ee, const char* text) noexcept {
  if (text == nullptr) return 0;
  util::ModifiedUtf8Reader reader;
  // Fills reader.count, which sizes the String, so it must run before allocate; decode then
  // continues with the same reader.
  util::ModifiedUtf8::initReader(&reader, text);
  const uint64_t s = allocate(ee, reader.count);
  if (s == 0) return 0;
  util::ModifiedUtf8::decode(&reader, chars(s));
  return s;
}

uint64_t JavaString::newString(thread::ExecEnv* ee, const uint16_t* source, int32_t n) noexcept {
  if (source == nullptr) return 0;
  const uint64_t s = allocate(ee, n);
  if (s == 0) return 0;
  // The byte length is computed in 64 bits because doubling a large n would overflow int32_t.
  VR_MOVE(source, chars(s), 2 * static_cast<int64_t>(n));
  return s;
}

uint64_t JavaString::fromBuffer(thread::ExecEnv* ee, const char* text) noexcept {
  if (text == nullptr) return 0;
  const auto n = static_cast<int32_t>(std::strlen(text));
  const uint64_t s = allocate(ee, n);
  if (s == 0) return 0;
  uint16_t* c = chars(s);
  for (int32_t i = 0; i < n; ++i) {
    // Plain char may be signed; without the cast a byte such as 0xe9 would be negative and pass
    // the ASCII test.
    const auto b = static_cast<uint8_t>(text[i]);
    c[i] = b < 0x80 ? b : uint16_t{'?'};
  }
  return s;
}

uint64_t JavaString::newStringFromBytes(thread::ExecEnv* ee, uint32_t stringRef,
                                        const bincomps::ComponentDescriptor* cd) noexcept {
  const int32_t n = typedesc::StringRef::countChars(cd, stringRef);
  const uint64_t s = allocate(ee, n);
  if (s == 0) return 0;
  typedesc::StringRef::decode(cd, stringRef, chars(s));
  return s;
}

void JavaString::fillFromStringRef(uint32_t stringRef, const bincomps::ComponentDescriptor* cd,
                                   uint64_t string) noexcept {
  typedesc::StringRef::decode(cd, stringRef, chars(string));
}

void JavaString::decodeInto(uint64_t string, const char* text) noexcept {
  util::ModifiedUtf8Reader reader;
  util::ModifiedUtf8::initReader(&reader, text);
  util::ModifiedUtf8::decode(&reader, chars(string));
}

bool JavaString::appendToBuffer(uint64_t string, util::BStringBuffer* buffer) noexcept {
  buffer->setLength(0);
  const uint16_t* c = chars(string);
  for (int32_t i = 0; i < count(string); ++i) {
    // A failure leaves the characters before this one in the buffer, so the caller must test the
    // result.
    if (c[i] == 0 || c[i] > 0x7f) return false;
    buffer->append(static_cast<char>(c[i]));
  }
  return true;
}

bool JavaString::regionEquals(uint64_t string, const uint16_t* source, int32_t n) noexcept {
  if (count(string) != n) return false;
  return source == chars(string) || excepts::Utf16::regionEquals(chars(string), source, n) != 0;
}

int32_t JavaString::hashOfChars(int32_t n, const uint16_t* source) noexcept {
  uint32_t h = 0;
  // Unsigned arithmetic wraps as Java's int hash does; for "ab" it gives 31 * 97 + 98 = 3105.
  for (int32_t i = 0; i < n; ++i) h = 31 * h + source[i];
  return static_cast<int32_t>(h);
}

void JavaString::formatPermanentString(void* header, void* charArray, int32_t offset, int32_t count,
                                       int32_t hash) noexcept {
  const auto h = reinterpret_cast<uint64_t>(header);
  *reinterpret_cast<hw::u64*>(h) = tags::PERMANENT;
  *reinterpret_cast<hw::u64*>(h + 8) =
      reinterpret_cast<uint64_t>(typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::String));
  // The fields are addressed from the reference, 16 bytes past the header plus one, as for heap
  // Strings.
  const uint64_t s = JavaObj::toReference(JavaObj::bodyOf(static_cast<HeapObj*>(header)));
  hw::fieldS32(s, 0) = 0;  // the lock word
  hw::fieldS32(s, OFFSET) = offset;
  hw::fieldU64(s, VALUE) = JavaObj::toReference(charArray);
  hw::fieldS32(s, COUNT) = count;
  hw::fieldS32(s, HASH) = hash;
}

}  // namespace qkrn::jobject
