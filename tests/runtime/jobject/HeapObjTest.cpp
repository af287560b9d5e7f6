// Object header operations: references, identity hash, trailers, tags and
// permanent objects, on objects laid out in plain memory.
#include "runtime/jobject/HeapObj.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/TypeDesc.h"

namespace {

using qkrn::jobject::HeapObj;
using qkrn::jobject::JavaArray;
using qkrn::jobject::JavaObj;
using qkrn::jobject::Trailer;
namespace tags = qkrn::jobject::tags;

// A zeroed, 16-aligned area holding one object at `header()` with room for a
// large-object size word in front of it.
struct ObjectArea {
  // The 64 bytes in front keep the header 16-aligned. A test may claim a size beyond the 512 bytes
  // behind it only if nothing then touches the object's end.
  alignas(16) unsigned char bytes[64 + 512] = {};
  HeapObj* header() { return reinterpret_cast<HeapObj*>(bytes + 64); }
  JavaObj* body() { return JavaObj::bodyOf(header()); }
};

TEST(JavaObjReferences, ReferencesAreOddAndNullStaysZero) {
  ObjectArea a;
  HeapObj* h = a.header();
  void* obj = a.body();
  const uint64_t ref = JavaObj::toReference(obj);
  EXPECT_EQ(ref & 1, 1u);
  // 0x11 is the 16-byte header plus the low bit that marks a reference.
  EXPECT_EQ(ref, reinterpret_cast<uint64_t>(h) + 0x11);
  EXPECT_EQ(JavaObj::fromReference(ref), obj);
  EXPECT_EQ(JavaObj::headerOf(obj), h);
  EXPECT_EQ(JavaObj::headerOfReference(ref), h);

  // Null takes neither the offset nor the low bit, so it converts to zero and back.
  EXPECT_EQ(JavaObj::toReference(nullptr), 0u);
  EXPECT_EQ(JavaObj::fromReference(0), nullptr);
}

TEST(JavaObjIdentityHash, UnmovedObjectHashesToItsHeaderAddressAndGetsHashed) {
  ObjectArea a;
  a.header()->tsWord = 0x80000000u | 32;  // CHA and size 32
  const uint32_t hash = JavaObj::identityHashCode(a.body());
  EXPECT_EQ(hash, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.header())));
  // Handing out the hash leaves HASHED behind, which tells a later move that the address-based
  // value must be preserved.
  EXPECT_EQ(a.header()->tsWord, 0x80000000u | tags::HASHED | 32);
  // Asking again changes nothing.
  EXPECT_EQ(JavaObj::identityHashCode(a.body()), hash);
  EXPECT_EQ(a.header()->tsWord, 0x80000000u | tags::HASHED | 32);
}

// Moving a hashed object: its new TSWord, the hash carried to the new place
// and the finalizable link kept in the trailer.
TEST(JavaObjIdentityHash, HashSurvivesAMoveWithAndWithoutAFreeIntField) {
  struct Case {
    uint32_t before;
    uint32_t after;
    const char* what;
  };
  // A stored hash takes the last 4 bytes of the object. With a free int field it fits into the 40
  // bytes; otherwise 40 + 4 = 44 is rounded up to 48. HASHED and FREE_INT_FIELD both give way to
  // HASH_STORED.
  const Case cases[] = {
      {tags::HASHED | tags::FREE_INT_FIELD | 40, tags::HASH_STORED | 40,
       "free int field: same size"},
      {tags::HASHED | 40, tags::HASH_STORED | 48, "no free int field: grows by 8"},
      {tags::HASHED | tags::FINALIZABLE | 40, tags::HASH_STORED | tags::FINALIZABLE | 48,
       "finalizable: grows by 8"},
      {tags::FINALIZABLE | 40, tags::FINALIZABLE | 40, "not hashed: unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JavaObj::tsWordAfterMove(c.before), c.after);

    ObjectArea from, to;
    from.header()->tsWord = c.before;
    const uint64_t link = 0x1234567890abcdefull;
    if (c.before & tags::FINALIZABLE) {
      // No hash is stored before the move, so the link is the last 8 bytes, at offsets 32 to 39 of
      // the 40-byte object.
      std::memcpy(HeapObj::endOf(from.header()) - 8, &link, 8);
    }
    // Until the move the hash exists only as the object's address, so it has to be taken from the
    // old header.
    const uint32_t oldHash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(from.header()));
    Trailer t;
    HeapObj::saveTrailer(&t, HeapObj::endOf(from.header()), from.header());

    // The collector copies the object; a hashed object takes the hash that
    // was handed out into its trailer at the new place.
    to.header()->tsWord = JavaObj::tsWordAfterMove(from.header()->tsWord);
    if (c.before & tags::HASHED) {
      t.hash = oldHash;
      t.hasHash = 1;
    }
    // The new TSWord must be in place first, because endOf derives the end from it. In the
    // finalizable case the end moves from 40 to 48, which puts the link at offset 32 and the hash
    // at 44.
    HeapObj::restoreTrailer(&t, HeapObj::endOf(to.header()));

    if (c.before & tags::HASHED) {
      // The two areas have different addresses, so this holds only if the hash is read from the
      // trailer and not computed again.
      EXPECT_EQ(JavaObj::identityHashCode(to.body()), oldHash);
    }
    if (c.before & tags::FINALIZABLE) {
      // The link sits before the hash slot when a hash is stored.
      const int back = (to.header()->tsWord & tags::HASH_STORED) ? 16 : 8;
      uint64_t moved;
      std::memcpy(&moved, HeapObj::endOf(to.header()) - back, 8);
      EXPECT_EQ(moved, link);
    }
  }
}

TEST(HeapObjTrailer, SaveReadsLinkAndHashFromTheirPlaces) {
  struct Case {
    uint32_t ts;
    int linkBack;  // 0: none
    bool hash;
    // Bytes at the end that belong to the trailer and not to the payload. A stored hash counts as
    // 8 although its value fills only the last 4.
    int payloadCut;
  };
  // With both tags on a 64-byte object, the link is at offset 48, the hash at 60, and the payload
  // ends at 48.
  const Case cases[] = {
      {64, 0, false, 0},
      {tags::FINALIZABLE | 64, 8, false, 8},
      {tags::HASH_STORED | 64, 0, true, 8},
      {tags::HASH_STORED | tags::FINALIZABLE | 64, 16, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ts);
    ObjectArea a;
    a.header()->tsWord = c.ts;
    char* end = HeapObj::endOf(a.header());
    // The writes below are placed relative to this end, so a wrong one stops the test here.
    ASSERT_EQ(end, reinterpret_cast<char*>(a.header()) + 64);
    const uint64_t link = 0xfeedfacecafebeefull;
    const uint32_t hash = 0xa5a55a5a;
    if (c.linkBack) std::memcpy(end - c.linkBack, &link, 8);
    if (c.hash) std::memcpy(end - 4, &hash, 4);
    Trailer t;
    HeapObj::saveTrailer(&t, end, a.header());
    EXPECT_EQ(t.hasLink, c.linkBack ? 1 : 0);
    EXPECT_EQ(t.hasHash, c.hash ? 1 : 0);
    // The link and hash values are compared only where their flags say they were found.
    if (c.linkBack) {
      EXPECT_EQ(t.link, link);
    }
    if (c.hash) {
      EXPECT_EQ(t.hash, hash);
    }
    EXPECT_EQ(HeapObj::payloadEnd(end, a.header()), end - c.payloadCut);
  }
}

TEST(HeapObjSize, LargeObjectsKeepTheirSizeInFrontOfTheHeader) {
  ObjectArea a;
  a.header()->tsWord = tags::LARGE | 0x18;  // size bits are not meaningful for LARGE
  // One megabyte is only claimed, not backed by memory: the calls on this object use just the
  // header and the size word.
  HeapObj::largeSizeWord(a.header()) = 1u << 20;
  EXPECT_EQ(HeapObj::sizeOf(a.header()), 1u << 20);
  EXPECT_EQ(HeapObj::sizeInUnits(a.header()), (1u << 20) / 8);
  // Without LARGE the size comes from the header again, and the word still standing in front of it
  // must be ignored.
  a.header()->tsWord = 0x3ff8;
  EXPECT_EQ(HeapObj::sizeOf(a.header()), 16376u);

  // storeHash on a LARGE object writes at the end its size word gives.
  ObjectArea b;
  // The size bits are zero here, so taking the size from the header would put the hash in front of
  // the object. The size word gives 128, hence offset 128 - 4 = 124 below.
  b.header()->tsWord = tags::LARGE | tags::HASH_STORED;
  HeapObj::largeSizeWord(b.header()) = 128;
  JavaObj::storeHash(b.header(), 77);
  uint32_t stored;
  std::memcpy(&stored, reinterpret_cast<char*>(b.header()) + 124, 4);
  EXPECT_EQ(stored, 77u);
}

TEST(HeapObjHeader, EmptyHeadersAndTagTests) {
  struct Case {
    uint32_t ts;
    bool empty, live, permanent;
  };
  // A header is empty when its size bits are zero and LARGE is not set, even if it is tagged FREE.
  // FREE and DEAD make an object not live. LARGE or MARKED by itself does not make it permanent.
  const Case cases[] = {
      {0, true, true, false},
      {tags::ARRAY, true, true, false},
      {tags::FREE, true, false, false},  // size 0
      {tags::FREE | 24, false, false, false},
      {tags::DEAD | 24, false, false, false},
      {tags::LARGE, false, true, false},  // LARGE: size is elsewhere
      {tags::PERMANENT, false, true, true},
      {tags::LARGE | 24, false, true, false},
      {tags::MARKED | 24, false, true, false},
      {0xc0400030u, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ts);
    ObjectArea a;
    a.header()->tsWord = c.ts;
    EXPECT_EQ(HeapObj::hasEmptyHeader(a.header()), c.empty);
    EXPECT_EQ(JavaObj::isLive(a.body()), c.live);
    EXPECT_EQ(JavaObj::isPermanent(a.body()), c.permanent);
  }
}

TEST(HeapObjHeader, TagChangesAreReadModifyWrite) {
  ObjectArea a;
  // Bit 30 is set next to the CHA bit to show that changing one tag leaves its neighbours and the
  // size alone: 0xc0000030 becomes 0xc0000031, then 0x40000031.
  a.header()->tsWord = 0xc0000000u | 48;
  JavaObj::setFlatContention(a.body());
  EXPECT_TRUE(JavaObj::isFlatContended(a.body()));
  JavaObj::clearChaBit(a.body());
  EXPECT_FALSE(JavaObj::hasChaBit(a.body()));
  EXPECT_EQ(a.header()->tsWord, 0x40000000u | 48 | 1);
  JavaObj::setTags(a.header(), tags::MARKED | tags::LEAF);
  // Clears one tag set earlier and one set just now in a single call; MARKED, bit 30 and the size
  // must remain.
  JavaObj::clearTags(a.header(), tags::FLC | tags::LEAF);
  EXPECT_EQ(a.header()->tsWord, 0x40000000u | tags::MARKED | 48);
}

TEST(HeapObjPermanent, PermanentObjectsCarryLargeAndMarkedAndChaFromTheTemplate) {
  alignas(16) unsigned char tdBytes[sizeof(qkrn::typedesc::ClassTypeDesc)] = {};
  auto* td = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(tdBytes);
  td->tag = qkrn::typedesc::TAG_CLASS;
  // The same template size, 0x28, without and with the CHA bit.
  for (uint32_t tmpl : {0x28u, 0x80000028u}) {
    td->objTypeInfo = tmpl;
    ObjectArea a;
    // A nonzero lock word shows that formatting really clears it.
    a.body()->lockWord = 0xffffffff;
    void* obj = HeapObj::formatPermanentObject(a.header(), td);
    EXPECT_EQ(obj, a.body());
    // Only the CHA bit is taken from the template. Its size 0x28 is dropped, so 0x80000028 gives
    // 0x82010000.
    EXPECT_EQ(a.header()->tsWord, (tmpl & 0x80000000u) ? 0x82010000u : 0x2010000u);
    EXPECT_EQ(a.header()->typeDesc, reinterpret_cast<uint64_t>(td));
    EXPECT_EQ(a.body()->lockWord, 0u);
    EXPECT_TRUE(JavaObj::isPermanent(obj));
  }
}

TEST(JavaArrayBody, FormatBodyWritesTheBundleLengthAndElementType) {
  alignas(16) unsigned char elemBytes[0x20] = {};
  elemBytes[0x0a] = 3;  // element code CHAR
  alignas(16) unsigned char body[64];
  // The fill is nonzero so that a field which formatBody failed to write cannot pass as zero.
  std::memset(body, 0xee, sizeof body);
  auto* arr = reinterpret_cast<JavaArray*>(body);
  JavaArray::formatBody(arr, 1, elemBytes, 17);
  EXPECT_EQ(arr->lockWord, 0u);
  EXPECT_EQ(arr->bundle, JavaArray::FOR_CHAR_ARRAY_1D);
  // The tag, element code and dimension count are parts of the bundle word, so writing that one
  // word sets all three.
  EXPECT_EQ(arr->tag, 6);
  EXPECT_EQ(arr->elemTypeCode, 3);
  EXPECT_EQ(arr->dimensions, 1);
  EXPECT_EQ(arr->length, 17u);
  EXPECT_EQ(arr->elemType, reinterpret_cast<uint64_t>(elemBytes));
  EXPECT_TRUE(arr->isPrimitive1D());
  EXPECT_EQ(arr->firstElement(), reinterpret_cast<char*>(body) + 32);
  // 16 bytes of header, 32 of array body and 10 of data make 58; the result is not rounded up to
  // 8.
  EXPECT_EQ(JavaArray::sizeWithHeader(10), 58u);

  EXPECT_EQ(JavaArray::makeBundle(9, 1), JavaArray::FOR_OBJECT_ARRAY_1D);
  EXPECT_EQ(JavaArray::makeBundle(1, 1), JavaArray::FOR_BYTE_ARRAY_1D);
  // The element code is still CHAR, so the second dimension alone makes the array non-primitive.
  JavaArray::formatBody(arr, 2, elemBytes, 0);
  EXPECT_FALSE(arr->isPrimitive1D());
}

TEST(Words, BitsAndBytes) {
  using W = qkrn::jobject::Words;
  EXPECT_EQ(W::bit(31), 0x80000000u);
  EXPECT_TRUE(W::testBit(0x4000, 14));
  EXPECT_EQ(W::setBit(0, 26), 0x4000000u);
  EXPECT_EQ(W::clearBit(0xffffffff, 0), 0xfffffffeu);
  // Byte 3 is the most significant one, whatever the byte order in memory.
  EXPECT_EQ(W::byteOf(0x11223344, 3), 0x11u);
  EXPECT_EQ(W::replaceByte(0x11223344, 3, 0x15), 0x15223344u);
  // A multiple of 8 stays as it is; 41 goes up to the next one.
  EXPECT_EQ(W::roundUp8(41), 48u);
  EXPECT_EQ(W::roundUp8(48), 48u);
}

}  // namespace
