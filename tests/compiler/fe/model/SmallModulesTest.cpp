/*
 * Checks small front-end helpers one by one: descriptor building, runtime symbol lookup,
 * recognition of math methods, and attributes attached to model objects. One further test models
 * the same classes in a hundred successive requests and compares the dumps, to catch state leaking
 * from one request to the next. Tests that intern names or build classes first open a RequestScope
 * or ModelFixture, while the symbol table test installs its own output handler and removes it
 * again.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/KnownMathMethods.h"
#include "compiler/fe/NativeLinkTable.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

using testing::failureOf;

TEST(JUtil, DescriptorsOfClassNames) {
  testing::RequestScope request;
  Name d = JUtil::descriptorOf(NameTable::intern("java/lang/String"));
  EXPECT_EQ(d.view(), "Ljava/lang/String;");
  // A repeated call gives the same name.
  EXPECT_TRUE(JUtil::descriptorOf(NameTable::intern("java/lang/String")).sameAs(d));
  // An array class name is already a descriptor, so it is returned without the L and semicolon.
  // The empty name is rejected by descriptorOf, but the two predicates accept it and answer false.
  EXPECT_EQ(JUtil::descriptorOf(NameTable::intern("[I")).view(), "[I");
  EXPECT_EQ(failureOf([] { JUtil::descriptorOf(NameTable::emptyName()); }),
            "assert at src/fe/JUtil:60");
  EXPECT_FALSE(JUtil::isArrayDescriptor(NameTable::emptyName()));
  EXPECT_FALSE(JUtil::isClassDescriptor(NameTable::emptyName()));
  EXPECT_TRUE(JUtil::isClassDescriptor(d));
}

// Answers with the argument plus 1000 or 2000, so a result shows both which callback ran and which
// number it received.
class RecordingHandler final : public OutputHandlerQueries {
 public:
  int32_t createRTSymbol(int32_t p) override { return 1000 + p; }
  int32_t createBuiltInTDSymbol(int32_t n) override { return 2000 + n; }
  bool isFarSymbol(int32_t) override { return false; }
};

TEST(NativeLinkTable, LowByteIndexesTheCatalogueAndIsChecked) {
  RecordingHandler handler;
  NativeLinkTable::setOutputHandler(&handler);
  // Only the low byte selects the entry: 0x105 gives 5, hence 1005. The last valid index is 212;
  // 213 and 0xFF assert.
  EXPECT_EQ(NativeLinkTable::lookup(0x105), 1005);
  EXPECT_EQ(NativeLinkTable::lookup(212), 1212);
  EXPECT_EQ(failureOf([] { NativeLinkTable::lookup(213); }), "assert at src/fe/NativeLinkTable:40");
  EXPECT_EQ(failureOf([] { NativeLinkTable::lookup(0xFF); }),
            "assert at src/fe/NativeLinkTable:40");
  EXPECT_EQ(NativeLinkTable::builtInTypeSymbol(9), 2009);
  // Type numbers outside the table, above 9 or negative, fall back to entry 0, hence 2000 instead
  // of an assert.
  EXPECT_EQ(NativeLinkTable::builtInTypeSymbol(10), 2000);
  EXPECT_EQ(NativeLinkTable::builtInTypeSymbol(-1), 2000);
  // The handler lives on this test's stack, so the static pointer to it must be cleared before the
  // test returns.
  NativeLinkTable::setOutputHandler(nullptr);
}

// A hundred requests in one process model the same classes identically.
TEST(RequestLifetime, HundredModelRequestsDumpTheSame) {
  std::string first;
  for (int r = 0; r < 100; ++r) {
    testing::ModelFixture f;
    // The interface has one method with a body, d, and one abstract method, a. The abstract class
    // p/A may leave a unimplemented, and q/B supplies it.
    f.cls("p/I").access(0x601).method("d", "()V", 0x1).method("a", "(I)J", 0x401);
    f.cls("p/A").access(0x421).implements("p/I").field("x", "J").field("y", "B").method(
        "m", "([Ljava/lang/String;)V", 0);
    // p/A.m has no access flags and is package-private, so under the JVM rules q/B.m, in another
    // package, does not override it despite the same name and descriptor.
    f.cls("q/B")
        .extends("p/A")
        .field("z", "S")
        .method("m", "([Ljava/lang/String;)V", 0x1)
        .method("a", "(I)J", 0x1);
    std::string dump;
    for (const char* name : {"p/A", "q/B"}) {
      JClass* c = f.numbered(name);
      dump += std::string(name) + " " + std::to_string(c->instanceSize()) + " " +
              std::to_string(c->vtableLength()) + ":";
      // Slots are dumped in table order, so a mere reordering between requests also makes the
      // strings differ.
      for (JMethod* m : c->slotTable()) dump += " " + ObjNames::linkName(m, true).str();
      dump += "\n";
    }
    if (r == 0) first = dump;
    ASSERT_EQ(dump, first) << "request " << r;
  }
  // Guards against a hundred equally empty dumps passing: the link name of q/B.m has to be
  // present.
  EXPECT_NE(first.find("_2q_B_m"), std::string::npos);
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

// A method counts as known only when class, name and descriptor all fit. The modelled classes
// therefore include near misses that differ in just one of the three.
TEST(KnownMathMethods, MathAndStrictMathMethods) {
  testing::ModelFixture f;
  // Math carries every well-known row of its class (a missing row method is
  // an internal error once the class is complete), and two more methods.
  {
    auto math = f.cls("java/lang/Math");
    for (const char* name : {"sin", "cos", "tan", "asin", "acos", "atan", "exp", "log", "sqrt",
                             "ceil", "floor", "rint", "abs"}) {
      math.method(name, "(D)D", 0x9);
    }
    math.method("atan2", "(DD)D", 0x9)
        .method("pow", "(DD)D", 0x9)
        .method("IEEEremainder", "(DD)D", 0x9)
        .method("abs", "(F)F", 0x9)
        .method("abs", "(I)I", 0x9)
        .method("sin", "(F)F", 0x9);
  }
  f.cls("java/lang/StrictMath")
      .method("abs", "(D)D", 0x9)
      .method("abs", "(F)F", 0x9)
      .method("sqrt", "(D)D", 0x9);
  // Shares its simple class name, method name and descriptor with a known method; only the package
  // differs.
  f.cls("p/Math").method("abs", "(I)I", 0x9);
  struct Case {
    const char *cls, *name, *desc;
    bool known;
  };
  // Being a required method of Math does not make a method known, as tan shows. sqrt is known in
  // Math but not in StrictMath, while abs on doubles is known in StrictMath as well.
  for (Case c :
       {Case{"java/lang/Math", "abs", "(I)I", true}, Case{"java/lang/Math", "sqrt", "(D)D", true},
        Case{"java/lang/Math", "pow", "(DD)D", true}, Case{"java/lang/Math", "tan", "(D)D", false},
        Case{"java/lang/Math", "sin", "(F)F", false},
        Case{"java/lang/StrictMath", "abs", "(D)D", true},
        Case{"java/lang/StrictMath", "sqrt", "(D)D", false},
        Case{"p/Math", "abs", "(I)I", false}}) {
    EXPECT_EQ(KnownMathMethods::classify(f.method(c.cls, c.name, c.desc)), c.known)
        << c.cls << "." << c.name;
  }
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(ObjectModelAttrs, KindsThrowingBodiesAndAttachments) {
  testing::ModelFixture f;
  const ObjectModelKinds& k = ObjectModelAttrs::kinds();
  EXPECT_EQ(k.classPair, 26);
  EXPECT_EQ(k.classFile, 27);
  EXPECT_EQ(k.methodBody, 31);

  // 200 does not fit a signed byte and is stored as -56, so the checks cast back to uint8_t to get
  // 200 again.
  NodeTriple t =
      ObjectModelAttrs::addThrowStdCall(static_cast<int8_t>(200), NameTable::intern("boom"));
  EXPECT_EQ(static_cast<uint8_t>(t.code), 200);
  EXPECT_EQ(t.message.view(), "boom");
  EXPECT_EQ(t.node->sub, sp_thrownewstd);
  EXPECT_EQ(t.node->flags & 0x4, 0x4);
  EXPECT_TRUE(t.node->r->pos.isNone());
  // build makes a fresh node and a fresh right child, so changing the copy's nodes leaves the
  // original's alone; the code and message carry over.
  NodeTriple copy = t.build();
  EXPECT_NE(copy.node, t.node);
  EXPECT_NE(copy.node->r, t.node->r);
  EXPECT_EQ(static_cast<uint8_t>(copy.code), 200);
  EXPECT_EQ(copy.message.view(), "boom");
  EXPECT_EQ(ObjectModelAttrs::addCallNode(nullptr).node, nullptr);

  f.cls("p/A").method("m", "()V");
  f.cls("p/B");
  f.cls("p/Sys");
  JClass* a = f.get("p/A");
  IRObject* m = f.method("p/A", "m", "()V");
  EXPECT_FALSE(ObjectModelAttrs::hasIndexAttr(m));
  ObjectModelAttrs::setIndexAttr(m, 77);
  EXPECT_EQ(ObjectModelAttrs::indexAttr(m), 77);
  // The index can be set once per object, and reading it where none was set asserts, so callers
  // ask hasIndexAttr first.
  EXPECT_EQ(failureOf([&] { ObjectModelAttrs::setIndexAttr(m, 1); }), "assert at src/fe/pcO:5398");
  EXPECT_EQ(failureOf([&] { ObjectModelAttrs::indexAttr(a->moduleObject()); }),
            "assert at src/fe/pcO:5391");
  int marker = 0;
  ObjectModelAttrs::addMarkAttr(m, &marker);
  // The attribute stores the address it was given, so the marker is compared by identity and its
  // value plays no part.
  EXPECT_EQ(static_cast<MarkAttr*>(AttrAPI::find(*m, k.marker))->reference, &marker);
  EXPECT_EQ(failureOf([&] { ObjectModelAttrs::addMarkAttr(m, &marker); }),
            "assert #51 at src/fe/pcO:14066");
  // Takes the class but removes the marks from its methods; a second mark on m would assert until
  // this has run.
  ObjectModelAttrs::clearVerifiedMarks(a);
  EXPECT_EQ(AttrAPI::find(*m, k.marker), nullptr);
  ObjectModelAttrs::clearVerifiedMarks(a);  // nothing to clear

  EXPECT_EQ(ObjectModelAttrs::classFileOf(a), nullptr);
  u::ClassFileRecord* record = u::ClassFileRecord::create();
  ObjectModelAttrs::setClassFile(a, record);
  EXPECT_EQ(ObjectModelAttrs::classFileOf(a), record);
  // Setting a class file twice fails even for the same record. The 27 in the message is the
  // classFile kind checked at the top.
  EXPECT_EQ(failureOf([&] { ObjectModelAttrs::setClassFile(a, record); }),
            "assert #27 at src/u/AttrAPI:119");

  // Class pairs carry a message; the first one recorded for a pair stays.
  JClass* b = f.get("p/B");
  // Pairs are ordered: (a, b) and (b, a) are separate entries, while the repeated (a, b) is
  // dropped along with its message. The list keeps insertion order, and bit 22 on the owner tells
  // that it has pairs.
  ObjectModelAttrs::addClassPair(a, a, b, NameTable::intern("first"));
  ObjectModelAttrs::addClassPair(a, a, b, NameTable::intern("second"));
  ObjectModelAttrs::addClassPair(a, b, a, NameTable::intern("other"));
  ClassPairList* pairs = ObjectModelAttrs::classPairList(a);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs->value.view(), "first");
  ASSERT_NE(pairs->next, nullptr);
  EXPECT_EQ(pairs->next->value.view(), "other");
  EXPECT_EQ(pairs->next->next, nullptr);
  EXPECT_TRUE(a->attrBit(22));
  JClass* sys = f.get("p/Sys");
  // Bit 16 has to be set before the call, which then leaves both the list and bit 22 untouched.
  sys->flags2 |= 1u << 16;  // a system class records no pairs
  ObjectModelAttrs::addClassPair(sys, a, b, NameTable::intern("x"));
  EXPECT_EQ(ObjectModelAttrs::classPairList(sys), nullptr);
  EXPECT_FALSE(sys->attrBit(22));
}

}  // namespace
}  // namespace qjit::fe
