// The class-file reader over built class files: the header, the constant
// pool and the member tables, each row a small change to a valid class and
// the exact text the reader records.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/u/CompilerError.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/fe_jbc/ParserTesting.h"

namespace qjit::fe_jbc {
namespace {

using testing::Attr;
using testing::Bytes;
using testing::ByteWriter;
using testing::ClassFileBuilder;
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

TEST(Reader, HeaderAndVersions) {
  const std::vector<Row> rows = {
      {"valid", 52, [](auto&) {}, "ACCEPT"},
      {"false magic", 52, [](auto& b) { b.magic = 0xCAFEBABF; }, "False magic number: -889275713"},
      {"52.1", 52, [](auto& b) { b.minor = 1; }, "Unsupported class-file version: 52.1"},
      {"53.0", 53, [](auto&) {}, "Unsupported class-file version: 53.0"},
      {"44.0", 44, [](auto&) {}, "Unsupported class-file version: 44.0"},
      {"45.0", 45, [](auto&) {}, "ACCEPT"},
      {"51.3", 51, [](auto& b) { b.minor = 3; }, "ACCEPT"},
      {"51.65535", 51, [](auto& b) { b.minor = 65535; }, "ACCEPT"},
      {"class flags public|super", 52, [](auto& b) { b.flags = 0x21; }, "ACCEPT"},
      {"final abstract class", 52, [](auto& b) { b.flags = 0x411; },
       "Invalid class modifiers: 411"},
      {"annotation bit on a class", 52, [](auto& b) { b.flags = 0x2001; },
       "Invalid class modifiers: 2001"},
      {"annotation bit on a 48 class is dropped", 48, [](auto& b) { b.flags = 0x2001; }, "ACCEPT"},
      {"interface 0x221 in 48 gets abstract", 48, [](auto& b) { b.flags = 0x221; }, "ACCEPT"},
      {"interface 0x221 in 49", 49, [](auto& b) { b.flags = 0x221; },
       "Invalid class modifiers: 221"},
      {"interface without abstract in 50", 50, [](auto& b) { b.flags = 0x201; },
       "Invalid class modifiers: 201"},
      {"final interface", 52, [](auto& b) { b.flags = 0x611; }, "Invalid class modifiers: 611"},
      {"enum interface", 52, [](auto& b) { b.flags = 0x4601; }, "Invalid class modifiers: 4601"},
      {"annotation interface", 52, [](auto& b) { b.flags = 0x2601; }, "ACCEPT"},
      {"this class not a class", 52, [](auto& b) { b.thisClass = b.utf8("x"); },
       "Invalid this class index: 5"},
      {"this class 0", 52, [](auto& b) { b.thisClass = 0; }, "Invalid this class index: 0"},
      {"no superclass", 52, [](auto& b) { b.superClass = 0; }, "Invalid super class index: 0"},
      {"superclass not a class", 52, [](auto& b) { b.superClass = 1; },
       "Invalid super class index: 1"},
      {"interface extends p/B", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.superClass = b.cls("p/B");
       },
       "Interfaces must have java.lang.Object as superclass"},
      {"trailing byte by default", 52, [](auto& b) { b.trailing = {0}; }, "ACCEPT"},
      {"duplicate interfaces through two entries", 52,
       [](auto& b) {
         uint16_t i1 = b.cls("p/I");
         uint16_t i2 = b.entry(ByteWriter().u1(7).u2(b.utf8("p/I")).bytes);
         b.interfaces = {i1, i2};
       },
       "Duplicate super interfaces found"},
      {"interface index not a class", 52, [](auto& b) { b.interfaces = {1}; },
       "Invalid constant pool type at: 1"},
      {"two SourceFile attributes", 52,
       [](auto& b) {
         uint16_t f = b.utf8("A.java");
         b.attributes = {b.attrU2("SourceFile", f), b.attrU2("SourceFile", f)};
       },
       "Duplicate source attribute"},
      {"two InnerClasses attributes", 52,
       [](auto& b) {
         b.attributes = {b.attrU2("InnerClasses", 0), b.attrU2("InnerClasses", 0)};
       },
       "Duplicate inner classes attribute"},
  };
  runRows(rows);
}

TEST(Reader, ObjectHasNoSuperclassAndExtraBytesUnderVerifyAll) {
  testing::ParserRequest request;
  ClassFileBuilder object("java/lang/Object");
  EXPECT_EQ(outcomeOf(object.build()), "ACCEPT");
  EXPECT_EQ(JavaClassParser::current()->superClass, 0);
  ClassFileBuilder b;
  b.trailing = {0};
  testing::ParserOptions verifyAll(true, false);
  EXPECT_EQ(outcomeOf(b.build()), "File has extra bytes");
}

TEST(Reader, ConstantPool) {
  const std::vector<Row> rows = {
      {"count 0", 52, [](auto& b) { b.poolCount = 0; }, "Invalid constant pool"},
      {"count 1", 52, [](auto& b) { b.poolCount = 1; }, "(no text)"},
      {"tag 2", 52,
       [](auto& b) {
         b.entry({2, 0, 0});
       },
       "Invalid constant pool"},
      {"tag 19", 52,
       [](auto& b) {
         b.entry({19, 0, 0});
       },
       "Invalid constant pool"},
      {"Utf8 with a zero byte", 52,
       [](auto& b) {
         b.utf8Bytes({'a', 0});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 C0 80", 52,
       [](auto& b) {
         b.utf8Bytes({'a', 0xC0, 0x80});
       },
       "ACCEPT"},
      {"Utf8 three-byte form", 52,
       [](auto& b) {
         b.utf8Bytes({0xE4, 0xB8, 0x80});
       },
       "ACCEPT"},
      {"Utf8 lone continuation byte", 52,
       [](auto& b) {
         b.utf8Bytes({'a', 0x80});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 four-byte lead", 52,
       [](auto& b) {
         b.utf8Bytes({0xF0, 0x90, 0x80, 0x80});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 cut two-byte form", 52,
       [](auto& b) {
         b.utf8Bytes({'a', 0xC3});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 cut three-byte form", 52,
       [](auto& b) {
         b.utf8Bytes({0xE4, 0xB8, 'a'});
       },
       "Bad Utf8 string at: 5"},
      {"Long in the last slot", 52,
       [](auto& b) {
         b.longValue(1);
         b.poolCount = static_cast<uint16_t>(b.next() - 1);
       },
       "Illegal constant pool entry"},
      {"MethodHandle in 50", 50,
       [](auto& b) { b.methodHandle(6, b.memberRef(10, "p/A", "m", "()V")); },
       "Class file version does not support constant tag 15"},
      {"MethodType in 50", 50, [](auto& b) { b.methodType("()V"); },
       "Class file version does not support constant tag 16"},
      {"InvokeDynamic in 50", 50, [](auto& b) { b.invokeDynamic(0, "m", "()V"); },
       "Class file version does not support constant tag 18"},
      {"MethodHandle kind 0", 52, [](auto& b) { b.methodHandle(0, 1); },
       "Bad method handle kind at constant pool index 5"},
      {"MethodHandle kind 10", 52, [](auto& b) { b.methodHandle(10, 1); },
       "Bad method handle kind at constant pool index 5"},
      {"kind 1 to a Methodref", 52,
       [](auto& b) { b.methodHandle(1, b.memberRef(10, "p/A", "m", "()V")); },
       "Invalid constant pool type at: 10"},
      {"kind 6 to an InterfaceMethodref in 52", 52,
       [](auto& b) { b.methodHandle(6, b.memberRef(11, "p/I", "m", "()V")); }, "ACCEPT"},
      {"kind 6 to an InterfaceMethodref in 51", 51,
       [](auto& b) { b.methodHandle(6, b.memberRef(11, "p/I", "m", "()V")); },
       "Invalid constant pool type at: 10"},
      {"kind 8 not <init>", 52,
       [](auto& b) { b.methodHandle(8, b.memberRef(10, "p/A", "m", "()V")); },
       "Bad constructor name at constant pool index 7"},
      {"kind 5 naming <init>", 52,
       [](auto& b) { b.methodHandle(5, b.memberRef(10, "p/A", "<init>", "()V")); },
       "Bad method name at constant pool index 7"},
      {"kind 9 to an InterfaceMethodref", 52,
       [](auto& b) { b.methodHandle(9, b.memberRef(11, "p/I", "m", "()V")); }, "ACCEPT"},
      {"array class name", 52, [](auto& b) { b.cls("[Ljava/lang/String;"); }, "ACCEPT"},
      {"bad array class name", 52, [](auto& b) { b.cls("[X"); }, "Invalid class name: [X"},
      {"empty class name", 52, [](auto& b) { b.cls(""); }, "Invalid constant pool"},
      {"class name a//b", 52, [](auto& b) { b.cls("a//b"); }, "Invalid class name: a//b"},
      {"class entry naming a class entry", 52,
       [](auto& b) { b.entry(ByteWriter().u1(7).u2(2).bytes); },
       "utf8 expected at constant pool index: 2"},
      {"String naming a class entry", 52, [](auto& b) { b.entry(ByteWriter().u1(8).u2(2).bytes); },
       "Invalid constant pool type at: 2"},
      {"String index past the pool", 52, [](auto& b) { b.entry(ByteWriter().u1(8).u2(900).bytes); },
       "Invalid constant pool type at: 900"},
      {"Fieldref with a method descriptor in 51", 51,
       [](auto& b) { b.memberRef(9, "p/A", "f", "()V"); }, "Invalid field decriptor: ()V"},
      {"Fieldref with a bad descriptor in 50", 50, [](auto& b) { b.memberRef(9, "p/A", "f", "X"); },
       "Invalid field decriptor: X"},
      {"Methodref with a field descriptor in 51", 51,
       [](auto& b) { b.memberRef(10, "p/A", "m", "I"); }, "Invalid method decriptor: I"},
      {"Methodref <clinit>", 52, [](auto& b) { b.memberRef(10, "p/A", "<clinit>", "()V"); },
       "Invalid method reference: <clinit>()V"},
      {"Methodref <init> returning int", 52,
       [](auto& b) { b.memberRef(10, "p/A", "<init>", "()I"); },
       "Invalid method reference: <init>()I"},
      {"Fieldref named a.b", 52, [](auto& b) { b.memberRef(9, "p/A", "a.b", "I"); },
       "Invalid field name: a.b"},
      {"Methodref with an empty descriptor", 52, [](auto& b) { b.memberRef(10, "p/A", "m", ""); },
       "Invalid field decriptor: "},
      {"Methodref with an empty descriptor in 50", 50,
       [](auto& b) { b.memberRef(10, "p/A", "m", ""); }, "Invalid constant pool"},
      {"NameAndType with a bad descriptor in 51", 51, [](auto& b) { b.nat("m", "(X)V"); },
       "Invalid method decriptor: (X)V"},
      {"NameAndType with a bad descriptor in 50", 50, [](auto& b) { b.nat("m", "(X)V"); },
       "ACCEPT"},
      {"MethodType of a field descriptor", 52, [](auto& b) { b.methodType("I"); },
       "Invalid method decriptor: I"},
      // From 49 a descriptor's class name is a legal class name.
      {"Fieldref of type L;", 52, [](auto& b) { b.memberRef(9, "p/A", "f", "L;"); },
       "Invalid field decriptor: L;"},
      {"method descriptor with La//b;", 50,
       [](auto& b) { b.memberRef(10, "p/A", "m", "(La//b;)V"); },
       "Invalid method decriptor: (La//b;)V"},
  };
  runRows(rows);
}

TEST(Reader, PoolValuesAndAccessors) {
  testing::ParserRequest request;
  ClassFileBuilder b;
  ASSERT_EQ(b.utf8("n"), 5);
  ASSERT_EQ(b.utf8("I"), 6);
  uint16_t nat = b.entry({12, 0, 5, 0, 6});
  uint16_t i = b.integer(0x80000000u);
  uint16_t f = b.floatBits(0x3FC00000u);
  uint16_t l = b.longValue(0x0000000100000002ull);
  uint16_t d = b.doubleBits(0x400921FB54442D18ull);
  ASSERT_EQ(outcomeOf(b.build()), "ACCEPT");
  const u::ClassFileRecord& r = *JavaClassParser::current();
  EXPECT_EQ(r.constantPool[i].intValue, INT32_MIN);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.constantPool[f].floatValue), 0x3FC00000u);
  EXPECT_EQ(r.constantPool[l].highWord, 1);
  EXPECT_EQ(r.constantPool[l].intValue, 2);
  EXPECT_EQ(r.constantPool[l + 1].tag(), 0);
  EXPECT_EQ(std::bit_cast<uint64_t>(r.constantPool[d].doubleValue), 0x400921FB54442D18ull);
  EXPECT_EQ(r.constantPool[nat].index2(), 5);
  EXPECT_EQ(r.constantPool[nat].index1(), 6);
  // Slot 0 reads as no constant at all.
  EXPECT_EQ(r.constantPool[0].tag(), 0);
  EXPECT_EQ(JavaClassParser::cpTag(0), 0);
  EXPECT_EQ(JavaClassParser::cpTag(r.constantPoolCount), 0);
  EXPECT_EQ(JavaClassParser::cpTag(65535), 0);
  EXPECT_TRUE(JavaClassParser::cpUtf8Checked(l + 1).isNone());
  EXPECT_EQ(JavaClassParser::lastError().str(),
            "utf8 expected at constant pool index: " + std::to_string(l + 1));
  EXPECT_FALSE(JavaClassParser::checkCpTag(900, 7));
  EXPECT_EQ(JavaClassParser::lastError().str(), "Invalid constant pool type at: 900");
  EXPECT_EQ(JavaClassParser::cpUtf8(r, 1).str(), "p/A");
  EXPECT_THROW(JavaClassParser::cpUtf8(r, 2), u::InternalError);
  EXPECT_THROW(JavaClassParser::cpUtf8(r, 900), u::InternalError);
}

TEST(Reader, LongAtTheEndOfAPoolWithRoomPasses) {
  testing::ParserRequest request;
  ClassFileBuilder b;
  uint16_t l = b.longValue(7);
  ASSERT_EQ(outcomeOf(b.build()), "ACCEPT");
  EXPECT_EQ(JavaClassParser::current()->constantPool[l + 1].tag(), 0);
}

TEST(Reader, Fields) {
  const std::vector<Row> rows = {
      {"public private", 52, [](auto& b) { b.fields = {b.field(0x3, "f", "I")}; },
       "Invalid field modifiers: 3"},
      {"volatile final", 52, [](auto& b) { b.fields = {b.field(0x50, "f", "I")}; },
       "Invalid field modifiers: 50"},
      {"interface field 0x19", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.fields = {b.field(0x19, "f", "I")};
       },
       "ACCEPT"},
      {"interface field with enum", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.fields = {b.field(0x4019, "f", "I")};
       },
       "Invalid field modifiers: 4019"},
      {"interface field not final", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.fields = {b.field(0x9, "f", "I")};
       },
       "Invalid field modifiers: 9"},
      {"class field 0x4019", 52, [](auto& b) { b.fields = {b.field(0x4019, "f", "I")}; }, "ACCEPT"},
      {"field named a.b", 52, [](auto& b) { b.fields = {b.field(0, "a.b", "I")}; },
       "Invalid field name: a.b"},
      {"field of type V", 52, [](auto& b) { b.fields = {b.field(0, "f", "V")}; },
       "Invalid field decriptor: V"},
      {"field name not Utf8", 52,
       [](auto& b) {
         b.fields = {{0, 2, b.utf8("I"), {}}};
       },
       "utf8 expected at constant pool index: 2"},
      {"duplicate fields", 52,
       [](auto& b) {
         b.fields = {b.field(0, "f", "I"), b.field(0, "g", "I"), b.field(0, "f", "I")};
       },
       "Duplicate fields found"},
      {"same name, other type", 52,
       [](auto& b) {
         b.fields = {b.field(0, "f", "I"), b.field(0, "f", "J")};
       },
       "ACCEPT"},
      {"static int with a String constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "I");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "Invalid constant pool type at: 8"},
      {"instance int with a String constant", 52,
       [](auto& b) {
         auto f = b.field(0, "f", "I");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "ACCEPT"},
      {"static int[] with a constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "[I");
         f.attributes = {b.attrU2("ConstantValue", b.integer(1))};
         b.fields = {f};
       },
       "Invalid fields references"},
      {"static Object with a constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "Ljava/lang/Object;");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "Invalid fields references"},
      {"static String with a constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "Ljava/lang/String;");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "ACCEPT"},
      {"two constants", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "J");
         uint16_t c = b.longValue(5);
         f.attributes = {b.attrU2("ConstantValue", c), b.attrU2("ConstantValue", c)};
         b.fields = {f};
       },
       "Duplicate Constant attribute"},
      {"constant on a method", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         m.attributes.push_back(b.attrU2("ConstantValue", b.cls("p/C")));
         b.methods = {m};
       },
       "ACCEPT"},
      {"constant of a class entry on a field", 52,
       [](auto& b) {
         auto f = b.field(0, "f", "I");
         f.attributes = {b.attrU2("ConstantValue", b.cls("p/C"))};
         b.fields = {f};
       },
       "Invalid constant pool type at: 8"},
  };
  runRows(rows);
}

TEST(Reader, Methods) {
  const std::vector<Row> rows = {
      {"plain", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "()V")}; }, "ACCEPT"},
      {"public private", 52, [](auto& b) { b.methods = {b.method(0x3, "m", "()V")}; },
       "Invalid method modifiers: 3"},
      {"abstract final", 52, [](auto& b) { b.methods = {b.method(0x411, "m", "()V")}; },
       "Invalid method modifiers: 411"},
      {"abstract synchronized in 48", 48,
       [](auto& b) { b.methods = {b.method(0x421, "m", "()V")}; }, "ACCEPT"},
      {"abstract synchronized in 49", 49,
       [](auto& b) { b.methods = {b.method(0x421, "m", "()V")}; }, "Invalid method modifiers: 421"},
      {"default method in 51", 51,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x1, "m", "()V")};
       },
       "Invalid interface method modifiers: 1"},
      {"default method in 52", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x1, "m", "()V")};
       },
       "ACCEPT"},
      {"protected interface method", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x404, "m", "()V")};
       },
       "Invalid interface method modifiers: 404"},
      {"interface method neither public nor private", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x400, "m", "()V")};
       },
       "Invalid interface method modifiers: 400"},
      {"interface constructor", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x1, "<init>", "()V")};
       },
       "Invalid method name: <init>"},
      {"static constructor", 52, [](auto& b) { b.methods = {b.method(0x9, "<init>", "()V")}; },
       "Invalid constructor modifiers: 9"},
      {"varargs constructor", 52, [](auto& b) { b.methods = {b.method(0x81, "<init>", "([I)V")}; },
       "ACCEPT"},
      {"method <x>", 52, [](auto& b) { b.methods = {b.method(0x1, "<x>", "()V")}; },
       "Invalid method name: <x>"},
      {"bad descriptor", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "(I")}; },
       "Invalid method decriptor: (I"},
      {"arguments exceed locals", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "(JJ)V", 4)}; },
       "Arguments can't fit into locals"},
      {"static arguments fit", 52, [](auto& b) { b.methods = {b.method(0x9, "m", "(JJ)V", 4)}; },
       "ACCEPT"},
      {"native with Code", 52,
       [](auto& b) {
         auto m = b.method(0x101, "m", "()V");
         m.attributes.push_back(b.code(1, 1, {0xB1}));
         b.methods = {m};
       },
       "Invalid methods references"},
      {"native without Code", 52, [](auto& b) { b.methods = {b.method(0x101, "m", "()V")}; },
       "ACCEPT"},
      {"no Code", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         m.attributes.clear();
         b.methods = {m};
       },
       "No Code attribute"},
      {"two Code", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         m.attributes.push_back(b.code(1, 1, {0xB1}));
         b.methods = {m};
       },
       "Duplicate Code attribute"},
      {"two Exceptions", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         Attr e = b.attr("Exceptions", ByteWriter().u2(0).bytes);
         m.attributes.push_back(e);
         m.attributes.push_back(e);
         b.methods = {m};
       },
       "Duplicate Exception attribute"},
      {"m()V and m(I)V", 52,
       [](auto& b) {
         b.methods = {b.method(0x1, "m", "()V"), b.method(0x1, "m", "(I)V")};
       },
       "ACCEPT"},
      {"m()V twice, apart", 52,
       [](auto& b) {
         b.methods = {b.method(0x1, "m", "()V"), b.method(0x1, "a", "()V"),
                      b.method(0x1, "m", "()V")};
       },
       "Duplicate methods found"},
  };
  runRows(rows);
}

TEST(Reader, ClassInitialiserFlagsAndVerifyNone) {
  struct Case {
    int major;
    uint16_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {50, 0x0001, 0x0008}, {51, 0x0809, 0x0808}, {51, 0x0001, 0x0001}, {51, 0x0019, 0x0008}};
  for (const Case& c : cases) {
    testing::ParserRequest request;
    ClassFileBuilder b("p/A", static_cast<uint16_t>(c.major));
    b.methods = {b.method(c.flags, "<clinit>", "()V")};
    ASSERT_EQ(outcomeOf(b.build()), "ACCEPT");
    EXPECT_EQ((*JavaClassParser::current()->methods)[0]->accessFlags, c.expected);
  }
  testing::ParserOptions verifyNone(false, true);
  for (int major : {48, 49}) {
    testing::ParserRequest request;
    ClassFileBuilder b("p/A", static_cast<uint16_t>(major));
    b.methods = {b.method(0x421, "m", "()V")};
    EXPECT_EQ(outcomeOf(b.build()), "ACCEPT") << major;
  }
  // An interface constructor is refused whatever the options.
  testing::ParserRequest request;
  ClassFileBuilder b;
  b.flags = 0x601;
  b.methods = {b.method(0x1, "<init>", "()V")};
  EXPECT_EQ(outcomeOf(b.build()), "Invalid method name: <init>");
}

// A class with something of every table, used whole and cut.
Bytes richClass() {
  ClassFileBuilder b;
  b.interfaces = {b.cls("p/I")};
  auto f = b.field(0x1A, "F", "J");
  f.attributes = {b.attrU2("ConstantValue", b.longValue(42))};
  b.fields = {f, b.field(0x2, "g", "[Ljava/lang/String;")};
  auto m = b.method(0x1, "m", "(I)I");
  Attr lines = b.attr("LineNumberTable", ByteWriter().u2(1).u2(0).u2(7).bytes);
  m.attributes = {b.code(1, 2, {0x1B, 0xAC}, {{0, 1, 1, 0}}, {lines})};
  uint16_t ann = b.utf8("Lp/Ann;");
  uint16_t elem = b.utf8("v");
  uint16_t value = b.integer(3);
  Attr visible = b.attr("RuntimeVisibleAnnotations",
                        ByteWriter().u2(1).u2(ann).u2(1).u2(elem).u1('I').u2(value).bytes);
  m.attributes.push_back(visible);
  b.methods = {b.method(0x1, "<init>", "()V"), m};
  b.attributes = {b.attrU2("SourceFile", b.utf8("A.java")), b.attr("Deprecated", {})};
  return b.build();
}

TEST(Reader, EveryCutOfAValidClassIsTruncated) {
  Bytes whole = richClass();
  {
    testing::ParserRequest request;
    ASSERT_EQ(outcomeOf(whole), "ACCEPT");
  }
  for (size_t n = 0; n < whole.size(); ++n) {
    testing::ParserRequest request;
    Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
    ASSERT_EQ(outcomeOf(cut), "Truncated file") << n << " of " << whole.size();
  }
}

TEST(Reader, RecordKeepsTablesAsRead) {
  testing::ParserRequest request;
  Bytes whole = richClass();
  ASSERT_EQ(outcomeOf(whole), "ACCEPT");
  const u::ClassFileRecord& r = *JavaClassParser::current();
  EXPECT_EQ(r.magic(), 0xCAFEBABEu);
  EXPECT_EQ(r.majorVersion, 52);
  EXPECT_EQ(r.fileLength, static_cast<int32_t>(whole.size()));
  EXPECT_EQ(r.interfacesCount, 1);
  ASSERT_EQ(r.fieldsCount, 2);
  ASSERT_EQ(r.methodsCount, 2);
  EXPECT_EQ((*r.fields)[0]->accessFlags, 0x1A);
  const u::MethodInfoRecord& m = *(*r.methods)[1];
  ASSERT_EQ(m.attributes->size(), 2u);
  const u::ParsedCode& code = *(*m.attributes)[0]->code;
  EXPECT_EQ(code.codeLength, 2);
  EXPECT_EQ(code.maxLocals, 2);
  ASSERT_NE(code.exceptionTable, nullptr);
  EXPECT_EQ((*code.exceptionTable)[0].handlerPc, 1);
  ASSERT_NE(code.attributes, nullptr);
  EXPECT_EQ((*(*code.attributes)[0]->lineNumbers)[0].lineNumber, 7);
  auto* list = dynamic_cast<u::AnnotationList*>((*m.attributes)[1]->annotationPayload);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->incomplete);
  EXPECT_EQ(list->at(0)->typeName.str(), "Lp/Ann;");
  auto* v = static_cast<u::ConstElementValue*>((*list->at(0)->pairs)[0].value);
  EXPECT_EQ(v->tag, 'I');
  EXPECT_EQ(v->value, 3);
  ASSERT_NE(r.attributes, nullptr);
  EXPECT_EQ(r.attributes->size(), 2u);
  EXPECT_EQ(JavaClassParser::opcode(0xAA).operandLength, -1);
  EXPECT_EQ(JavaClassParser::opcode(0xC5).operandLength, 3);
  EXPECT_EQ(JavaClassParser::opcode(0xD1).operandLength, 2);
  EXPECT_EQ(JavaClassParser::opcode(0xCA).operandLength, 0);
  EXPECT_EQ(JavaClassParser::opcode(0xC4).operandLength, 1);
}

}  // namespace
}  // namespace qjit::fe_jbc
