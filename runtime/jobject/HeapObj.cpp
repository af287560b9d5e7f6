// Header operations that are more than one expression: identity hash, the
// trailer, and permanent objects.
#include "runtime/jobject/HeapObj.h"

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::jobject {

// Gives objects an identity hash that survives a move, and formats permanent objects. The hash is
// the low 32 bits of the header address until the object moves, and asking for it sets HASHED.
// tsWordAfterMove then turns that flag into HASH_STORED, and storeHash writes the value into the
// last four bytes, where later calls read it. saveTrailer and restoreTrailer carry hash and
// finalizable link to another object end.
uint32_t JavaObj::identityHashCode(void* obj) noexcept {
  HeapObj* h = headerOf(obj);
  const uint32_t t = h->tsWord;
  if (t & tags::HASH_STORED) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(h) + (t & tags::SIZE_MASK) - 4);
  }
  if (!(t & tags::HASHED)) {
    // A plain store of the top byte: the flag is only ever added, and a lost
    // race with another setter stores the same byte.
    reinterpret_cast<volatile uint8_t*>(&h->tsWord)[3] =
        static_cast<uint8_t>(Words::byteOf(t, 3) | 0x04);
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

// The size is taken from the header, so h must already hold its final TSWord; at 32 bytes the hash
// lands at offset 28.
void JavaObj::storeHash(HeapObj* h, uint32_t hash) noexcept {
  *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(h) + HeapObj::sizeOf(h) - 4) = hash;
}

uint32_t JavaObj::tsWordAfterMove(uint32_t t) noexcept {
  if (!(t & tags::HASHED)) return t;
  if (t & tags::FREE_INT_FIELD) {
    return (t & ~(tags::HASHED | tags::FREE_INT_FIELD)) | tags::HASH_STORED;
  }
  // With no free int field to reuse, the object grows by 8 for the hash: a size of 24 becomes 32.
  return ((t & ~tags::HASHED) | tags::HASH_STORED) + 8;
}

void HeapObj::saveTrailer(Trailer* tr, char* end, HeapObj* h) noexcept {
  const uint32_t t = h->tsWord;
  tr->hasLink = 0;
  tr->hasHash = 0;
  tr->link = 0;
  tr->hash = 0;
  if (t & tags::FINALIZABLE) {
    // A stored hash occupies the last 8 bytes, which moves the link from end - 8 to end - 16.
    tr->link = *reinterpret_cast<uint64_t*>(end - ((t & tags::HASH_STORED) ? 16 : 8));
    tr->hasLink = 1;
  }
  if (t & tags::HASH_STORED) {
    tr->hash = *reinterpret_cast<uint32_t*>(end - 4);
    tr->hasHash = 1;
  }
}

void HeapObj::restoreTrailer(const Trailer* tr, char* end) noexcept {
  if (tr->hasLink) *reinterpret_cast<uint64_t*>(end - (tr->hasHash ? 16 : 8)) = tr->link;
  if (tr->hasHash) *reinterpret_cast<uint32_t*>(end - 4) = tr->hash;
}

HeapObj* HeapObj::formatPermanent(HeapObj* h, const void* typeDesc) noexcept {
  const auto* td = static_cast<const typedesc::TypeDesc*>(typeDesc);
  uint32_t t = tags::PERMANENT;
  if (td->isClass() &&
      (static_cast<const typedesc::ClassTypeDesc*>(typeDesc)->objTypeInfo & tags::CHA)) {
    t |= tags::CHA;
  }
  h->tsWord = t;
  h->typeDesc = reinterpret_cast<uint64_t>(typeDesc);
  JavaObj::bodyOf(h)->lockWord = 0;
  return h;
}

void* HeapObj::formatPermanentObject(HeapObj* h, const void* typeDesc) noexcept {
  return JavaObj::bodyOf(formatPermanent(h, typeDesc));
}

}  // namespace qkrn::jobject
