// The class-file record as the constant pool of the object model: tags with
// no read outside the pool, class-name texts, and the resolution cache that
// class-entry resolution fills once.
#include <gtest/gtest.h>

#include <string>

#include "compiler/base/NameTable.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::ModelFixture;

ConstantPoolEntry utf8(const std::string& text) {
  ConstantPoolEntry e;
  e.tagByte = 1;
  e.textName = fe::NameTable::intern(text);
  return e;
}

ConstantPoolEntry classRef(uint16_t nameIndex) {
  ConstantPoolEntry e;
  e.tagByte = 7;
  e.index2Value = nameIndex;
  return e;
}

// #1 Class p/Target, #3 Class [[Lp/Target;, #5 Class [I, #6 String (not a
// class), #7 Class naming #8 which is an Integer, #8 Integer.
ClassFileRecord* samplePool() {
  ClassFileRecord* r = ClassFileRecord::create();
  ConstantPoolEntry zero;
  zero.tagByte = 3;
  ConstantPoolEntry string;
  string.tagByte = 8;
  string.index1Value = 2;
  ConstantPoolEntry integer;
  integer.tagByte = 3;
  integer.intValue = 42;
  r->constantPool = {zero,        classRef(2), utf8("p/Target"), classRef(4), utf8("[[Lp/Target;"),
                     classRef(9), string,      classRef(8),      integer,     utf8("[I")};
  r->constantPoolCount = static_cast<uint16_t>(r->constantPool.size());
  return r;
}

TEST(ClassFileRecord, CreateMakesAZeroRecordWhoseFirstFieldIsTheMagic) {
  ModelFixture f;
  ClassFileRecord* r = ClassFileRecord::create();
  EXPECT_EQ(r->magic(), 0u);
  EXPECT_EQ(r->constantPoolCount, 0);
  EXPECT_TRUE(r->constantPool.empty());
  EXPECT_EQ(r->fileLength, 0);
  EXPECT_EQ(r->tagAt(1), 0);
  r->magicWord = 0xCAFEBABEu;
  EXPECT_EQ(r->magic(), 0xCAFEBABEu);
  EXPECT_NE(ClassFileRecord::create(), r);
}

TEST(ClassFileRecord, TagsClassNamesAndBadIndexes) {
  ModelFixture f;
  ClassFileRecord* r = samplePool();
  struct TagCase {
    int32_t index, tag;
  };
  const TagCase tags[] = {{0, 0}, {1, 7},  {2, 1},  {6, 8},     {8, 3},
                          {9, 1}, {10, 0}, {-1, 0}, {65535, 0}, {INT32_MIN, 0}};
  for (const TagCase& c : tags) EXPECT_EQ(r->tagAt(c.index), c.tag) << c.index;
  EXPECT_EQ(r->classNameAt(1).str(), "p/Target");
  EXPECT_EQ(r->classNameAt(3).str(), "[[Lp/Target;");
  EXPECT_EQ(r->classNameAt(5).str(), "[I");
  for (int32_t bad : {0, 2, 6, 7, 10, -3}) {
    EXPECT_EQ(failureOf([&] { r->classNameAt(bad); }), "Q2C_GUARD_TRAP") << bad;
  }
  // The count bounds the pool even when the array is longer.
  r->constantPoolCount = 3;
  EXPECT_EQ(r->tagAt(3), 0);
  EXPECT_NE(failureOf([&] { r->resolvedAt(3); }), "no failure");
  EXPECT_NE(failureOf([&] { r->setResolved(-1, nullptr); }), "no failure");
}

TEST(ClassFileRecord, ClassEntriesResolveOnceThroughTheRecord) {
  ModelFixture f;
  f.cls("p/User");
  fe::JClass* user = f.get("p/User");
  ClassFileRecord* r = samplePool();
  fe::ObjectModelAttrs::setClassFile(user, r);
  fe::pcK::setCurrentNumber(user->number);
  fe::IRType* target = user->cpClassRef(1);
  EXPECT_EQ(target, f.get("p/Target"));
  EXPECT_EQ(r->resolvedAt(1), target);
  auto* array = dynamic_cast<fe::JArrayType*>(user->cpClassRef(3));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->dims, 2);
  EXPECT_EQ(array->elem, f.get("p/Target"));
  auto* ints = dynamic_cast<fe::JArrayType*>(user->cpClassRef(5));
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints->elem, fe::pcK::intType());
  // The cached type is answered even when the name entry has changed.
  r->constantPool[2].textName = fe::NameTable::intern("p/Other");
  EXPECT_EQ(user->cpClassRef(1), target);
  EXPECT_EQ(failureOf([&] { user->cpClassRef(6); }), "assert at src/fe/pcO:1226");
  EXPECT_EQ(failureOf([&] { user->cpClassRef(7); }), "Q2C_GUARD_TRAP");
}

}  // namespace
}  // namespace qjit::u
