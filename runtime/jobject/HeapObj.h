// The object header and the three names of an object.
//
// Every object, array and permanent object starts with the 16-byte `HeapObj`
// header; its body (`JavaObj`) begins with the lock word. Runtime code holds
// object addresses (the body); compiled code, fields and array elements hold
// references, the object address + 1, so every reference is odd and null is 0
// in every form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/common/AtomicOps.h"
#include "runtime/util/declared/ExportedDeclarations.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::jobject {

namespace decl = ExportedDeclarations;

// TSWord bits as unsigned masks.
namespace tags {
inline constexpr uint32_t FLC = decl::ObjTags::FLC_MASK_VAL;
inline constexpr uint32_t FINALIZABLE = decl::ObjTags::FINALIZABLE_MASK_VAL;
inline constexpr uint32_t NO_TYPE_DESC = decl::ObjTags::NO_TYPE_DESC_MASK_VAL;
inline constexpr uint32_t KEY_OBJECT = decl::ObjTags::KEY_OBJECT_MASK_VAL;
inline constexpr uint32_t MARKED = decl::ObjTags::MARKED_MASK_VAL;
inline constexpr uint32_t FREE = decl::ObjTags::FREE_MASK_VAL;
inline constexpr uint32_t MOVED = decl::ObjTags::MOVED_MASK_VAL;
inline constexpr uint32_t DEAD = decl::ObjTags::DEAD_MASK_VAL;
inline constexpr uint32_t GRAPHVIS = decl::ObjTags::GRAPHVIS_MASK_VAL;
inline constexpr uint32_t LEAF = decl::ObjTags::LEAF_MASK_VAL;
inline constexpr uint32_t WEAK_REF = decl::ObjTags::WEAK_REF_MASK_VAL;
inline constexpr uint32_t LARGE = decl::ObjTags::LARGE_MASK_VAL;
inline constexpr uint32_t HASHED = decl::ObjTags::HASHED_MASK_VAL;
inline constexpr uint32_t HASH_STORED = decl::ObjTags::HASH_STORED_MASK_VAL;
inline constexpr uint32_t SERIALIZED = decl::ObjTags::SERIALIZED_MASK_VAL;
inline constexpr uint32_t FREE_INT_FIELD = decl::ObjTags::FREE_INT_FIELD_MASK_VAL;
inline constexpr uint32_t ARRAY = decl::ObjTags::ARRAY_MASK_VAL;
inline constexpr uint32_t CHA = static_cast<uint32_t>(decl::ObjTags::CHA_MASK_VAL);
inline constexpr uint32_t FREE_MOVED_DEAD = decl::ObjTags::FREE_MOVED_DEAD_MASK_VAL;
inline constexpr uint32_t FREE_DEAD = decl::ObjTags::FREE_DEAD_MASK_VAL;
inline constexpr uint32_t PERMANENT = decl::ObjectsFormat::PERMANENT_TAGS_VAL;
inline constexpr uint32_t SIZE_MASK = decl::HeapObj_TSWord::SIZE_MASK_VAL;
inline constexpr uint32_t TEMPLATE_CLEAR =
    static_cast<uint32_t>(decl::ObjTags::TEMPLATE_CLEAR_MASK_VAL);
inline constexpr uint32_t PRIM_ARRAY_TAGS =
    static_cast<uint32_t>(decl::ObjectsFormat::PRIM_ARRAY_TAGS_VAL);
inline constexpr uint32_t REF_ARRAY_TAGS =
    static_cast<uint32_t>(decl::ObjectsFormat::REF_ARRAY_TAGS_VAL);
}  // namespace tags

// A saved object trailer: the finalizable link and the stored identity hash.
struct Trailer {
  uint64_t link;
  uint8_t hasLink;
  uint32_t hash;
  uint8_t hasHash;
};

struct HeapObj {
  union {
    uint32_t tsWord;
    uint32_t rawTagGroups;
    uint32_t atomicTags;
  };
  uint32_t unnamed4;  // no field: the header operations never read it
  union {
    uint64_t typeDesc;
    uint64_t mmlNext;
    int64_t adjustDesc;
  };
  char body[];

  // The size word of a LARGE object lies 24 bytes before its header.
  static uint64_t& largeSizeWord(HeapObj* h) noexcept {
    return *reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(h) - 24);
  }

  // Object size in bytes: from the TSWord, or the large-object size word.
  static uint64_t sizeOf(HeapObj* h) noexcept {
    if (h->tsWord & tags::LARGE) return largeSizeWord(h);
    return h->tsWord & tags::SIZE_MASK;
  }
  static uint64_t sizeInUnits(HeapObj* h) noexcept { return sizeOf(h) >> 3; }
  static char* endOf(HeapObj* h) noexcept { return reinterpret_cast<char*>(h) + sizeOf(h); }

  // Where the payload ends, given the object's end: before the stored hash
  // and before the finalizable link.
  static char* payloadEnd(char* end, HeapObj* h) noexcept {
    if (h->tsWord & tags::HASH_STORED) end -= 8;
    if (h->tsWord & tags::FINALIZABLE) end -= 8;
    return end;
  }

  static void saveTrailer(Trailer* t, char* end, HeapObj* h) noexcept;
  static void restoreTrailer(const Trailer* t, char* end) noexcept;

  // True for a header that cannot start an object: TSWord 0 or only ARRAY,
  // or a non-LARGE size of 0.
  static bool hasEmptyHeader(HeapObj* h) noexcept {
    uint32_t t = h->tsWord;
    if (t == 0 || t == tags::ARRAY) return true;
    return !(t & tags::LARGE) && (t & tags::SIZE_MASK) == 0;
  }

  // Permanent objects: formatted outside the heap, never swept or moved.
  static HeapObj* formatPermanent(HeapObj* h, const void* typeDesc) noexcept;
  static void* formatPermanentObject(HeapObj* h, const void* typeDesc) noexcept;

  // The heap checker's test of the object's descriptor: an array needs the
  // common array descriptor and, unless it is a leaf, every non-null element
  // (plain or encoded) must designate an object whose own descriptor passes;
  // any other object needs a descriptor with the valid magic word.
  static bool checkTypeDesc(HeapObj* h) noexcept;

  // Heap dump line: address, " tsword=%8X [sz=%4d] td=%zX", flag words, the
  // array length, a blank and the type name; `dump` writes it to a file.
  static void dump(HeapObj* h, int fd) noexcept;
  static void appendDump(util::BStringBuffer* out, HeapObj* h) noexcept;
  static void appendTypeName(util::BStringBuffer* out, HeapObj* h) noexcept;
};
QVM_DECL_ASSERT_LAYOUT(HeapObj)

// The body of every object. The class also holds the header operations.
struct alignas(8) JavaObj {
  union {
    uint32_t lockWord;
    uint32_t atomicLockWord;
  };

  // ---- Conversions between the three names of an object ----
  static uint64_t toReference(const void* obj) noexcept {
    return obj == nullptr ? 0 : reinterpret_cast<uint64_t>(obj) + 1;
  }
  static JavaObj* fromReference(uint64_t ref) noexcept {
    return reinterpret_cast<JavaObj*>(ref & ~uint64_t{1});
  }
  static HeapObj* headerOf(const void* obj) noexcept {
    return reinterpret_cast<HeapObj*>(const_cast<char*>(static_cast<const char*>(obj)) - 16);
  }
  static JavaObj* bodyOf(HeapObj* h) noexcept { return reinterpret_cast<JavaObj*>(h->body); }
  static HeapObj* headerOfReference(uint64_t ref) noexcept {
    return reinterpret_cast<HeapObj*>(ref - 0x11);
  }

  static uint32_t tsWordOf(const void* obj) noexcept { return headerOf(obj)->tsWord; }

  // ---- Tag tests on the object ----
  static bool isFlatContended(const void* o) noexcept { return tsWordOf(o) & tags::FLC; }
  static bool hasChaBit(const void* o) noexcept { return tsWordOf(o) & tags::CHA; }
  static bool hasNoTypeDesc(const void* o) noexcept {
    return tsWordOf(o) & (tags::NO_TYPE_DESC | tags::MOVED);
  }
  static bool isPermanent(const void* o) noexcept {
    return (tsWordOf(o) & tags::PERMANENT) == tags::PERMANENT;
  }
  static bool isLeaf(const void* o) noexcept { return tsWordOf(o) & tags::LEAF; }
  static bool isArray(const void* o) noexcept { return tsWordOf(o) & tags::ARRAY; }
  static bool isFinalizable(const void* o) noexcept { return tsWordOf(o) & tags::FINALIZABLE; }
  static bool isMoved(const void* o) noexcept { return tsWordOf(o) & tags::MOVED; }
  static bool isLarge(const void* o) noexcept { return tsWordOf(o) & tags::LARGE; }
  static bool isLive(const void* o) noexcept { return !(tsWordOf(o) & tags::FREE_DEAD); }

  // ---- Tag changes on the header (locked read-modify-write) ----
  static void setTags(HeapObj* h, uint32_t bits) noexcept {
    common::AtomicOps::or32(&h->atomicTags, bits);
  }
  static void clearTags(HeapObj* h, uint32_t bits) noexcept {
    common::AtomicOps::and32(&h->atomicTags, ~bits);
  }
  static void setFlatContention(void* o) noexcept { setTags(headerOf(o), tags::FLC); }
  static void clearChaBit(void* o) noexcept { clearTags(headerOf(o), tags::CHA); }

  // ---- Identity hash ----
  static uint32_t identityHashCode(void* obj) noexcept;
  static void storeHash(HeapObj* h, uint32_t hash) noexcept;
  // The TSWord a hashed object gets at its new place when it moves.
  static uint32_t tsWordAfterMove(uint32_t t) noexcept;

  // ---- Lock word ----
  static bool isInflated(const void* o) noexcept {
    return static_cast<const JavaObj*>(o)->lockWord & 0x100;
  }
  static uint32_t monitorOf(const void* o) noexcept {
    return (static_cast<const JavaObj*>(o)->lockWord & 0xfffffe00u) >> 9;
  }
};
QVM_DECL_ASSERT_LAYOUT(JavaObj)

// Word helpers over u32 values.
struct Words {
  static constexpr uint32_t bit(unsigned n) noexcept { return uint32_t{1} << n; }
  static constexpr bool testBit(uint32_t w, unsigned n) noexcept { return (w >> n) & 1; }
  static constexpr uint32_t setBit(uint32_t w, unsigned n) noexcept { return w | bit(n); }
  static constexpr uint32_t clearBit(uint32_t w, unsigned n) noexcept { return w & ~bit(n); }
  static constexpr uint32_t byteOf(uint32_t w, unsigned k) noexcept {
    return (w >> (8 * k)) & 0xff;
  }
  static constexpr uint32_t replaceByte(uint32_t w, unsigned k, uint32_t b) noexcept {
    return (w & ~(uint32_t{0xff} << (8 * k))) | ((b & 0xff) << (8 * k));
  }
  static constexpr uint64_t roundUp8(uint64_t n) noexcept { return (n + 7) & ~uint64_t{7}; }
};

}  // namespace qkrn::jobject
