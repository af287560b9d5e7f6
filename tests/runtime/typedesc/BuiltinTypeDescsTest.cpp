// Primitive type codes and the built-in descriptors after start-up.
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

#include <gtest/gtest.h>

#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::typedesc;
using builtin::BuiltinTypeDescs;
using builtin::PrimTypeCode;
using classobj::ClassObject;

// Checks the nine primitive type codes and the descriptor of the built-in array class against the
// state that CoreKernel::get() sets up. The first test takes codes 0 to 8 from a table and
// compares the lookups by code, by letter and by descriptor with the descriptor's own fields and
// with its class object. Fatal lookups run in a child process, and the array class is compared
// with the fixture's Object.
TEST(PrimTypeCode, NamesLettersSizesAndDescriptors) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  struct Case {
    uint32_t code;
    const char* name;
    char letter;
    uint32_t size;
    // Shift that gives the size, so a long has log2 3 and size 1 << 3 = 8; void has size 0, which
    // no shift can give, and carries 0xff.
    uint8_t log2;
    const char* wrapper;
  };
  const Case cases[] = {
      {0, "void", 'V', 0, 0xff, "java.lang.Void"},    {1, "byte", 'B', 1, 0, "java.lang.Byte"},
      {2, "boolean", 'Z', 1, 0, "java.lang.Boolean"}, {3, "char", 'C', 2, 1, "java.lang.Character"},
      {4, "short", 'S', 2, 1, "java.lang.Short"},     {5, "int", 'I', 4, 2, "java.lang.Integer"},
      {6, "long", 'J', 8, 3, "java.lang.Long"},       {7, "float", 'F', 4, 2, "java.lang.Float"},
      {8, "double", 'D', 8, 3, "java.lang.Double"},
  };
  (void)k;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrimTypeDesc* td = PrimTypeCode::typeDescOf(c.code);
    ASSERT_NE(td, nullptr);
    EXPECT_STREQ(PrimTypeCode::name(c.code), c.name);
    EXPECT_EQ(PrimTypeCode::descriptorLetter(c.code)[0], c.letter);
    EXPECT_EQ(PrimTypeCode::descriptorLetter(c.code)[1], '\0');
    EXPECT_EQ(PrimTypeCode::letterOf(td), c.letter);
    EXPECT_STREQ(PrimTypeCode::nameOfTypeDesc(td), c.name);
    EXPECT_EQ(PrimTypeCode::typeDescForLetter(c.letter), td);
    EXPECT_EQ(td->tag, TAG_PRIMITIVE);
    EXPECT_EQ(td->magic, TD_MAGIC);
    EXPECT_EQ(td->elemTypeCode, c.code);
    EXPECT_EQ(td->elemLog2size, c.log2);
    EXPECT_EQ(td->size, c.size);
    EXPECT_STREQ(td->nameText(), c.name);
    EXPECT_EQ(static_cast<int32_t>(td->nameHash), qkrn::util::ModifiedUtf8::javaHashCode(c.name));
    EXPECT_STREQ(PrimTypeCode::wrapperClassOf(c.code)->nameText(), c.wrapper);
    EXPECT_EQ(basicTypeOf(td->asTypeDesc()), c.code);
    // The primitive's class object is named by the primitive name.
    void* cls = ClassObject::fromReference(td->classObject);
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(ClassObject::nameOf(cls), c.name);
    EXPECT_EQ(ClassObject::getClassLoader(cls), 0u);
    // 0x411 is public (0x1), final (0x10) and abstract (0x400), the modifiers Java reports for a
    // primitive class.
    EXPECT_EQ(ClassObject::classModifiers(td->asTypeDesc()), 0x411u);
  }
  for (char other : {'L', '[', 'X', '\0', 'b'}) {
    EXPECT_EQ(PrimTypeCode::typeDescForLetter(other), nullptr) << other;
  }
  EXPECT_FALSE(PrimTypeCode::isValid(9));
  EXPECT_EQ(basicTypeOf(k.string->asTypeDesc()), ETC_OBJECT);
}

TEST(PrimTypeCode, CodesAboveEightAreFatal) {
  // The unary plus turns each lambda into a plain function pointer; without it the two have
  // different types and the braced list would not compile.
  for (auto fn : {+[] { PrimTypeCode::name(9); }, +[] { PrimTypeCode::descriptorLetter(200); }}) {
    auto r = qvm::testing::runInChild(fn);
    EXPECT_EQ(r.exitCode(), 9);
    EXPECT_NE(r.err.find("\nUnknown primitive type code: "), std::string::npos) << r.err;
  }
}

TEST(BuiltinTypeDescs, ArrayTDIsAPublicFinalAbstractLevelOneClassWithObjectsSlots) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ClassTypeDesc* td = BuiltinTypeDescs::arrayTD();
  EXPECT_EQ(td->tag, TAG_CLASS);
  EXPECT_EQ(td->magic, TD_MAGIC);
  EXPECT_EQ(td->elemTypeCode, 0);
  // The mask drops the bits this test does not care about, such as 0x20, so a stored 0x431 would
  // pass as 0x411 too.
  EXPECT_EQ(td->modifiers & 0x761fu, 0x411u);
  EXPECT_EQ(td->level, 1u);
  EXPECT_EQ(td->vmtLen, 5u);
  // Equal code pointers show that the array class overrides none of Object's five slots.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(td->codeTable[i], k.object->codeTable[i]) << i;
  EXPECT_TRUE(td->hasSuperclass(k.object));
  EXPECT_EQ(BuiltinTypeDescs::specialObjTD()->tag, TAG_CLASS);
}

}  // namespace
