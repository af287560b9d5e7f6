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
#include <type_traits>

#include "runtime/common/AtomicOps.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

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

// A reference: the word that fields, array elements, compiled code and the
// kernel's reference-taking interfaces hold. It is the object address + 1
// (the tag bit), so a header is 0x11 below it, and 0 is null. Construction
// from and conversion to the raw word are explicit; the three names of an
// object are converted here and nowhere else.
class Ref {
 public:
  static constexpr uint64_t kTag = 1;
  static constexpr uint64_t kHeaderToReference = sizeof(HeapObj) + kTag;

  constexpr Ref() noexcept = default;
  constexpr explicit Ref(uint64_t word) noexcept : word_(word) {}
  constexpr explicit operator uint64_t() const noexcept { return word_; }
  constexpr uint64_t raw() const noexcept { return word_; }

  // The reference of an object address; null for null.
  static Ref of(const void* body) noexcept {
    return Ref(body == nullptr ? 0 : reinterpret_cast<uint64_t>(body) + kTag);
  }
  // The reference of the object whose header is at `header` (never null).
  static constexpr Ref ofHeader(uint64_t header) noexcept {
    return Ref(header + kHeaderToReference);
  }
  static Ref ofHeader(const HeapObj* header) noexcept {
    return ofHeader(reinterpret_cast<uint64_t>(header));
  }

  constexpr bool isNull() const noexcept { return word_ == 0; }

  // The object address (its body, which starts with the lock word); null
  // for null.
  constexpr uint64_t bodyAddress() const noexcept { return word_ & ~kTag; }
  JavaObj* body() const noexcept { return reinterpret_cast<JavaObj*>(bodyAddress()); }
  template <class T>
  T* bodyAs() const noexcept {
    return reinterpret_cast<T*>(bodyAddress());
  }
  // The address `offset` bytes into the body: a field or an array element.
  template <class T>
  T* at(uint64_t offset) const noexcept {
    return reinterpret_cast<T*>(bodyAddress() + offset);
  }

  // The object's header; only for a reference that is not null.
  constexpr uint64_t headerAddress() const noexcept { return word_ - kHeaderToReference; }
  HeapObj* header() const noexcept { return reinterpret_cast<HeapObj*>(headerAddress()); }

  friend constexpr bool operator==(Ref, Ref) noexcept = default;

 private:
  uint64_t word_ = 0;
};
static_assert(sizeof(Ref) == sizeof(uint64_t) && alignof(Ref) == alignof(uint64_t));
static_assert(std::is_trivially_copyable_v<Ref> && std::is_standard_layout_v<Ref>);
static_assert(Ref::kHeaderToReference == 0x11 && offsetof(HeapObj, body) == 16);
static_assert(Ref::ofHeader(uint64_t{0x1000}).raw() == 0x1011);
static_assert(Ref(0x1011).bodyAddress() == 0x1010 && Ref(0x1011).headerAddress() == 0x1000);
static_assert(Ref().isNull() && Ref(0).bodyAddress() == 0);

// The object address and the header of an object named either by its
// address or by its reference: the collector's roots, pools and records hold
// both forms, and a word that may be neither is only looked up, never read.
inline constexpr uint64_t bodyAddressOfEither(uint64_t objectOrReference) noexcept {
  return objectOrReference & ~Ref::kTag;
}
inline constexpr uint64_t headerAddressOfEither(uint64_t objectOrReference) noexcept {
  return bodyAddressOfEither(objectOrReference) - sizeof(HeapObj);
}
static_assert(headerAddressOfEither(0x1011) == 0x1000 && headerAddressOfEither(0x1010) == 0x1000);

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
