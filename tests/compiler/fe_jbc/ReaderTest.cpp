// The class-file reader over built class files: the header, the constant
// pool and the member tables, each row a small change to a valid class and
// the exact text the reader records.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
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
using testing::outcomeOf;

TEST(Reader, HeaderAndVersions) {
  runRows(headerRows());
}

// For java/lang/Object the record must hold superclass index 0. The second class carries one byte
// after its last table, and it is parsed with a ParserOptions in scope that stays alive until the
// test ends.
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
  runRows(poolRows());
}

TEST(Reader, PoolValuesAndAccessors) {
  testing::ParserRequest request;
  ClassFileBuilder b;
  // The builder's own entries take slots 1 to 4, so the first one added here must land at 5. The
  // raw entry below spells out 5 and 6 as bytes, so these two checks have to stop the test if the
  // layout shifts.
  ASSERT_EQ(b.utf8("n"), 5);
  ASSERT_EQ(b.utf8("I"), 6);
  // Raw NameAndType: tag 12, then name index 5 and descriptor index 6. The record keeps the first
  // of them in index2() and the second in index1(), as the checks below show.
  uint16_t nat = b.entry({12, 0, 5, 0, 6});
  uint16_t i = b.integer(0x80000000u);
  uint16_t f = b.floatBits(0x3FC00000u);
  // Longs and doubles take two pool slots. The halves differ on purpose: 0x00000001 must come back
  // as highWord and 0x00000002 as intValue, so swapped words would show.
  uint16_t l = b.longValue(0x0000000100000002ull);
  uint16_t d = b.doubleBits(0x400921FB54442D18ull);
  ASSERT_EQ(outcomeOf(b.build()), "ACCEPT");
  const u::ClassFileRecord& r = *JavaClassParser::current();
  EXPECT_EQ(r.constantPool[i].intValue, INT32_MIN);
  // Floating values are compared as bit patterns, which also tells apart values that compare
  // equal, such as 0.0 and -0.0. Here 0x3FC00000 is 1.5f.
  EXPECT_EQ(std::bit_cast<uint32_t>(r.constantPool[f].floatValue), 0x3FC00000u);
  EXPECT_EQ(r.constantPool[l].highWord, 1);
  EXPECT_EQ(r.constantPool[l].intValue, 2);
  // The second slot of a long holds no constant of its own and reads with tag 0.
  EXPECT_EQ(r.constantPool[l + 1].tag(), 0);
  EXPECT_EQ(std::bit_cast<uint64_t>(r.constantPool[d].doubleValue), 0x400921FB54442D18ull);
  EXPECT_EQ(r.constantPool[nat].index2(), 5);
  EXPECT_EQ(r.constantPool[nat].index1(), 6);
  // Slot 0 reads as no constant at all.
  EXPECT_EQ(r.constantPool[0].tag(), 0);
  // The static accessors work on the current record. An index outside the pool answers 0 and does
  // not throw: slot 0, the count itself (one past the last slot) and the largest u2.
  EXPECT_EQ(JavaClassParser::cpTag(0), 0);
  EXPECT_EQ(JavaClassParser::cpTag(r.constantPoolCount), 0);
  EXPECT_EQ(JavaClassParser::cpTag(65535), 0);
  // The checked accessor answers none and records its text as the last error. Its index is the
  // empty second half of the long, so the slot is in range but is no utf8.
  EXPECT_TRUE(JavaClassParser::cpUtf8Checked(l + 1).isNone());
  EXPECT_EQ(JavaClassParser::lastError().str(),
            "utf8 expected at constant pool index: " + std::to_string(l + 1));
  // A failed tag check answers false and replaces the error text recorded just before.
  EXPECT_FALSE(JavaClassParser::checkCpTag(900, 7));
  EXPECT_EQ(JavaClassParser::lastError().str(), "Invalid constant pool type at: 900");
  EXPECT_EQ(JavaClassParser::cpUtf8(r, 1).str(), "p/A");
  // With a record passed in, a bad index is an internal error, not a recorded one: slot 2 exists
  // but is no utf8, and 900 lies past the pool.
  EXPECT_THROW(JavaClassParser::cpUtf8(r, 2), u::InternalError);
  EXPECT_THROW(JavaClassParser::cpUtf8(r, 900), u::InternalError);
}

TEST(Reader, RecordsAreForgottenWithTheirRequest) {
  {
    ParserRequest request;
    ClassFileBuilder b;
    b.magic = 0;
    // A refused file still leaves its record current, which is what makes the null checks after
    // the block meaningful: there was something to forget.
    ASSERT_EQ(outcomeOf(b.build()), "False magic number: 0");
    ASSERT_NE(JavaClassParser::current(), nullptr);
  }
  EXPECT_EQ(JavaClassParser::current(), nullptr);
  EXPECT_TRUE(JavaClassParser::lastError().isNone());
  // A new request must start as empty as the gap between requests, and cpTag must answer 0 with no
  // record to look in.
  ParserRequest next;
  EXPECT_EQ(JavaClassParser::current(), nullptr);
  EXPECT_TRUE(JavaClassParser::lastError().isNone());
  EXPECT_EQ(JavaClassParser::cpTag(1), 0);
}

// Under the request's flag to ignore the class-file version, later majors
// parse under the rules of 52.
TEST(Reader, LaterVersionsUnderTheIgnoreFlag) {
  struct Case {
    uint16_t major, minor;
    bool ignore;
    std::string expected;
  };
  // The flag lifts the upper bound only: 53 and 61 pass with it, 44 is still refused. The 52.1 row
  // shows that a nonzero minor passes under it as well.
  const Case cases[] = {
      {53, 0, false, "Unsupported class-file version: 53.0"},
      {53, 0, true, "ACCEPT"},
      {61, 0, true, "ACCEPT"},
      {52, 1, true, "ACCEPT"},
      {44, 0, true, "Unsupported class-file version: 44.0"},
  };
  for (const Case& c : cases) {
    ParserRequest request;
    JavaClassParser::setIgnoreClassFileVersion(c.ignore);
    ClassFileBuilder b("p/A", c.major);
    b.minor = c.minor;
    // A default method: legal from 52 on only.
    b.flags = 0x601;
    // Access 0x1 without the abstract bit 0x400, in a class whose 0x601 says public, interface and
    // abstract, makes this a default method. Its acceptance at major 61 shows that the rules of 52
    // were applied.
    b.methods = {b.method(0x1, "m", "()V")};
    EXPECT_EQ(outcomeOf(b.build()), c.expected) << c.major << "." << c.minor;
    // The setting is static, so it is put back by hand before the next row or test can inherit it.
    JavaClassParser::setIgnoreClassFileVersion(false);
  }
}

TEST(Reader, LongAtTheEndOfAPoolWithRoomPasses) {
  testing::ParserRequest request;
  ClassFileBuilder b;
  // The long is the last entry added and needs two slots, 5 and 6. The pool count must cover both,
  // or the l + 1 below would be out of range.
  uint16_t l = b.longValue(7);
  ASSERT_EQ(outcomeOf(b.build()), "ACCEPT");
  EXPECT_EQ(JavaClassParser::current()->constantPool[l + 1].tag(), 0);
}

TEST(Reader, Fields) {
  runRows(fieldRows());
}

TEST(Reader, Methods) {
  runRows(methodRows());
}

TEST(Reader, ClassInitialiserFlagsAndVerifyNone) {
  struct Case {
    int major;
    uint16_t flags;
    int32_t expected;
  };
  // Up to major 50 the flags of <clinit> become plain static, 0x0008. From 51 a static one keeps
  // static and strict only, so 0x0809 gives 0x0808 and 0x0019 gives 0x0008, while 0x0001, lacking
  // static, stays as it was.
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
    // 0x421 is public, synchronized and abstract together, a combination the class-file format
    // forbids, so acceptance shows that the flag check is off under these options.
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

TEST(Reader, EveryCutOfAValidClassIsTruncated) {
  // The whole class is accepted first, so each failure below can come from the missing bytes
  // alone. The cuts run from the empty file to one byte short, each in its own request.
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
  // 0x1A is private (0x02), static (0x08) and final (0x10).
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
  // The payload pointer has a base type shared by the annotation kinds, so the dynamic cast
  // doubles as a check that attribute 1 was parsed into a list. Attribute 0 of the same method is
  // its Code.
  auto* list = dynamic_cast<u::AnnotationList*>((*m.attributes)[1]->annotationPayload);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->incomplete);
  EXPECT_EQ(list->at(0)->typeName.str(), "Lp/Ann;");
  auto* v = static_cast<u::ConstElementValue*>((*list->at(0)->pairs)[0].value);
  EXPECT_EQ(v->tag, 'I');
  EXPECT_EQ(v->value, 3);
  ASSERT_NE(r.attributes, nullptr);
  EXPECT_EQ(r.attributes->size(), 2u);
  // operandLength counts the bytes after the opcode, 3 for multianewarray (a two-byte index and a
  // dimension count). It is -1 for tableswitch, whose length depends on its padding and bounds.
  EXPECT_EQ(JavaClassParser::opcode(0xAA).operandLength, -1);
  EXPECT_EQ(JavaClassParser::opcode(0xC5).operandLength, 3);
  EXPECT_EQ(JavaClassParser::opcode(0xD1).operandLength, 2);
  EXPECT_EQ(JavaClassParser::opcode(0xCA).operandLength, 0);
  EXPECT_EQ(JavaClassParser::opcode(0xC4).operandLength, 1);
}

}  // namespace
}  // namespace qjit::fe_jbc
