// The heap checker's descriptor test over objects laid out in plain memory:
// arrays need the common array descriptor, other objects a descriptor with
// the valid magic word, and the elements of a reference array (plain or
// encoded) must designate objects that pass the same test.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/jobject/Eop.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::jobject::Eop;
using qkrn::jobject::HeapObj;
using qkrn::jobject::JavaArray;
using qkrn::jobject::JavaObj;
namespace tags = qkrn::jobject::tags;

// A 16-byte header, the 32 bytes an array body has before its first element, and room for eight
// 8-byte elements. The buffer starts zeroed, so a field that a test leaves alone reads as zero.
struct Object {
  alignas(16) unsigned char bytes[16 + 32 + 8 * 8] = {};
  HeapObj* header() { return reinterpret_cast<HeapObj*>(bytes); }
  uint64_t ref() { return JavaObj::toReference(JavaObj::bodyOf(header())); }
  JavaArray* array() { return reinterpret_cast<JavaArray*>(JavaObj::bodyOf(header())); }
  uint64_t* elements() { return reinterpret_cast<uint64_t*>(array()->firstElement()); }
};

uint64_t arrayTD() {
  return reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD());
}

void makeInstance(Object& o, const void* td) {
  o.header()->tsWord = 32;
  o.header()->typeDesc = reinterpret_cast<uint64_t>(td);
}
// The size 112 is the whole buffer, 16 + 32 + 64, whatever the length says. Callers must keep the
// length at 8 or less so that the elements stay inside it.
void makeArray(Object& o, uint32_t length, bool leaf) {
  o.header()->tsWord = tags::ARRAY | (leaf ? tags::LEAF : 0) | 112;
  o.header()->typeDesc = arrayTD();
  o.array()->length = length;
}

TEST(HeapObjCheckTypeDesc, InstancesNeedTheMagicAndArraysTheCommonDescriptor) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  Object good, badMagic, noTD, array, arrayWithClassTD;
  makeInstance(good, k.string);
  alignas(16) unsigned char fakeTD[64] = {};
  std::memcpy(fakeTD, k.string, sizeof fakeTD);
  // The copy differs only in its magic word from a descriptor that passes, so the magic alone
  // causes the rejection, and the fixture's shared descriptor stays as it was.
  reinterpret_cast<qkrn::typedesc::ElemTypeDesc*>(fakeTD)->magic = 0x67890051;
  makeInstance(badMagic, fakeTD);
  makeInstance(noTD, nullptr);
  makeArray(array, 0, false);
  makeArray(arrayWithClassTD, 0, true);
  // Length 0 and the leaf tag keep elements out of the verdict: what is refused is a class
  // descriptor on an array.
  arrayWithClassTD.header()->typeDesc = reinterpret_cast<uint64_t>(k.object);
  EXPECT_TRUE(HeapObj::checkTypeDesc(good.header()));
  EXPECT_FALSE(HeapObj::checkTypeDesc(badMagic.header()));
  EXPECT_FALSE(HeapObj::checkTypeDesc(noTD.header()));
  EXPECT_TRUE(HeapObj::checkTypeDesc(array.header()));
  EXPECT_FALSE(HeapObj::checkTypeDesc(arrayWithClassTD.header()));
}

TEST(HeapObjCheckTypeDesc, ReferenceArraysCheckEachElementOnce) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  Object string, inner, broken, outer;
  makeInstance(string, k.string);
  makeArray(inner, 1, false);
  // A checker that kept following the elements of elements would never return from this one.
  inner.elements()[0] = inner.ref();  // an array holding itself
  makeInstance(broken, nullptr);
  makeArray(outer, 6, false);
  struct Row {
    const char* what;
    uint64_t element;
    bool valid;
  } rows[] = {
      {"null", 0, true},
      {"reference", string.ref(), true},
      {"encoded reference", Eop::encode(string.ref(), 0x40), true},
      {"array holding itself", inner.ref(), true},
      {"object without descriptor", broken.ref(), false},
      {"encoded broken object", Eop::encode(broken.ref(), 0x18), false},
      {"even value that encodes no reference", 0x10, false},
  };
  for (const Row& r : rows) {
    // Only slot 3 varies, between good strings, so the checker has to look past the first elements
    // and the row's value alone decides the result.
    for (uint32_t i = 0; i < 6; ++i) outer.elements()[i] = i == 3 ? r.element : string.ref();
    EXPECT_EQ(HeapObj::checkTypeDesc(outer.header()), r.valid) << r.what;
    // A leaf array's elements are data: not looked at.
    outer.header()->tsWord |= tags::LEAF;
    EXPECT_TRUE(HeapObj::checkTypeDesc(outer.header())) << r.what;
    // The rows share this header. With the bit left set, the elements would be skipped and the
    // last three rows accepted.
    outer.header()->tsWord &= ~tags::LEAF;
  }
}

}  // namespace
