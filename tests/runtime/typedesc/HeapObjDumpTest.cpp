// Golden heap-dump lines for objects of every kind of header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::jobject::HeapObj;
using qkrn::jobject::JavaArray;
using qkrn::typedesc::builtin::BuiltinTypeDescs;

std::string hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%lX",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

std::string dumped(HeapObj* h) {
  qkrn::util::BStringBuffer out;
  HeapObj::appendDump(&out, h);
  std::string s(out.chars(), static_cast<size_t>(out.getLen()));
  out.free();
  return s;
}

TEST(HeapObjDump, GoldenLines) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  alignas(16) static unsigned char bytes[6][128];
  auto header = [](int i) { return reinterpret_cast<HeapObj*>(bytes[i]); };
  fixture::ComponentImage image;
  qkrn::typedesc::ClassTypeDesc* unknown = image.newClass("x.Unregistered");

  header(0)->tsWord = 0x80010028u;  // CHA, MARKED, 40 bytes
  header(0)->typeDesc = reinterpret_cast<uint64_t>(k.string);
  header(1)->tsWord = 0xc0400030u;  // a primitive array of 48 bytes
  header(1)->typeDesc = reinterpret_cast<uint64_t>(BuiltinTypeDescs::arrayTD());
  reinterpret_cast<JavaArray*>(header(1)->body)->length = 5;
  header(2)->tsWord = 0x40020030u;  // a free chunk that was an array
  header(2)->typeDesc = 0x1234;
  header(3)->tsWord = 0x000c0018u;  // moved and dead
  header(3)->typeDesc = 0xfffffffffffffff0ull;
  header(4)->tsWord = 0x2c000022u;  // fif, ihs, hsh, fin, 32 bytes
  header(4)->typeDesc = reinterpret_cast<uint64_t>(unknown);
  header(5)->tsWord = 0x06000000u;  // LARGE, HASHED
  header(5)->typeDesc = reinterpret_cast<uint64_t>(k.cls);

  const std::string td0 = hex(k.string), td1 = hex(BuiltinTypeDescs::arrayTD());
  EXPECT_EQ(dumped(header(0)),
            hex(header(0)) + " tsword=80010028 [sz=  40] td=" + td0 + " mrk cha java.lang.String");
  EXPECT_EQ(dumped(header(1)),
            hex(header(1)) + " tsword=C0400030 [sz=  48] td=" + td1 + " lef cha arr(5) ");
  EXPECT_EQ(dumped(header(2)), hex(header(2)) + " tsword=40020030 [sz=  48] td=1234 fre arr ");
  EXPECT_EQ(dumped(header(3)),
            hex(header(3)) + " tsword=   C0018 [sz=  24] td=FFFFFFFFFFFFFFF0 mov ded ");
  EXPECT_EQ(dumped(header(4)), hex(header(4)) + " tsword=2C000022 [sz=  32] td=" + hex(unknown) +
                                   " hsh ihs fif fin invalid td");
  EXPECT_EQ(dumped(header(5)), hex(header(5)) + " tsword= 6000000 [sz=   0] td=" + hex(k.cls) +
                                   " hsh lrg java.lang.Class");
}

}  // namespace
