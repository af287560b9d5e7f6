// Member-name references into a component's member-name pool.
#include "runtime/typedesc/StringRef.h"

#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typedesc {

// Finds a name's bytes in the component's pool and gives them out as text, as a comparison result
// or as UTF-16. Every reader starts from bytes, toCString by way of length and copyTo. The pointer
// bytes returns leads straight into the pool, still masked and with no terminator, so each reader
// must bound itself by the count and undo the key on the way. Only toCString allocates.
const uint8_t* StringRef::bytes(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                                uint32_t* length) noexcept {
  const auto* pool = reinterpret_cast<const uint8_t*>(cd->byteStringChars);
  if (ref == EMPTY) {
    *length = 0;
    return pool;
  }
  if (ref & LONG_FORM) {
    // An entry is two words, hence the factor 2: reference 0x80000003 reads word 6 as the offset
    // and word 7 as the length.
    const auto* entry =
        reinterpret_cast<const uint32_t*>(cd->globalByteStringsInfo) + 2 * (ref & 0x7fffffffu);
    *length = entry[1];
    return pool + entry[0];
  }
  *length = (ref >> 24) & 0x7f;
  return pool + (ref & 0xffffff);
}

bool StringRef::copyTo(const bincomps::ComponentDescriptor* cd, uint32_t ref, char* buffer,
                       uint32_t capacity) noexcept {
  uint32_t n;
  const uint8_t* p = bytes(cd, ref, &n);
  // Equality fails too, because the terminator needs a byte: a name of 8 bytes needs a capacity of
  // 9.
  if (n >= capacity) return false;
  for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(p[i] ^ cd->encryptionKey);
  buffer[n] = 0;
  return true;
}

int StringRef::compare(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                       const char* text) noexcept {
  uint32_t n;
  const uint8_t* p = bytes(cd, ref, &n);
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  for (uint32_t i = 0;; ++i) {
    // Past its end the name reads as 0, so "ab" against "abc" answers 0 - 99 = -99.
    const int mine = i < n ? (p[i] ^ cd->encryptionKey) : 0;
    const int theirs = t[i];
    if (mine != theirs) return mine - theirs;
    if (i >= n) return 0;  // both ended
  }
}

int32_t StringRef::countChars(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept {
  uint32_t n;
  const uint8_t* p = bytes(cd, ref, &n);
  return util::ModifiedUtf8::countCharsMasked(p, static_cast<int32_t>(n), cd->encryptionKey);
}

int32_t StringRef::decode(const bincomps::ComponentDescriptor* cd, uint32_t ref,
                          uint16_t* destination) noexcept {
  uint32_t n;
  const uint8_t* p = bytes(cd, ref, &n);
  return util::ModifiedUtf8::decodeMasked(p, static_cast<int32_t>(n), cd->encryptionKey,
                                          destination);
}

char* StringRef::toCString(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept {
  const uint32_t n = length(cd, ref);
  // Widened to 64 bits before the 1 is added, so the size cannot wrap.
  auto* copy = static_cast<char*>(
      memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocate(uint64_t{n} + 1));
  if (copy == nullptr) return nullptr;
  copyTo(cd, ref, copy, n + 1);
  return copy;
}

}  // namespace qkrn::typedesc
