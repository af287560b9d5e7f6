// Attribute tables and annotation payloads over built class files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/fe_jbc/ParserTesting.h"

namespace qjit::fe_jbc {
namespace {

using namespace qjit::testing;

using testing::Attr;
using testing::Bytes;
using testing::ByteWriter;
using testing::ClassFileBuilder;
using testing::Member;
using testing::outcomeOf;

TEST(Attributes, CodeAndItsTables) {
  runRows(codeRows());
}

TEST(Attributes, FixedAndCountedAttributes) {
  runRows(attributeRows());
}

TEST(Attributes, BootstrapMethods) {
  runRows(bootstrapRows());
}

// payload stays null unless the outcome is ACCEPT. It is borrowed from the parser's current record
// and not owned by this struct.
struct Payload {
  std::string outcome;
  u::AnnotationPayload* payload = nullptr;
};

// Parses a class whose class (or method) attribute table holds the given
// annotation attribute followed by a SourceFile attribute.
Payload parsePayload(ClassFileBuilder& b, const std::string& name, const Bytes& body,
                     bool onMethod = false) {
  Attr a = b.attr(name, body);
  uint16_t file = b.utf8("A.java");
  // SourceFile comes after the annotation attribute in both layouts, so a reader that lost its
  // place in the payload would misread this index, which is checked below.
  Attr source = b.attrU2("SourceFile", file);
  if (onMethod) {
    Member m = b.method(0x9, "m", "(II)V");
    m.attributes.push_back(a);
    b.methods = {m};
    b.attributes = {source};
  } else {
    b.attributes = {a, source};
  }
  Payload p{outcomeOf(b.build()), nullptr};
  if (p.outcome != "ACCEPT") return p;
  const u::ClassFileRecord& r = *JavaClassParser::current();
  const auto& table = onMethod ? *(*r.methods)[0]->attributes : *r.attributes;
  // method() already gave the method a Code attribute, since flags 0x9 are neither native nor
  // abstract, so the annotation attribute is at index 1 there and at index 0 on the class.
  p.payload = table[onMethod ? 1 : 0]->annotationPayload;
  // The attribute after the payload was read in its place.
  EXPECT_EQ((*r.attributes)[r.attributes->size() - 1]->cpIndex, file);
  return p;
}

TEST(Attributes, AnnotationPayloads) {
  testing::ParserRequest request;
  {
    ClassFileBuilder b;
    // An annotation count of zero makes a complete payload with an empty list.
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations", {0, 0});
    ASSERT_EQ(p.outcome, "ACCEPT");
    auto* list = dynamic_cast<u::AnnotationList*>(p.payload);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->incomplete);
    EXPECT_EQ(list->count, 0);
  }
  {
    // The second pair's tag 'x' is unknown: incomplete, the rest skipped.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/Ann;"), e = b.utf8("v"), i = b.integer(5);
    // One annotation with two pairs: an int value that reads well, then tag 'x', which gives a
    // reader no way to know how long its value is. The class is still accepted and no error is
    // left behind, so a bad annotation spoils its payload and not the class.
    Bytes body = ByteWriter().u2(1).u2(t).u2(2).u2(e).u1('I').u2(i).u2(e).u1('x').u2(0).u2(0).bytes;
    Payload p = parsePayload(b, "RuntimeInvisibleAnnotations", body);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
    EXPECT_TRUE(JavaClassParser::lastError().isNone());
  }
  {
    // An 'I' value naming a String makes the payload incomplete.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/Ann;"), e = b.utf8("v"), s = b.str("s");
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations",
                             ByteWriter().u2(1).u2(t).u2(1).u2(e).u1('I').u2(s).bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
  }
  {
    // Every element kind, with its value kept.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/Ann;"), e = b.utf8("v"), j = b.longValue(0x123456789ABCDEF0ull),
             en = b.utf8("Lp/E;"), k = b.utf8("K"), d = b.doubleBits(0x3FF0000000000000ull);
    // All five pairs are named v, and they are read back below by position. The enum value takes
    // two Utf8 indexes, the array declares no elements, and the nested annotation is a type with
    // no pairs.
    Bytes body = ByteWriter()
                     .u2(1)
                     .u2(t)
                     .u2(5)
                     .u2(e)
                     .u1('J')
                     .u2(j)
                     .u2(e)
                     .u1('e')
                     .u2(en)
                     .u2(k)
                     .u2(e)
                     .u1('[')
                     .u2(0)
                     .u2(e)
                     .u1('@')
                     .u2(t)
                     .u2(0)
                     .u2(e)
                     .u1('D')
                     .u2(d)
                     .bytes;
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations", body);
    ASSERT_EQ(p.outcome, "ACCEPT");
    auto* list = static_cast<u::AnnotationList*>(p.payload);
    // The casts below are unchecked, so an incomplete list has to stop the test first.
    ASSERT_FALSE(list->incomplete);
    const auto& pairs = *list->at(0)->pairs;
    auto* l = static_cast<u::LongElementValue*>(pairs[0].value);
    // The long is kept in two halves. Comparing them as unsigned lets 0x9ABCDEF0, whose top bit is
    // set, be written as a plain hex value.
    EXPECT_EQ(static_cast<uint32_t>(l->low), 0x9ABCDEF0u);
    EXPECT_EQ(static_cast<uint32_t>(l->high), 0x12345678u);
    auto* en2 = static_cast<u::EnumElementValue*>(pairs[1].value);
    EXPECT_EQ(en2->typeName.str(), "Lp/E;");
    EXPECT_EQ(en2->constName.str(), "K");
    EXPECT_TRUE(static_cast<u::ArrayElementValue*>(pairs[2].value)->values->empty());
    EXPECT_EQ(static_cast<u::AnnotationElementValue*>(pairs[3].value)->annotation->typeName.str(),
              "Lp/Ann;");
    // 0x3FF0000000000000 is the IEEE 754 bit pattern of 1.0.
    EXPECT_EQ(static_cast<u::DoubleElementValue*>(pairs[4].value)->value, 1.0);
  }
  {
    // Type annotations: target 0x13 reads no target; a 100-step path.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/T;");
    ByteWriter w;
    w.u2(2).u1(0x13).u1(0).u2(t).u2(0);
    // Target 0x10 is followed by a two-byte index, here 7, and then by the path length. Each path
    // step is two bytes, so the 100 steps are kept as 200 path bytes.
    w.u1(0x10).u2(7).u1(100);
    for (int i = 0; i < 100; ++i) w.u1(0).u1(0);
    w.u2(t).u2(0);
    Payload p = parsePayload(b, "RuntimeVisibleTypeAnnotations", w.bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    auto* list = static_cast<u::TypeAnnotationList*>(p.payload);
    ASSERT_FALSE(list->incomplete);
    ASSERT_EQ(list->typeAnnotations->size(), 2u);
    EXPECT_STREQ((*list->typeAnnotations)[0]->target->recordKind(), "EmptyTarget");
    EXPECT_EQ((*list->typeAnnotations)[1]->path->size(), 200u);
  }
  {
    // Target 0x40 outside Code cannot be read.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/T;");
    Payload p = parsePayload(b, "RuntimeVisibleTypeAnnotations",
                             ByteWriter().u2(1).u1(0x40).u2(0).u2(t).u2(0).bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
  }
  {
    // Three parameters; the second fails at its second annotation.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/P;");
    // The first parameter has one whole annotation. The second declares two, but the latter has
    // type index 0, which names no pool entry, and nothing is written for the third parameter.
    Bytes body = ByteWriter().u1(3).u2(1).u2(t).u2(0).u2(2).u2(t).u2(0).u2(2).u2(0).bytes;
    Payload p = parsePayload(b, "RuntimeVisibleParameterAnnotations", body, true);
    ASSERT_EQ(p.outcome, "ACCEPT");
    auto* lists = static_cast<u::ParameterAnnotationLists*>(p.payload);
    EXPECT_TRUE(lists->incomplete);
    // The counts keep what the attribute declared, while the lists hold what was read: 3
    // parameters against 2, and within the second parameter 2 annotations against 1.
    EXPECT_EQ(lists->count, 3);
    ASSERT_EQ(lists->parameters->size(), 2u);
    EXPECT_EQ((*lists->parameters)[0]->annotations->size(), 1u);
    EXPECT_EQ((*lists->parameters)[1]->count, 2);
    EXPECT_EQ((*lists->parameters)[1]->annotations->size(), 1u);
  }
  {
    // A payload that ends before its declared length is incomplete.
    ClassFileBuilder b;
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations", {0, 0, 9, 9});
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
  }
  {
    // Element values nested deeper than the limit are refused, not followed.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/Ann;"), e = b.utf8("v");
    ByteWriter w;
    w.u2(1).u2(t).u2(1).u2(e);
    // Each step opens an array of one element, so the value nests 100000 deep in 300000 bytes.
    // Without a limit, a reader that follows it by recursion could exhaust its stack.
    for (int i = 0; i < 100000; ++i) w.u1('[').u2(1);
    w.u1('Z').u2(b.integer(1));
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations", w.bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
    // 200 levels must still be read in full. t and e are indexes into one builder's pool, so they
    // are made again for this one.
    ClassFileBuilder shallow;
    t = shallow.utf8("Lp/Ann;");
    e = shallow.utf8("v");
    ByteWriter s;
    s.u2(1).u2(t).u2(1).u2(e);
    for (int i = 0; i < 200; ++i) s.u1('[').u2(1);
    s.u1('Z').u2(shallow.integer(1));
    p = parsePayload(shallow, "RuntimeVisibleAnnotations", s.bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_FALSE(p.payload->incomplete);
  }
}

TEST(Attributes, AnnotationTableRules) {
  runRows(annotationRows());
}

}  // namespace
}  // namespace qjit::fe_jbc
