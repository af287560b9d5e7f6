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

using testing::Attr;
using testing::Bytes;
using testing::ByteWriter;
using testing::ClassFileBuilder;
using testing::Member;
using testing::outcomeOf;

struct Row {
  const char* what;
  int major;
  std::function<void(ClassFileBuilder&)> change;
  std::string expected;
};

void runRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::ParserRequest request;
    ClassFileBuilder b("p/A", static_cast<uint16_t>(row.major));
    row.change(b);
    EXPECT_EQ(outcomeOf(b.build()), row.expected);
  }
}

// A method m()V whose only attribute is the Code given.
void withCode(ClassFileBuilder& b, Attr code) {
  Member m = b.method(0x9, "m", "()V");
  m.attributes = {code};
  b.methods = {m};
}

// A method m()V with one more attribute beside its Code.
void withMethodAttr(ClassFileBuilder& b, Attr extra) {
  Member m = b.method(0x9, "m", "()V");
  m.attributes.push_back(extra);
  b.methods = {m};
}

Bytes lineTable(std::vector<uint16_t> pcs) {
  ByteWriter w;
  w.u2(static_cast<uint32_t>(pcs.size()));
  for (uint16_t pc : pcs) w.u2(pc).u2(1);
  return w.bytes;
}

TEST(Attributes, CodeAndItsTables) {
  const Bytes ret = {0xB1};
  const std::vector<Row> rows = {
      {"empty code", 52, [&](auto& b) { withCode(b, b.code(1, 1, {})); },
       "Code of a method has length 0"},
      {"65535 bytes", 52, [&](auto& b) { withCode(b, b.code(1, 1, Bytes(65535, 0xB1))); },
       "ACCEPT"},
      {"65536 bytes", 52, [&](auto& b) { withCode(b, b.code(1, 1, Bytes(65536, 0xB1))); },
       "Code is too long"},
      {"code length 2^31", 52,
       [&](auto& b) {
         withCode(b, b.attr("Code", ByteWriter().u2(1).u2(1).u4(0x80000000u).bytes));
       },
       "Code is too long"},
      {"range start >= end in 48", 48,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{1, 1, 0, 0}}));
       },
       "ACCEPT"},
      {"range start >= end in 49", 49,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{1, 1, 0, 0}}));
       },
       "Illegal exception table range"},
      {"end at the code length", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 2, 1, 0}}));
       },
       "ACCEPT"},
      {"end past the code", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 3, 1, 0}}));
       },
       "Illegal exception table range"},
      {"handler past the code", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 2, 0}}));
       },
       "Illegal exception table range"},
      // Before 49 the pcs are checked all the same.
      {"handler past the code in 48", 48,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 9, 0}}));
       },
       "Illegal exception table range"},
      {"start past the code in 45", 45,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{5, 1, 0, 0}}));
       },
       "Illegal exception table range"},
      {"catch type not a class", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 1, 1}}));
       },
       "Invalid method attributes"},
      {"catch type a class", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 1, 4}}));
       },
       "ACCEPT"},
      {"line table inside Code", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {b.attr("LineNumberTable", lineTable({1}))}));
       },
       "ACCEPT"},
      {"line pc past the code", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {b.attr("LineNumberTable", lineTable({2}))}));
       },
       "Invalid pc in line number table"},
      {"line table in a method", 52,
       [&](auto& b) { withMethodAttr(b, b.attr("LineNumberTable", lineTable({0}))); },
       "Invalid pc in line number table"},
      {"empty line table in a method", 52,
       [&](auto& b) { withMethodAttr(b, b.attr("LineNumberTable", lineTable({}))); }, "ACCEPT"},
      {"line table of wrong length", 52,
       [&](auto& b) {
         Attr a = b.attr("LineNumberTable", lineTable({0}));
         a.body.push_back(0);
         withCode(b, b.code(1, 1, ret, {}, {a}));
       },
       "Line number table has wrong length"},
      {"local variable covering the last byte", 52,
       [&](auto& b) {
         uint16_t n = b.utf8("x");
         uint16_t d = b.utf8("I");
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(2).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "ACCEPT"},
      {"local variable one byte longer", 52,
       [&](auto& b) {
         uint16_t n = b.utf8("x");
         uint16_t d = b.utf8("I");
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(3).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "Invalid start_pc/length in local var table"},
      {"local variable of type V", 52,
       [&](auto& b) {
         uint16_t n = b.utf8("x");
         uint16_t d = b.utf8("V");
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(1).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "Invalid field decriptor: V"},
      {"local variable table of wrong length", 52,
       [&](auto& b) {
         withCode(b, b.code(1, 1, ret, {}, {b.attr("LocalVariableTable", {0, 1})}));
       },
       "Local variables table has wrong length"},
      {"two StackMapTables in 49", 49,
       [&](auto& b) {
         Attr smt = b.attr("StackMapTable", {0, 0});
         withCode(b, b.code(1, 1, ret, {}, {smt, smt}));
       },
       "ACCEPT"},
      {"two StackMapTables in 50", 50,
       [&](auto& b) {
         Attr smt = b.attr("StackMapTable", {0, 0});
         withCode(b, b.code(1, 1, ret, {}, {smt, smt}));
       },
       "Duplicate StackMapTable attribute"},
      // Code is decoded only as a method's attribute.
      {"Code in a class table", 52, [&](auto& b) { b.attributes = {b.code(1, 1, {})}; }, "ACCEPT"},
      {"Code nested in Code", 52,
       [&](auto& b) { withCode(b, b.code(1, 1, ret, {}, {b.code(1, 1, {})})); }, "ACCEPT"},
      // Code whose content ends before its declared length.
      {"Code longer than its content", 52,
       [&](auto& b) {
         Attr c = b.code(1, 1, ret);
         c.body.push_back(0);
         withCode(b, c);
       },
       "Invalid attribute length 14"},
      {"Code shorter than its content", 52,
       [&](auto& b) {
         Attr c = b.code(1, 1, ret);
         c.length = 12;
         withCode(b, c);
       },
       "Invalid attribute length 12"},
  };
  runRows(rows);
}

TEST(Attributes, FixedAndCountedAttributes) {
  const std::vector<Row> rows = {
      {"SourceFile not Utf8", 52, [](auto& b) { b.attributes = {b.attrU2("SourceFile", 2)}; },
       "Invalid constant pool type at: 2"},
      {"SourceFile of length 3", 52,
       [](auto& b) {
         Attr a = b.attrU2("SourceFile", 1);
         a.body.push_back(0);
         b.attributes = {a};
       },
       "Invalid attribute length 3"},
      {"ConstantValue of length 3", 52,
       [](auto& b) {
         auto f = b.field(0, "f", "I");
         Attr a = b.attrU2("ConstantValue", b.integer(1));
         a.body.push_back(0);
         f.attributes = {a};
         b.fields = {f};
       },
       "Invalid attribute length 3"},
      {"Deprecated of length 1", 52, [](auto& b) { b.attributes = {b.attr("Deprecated", {0})}; },
       "Invalid Deprecated attribute length 1"},
      {"Synthetic of length 2", 52,
       [](auto& b) {
         b.attributes = {b.attr("Synthetic", {0, 0})};
       },
       "Invalid Synthetic attribute length 2"},
      {"Signature of length 3", 52,
       [](auto& b) {
         b.attributes = {b.attr("Signature", {0, 1, 0})};
       },
       "Invalid Signature attribute length 3"},
      {"Signature not Utf8", 52, [](auto& b) { b.attributes = {b.attrU2("Signature", 2)}; },
       "Invalid constant pool type at: 2"},
      {"EnclosingMethod of length 2", 52,
       [](auto& b) {
         b.attributes = {b.attr("EnclosingMethod", {0, 2})};
       },
       "Invalid EnclosingMethod attribute length 2"},
      {"EnclosingMethod without method", 52,
       [](auto& b) {
         b.attributes = {b.attr("EnclosingMethod", {0, 4, 0, 0})};
       },
       "ACCEPT"},
      {"EnclosingMethod method not NameAndType", 52,
       [](auto& b) {
         b.attributes = {b.attr("EnclosingMethod", {0, 4, 0, 1})};
       },
       "Invalid constant pool type at: 1"},
      {"EnclosingMethod in 48 is raw", 48,
       [](auto& b) { b.attributes = {b.attr("EnclosingMethod", {0})}; }, "ACCEPT"},
      {"Exceptions of wrong length", 52,
       [](auto& b) {
         withMethodAttr(b, b.attr("Exceptions", {0, 1, 0, 4, 0}));
       },
       "Exceptions attribute has wrong length"},
      {"Exceptions naming a Utf8", 52,
       [](auto& b) {
         withMethodAttr(b, b.attr("Exceptions", {0, 1, 0, 3}));
       },
       "Invalid constant pool type at: 3"},
      {"InnerClasses with the interface flag", 52,
       [](auto& b) {
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 4, 0, 0, 2, 0})};
       },
       "ACCEPT"},
      {"InnerClasses inner equals outer", 52,
       [](auto& b) {
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 2, 0, 0, 0, 0})};
       },
       "Invalid class attributes"},
      {"InnerClasses inner equals outer in 48", 48,
       [](auto& b) {
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 2, 0, 0, 0, 0})};
       },
       "ACCEPT"},
      {"InnerClasses twice the same entry", 52,
       [](auto& b) {
         b.attributes = {
             b.attr("InnerClasses", {0, 2, 0, 2, 0, 4, 0, 0, 0, 1, 0, 2, 0, 4, 0, 0, 0, 1})};
       },
       "Invalid class attributes"},
      {"InnerClasses name not Utf8", 52,
       [](auto& b) {
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 4, 0, 2, 0, 0})};
       },
       "Invalid constant pool type at: 2"},
      {"unknown attribute of length 0", 52, [](auto& b) { b.attributes = {b.attr("Foo", {})}; },
       "ACCEPT"},
      {"attribute name not Utf8", 52,
       [](auto& b) {
         b.attributes = {Attr{2, {}, {}}};
       },
       "utf8 expected at constant pool index: 2"},
      {"attribute longer than the file", 52,
       [](auto& b) {
         Attr a = b.attr("Foo", {1, 2});
         a.length = 0xFFFFFFF0u;
         b.attributes = {a};
       },
       "Truncated file"},
      {"MethodParameters of 200 and length 801", 52,
       [](auto& b) {
         ByteWriter w;
         w.u1(200);
         for (int i = 0; i < 200; ++i) w.u2(0).u2(0);
         withMethodAttr(b, b.attr("MethodParameters", w.bytes));
       },
       "ACCEPT"},
      {"MethodParameters of wrong length", 52,
       [](auto& b) {
         withMethodAttr(b, b.attr("MethodParameters", {1, 0, 0, 0}));
       },
       "Invalid MethodParameters method attribute length 4 in class file"},
      {"two MethodParameters", 52,
       [](auto& b) {
         Member m = b.method(0x9, "m", "()V");
         Attr a = b.attr("MethodParameters", {0});
         m.attributes.push_back(a);
         m.attributes.push_back(a);
         b.methods = {m};
       },
       "Multiple MethodParameters attributes"},
      {"MethodParameters in 51 are raw", 51,
       [](auto& b) { withMethodAttr(b, b.attr("MethodParameters", {9})); }, "ACCEPT"},
  };
  runRows(rows);
}

// An InvokeDynamic constant (bootstrap index 0) and the BootstrapMethods body
// given.
void withBootstrap(ClassFileBuilder& b, std::function<Bytes(ClassFileBuilder&)> body,
                   bool inMethod = false) {
  b.invokeDynamic(0, "run", "()V");
  Attr a = b.attr("BootstrapMethods", body(b));
  if (inMethod) {
    withMethodAttr(b, a);
  } else {
    b.attributes = {a};
  }
}

Bytes oneBootstrap(ClassFileBuilder& b, std::vector<uint16_t> arguments) {
  uint16_t handle = b.methodHandle(6, b.memberRef(10, "p/A", "boot", "()V"));
  ByteWriter w;
  w.u2(1).u2(handle).u2(static_cast<uint32_t>(arguments.size()));
  for (uint16_t a : arguments) w.u2(a);
  return w.bytes;
}

TEST(Attributes, BootstrapMethods) {
  const std::vector<Row> rows = {
      {"missing", 52, [](auto& b) { b.invokeDynamic(0, "run", "()V"); },
       "Missing BootstrapMethods attribute"},
      {"one with a String argument", 52,
       [](auto& b) { withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {b2.str("s")}); }); },
       "ACCEPT"},
      {"argument a Utf8", 52,
       [](auto& b) { withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {1}); }); },
       "Invalid constant pool type at: 1"},
      {"count 0 for index 0", 52,
       [](auto& b) { withBootstrap(b, [](auto&) {
                       return Bytes{0, 0};
                     }); },
       "Short length of BootstrapMethods"},
      {"method ref not a handle", 52,
       [](auto& b) { withBootstrap(b, [](auto&) { return Bytes{0, 1, 0, 2, 0, 0}; }); },
       "Invalid constant pool type at: 2"},
      {"wrong length", 52,
       [](auto& b) {
         withBootstrap(b, [](auto& b2) {
           Bytes body = oneBootstrap(b2, {});
           body.push_back(0);
           return body;
         });
       },
       "BootstrapMethods attribute has wrong length"},
      {"twice", 52,
       [](auto& b) {
         withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {}); });
         b.attributes.push_back(b.attributes[0]);
       },
       "Multiple BootstrapMethods attributes"},
      {"in a 50 class, raw", 50, [](auto& b) { b.attributes = {b.attr("BootstrapMethods", {7})}; },
       "ACCEPT"},
      {"in a method, raw", 52, [](auto& b) { withMethodAttr(b, b.attr("BootstrapMethods", {7})); },
       "ACCEPT"},
  };
  runRows(rows);
}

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
  p.payload = table[onMethod ? 1 : 0]->annotationPayload;
  // The attribute after the payload was read in its place.
  EXPECT_EQ((*r.attributes)[r.attributes->size() - 1]->cpIndex, file);
  return p;
}

TEST(Attributes, AnnotationPayloads) {
  testing::ParserRequest request;
  {
    ClassFileBuilder b;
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
    ASSERT_FALSE(list->incomplete);
    const auto& pairs = *list->at(0)->pairs;
    auto* l = static_cast<u::LongElementValue*>(pairs[0].value);
    EXPECT_EQ(static_cast<uint32_t>(l->low), 0x9ABCDEF0u);
    EXPECT_EQ(static_cast<uint32_t>(l->high), 0x12345678u);
    auto* en2 = static_cast<u::EnumElementValue*>(pairs[1].value);
    EXPECT_EQ(en2->typeName.str(), "Lp/E;");
    EXPECT_EQ(en2->constName.str(), "K");
    EXPECT_TRUE(static_cast<u::ArrayElementValue*>(pairs[2].value)->values->empty());
    EXPECT_EQ(static_cast<u::AnnotationElementValue*>(pairs[3].value)->annotation->typeName.str(),
              "Lp/Ann;");
    EXPECT_EQ(static_cast<u::DoubleElementValue*>(pairs[4].value)->value, 1.0);
  }
  {
    // Type annotations: target 0x13 reads no target; a 100-step path.
    ClassFileBuilder b;
    uint16_t t = b.utf8("Lp/T;");
    ByteWriter w;
    w.u2(2).u1(0x13).u1(0).u2(t).u2(0);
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
    Bytes body = ByteWriter().u1(3).u2(1).u2(t).u2(0).u2(2).u2(t).u2(0).u2(2).u2(0).bytes;
    Payload p = parsePayload(b, "RuntimeVisibleParameterAnnotations", body, true);
    ASSERT_EQ(p.outcome, "ACCEPT");
    auto* lists = static_cast<u::ParameterAnnotationLists*>(p.payload);
    EXPECT_TRUE(lists->incomplete);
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
    for (int i = 0; i < 100000; ++i) w.u1('[').u2(1);
    w.u1('Z').u2(b.integer(1));
    Payload p = parsePayload(b, "RuntimeVisibleAnnotations", w.bytes);
    ASSERT_EQ(p.outcome, "ACCEPT");
    EXPECT_TRUE(p.payload->incomplete);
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
  const std::vector<Row> rows = {
      {"two visible lists", 52,
       [](auto& b) {
         Attr a = b.attr("RuntimeVisibleAnnotations", {0, 0});
         b.attributes = {a, a};
       },
       "Multiple RuntimeVisibleAnnotations attributes"},
      {"visible and invisible", 52,
       [](auto& b) {
         b.attributes = {b.attr("RuntimeVisibleAnnotations", {0, 0}),
                         b.attr("RuntimeInvisibleAnnotations", {0, 0})};
       },
       "ACCEPT"},
      {"two type lists in Code", 52,
       [](auto& b) {
         Attr a = b.attr("RuntimeVisibleTypeAnnotations", {0, 0});
         withCode(b, b.code(1, 1, {0xB1}, {}, {a, a}));
       },
       "Multiple RuntimeVisibleTypeAnnotations attributes"},
      {"payload read past its declared end", 52,
       [](auto& b) {
         Attr a = b.attr("RuntimeVisibleAnnotations", {0, 1, 0, 1, 0, 0});
         a.length = 4;
         b.attributes = {a, b.attr("Foo", {})};
       },
       "Invalid attribute length 4"},
      {"parameter annotations on a class are raw", 52,
       [](auto& b) { b.attributes = {b.attr("RuntimeVisibleParameterAnnotations", {9})}; },
       "ACCEPT"},
  };
  runRows(rows);
}

}  // namespace
}  // namespace qjit::fe_jbc
