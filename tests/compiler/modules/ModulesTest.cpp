// The back-end modules on the object model, as tables of their edge cases:
// attributes, segments and symbols; constant data and layout; the standard
// runtime objects; the code-generator options; the module driver's per-class
// road; the IR utilities. Assertion texts are compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/BackendHooks.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeGenOptions.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/NativeLinkTable.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/OperandFactory.h"
#include "compiler/u/OptionStore.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::ModuleScope;
using Bytes = std::vector<uint8_t>;

// Records the walk of the module's objects as "kind:name" lines.
class RecordingVisitor final : public ModuleObjectVisitor {
 public:
  // Entries are appended in visiting order, so a test can compare the sequence of the walk and not
  // merely the set of visited objects.
  std::vector<std::string> walk;
  // Logs the method's own name, not the symbol's, so the data symbol of m2 appears as "data:m2".
  void visitMethodData(MethodDataSymbol* s) override { add("data", s->method); }
  void visitArraySymbol(ArrayTypeSymbol* s) override { add("array", s); }
  void visitSymbol(fe::IRObject* s) override { add("symbol", s); }
  void visitClassObject(fe::IRObject* o) override { add("classobj", o); }
  void visitMethod(fe::JMethod* m) override { add("method", m); }
  void visitStaticField(fe::JStaticField* f) override { add("static", f); }
  void visitModuleObject(fe::IRObject* o) override { add("module", o); }

 private:
  // The text before the first colon is the kind; the walk test cuts each line there to compare the
  // kinds apart from the names.
  void add(const char* kind, fe::IRObject* o) {
    walk.push_back(std::string(kind) + ":" + o->nameString().str());
  }
};

// ---- Attributes, segments and symbols ----

TEST(ModuleAttributes, SegmentsAreNamedOncePerKind) {
  ModuleScope m("p/Seg");
  // Kind 0 is the class's own module object and exists without newSegment, which is why asking
  // newSegment for kind 0 at the end of this test is an assertion.
  EXPECT_EQ(opAttrs::segment(0), m.cls->moduleObject());
  // An unmade segment of kind 1, 3 or 4 reads as null and may be probed. Kind 2 differs: reading
  // it before it is made stops at an assertion.
  for (int32_t kind : {1, 3, 4}) EXPECT_EQ(opAttrs::segment(kind), nullptr) << kind;
  EXPECT_EQ(failureOf([] { opAttrs::segment(2); }), "assert at src/be_386/opAttrs:743");
  struct Row {
    int32_t kind;
    const char* name;
    int8_t mode;
    // Zero is not the same as -1: it asks for a fixed array type that exists and has length 0.
    int32_t typeLength;  // -1: no type
  };
  const Row rows[] = {{1, "TDneg'p/Seg", fe::ob_cons, -1},
                      {2, "reflection'p/Seg", fe::ob_cons, 0},
                      {3, "reflection_negative'p/Seg", fe::ob_cons, -1},
                      {4, "static_bundle'p/Seg", fe::ob_rawdata, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // From here on segment(2) may be read as well, because its slot is now filled.
    fe::IRObject* s = opAttrs::newSegment(row.kind);
    EXPECT_EQ(s->nameString().str(), row.name);
    EXPECT_EQ(s->mode, row.mode);
    EXPECT_EQ(s->ownerNumber, m.cls->number);
    if (row.typeLength < 0) {
      EXPECT_EQ(s->type, nullptr);
    } else {
      auto* type = dynamic_cast<fe::JFixedArrayTypeB*>(s->type);
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(type->length, row.typeLength);
    }
    // A new segment can be reached two ways, by its kind and by its name in the symbol list, and
    // both must give the same object.
    EXPECT_EQ(opAttrs::segment(row.kind), s);
    EXPECT_EQ(opAttrs::findSymbol(name(row.name)), s);
    // A kind is created once per module. Asking again is an assertion, not a second segment and
    // not a return of the first, so callers test segment(kind) first.
    EXPECT_EQ(failureOf([&] { opAttrs::newSegment(row.kind); }),
              "assert at src/be_386/opAttrs:718");
  }
  EXPECT_EQ(failureOf([] { opAttrs::newSegment(0); }), "assert at src/be_386/opAttrs:716");
}

TEST(ModuleAttributes, AttachmentCellsAndLocations) {
  ModuleScope m("p/Attr");
  // A fresh symbol has no location. The readers do not answer with a default such as offset 0,
  // they assert, so code that is unsure must ask hasLocation first.
  fe::IRObject* o = opAttrs::rawProcSymbol(name("a"));
  fe::IRObject* seg = opAttrs::newSegment(1);
  EXPECT_FALSE(opAttrs::hasLocation(o));
  EXPECT_EQ(failureOf([&] { opAttrs::locationSegment(o); }), "assert at src/be_386/opAttrs:336");
  EXPECT_EQ(failureOf([&] { opAttrs::locationOffset(o); }), "assert at src/be_386/opAttrs:345");
  // Offsets are signed: -12 is accepted and must read back unchanged.
  opAttrs::setLocation(o, seg, -12);
  EXPECT_TRUE(opAttrs::hasLocation(o));
  EXPECT_EQ(opAttrs::locationSegment(o), seg);
  EXPECT_EQ(opAttrs::locationOffset(o), -12);
  // A location can be set once, even when the second call names the same segment. The refused call
  // leaves the first one alone: the offset read further down is still -12 and not 4.
  EXPECT_EQ(failureOf([&] { opAttrs::setLocation(o, seg, 4); }),
            "assert at src/be_386/opAttrs:238");
  // Cells of other tags share the chain; removing an absent tag changes
  // nothing.
  auto* other = fe::RequestArena::current().make<OpAttrExt>();
  // Cells are looked up by tag, so this one under tag 40 and the location cell can be attached to
  // one object without hiding each other.
  opAttrs::addAttr(o, other, 40);
  EXPECT_EQ(opAttrs::findAttr(o, 40), other);
  opAttrs::removeAttr(o, 41);
  EXPECT_EQ(opAttrs::findAttr(o, 40), other);
  EXPECT_EQ(opAttrs::locationOffset(o), -12);
  // Taking out the location makes hasLocation false again, and the cell under tag 40 must survive
  // the relinking of the chain.
  opAttrs::removeAttr(o, opAttrs::kTagLocation);
  EXPECT_FALSE(opAttrs::hasLocation(o));
  EXPECT_EQ(opAttrs::findAttr(o, 40), other);
  opAttrs::removeAttr(o, 40);
  // With its last cell gone the object has no chain at all: the head is null again, not an empty
  // cell.
  EXPECT_EQ(o->ext(), nullptr);
}

TEST(ModuleAttributes, SymbolConstructorsAndTheirAssertions) {
  ModuleScope m("p/Sym");
  fe::IRObject* raw = opAttrs::rawProcSymbol(name("r"));
  fe::IRObject* data = opAttrs::rawDataSymbol(name("d"), fe::pcK::intType());
  fe::IRObject* block = opAttrs::blockSymbol(name("b"), 12);
  fe::IRObject* cons = opAttrs::constSymbolHere(name("c"), nullptr);
  EXPECT_EQ(raw->mode, fe::ob_rawproc);
  EXPECT_EQ(data->mode, fe::ob_rawdata);
  EXPECT_EQ(data->type, fe::pcK::intType());
  EXPECT_EQ(dynamic_cast<fe::JFixedArrayTypeB*>(block->type)->length, 12);
  // The length given to blockSymbol is a size in bytes: 12 gives an array type of length 12 whose
  // size is also 12, so its elements take one byte.
  EXPECT_EQ(opDef::typeSize(block->type, 0), 12);
  EXPECT_EQ(cons->mode, fe::ob_cons);
  // Newest first, found by name.
  EXPECT_EQ(opAttrs::findSymbol(name("r")), raw);
  EXPECT_EQ(opAttrs::findSymbol(name("c")), cons);
  // An unknown name is an ordinary answer, null, and not an assertion.
  EXPECT_EQ(opAttrs::findSymbol(name("zz")), nullptr);
  // Another owner for a constant.
  fe::JClass* other = m.fixture.numbered("p/Other");
  // The owner is the class passed in, although p/Sym is the module being compiled.
  EXPECT_EQ(opAttrs::constSymbol(name("o"), nullptr, other)->ownerNumber, other->number);
  // Anonymous and runtime constants are not listed.
  fe::IRObject* anon = opAttrs::anonymousConstant();
  EXPECT_EQ(anon->name, nullptr);
  // A runtime constant must come without a name and with an object as its value; the table below
  // shows the assertion for breaking either rule. Its owner is the runtime procedure class, not
  // the current module.
  RuntimeConstantSymbol* rc = opAttrs::runtimeConstant(fe::Name(), raw);
  EXPECT_EQ(rc->ownerNumber, fe::pcO::runtimeProcClass()->number);
  EXPECT_EQ(rc->valueObject, raw);
  struct Row {
    const char* text;
    std::function<void()> call;
  };
  // Each row breaks one precondition. The line number in the text tells which check fired, for
  // instance 898 for the name of a data symbol and 899 for its missing type.
  const Row rows[] = {
      {"assert at src/be_386/opAttrs:881", [] { opAttrs::rawProcSymbol(name("")); }},
      {"assert at src/be_386/opAttrs:881", [] { opAttrs::rawProcSymbol(fe::Name()); }},
      {"assert at src/be_386/opAttrs:898",
       [] { opAttrs::rawDataSymbol(name(""), fe::pcK::intType()); }},
      {"assert at src/be_386/opAttrs:899", [] { opAttrs::rawDataSymbol(name("x"), nullptr); }},
      {"assert at src/be_386/opAttrs:811", [] { opAttrs::constSymbolHere(name(""), nullptr); }},
      {"assert at src/be_386/opAttrs:852", [&] { opAttrs::runtimeConstant(name("named"), raw); }},
      {"assert at src/be_386/opAttrs:855", [] { opAttrs::runtimeConstant(fe::Name(), nullptr); }},
  };
  for (const Row& row : rows) EXPECT_EQ(failureOf(row.call), row.text);
  // Without a current module nothing has an owner.
  opAttrs::setCurrentModule(nullptr);
  EXPECT_EQ(failureOf([] { opAttrs::rawProcSymbol(name("n")); }),
            "assert at src/be_386/opAttrs:782");
}

TEST(ModuleAttributes, ArrayTypeAndMethodDataSymbols) {
  ModuleScope m("p/Arr", true, true, [](testing::ClassBuilder& b) {
    b.method("f", "()V", 0x9).method("g", "()V", 0x9);
  });
  fe::JClass* elem = m.fixture.numbered("p/Elem");
  // A plain element class is named by its number, so the second argument may be null. With two
  // dimensions and an element numbered 57 the name would be "*array_2_of_57".
  ArrayTypeSymbol* a = opAttrs::arrayTypeSymbol(elem, nullptr, 2);
  EXPECT_EQ(a->nameString().str(), "*array_2_of_" + std::to_string(elem->number));
  // The owner number -1 says that the symbol belongs to no class, so asking for the owner's class
  // name of such a symbol gives none.
  EXPECT_EQ(a->ownerNumber, -1);
  EXPECT_EQ(a->mode, fe::ob_rawdata);
  // The type is one shared pointer-form type kept by opAttrs, not a type per array symbol.
  EXPECT_EQ(a->type, opAttrs::arraySymbolType());
  EXPECT_EQ(a->type->form, fe::ty_pointer);
  EXPECT_EQ(a->dims, 2);
  // Element and dimension count together identify the symbol: the same pair returns the same
  // object, while 3 dimensions instead of 2 make another.
  EXPECT_EQ(opAttrs::arrayTypeSymbol(elem, nullptr, 2), a);
  EXPECT_NE(opAttrs::arrayTypeSymbol(elem, nullptr, 3), a);
  // 255 is the largest accepted dimension count; 256 is refused by the next check.
  EXPECT_EQ(opAttrs::arrayTypeSymbol(elem, nullptr, 255)->dims, 255);
  EXPECT_EQ(failureOf([&] { opAttrs::arrayTypeSymbol(elem, nullptr, 256); }),
            "assert at src/be_386/opAttrs:997");
  // A name already taken by another kind of symbol.
  opAttrs::rawProcSymbol(fe::NameTable::makeName("*array_7_of_" + std::to_string(elem->number)));
  // The lookup goes by name, and a hit of the wrong kind is not returned as an array symbol: the
  // procedure symbol planted under the 7-dimension name makes the call assert.
  EXPECT_EQ(failureOf([&] { opAttrs::arrayTypeSymbol(elem, nullptr, 7); }),
            "assert at src/be_386/opAttrs:1010");
  // Dialect classes name their arrays by the element.
  fe::JClass* dialect = m.fixture.numbered("p/Dialect");
  // State bit 24 is what makes p/Dialect a dialect class here. It has to be set before the calls
  // below, since it selects the naming scheme.
  dialect->setStateBit(24);
  fe::IRObject* element = opAttrs::rawDataSymbol(name("Elt"), fe::pcK::intType());
  // One bracket is written per dimension before the element's name: 3 dimensions of Elt give
  // "[[[Elt". The element is therefore required for such a class, and null asserts.
  EXPECT_EQ(opAttrs::arrayTypeSymbol(dialect, element, 3)->nameString().str(), "[[[Elt");
  EXPECT_EQ(failureOf([&] { opAttrs::arrayTypeSymbol(dialect, nullptr, 1); }),
            "assert at src/be_386/opAttrs:1000");

  // Method data symbols: found by class and method number.
  fe::JMethod* f = m.fixture.method("p/Arr", "f", "()V");
  fe::JMethod* g = m.fixture.method("p/Arr", "g", "()V");
  // The plain class under compilation is refused as the first argument; the dialect class is
  // accepted, although f is declared in p/Arr.
  EXPECT_EQ(failureOf([&] { opAttrs::procSymbol(m.cls, f); }), "assert at src/be_386/opAttrs:1080");
  MethodDataSymbol* pf = opAttrs::procSymbol(dialect, f);
  EXPECT_EQ(pf->cls, dialect);
  EXPECT_EQ(pf->method, f);
  // A new method data symbol starts out empty, with no link, value 0 and an array type of length
  // 0.
  EXPECT_EQ(pf->link, nullptr);
  EXPECT_EQ(pf->value, 0);
  EXPECT_EQ(dynamic_cast<fe::JFixedArrayTypeB*>(pf->type)->length, 0);
  EXPECT_EQ(opAttrs::procSymbol(dialect, f), pf);
  EXPECT_NE(opAttrs::procSymbol(dialect, g), pf);
  // Another method object of the same number (its ordinal in the owner).
  f->scratch = 3;
  g->scratch = 4;
  auto* copy = fe::RequestArena::current().make<fe::JStaticMethod>();
  fe::pcK::initObject(*copy, fe::ob_proc, f->ownerNumber);
  copy->scratch = 3;
  copy->makeName(f->nameString(), name("()I"));
  EXPECT_EQ(opAttrs::procSymbol(dialect, copy), pf);
  EXPECT_EQ(opAttrs::findSymbol(pf->nameString()), nullptr);  // not in the symbol list

  // The 40-byte code-segment record of a method, made once.
  fe::IRObject* record = opAttrs::codeSegmentSymbol(f);
  // The name carries nothing of the method, so a record has to be reached through its method and
  // not by a search for the name.
  EXPECT_EQ(record->nameString().str(), "$$codeSegment");
  EXPECT_EQ(opDef::typeSize(record->type, 0), 40);
  EXPECT_EQ(opAttrs::codeSegmentSymbol(f), record);
  EXPECT_NE(opAttrs::codeSegmentSymbol(g), record);
}

TEST(ModuleAttributes, TheModuleWalkVisitsInItsFixedOrder) {
  // The access flags choose what the walk may show: 0x8 and 0x18 are static fields, 0x0 is an
  // instance field and 0x401 is an abstract method. Neither i1 nor abs may appear in the result.
  ModuleScope m("p/Walk", true, true, [](testing::ClassBuilder& b) {
    b.field("s1", "I", 0x8)
        .field("i1", "I", 0x0)
        .field("s2", "J", 0x18)
        .method("m1", "()V", 0x9)
        .method("abs", "()V", 0x401)
        .method("m2", "(I)I", 0x1);
  });
  fe::JClass* dialect = m.fixture.numbered("p/D");
  dialect->setStateBit(24);
  // The symbol of m1 is made before that of m2 so that the newest-first order of method data shows
  // up as m2, m1.
  opAttrs::procSymbol(dialect, m.fixture.method("p/Walk", "m1", "()V"));
  opAttrs::procSymbol(dialect, m.fixture.method("p/Walk", "m2", "(I)I"));
  opAttrs::newSegment(1);
  // The argument is evaluated first, so symbol E exists before its array symbol. The array is
  // reported by its own visit and is not repeated among the plain symbols.
  opAttrs::arrayTypeSymbol(dialect, opAttrs::rawDataSymbol(name("E"), fe::pcK::intType()), 1);
  RecordingVisitor v;
  opAttrs::collectModuleObjects(v);
  // This has to stop the test on failure: with fewer than two entries the indexing and the begin()
  // + 2 below would run past the end of the list.
  ASSERT_GE(v.walk.size(), 3u);
  EXPECT_EQ(v.walk[0], "module:p/Walk");
  EXPECT_EQ(v.walk[1], "classobj:<cstrings>");
  std::vector<std::string> rest(v.walk.begin() + 2, v.walk.end());
  std::vector<std::string> kinds;
  // "static:s2" becomes "static", which lets the groups and their order be checked before the
  // single names.
  for (const std::string& line : rest) kinds.push_back(line.substr(0, line.find(':')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"data", "data", "static", "static", "method", "method",
                                             "array", "symbol", "symbol"}));
  // Method data newest first; fields and methods in the order of the
  // model's member lists (fields newest first, methods sorted by numbering).
  EXPECT_EQ(rest[0], "data:m2");
  EXPECT_EQ(rest[1], "data:m1");
  EXPECT_EQ(rest[2], "static:s2");
  EXPECT_EQ(rest[3], "static:s1");
  EXPECT_EQ(rest[4], "method:m1");
  EXPECT_EQ(rest[5], "method:m2");
  EXPECT_EQ(rest[6], "array:[E");
  // Plain symbols also come newest first: the TDneg segment was made before E, so E precedes it.
  EXPECT_EQ(rest[7], "symbol:E");
  EXPECT_EQ(rest[8], "symbol:TDneg'p/Walk");
}

TEST(ModuleAttributes, ADialectClassWalksOnlyItsMembersAndSymbols) {
  // A class with a dialect annotation: no module object, class object or
  // method data, and array symbols are refused.
  ModuleScope n("p/Annotated", true, true,
                [](testing::ClassBuilder& b) { b.field("s", "I", 0x8).method("m", "()V", 0x9); });
  // The bit is set after the scope has made the class current. What the walk does with the class
  // depends on its state bits at the time of the call.
  n.cls->setStateBit(13);
  fe::JClass* dialect = n.fixture.numbered("p/D");
  dialect->setStateBit(24);
  RecordingVisitor members;
  opAttrs::collectModuleObjects(members);
  // Compare the plain class of the previous test, whose walk opens with "module:" and "classobj:"
  // entries; here the list starts directly with the static field.
  EXPECT_EQ(members.walk, (std::vector<std::string>{"static:s", "method:m"}));
  opAttrs::arrayTypeSymbol(dialect, opAttrs::rawDataSymbol(name("F"), fe::pcK::intType()), 1);
  // This visitor merely satisfies the parameter: both walks made with it fail, and what it
  // recorded on the way is not looked at.
  RecordingVisitor refused;
  EXPECT_EQ(failureOf([&] { opAttrs::collectModuleObjects(refused); }),
            "assert at src/be_386/opAttrs:1285");
  // The array symbol is still present, yet the failure moves from 1285 to 1260. Method data is
  // thus checked before array symbols, in the same order as the walk of a plain class.
  opAttrs::procSymbol(dialect, n.fixture.method("p/Annotated", "m", "()V"));
  EXPECT_EQ(failureOf([&] { opAttrs::collectModuleObjects(refused); }),
            "assert at src/be_386/opAttrs:1260");
}

TEST(ModuleAttributes, ConstantFieldsGetStorageOnlyInPlainClasses) {
  ModuleScope m("p/Consts", true, true, [](testing::ClassBuilder& b) {
    // Three cases side by side: K is final and gets a value node below, V is not final, and F is
    // final but is left without a value.
    b.field("K", "I", 0x18).field("V", "I", 0x8).field("F", "I", 0x18);
    b.method("intrinsic", "()V", 0x9).method("abs", "()V", 0x401);
  });
  auto* k = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Consts", "K", "I"));
  auto* v = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Consts", "V", "I"));
  auto* f = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Consts", "F", "I"));
  ASSERT_NE(k, nullptr);
  fe::IRNodeLeaf* node = fe::ObjectModelAttrs::newNode(fe::nd_value);
  node->type = fe::pcK::intType();
  // The node has a type but no number; attaching it is enough for hasConstantValue to answer true.
  k->setValueNode(node);
  fe::JMethod* intrinsic = m.fixture.method("p/Consts", "intrinsic", "()V");
  intrinsic->setIntrinsicBits();
  fe::JMethod* abs = m.fixture.method("p/Consts", "abs", "()V");
  EXPECT_TRUE(opAttrs::hasConstantValue(k));
  EXPECT_FALSE(opAttrs::hasConstantValue(v));
  // F has the same flags as K, so being static and final does not by itself make a constant; the
  // attached value node does.
  EXPECT_FALSE(opAttrs::hasConstantValue(f));
  // Plain class: every static field and every concrete method.
  EXPECT_TRUE(opAttrs::isEmitted(k));
  EXPECT_TRUE(opAttrs::isEmitted(v));
  EXPECT_TRUE(opAttrs::isEmitted(intrinsic));
  EXPECT_FALSE(opAttrs::isEmitted(abs));
  // The module object is neither a static field nor a method, so it is not emitted even in a plain
  // class.
  EXPECT_FALSE(
      opAttrs::isEmitted(m.fixture.field("p/Consts", "K", "I")->ownerClass()->moduleObject()));
  // With a dialect annotation: no storage for the constant, no code for the
  // intrinsic.
  m.cls->setStateBit(14);
  EXPECT_FALSE(opAttrs::isEmitted(k));
  EXPECT_TRUE(opAttrs::isEmitted(v));
  // F has no constant value that could stand in for a load, so it keeps its storage although it is
  // final.
  EXPECT_TRUE(opAttrs::isEmitted(f));
  EXPECT_FALSE(opAttrs::isEmitted(intrinsic));
  EXPECT_FALSE(opAttrs::isEmitted(abs));
  // State bit 29 makes it plain again.
  m.cls->setStateBit(29);
  EXPECT_TRUE(opAttrs::isEmitted(k));
}

TEST(ModuleAttributes, ArgumentWordsOnBothTargets) {
  ModuleScope m("p/Args", true, true, [](testing::ClassBuilder& b) {
    b.method("s", "(JIDZ)V", 0x9)
        .method("v", "(JI)V", 0x1)
        .method("five", "(IIIII)V", 0x9)
        .method("mixed", "(DDDDDIIIIF)V", 0x9)
        .method("objs", "(Ljava/lang/Object;[IJ)V", 0x9);
  });
  struct Row {
    const char* method;
    const char* descriptor;
    // IA-32 passes everything on the stack: long and double take two words, other types one, and
    // an instance method adds one for its receiver.
    int32_t words32;  // with the thread record
    // On x86-64 just the arguments that do not fit in registers are counted, one word each
    // whatever their type.
    int32_t words64;
  };
  // For s on IA-32: thread record 1, long 2, int 1, double 2, boolean 1, together 7. For mixed on
  // x86-64: four ints fill the integer registers, and of the six floating-point values two are
  // left over, so the answer is 2. Integer and floating-point registers are counted separately.
  const Row rows[] = {{"s", "(JIDZ)V", 1 + 2 + 1 + 2 + 1, 0},
                      {"v", "(JI)V", 1 + 1 + 2 + 1, 0},
                      {"five", "(IIIII)V", 1 + 5, 1},
                      {"mixed", "(DDDDDIIIIF)V", 1 + 10 + 4 + 1, 2},
                      {"objs", "(Ljava/lang/Object;[IJ)V", 1 + 1 + 1 + 2, 0}};
  // Compiled Java methods pass no thread record on x86-64.
  opAttrs::setOptionWord(opAttrs::optionWord() | (1u << opAttrs::kNoPushExecEnv));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    fe::JMethod* method = m.fixture.method("p/Args", row.method, row.descriptor);
    EXPECT_EQ(method->callConvOf(), fe::cc_MANAGED);
    EXPECT_FALSE(opAttrs::takesExecEnv(method));
    EXPECT_EQ(opAttrs::stackArgWords(method, true), row.words64);
  }
  // Clearing the bit serves two purposes: it provokes the x86-64 assertion just below, and it
  // gives the IA-32 loop methods that do take the thread record.
  opAttrs::setOptionWord(opAttrs::optionWord() & ~(1u << opAttrs::kNoPushExecEnv));
  EXPECT_EQ(failureOf([&] {
              opAttrs::stackArgWords(m.fixture.method("p/Args", "five", "(IIIII)V"), true);
            }),
            "assert at src/be_386/opAttrs:480");
  // The target is switched in the middle of the module, so the same methods can be counted again
  // without building them twice.
  opAttrs::set64Bit(false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    fe::JMethod* method = m.fixture.method("p/Args", row.method, row.descriptor);
    EXPECT_TRUE(opAttrs::takesExecEnv(method));
    EXPECT_EQ(opAttrs::stackArgWords(method, true), row.words32);
    // The second argument says whether the thread record counts. For five that is 6 words with it
    // and 5 without.
    EXPECT_EQ(opAttrs::stackArgWords(method, false), row.words32 - 1);
  }
  // One- and two-word types, and forms that are no argument.
  const fe::StdTypes& t = fe::pcK::stdTypes();
  EXPECT_TRUE(opAttrs::isTwoSlot(t.prim[fe::prim_long]));
  EXPECT_TRUE(opAttrs::isTwoSlot(t.prim[fe::prim_double]));
  EXPECT_TRUE(opAttrs::isTwoSlot(t.voidPointer));  // as the long type
  for (int p : {fe::prim_byte, fe::prim_short, fe::prim_int, fe::prim_float, fe::prim_boolean,
                fe::prim_char}) {
    EXPECT_FALSE(opAttrs::isTwoSlot(t.prim[p])) << p;
  }
  // A pointer to a class is one slot, unlike the untyped pointer above.
  EXPECT_FALSE(opAttrs::isTwoSlot(m.cls->pointerType()));
  // Void cannot be an argument, and neither can a class itself as opposed to a pointer to it. Both
  // fall through the type switch into its trap instead of being counted as one slot.
  EXPECT_EQ(failureOf([&] { opAttrs::isTwoSlot(t.prim[fe::prim_void]); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(failureOf([&] { opAttrs::isTwoSlot(m.cls); }), "Q2C_CASE_TRAP");
  // An ordinary declared method is not accepted here; its words are counted by stackArgWords.
  EXPECT_EQ(
      failureOf([&] { opAttrs::syntheticArgWords(m.fixture.method("p/Args", "v", "(JI)V")); }),
      "assert at src/be_386/opAttrs:500");
  // Reference types: interfaces and class-number forms.
  fe::JClass* iface = m.fixture.get("java/lang/Runnable");
  iface->access |= fe::acc_interface;
  // The name is narrower than it sounds: a plain pointer to a class does not count as a reference
  // type here, while the type built from a class number does.
  EXPECT_FALSE(opAttrs::isReferenceType(m.cls->pointerType()));
  EXPECT_FALSE(opAttrs::isReferenceType(t.prim[fe::prim_int]));
  EXPECT_TRUE(opAttrs::isReferenceType(fe::pcK::newClassRefType(m.cls->number)));
}

TEST(ModuleAttributes, TypeIndexOperandsNameTheClassSymbol) {
  ModuleScope m("p/Index");
  fe::JClass* other = m.fixture.numbered("p/Target");
  // For the class under compilation the descriptor symbol is the kind-0 segment, the same object
  // as its module object. Another class answers with its own module object in the same way.
  EXPECT_EQ(opAttrs::typeDescriptorSymbol(m.cls), opAttrs::segment(0));
  EXPECT_EQ(opAttrs::typeDescriptorSymbol(other), other->moduleObject());
  for (fe::JClass* cls : {m.cls, other}) {
    // The factory returns a general operand; the cast is needed to read the symbol and the class
    // it was built from.
    auto* index = dynamic_cast<const u::TDIndexSymbol*>(u::OperandFactory::tdIndex32(cls));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->symbol(), cls->moduleObject());
    EXPECT_EQ(index->typeClass(), cls);
    EXPECT_EQ(index->toString(), "TDIndex32(" + cls->className().str() + ")");
  }
}

TEST(ModuleAttributes, ServicesOfTheWriters) {
  ModuleScope m("p/Services", true, true, [](testing::ClassBuilder& b) {
    b.field("K", "J", 0x18).field("S", "S", 0x8);
    b.method("abs", "()V", 0x401).method("plain", "(JJJJJ)V", 0x9);
  });
  // Bodies: abstract methods never; others once they have a body attribute.
  fe::JMethod* abs = m.fixture.method("p/Services", "abs", "()V");
  fe::JMethod* plain = m.fixture.method("p/Services", "plain", "(JJJJJ)V");
  EXPECT_FALSE(opAttrs::methodBodyCheck(abs));
  EXPECT_FALSE(opAttrs::methodBodyCheck(plain));
  // Asking for the code-segment record attaches the body attribute as a side effect, so
  // methodBodyCheck changes its answer from false to true on the next line.
  opAttrs::codeSegmentSymbol(plain);
  EXPECT_TRUE(opAttrs::methodBodyCheck(plain));
  // Stack parameter bytes: one word past four integer registers on x86-64.
  opAttrs::setOptionWord(opAttrs::optionWord() | (1u << opAttrs::kNoPushExecEnv));
  // Five longs with four integer registers leave one on the stack: 1 word of 8 bytes. On IA-32 all
  // five are pushed as two 4-byte words each, 5 * 2 * 4 = 40.
  EXPECT_EQ(opAttrs::stackParamSize(plain, false), 8);
  opAttrs::set64Bit(false);
  EXPECT_EQ(opAttrs::stackParamSize(plain, false), 40);
  // The target is put back because the checks below belong to the x86-64 module this scope
  // started.
  opAttrs::set64Bit(true);
  // Text symbols: named ones are listed, every one keeps its text.
  TextSymbol* named = opAttrs::newTextSymbol(name("t1"), name("Ljava/lang/Object;"));
  // A text symbol without a name is allowed as long as it has a text; without either, the last
  // check of this group asserts.
  TextSymbol* anonymous = opAttrs::byteStringSymbol(fe::Name(), name("(I)V"));
  EXPECT_EQ(named->mode, fe::ob_cons);
  EXPECT_EQ(named->text.str(), "Ljava/lang/Object;");
  EXPECT_EQ(opAttrs::findSymbol(name("t1")), named);
  EXPECT_EQ(anonymous->name, nullptr);
  EXPECT_EQ(anonymous->text.str(), "(I)V");
  EXPECT_EQ(failureOf([] { opAttrs::newTextSymbol(name(""), name("x")); }),
            "assert at src/be_386/opAttrs:850");
  EXPECT_EQ(failureOf([] { opAttrs::newTextSymbol(fe::Name(), fe::Name()); }),
            "assert at src/be_386/opAttrs:855");
  // External classes are declared only for object files.
  fe::JClass* other = m.fixture.numbered("p/Outside");
  // The scope compiles to memory by default, where nothing is declared and the call answers false.
  EXPECT_FALSE(opAttrs::declareExternal(other));
  // From here the output counts as an object file. The scope's destructor restores the saved
  // setting, so the change does not leak into other tests.
  fe::pcO::setJitToMem(false);
  // The class being compiled is not external to its own object file, so declaring it is declined
  // even in this mode.
  EXPECT_FALSE(opAttrs::declareExternal(m.cls));
  EXPECT_FALSE(opAttrs::isDeclaredExternal(other));
  // True means that the call recorded the class; the query that answered false just before now
  // answers true.
  EXPECT_TRUE(opAttrs::declareExternal(other));
  EXPECT_TRUE(opAttrs::isDeclaredExternal(other));
  // Declarations last for one module: the reset forgets p/Outside. The current module is then set
  // again before the field checks continue.
  opAttrs::resetModule();
  EXPECT_FALSE(opAttrs::isDeclaredExternal(other));
  opAttrs::setCurrentModule(m.cls);
  // A static field's initial value and its alignment.
  auto* k = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Services", "K", "J"));
  auto* s = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Services", "S", "S"));
  // Without a value node the answer is null, which a caller must tell apart from a stored zero.
  EXPECT_EQ(opDef::fieldInitValue(k), nullptr);
  fe::IRNodeLeaf* node = fe::ObjectModelAttrs::newNode(fe::nd_value);
  node->type = fe::pcK::longType();
  node->val = Calc::intValue(-9, 8);
  k->setValueNode(node);
  // The field hands out the node's own value object, not a copy, so the two pointers are equal.
  ASSERT_EQ(opDef::fieldInitValue(k), node->val);
  EXPECT_EQ(Calc::valueLong(*opDef::fieldInitValue(k)), -9);
  // The result is a number of bytes taken from the field's type: 8 for the long K and 2 for the
  // short S, which has no initial value at all.
  EXPECT_EQ(opDef::fieldInitType(k), 8);
  EXPECT_EQ(opDef::fieldInitType(s), 2);
}

TEST(ModuleAttributes, NativeIndicesAreTheCounterpartsSlots) {
  ModuleScope m("p/Nat", true, true, [](testing::ClassBuilder& b) {
    b.method("a", "(I)V", 0x109).method("b", "()J", 0x101).method("c", "()V", 0x9);
  });
  // The pass over the class runs before any index is requested below.
  fe::ExtraPass::checkClass(m.cls);
  fe::JMethod* a = m.fixture.method("p/Nat", "a", "(I)V");
  fe::JMethod* b = m.fixture.method("p/Nat", "b", "()J");
  int32_t ia = opAttrs::nativeIndex(a);
  int32_t ib = opAttrs::nativeIndex(b);
  EXPECT_NE(ia, ib);
  // Two different indices that add up to 1 are 0 and 1; which method gets which is deliberately
  // left open.
  EXPECT_EQ(ia + ib, 1);  // the two slots 0 and 1
  // A native method and its counterpart answer with the same slot, so either may be used to find
  // it.
  EXPECT_EQ(opAttrs::nativeIndex(a->nativeCounterpart()), ia);
  // Method c is static but not native. It has no slot, and the request asserts instead of
  // returning something like -1.
  EXPECT_EQ(failureOf([&] { opAttrs::nativeIndex(m.fixture.method("p/Nat", "c", "()V")); }),
            "assert at src/fe/pcO:4276");
}

TEST(ModuleAttributes, OwnersAndExternalObjects) {
  ModuleScope m("p/Own");
  fe::IRObject* mine = opAttrs::rawProcSymbol(name("mine"));
  EXPECT_FALSE(opAttrs::isExternal(mine));
  fe::JClass* other = m.fixture.numbered("p/Elsewhere");
  fe::IRObject* theirs = opAttrs::constSymbol(name("theirs"), nullptr, other);
  // Output to memory links everything in place.
  EXPECT_FALSE(opAttrs::isExternal(theirs));
  // Array symbols carry the owner number -1, and that gives no name rather than a failure. An
  // owner number that matches nothing, as in the stray object below, does fail.
  EXPECT_TRUE(opAttrs::ownerClassName(opAttrs::arrayTypeSymbol(other, nullptr, 1)).isNone());
  auto* stray = fe::RequestArena::current().make<fe::JPlainObject>();
  // The object count is used as an owner number for which ownerClassName has no class to name.
  fe::pcK::initObject(*stray, fe::ob_cons, fe::pcK::objectCount());
  EXPECT_EQ(failureOf([&] { opAttrs::ownerClassName(stray); }), "assert at src/be_386/opAttrs:369");
}

// ---- Constant data and layout ----

TEST(ConstantData, LabelsAreSharedPerModuleAndRestartAfterPrepare) {
  std::string first;
  {
    ModuleScope m("p/Texts");
    // A label is identified by its text and its width together, so narrow and wide "alpha" are two
    // labels while a repeated request returns the first one.
    fe::IRObject* a = opDef::constantLabel(name("alpha"), false);
    fe::IRObject* b = opDef::constantLabel(name("beta"), false);
    fe::IRObject* wideA = opDef::constantLabel(name("alpha"), true);
    EXPECT_EQ(opDef::constantLabel(name("alpha"), false), a);
    EXPECT_EQ(opDef::constantLabel(name("alpha"), true), wideA);
    EXPECT_EQ(a->nameString().str(), "$c_$_1");
    EXPECT_EQ(b->nameString().str(), "$c_$_2");
    EXPECT_EQ(wideA->nameString().str(), "$c_$_3");
    EXPECT_EQ(a->mode, fe::ob_cons);
    EXPECT_EQ(a->ownerNumber, m.cls->number);
    // The terminating zero is part of the data and of the type's length: five letters and the zero
    // make 6.
    EXPECT_EQ(bytesOf(CodeDef::codeSegmentOf(a)), (Bytes{'a', 'l', 'p', 'h', 'a', 0}));
    EXPECT_EQ(dynamic_cast<fe::JFixedArrayTypeB*>(a->type)->length, 6);
    // Wide text takes two bytes per character, low byte first, and its terminator is two bytes as
    // well, 12 bytes for "alpha".
    EXPECT_EQ(bytesOf(CodeDef::codeSegmentOf(wideA)),
              (Bytes{'a', 0, 'l', 0, 'p', 0, 'h', 0, 'a', 0, 0, 0}));
    // The empty text is one zero character.
    fe::IRObject* empty = opDef::constantLabel(name(""), false);
    EXPECT_EQ(bytesOf(CodeDef::codeSegmentOf(empty)), Bytes{0});
    EXPECT_EQ(bytesOf(CodeDef::codeSegmentOf(opDef::constantLabel(name(""), true))), (Bytes{0, 0}));
    // Characters past 0x7F: one byte each when narrow, UTF-16 when wide.
    std::u16string greek = u"\u03b1\u00e9";
    // U+03B1 is stored as B1 03 and U+00E9 as E9 00, followed by the two-byte terminator.
    EXPECT_EQ(bytesOf(CodeDef::codeSegmentOf(opDef::constantLabel(greek, true))),
              (Bytes{0xB1, 0x03, 0xE9, 0x00, 0, 0}));
    // Eight requests have been made so far, but the two repeats of "alpha" found their labels, so
    // they neither add to the count nor use up a number.
    EXPECT_EQ(opDef::constantCount(), 6);
    // The next module's prepare starts again at 1.
    CodeGenOptions::readOptions();
    // The steps follow the order of the scope's own start: options, prepare, then the current
    // module. The number restarts with them, so "beta", which was 2 before, is now 1.
    opDef::prepare();
    opAttrs::setCurrentModule(m.cls);
    EXPECT_EQ(opDef::constantCount(), 0);
    EXPECT_EQ(opDef::constantLabel(name("beta"), false)->nameString().str(), "$c_$_1");
  }
}

TEST(ConstantData, LiteralSlotTables) {
  for (bool amd64 : {true, false}) {
    SCOPED_TRACE(amd64 ? "x86-64" : "IA-32");
    ModuleScope m("p/Lits", amd64, true);
    fe::JClassObj* table = m.cls->classObject();
    ASSERT_NE(table, nullptr);
    // "two" is added twice but stored once, so the table counts 3 literals.
    for (const char* text : {"one", "two", "three", "two"}) table->addLiteral(name(text));
    ASSERT_EQ(table->count(), 3);
    opDef::emitLiteralSlots(table);
    const CodeSegmentDef* s = CodeDef::codeSegmentOf(table);
    ASSERT_NE(s, nullptr);
    int32_t slot = amd64 ? 8 : 4;
    // One pointer-sized slot per literal: 24 bytes on x86-64 and 12 on IA-32. The slots are
    // written as zeros and described by the fixups checked below.
    EXPECT_EQ(s->length, 3 * slot);
    EXPECT_EQ(bytesOf(s), Bytes(static_cast<size_t>(3 * slot), 0));
    ASSERT_EQ(s->fixupCount, 3);
    for (int32_t i = 0; i < 3; ++i) {
      // Fixup i sits on slot i and carries the literal's index as its addend, with no symbol. On
      // x86-64 the third has offset 16 and addend 2; on IA-32 its offset is 8.
      EXPECT_EQ(s->fixups[i]->offset, i * slot);
      EXPECT_EQ(s->fixups[i]->kind, 13);
      EXPECT_EQ(s->fixups[i]->addend, i);
      EXPECT_EQ(s->fixups[i]->symbol, nullptr);
    }
    // A table may be written once. Otherwise a second call would have to replace or extend a
    // segment that is already attached to it.
    EXPECT_EQ(failureOf([&] { opDef::emitLiteralSlots(table); }),
              "assert #3393 at src/be_386/opDef:353");
    // No literals: no table to attach.
    fe::JClassObj* none = m.fixture.numbered("p/NoLits")->classObject();
    // An empty table is accepted and ignored; readers must expect a null segment for a class
    // without literals.
    opDef::emitLiteralSlots(none);
    EXPECT_EQ(CodeDef::codeSegmentOf(none), nullptr);
  }
}

// Every Java constant kind is written in its own size: the bytes are the
// value's little-endian representation (memcpy of the host value).
TEST(ConstantData, ConstantsOfEveryKindAreWrittenInTheirTypesSize) {
  ModuleScope m("p/Values");
  fe::NumberFactory* numbers = fe::pcK::numberFactory();
  auto bytesOfValue = [](const auto& host) {
    Bytes b(sizeof host);
    std::memcpy(b.data(), &host, sizeof host);
    return b;
  };
  struct Row {
    int prim;  // -1: the null type
    int64_t integer;
    double real;
    Bytes expected;
  };
  // The integers are chosen near the limits of their types or with a sign, so a wrong width or
  // extension shows in the bytes. The char 0xFFFF, for instance, must come out as FF FF.
  const std::vector<Row> rows = {
      {fe::prim_byte, -2, 0, bytesOfValue(int8_t{-2})},
      {fe::prim_boolean, 1, 0, Bytes{1}},
      {fe::prim_char, 0xFFFF, 0, bytesOfValue(uint16_t{0xFFFF})},
      {fe::prim_short, -300, 0, bytesOfValue(int16_t{-300})},
      {fe::prim_int, -123456789, 0, bytesOfValue(int32_t{-123456789})},
      {fe::prim_long, INT64_MIN + 5, 0, bytesOfValue(int64_t{INT64_MIN + 5})},
      {fe::prim_float, 0, 1.5, bytesOfValue(1.5f)},
      {fe::prim_double, 0, -0.1, bytesOfValue(-0.1)},
      {-1, 0, 0, Bytes(8, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prim);
    // The index -1 may not be used on the primitive table, so the null type is selected
    // separately.
    fe::IRType* type = row.prim < 0 ? static_cast<fe::IRType*>(fe::pcK::stdTypes().nullType)
                                    : fe::pcK::stdTypes().prim[row.prim];
    fe::NumValue* v = numbers->newValue(type);
    // The setter has to fit the type. The smaller integer types share setInt, and the null value
    // gets no setter at all: it is written as eight zero bytes just as the factory made it.
    if (row.prim == fe::prim_float) {
      v->setFloat(static_cast<float>(row.real));
    } else if (row.prim == fe::prim_double) {
      v->setDouble(row.real);
    } else if (row.prim == fe::prim_long) {
      v->setLong(row.integer);
    } else if (row.prim >= 0) {
      v->setInt(static_cast<int32_t>(row.integer));
    }
    // Size and kind are compared first because emitConstant requires a value to agree with its
    // type in both.
    EXPECT_EQ(Calc::valueSize(*v), opDef::typeSize(type, 0));
    EXPECT_EQ(Calc::valueKind(*v), opDef::valueKind(type));
    // emitConstant writes into the open segment, so one is opened for each value, and closing it
    // returns the bytes written.
    CodeDef::newSegment();
    opDef::emitConstant(*v);
    EXPECT_EQ(bytesOf(CodeDef::closeSegment()), row.expected);
  }
  fe::NumValue* zz = numbers->newValue(fe::pcK::stdTypes().prim[fe::prim_ZZ]);
  CodeDef::newSegment();
  // A literal integer has no storage kind.
  EXPECT_EQ(failureOf([&] { opDef::emitConstant(*zz); }), "assert #7 at src/be_386/opDef:180");
  // The failed write leaves the segment open, so it is closed here by hand to keep the segment
  // stack balanced.
  CodeDef::closeSegment();
}

TEST(ConstantData, SizesAlignmentsAndKindsByForm) {
  ModuleScope m("p/Sizes", true, true, [](testing::ClassBuilder& b) {
    b.field("a", "I").field("b", "J").field("s", "S", 0x8).field("d", "D", 0x8);
  });
  struct Row {
    int8_t form;
    int32_t size;   // formSize; 0 unlisted
    int32_t align;  // 0: an assertion
    int32_t kind;   // 0: an assertion
  };
  // Having a size does not imply the rest: ty_longlongcard takes 8 bytes but has alignment 1 and
  // no value kind, and ty_ZZ has size and alignment but no kind.
  const Row rows[] = {
      {fe::ty_shortcard, 1, 1, 3},    {fe::ty_shortint, 1, 1, 2}, {fe::ty_cardinal, 2, 2, 3},
      {fe::ty_integer, 2, 2, 2},      {fe::ty_uchar, 2, 2, 3},    {fe::ty_longcard, 4, 4, 3},
      {fe::ty_longint, 4, 4, 2},      {fe::ty_real, 4, 4, 4},     {fe::ty_longlongint, 8, 8, 2},
      {fe::ty_longlongcard, 8, 1, 0}, {fe::ty_longreal, 8, 8, 4}, {fe::ty_ZZ, 8, 8, 0},
      {fe::ty_boolean, 1, 1, 2},      {fe::ty_null, 8, 8, 5},     {fe::ty_pointer, 8, 8, 5},
      {fe::ty_proctype, 8, 8, 5},     {fe::ty_void, 0, 1, 1},     {fe::ty_module, 0, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.form));
    fe::JPlainObject holder;
    auto* type = fe::RequestArena::current().make<fe::JPointerType>();
    // Overwriting the form of a pointer type is enough to stand in for the other types, because
    // these three functions go by the form for the rows above.
    type->form = row.form;
    EXPECT_EQ(opDef::formSize(type, 0), row.size);
    EXPECT_EQ(opDef::typeAlign(type), row.align);
    if (row.kind != 0) {
      EXPECT_EQ(opDef::valueKind(type), row.kind);
    } else {
      // The assertion text carries the form number, so a failure in the field tells which form was
      // passed.
      EXPECT_EQ(failureOf([&] { opDef::valueKind(type); }),
                "assert #" + std::to_string(row.form) + " at src/be_386/opDef:180");
    }
  }
  auto* arrayOf = fe::RequestArena::current().make<fe::JPointerType>();
  arrayOf->form = fe::ty_array_of;
  // An open array has no fixed size and answers -1 instead of asserting. Its alignment, in
  // contrast, is refused.
  EXPECT_EQ(opDef::formSize(arrayOf, 0), -1);
  EXPECT_EQ(failureOf([&] { opDef::typeAlign(arrayOf); }), "assert at src/be_386/opDef:124");
  auto* record = fe::RequestArena::current().make<fe::JPointerType>();
  record->form = fe::ty_record;
  EXPECT_EQ(failureOf([&] { opDef::formSize(record, 0); }), "assert at src/be_386/opDef:72");
  EXPECT_EQ(failureOf([&] { opDef::typeAlign(record); }), "assert at src/be_386/opDef:126");
  auto* zz = fe::pcK::stdTypes().prim[fe::prim_ZZ];
  // The second argument matters for this form: with 0 the literal integer has size 8, as in the
  // table, and with 1 it is an assertion.
  EXPECT_EQ(failureOf([&] { opDef::formSize(zz, 1); }), "assert at src/be_386/opDef:57");
  // Fixed arrays by their elements; classes by their instance size.
  fe::JFixedArrayType* longs = fe::pcK::newFixedArrayType(fe::pcK::longType(), m.cls->number);
  longs->length = 10;
  // Ten longs of 8 bytes. typeSize multiplies by the elements, whereas formSize refuses arrays, so
  // code that may meet an array has to call typeSize.
  EXPECT_EQ(opDef::typeSize(longs, 0), 80);
  EXPECT_EQ(failureOf([&] { opDef::formSize(longs, 0); }), "assert at src/be_386/opDef:70");
  EXPECT_EQ(opDef::typeSize(m.cls, 0), m.cls->instanceSize());
  EXPECT_GT(m.cls->instanceSize(), 0);
  // Static fields by their type; alignment never past the limit.
  auto* s = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Sizes", "s", "S"));
  auto* d = dynamic_cast<fe::JStaticField*>(m.fixture.field("p/Sizes", "d", "D"));
  EXPECT_EQ(opDef::objectSize(s, false), 2);
  EXPECT_EQ(opDef::objectAlign(s, 8), 2);
  EXPECT_EQ(opDef::objectSize(d, false), 8);
  // A field is not placed below its natural alignment: a double needs 8, and a limit of 4 asserts.
  // The block below is treated differently and is simply held to the limit.
  EXPECT_EQ(failureOf([&] { opDef::objectAlign(d, 4); }), "assert at src/be_386/opDef:287");
  fe::IRObject* block = opAttrs::blockSymbol(name("blk"), 24);
  for (int32_t limit : {1, 2, 4, 8, 16}) {
    EXPECT_LE(opDef::objectAlign(block, limit), limit) << limit;
  }
  // A generous limit does not raise the alignment: the 24-byte block stays at 8 under a limit of
  // 16, and the short below it stays at 2.
  EXPECT_EQ(opDef::objectAlign(block, 16), 8);
  fe::IRObject* small = opAttrs::rawDataSymbol(name("small"), fe::pcK::shortType());
  EXPECT_EQ(opDef::objectAlign(small, 16), 2);
  // An object owning a segment is as long as the segment.
  fe::IRObject* label = opDef::constantLabel(name("abc"), false);
  // With true the size is read from the attached segment: three letters and the terminating zero
  // are 4 bytes. An object without a segment then asserts.
  EXPECT_EQ(opDef::objectSize(label, true), 4);
  EXPECT_EQ(failureOf([&] { opDef::objectSize(opAttrs::rawProcSymbol(name("p")), true); }),
            "assert at src/be_386/opDef:274");
}

TEST(ConstantData, CalcStandardTypesAndValues) {
  ModuleScope m("p/Calc");
  const fe::StdTypes& t = fe::pcK::stdTypes();
  // The first argument is the value kind and the second the size in bytes. The rows show 2 for
  // signed integers, 3 for unsigned ones, 4 for reals and 5 for pointers.
  EXPECT_EQ(Calc::stdType(2, 1), t.prim[fe::prim_byte]);
  EXPECT_EQ(Calc::stdType(2, 2), t.prim[fe::prim_short]);
  EXPECT_EQ(Calc::stdType(2, 4), t.prim[fe::prim_int]);
  EXPECT_EQ(Calc::stdType(2, 8), t.prim[fe::prim_long]);
  EXPECT_EQ(Calc::stdType(3, 1)->form, fe::ty_shortcard);
  EXPECT_EQ(Calc::stdType(3, 8), t.prim[fe::prim_card64]);
  EXPECT_EQ(Calc::stdType(4, 4), t.prim[fe::prim_float]);
  EXPECT_EQ(Calc::stdType(4, 8), t.prim[fe::prim_double]);
  EXPECT_EQ(Calc::stdType(5, 8), t.voidPointer);
  // Two styles of failure: a real or pointer of the wrong size meets an explicit assertion, while
  // an odd integer size or an unknown kind falls into the trap of the switch.
  EXPECT_EQ(failureOf([] { Calc::stdType(4, 2); }), "assert #2 at src/be_386/Calc:77");
  EXPECT_EQ(failureOf([] { Calc::stdType(5, 4); }), "assert at src/be_386/Calc:81");
  EXPECT_EQ(failureOf([] { Calc::stdType(2, 3); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(failureOf([] { Calc::stdType(9, 4); }), "Q2C_CASE_TRAP");
  // The size selects the type: 8 bytes make a long, and the sign is kept.
  fe::NumValue* v = Calc::intValue(-7, 8);
  EXPECT_EQ(v->valueType(), t.prim[fe::prim_long]);
  EXPECT_EQ(Calc::valueLong(*v), -7);
  // 2.5 is exact in a 4-byte real, so comparing for equality is sound here.
  EXPECT_EQ(Calc::realValue(4, 2.5)->realValue(), 2.5);
  EXPECT_EQ(failureOf([] { Calc::realValue(2, 1.0); }), "assert at src/be_386/Calc:263");
  // Calc does give the literal integer a kind, 8, while opDef::valueKind has none for its type.
  // That is why writing such a constant fails in opDef and not in Calc.
  EXPECT_EQ(Calc::valueKind(*fe::pcK::numberFactory()->newValue(t.prim[fe::prim_ZZ])), 8);
  // A value whose type is no number, pointer or literal form has no kind.
  auto* record = fe::RequestArena::current().make<fe::JPointerType>();
  record->form = fe::ty_record;
  auto* odd =
      dynamic_cast<fe::NumConstRecord*>(fe::pcK::numberFactory()->newValue(t.prim[fe::prim_int]));
  ASSERT_NE(odd, nullptr);
  // The value is created as an int and its type is exchanged afterwards, so the failure can come
  // just from the type.
  odd->type = record;
  EXPECT_EQ(failureOf([&] { Calc::valueKind(*odd); }), "assert at src/be_386/Calc:112");
}

// The sizes the number values were given by the tests' hooks against the
// back end's own: they agree for every Java type and the null and pointer
// types; only the literal-integer form (ty_ZZ) differs (8 bytes against the
// 12 the tests assumed), so the tests keep their hooks for it.
TEST(ConstantData, BackendTypeSizesAgainstTheTestHooks) {
  ModuleScope m("p/Hooks");
  testing::SizeHooks assumed;
  // No driver is passed: the size queries do not need one.
  BackendHooks hooks;
  const fe::StdTypes& t = fe::pcK::stdTypes();
  for (int p = fe::prim_byte; p <= fe::prim_card64; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(hooks.sizeOf(t.prim[p]), assumed.sizeOf(t.prim[p]));
  }
  EXPECT_EQ(hooks.sizeOf(t.nullType), assumed.sizeOf(t.nullType));
  EXPECT_EQ(hooks.sizeOf(t.voidPointer), assumed.sizeOf(t.voidPointer));
  EXPECT_EQ(hooks.sizeOf(t.prim[fe::prim_ZZ]), 8);
  EXPECT_EQ(assumed.sizeOf(t.prim[fe::prim_ZZ]), 12);
}

// ---- Standard runtime objects ----

class CountingHandler final : public fe::OutputHandlerQueries {
 public:
  std::vector<int32_t> asked;
  int32_t createRTSymbol(int32_t procedure) override {
    asked.push_back(procedure);
    // Adding 1000 makes the answer recognisable: entry 37 would give 1037, so the test can tell
    // that a field's index attribute came from this handler.
    return 1000 + procedure;
  }
  int32_t createBuiltInTDSymbol(int32_t number) override { return number; }
  bool isFarSymbol(int32_t) override { return false; }
};

TEST(RuntimeObjects, DataEntriesAreFieldsOfTheRuntimeClass) {
  ModuleScope m("p/Rts");
  CountingHandler handler;
  // The handler is a local object registered globally, so it has to be unregistered before this
  // function returns, which the last line does.
  fe::NativeLinkTable::setOutputHandler(&handler);
  fe::JClass* q2c = fe::pcO::runtimeProcClass();
  ASSERT_NE(q2c, nullptr);
  EXPECT_EQ(q2c->className().str(), "Q2C");
  for (int32_t index : opStd::kDataEntries) {
    SCOPED_TRACE(index);
    fe::JStaticField* f = opStd::runtimeDataObject(index);
    EXPECT_EQ(f->ownerNumber, q2c->number);
    EXPECT_EQ(f->nameString().view(), rts::RTSProcTable::entries(index).name);
    EXPECT_NE(f->bits() & 1u, 0u);
    EXPECT_EQ(fe::ObjectModelAttrs::indexAttr(f), 1000 + index);
    // A second request must return the cached field. A miss would also ask the handler again and
    // break the count after the loop.
    EXPECT_EQ(opStd::runtimeDataObject(index), f);
  }
  // The output handler was asked once per entry.
  EXPECT_EQ(handler.asked.size(), 13u);
  struct Row {
    int32_t index;
    const char* text;
  };
  // Numbers outside the list of data entries assert, 0 included, so the function cannot be used to
  // probe whether an entry exists.
  const Row failures[] = {{40, "assert at src/be_386/opStd:39"},
                          {0, "assert at src/be_386/opStd:39"},
                          {47, "assert at src/be_386/opStd:39"},
                          {212, "assert at src/be_386/opStd:39"}};
  for (const Row& row : failures) {
    EXPECT_EQ(failureOf([&] { opStd::runtimeDataObject(row.index); }), row.text) << row.index;
  }
  // The next module registers the same class and starts with an empty cache.
  opDef::reset();
  EXPECT_FALSE(opStd::isCached(37));
  opDef::prepare();
  EXPECT_EQ(fe::pcO::runtimeProcClass(), q2c);
  fe::NativeLinkTable::setOutputHandler(nullptr);
}

TEST(RuntimeObjects, ThrowProceduresOfTheStandardExceptions) {
  ModuleScope m("p/Throws");
  // The exception code is the index. The two tables differ at codes 0 and 6 alone: 22 against 149,
  // and 23 against 158.
  const uint8_t inMemory[15] = {22,  166, 167, 168, 156, 47,  23, 171,
                                169, 146, 153, 144, 152, 154, 170};
  const uint8_t otherwise[15] = {149, 166, 167, 168, 156, 47,  158, 171,
                                 169, 146, 153, 144, 152, 154, 170};
  const char* names[15] = {"VRS_ThrowClassCastException",
                           "VR_ThrowNoClassDefFoundError",
                           "VR_ThrowNoSuchFieldError",
                           "VR_ThrowNoSuchMethodError",
                           "VR_ThrowIncompatibleClassChangeError",
                           "VR_FatalError",
                           "VRS_ThrowInstantiationError",
                           "VR_ThrowVerifyError",
                           "VR_ThrowNullPointerException",
                           "VR_ThrowArithmeticException",
                           "VR_ThrowClassFormatError",
                           "VR_ThrowAbstractMethodError",
                           "VR_ThrowClassCircularityError",
                           "VR_ThrowIllegalAccessError",
                           "VR_ThrowUnsupportedClassVersionError"};
  for (int32_t code = 0; code < 15; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(opStd::stdExceptionProc(code), inMemory[code]);
    // The catalogue names the procedure.
    EXPECT_EQ(rts::RTSProcTable::entries(inMemory[code]).name, names[code]);
  }
  // Changing the output mode takes effect on the next call, so the procedure is chosen per call
  // and not remembered from the loop above.
  fe::pcO::setJitToMem(false);
  for (int32_t code = 0; code < 15; ++code) {
    EXPECT_EQ(opStd::stdExceptionProc(code), otherwise[code]) << code;
  }
  EXPECT_EQ(rts::RTSProcTable::entries(149).name, "VR_ThrowClassCastException");
  // Codes run from 0 to 14; the values just outside on both sides assert, and the text shows the
  // offending code with its sign.
  EXPECT_EQ(failureOf([] { opStd::stdExceptionProc(15); }), "assert #15 at src/be_386/opStd:91");
  EXPECT_EQ(failureOf([] { opStd::stdExceptionProc(-1); }), "assert #-1 at src/be_386/opStd:91");
}

// ---- Code-generator options ----

class Options : public ::testing::Test {
 protected:
  // Options and equations must be stored before they are read, and readOptions runs before
  // readCpuOptions, which can still change the option word.
  void read(std::vector<std::pair<const char*, bool>> options,
            std::vector<std::pair<const char*, const char*>> equations) {
    for (auto& [n, on] : options) m.fixture.options().setOption(n, on);
    for (auto& [n, text] : equations) {
      u::OptionAccess::setEquationText(m.fixture.options(), n, text);
    }
    CodeGenOptions::readOptions();
    CodeGenOptions::readCpuOptions();
  }
  // The framework builds a new fixture object for each test, so options set in one test are not
  // seen by the next.
  ModuleScope m{"p/Opts"};
};

TEST_F(Options, DeclaredDefaults) {
  CodeGenOptions::declare();
  EXPECT_EQ(u::CompilerEnv::equation("CPU").str(), "GENERIC");
  EXPECT_EQ(u::CompilerEnv::equation("MINCPU").str(), "386");
  EXPECT_EQ(u::CompilerEnv::equation("GENPROF").str(), "NONE");
  EXPECT_EQ(u::CompilerEnv::optionState("GENDLL"), 0);
  EXPECT_EQ(u::CompilerEnv::optionState("GENDEBUG"), 0);
  read({}, {});
  // The defaults pass through the same translation as explicit texts: GENERIC becomes 3 as the
  // processor and 386 becomes 1 as the minimum, without a report.
  EXPECT_EQ(opAttrs::cpu(), 3);
  EXPECT_EQ(opAttrs::minCpu(), 1);
  EXPECT_TRUE(m.fixture.reports().empty());
}

TEST_F(Options, NoOptionsGiveTheMultithreadWordAndPassTheThreadRecord) {
  read({}, {});
  // The word 4 is bit 2, which stands for multithread and is on unless switched off; all other
  // bits are clear.
  EXPECT_EQ(opAttrs::optionWord(), 4u);
  EXPECT_FALSE(opAttrs::optionBit(opAttrs::kNoPushExecEnv));
  EXPECT_EQ(CodeGenOptions::objectFormat(), "MEM");
  // The object format follows the output mode, but only when the options are read, hence the
  // second read.
  fe::pcO::setJitToMem(false);
  read({}, {});
  EXPECT_EQ(CodeGenOptions::objectFormat(), "OMF");
}

TEST(OptionsTable, OptionBits) {
  struct Row {
    const char* option;
    bool on;
    uint32_t word;
  };
  // Expected words start from 4 because multithread stays on. GENDEBUG adds its own bit 5 and the
  // line-number bit 4, giving 52. PushExecEnv works the other way round: switching it off sets bit
  // 11.
  const Row rows[] = {
      {"GENDEBUG", true, 4u | 1u << 5 | 1u << 4},
      {"DBGNESTEDPROC", true, 4u | 1u << 8},
      {"NOREGVARS", true, 4u | 1u << 9},
      {"GENDLL", true, 4u | 1u << 6},
      {"JIT", true, 4u | 1u << 10},
      {"PushExecEnv", false, 4u | 1u << 11},
      {"PushExecEnv", true, 4u},
      {"GenStackTrace", true, 4u | 1u << 12},
      {"NOOPTIMIZE", true, 4u | 1u << 1},
      {"multithread", false, 0u},
      {"NoTimeStamps", true, 4u | 1u << 13},
      {"GENFRAME", true, 4u | 1u},
      {"LINENO", true, 4u | 1u << 4},
      {"SPACE", true, 4u | 1u << 3},
      {"GENDEBUG", false, 4u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.option) + (row.on ? "+" : "-"));
    // A new scope per row keeps the options of earlier rows from adding up.
    ModuleScope fresh("p/Fresh");
    fresh.fixture.options().setOption(row.option, row.on);
    CodeGenOptions::readOptions();
    CodeGenOptions::readCpuOptions();
    EXPECT_EQ(opAttrs::optionWord(), row.word);
  }
}

TEST_F(Options, GenDebugImpliesLineNumbersUntilLinenoIsOff) {
  m.fixture.options().setOption("GENDEBUG", true);
  CodeGenOptions::readOptions();
  EXPECT_TRUE(opAttrs::optionBit(opAttrs::kLineNo));
  // LINENO is switched off between the two reads. readOptions has already derived the line bit
  // from GENDEBUG, and readCpuOptions lets the explicit setting win while the debug bit stays.
  m.fixture.options().setOption("LINENO", false);
  CodeGenOptions::readCpuOptions();
  EXPECT_FALSE(opAttrs::optionBit(opAttrs::kLineNo));
  EXPECT_TRUE(opAttrs::optionBit(opAttrs::kGenDebug));
}

TEST(OptionsTable, CpuEquations) {
  struct Row {
    const char* cpu;
    const char* minCpu;
    uint8_t expectedCpu;
    uint8_t expectedMin;
    std::vector<std::string> reports;
  };
  // Names match in either case. An unknown name is reported and replaced by the default, 3 or 1. A
  // minimum above a named processor, 4 over 2 for PENTIUM and 486, is reported and lowered to 1,
  // whereas GENERIC accepts the same minimum silently.
  const std::vector<Row> rows = {
      {"pentium", "386", 4, 1, {}},
      {"PentiumPro", "486", 5, 2, {}},
      {"586", "386", 3, 1, {"w434 CPU 586"}},
      {"486", "PENTIUM", 2, 1, {"w434 MINCPU 386"}},
      {"GENERIC", "PENTIUM", 3, 4, {}},
      {"PENTIUMII", "GENERIC", 6, 1, {}},
      {"386", "i686", 1, 1, {"w434 MINCPU i686"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cpu) + "/" + row.minCpu);
    ModuleScope fresh("p/Cpu");
    u::OptionAccess::setEquationText(fresh.fixture.options(), "CPU", row.cpu);
    u::OptionAccess::setEquationText(fresh.fixture.options(), "MINCPU", row.minCpu);
    CodeGenOptions::readOptions();
    CodeGenOptions::readCpuOptions();
    EXPECT_EQ(opAttrs::cpu(), row.expectedCpu);
    EXPECT_EQ(opAttrs::minCpu(), row.expectedMin);
    EXPECT_EQ(fresh.fixture.reports(), row.reports);
  }
}

TEST_F(Options, EnumeratedEquations) {
  // A default outside the names is a fault, and the index 0.
  const std::string_view names[] = {"A", "B"};
  EXPECT_EQ(CodeGenOptions::enumEquation(names, "NOSUCH", "C"), 0);
  EXPECT_EQ(m.fixture.reports().back(), "f434 NOSUCH C");
  // Positions count from 1 and case is ignored, so "b" is 2. That leaves 0 free to mean not found.
  EXPECT_EQ(CodeGenOptions::indexOf(names, "b"), 2);
  EXPECT_EQ(CodeGenOptions::indexOf(names, ""), 0);
}

// ---- The module driver ----

class RecordingDriver final : public ModuleDriver {
 public:
  std::vector<std::string> calls;
  // Returned by errorCount; a value other than 0 keeps the driver from being asked to write the
  // object file.
  int32_t errors = 0;
  std::function<void()> onCompile;
  void compileModule(fe::JClass* cls) override {
    calls.push_back("compile " + cls->className().str());
    if (onCompile) onCompile();
  }
  void clearMethodFlags(fe::JClass*) override { calls.push_back("clear"); }
  int32_t errorCount() override { return errors; }
  void writeObjectFile(fe::JClass*) override { calls.push_back("write"); }
  void checkEnv() override { calls.push_back("check"); }
  void markKnownMath(fe::IRObject*) override {}
  void setUseNewCompiler(bool) override {}
  bool runBaselineStep(fe::JClass*) override {
    calls.push_back("baseline");
    // The step is logged and declined, so the log shows when it was offered.
    return false;
  }
  void reportFailure(const fe::Name& cls, const std::string& message) override {
    calls.push_back("report " + cls.str() + ": " + message);
  }
};

TEST(ModuleDriverRoad, PrepareGenerateFinish) {
  struct Row {
    const char* only;  // gen_only_class, or none
    int32_t errors;
    bool fail;
    std::vector<std::string> calls;
  };
  // A class that does not match gen_only_class skips everything except the baseline step. With one
  // error, "write" is missing but the environment is still checked. A failing compilation skips
  // "clear" and "write", and its report comes after the check.
  const std::vector<Row> rows = {
      {nullptr, 0, false, {"compile p/Road", "clear", "write", "check", "baseline"}},
      {"p/Road", 0, false, {"compile p/Road", "clear", "write", "check", "baseline"}},
      {"p/Other", 0, false, {"baseline"}},
      {nullptr, 1, false, {"compile p/Road", "clear", "check", "baseline"}},
      {nullptr,
       0,
       true,
       {"compile p/Road", "check", "report p/Road: assert at src/be_386/opAttrs:743", "baseline"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.only ? row.only : "-") + " " + std::to_string(row.errors));
    ModuleScope m("p/Road");
    // The scope has already prepared a module for direct use; this undoes it, so that the hooks
    // below go through their own start.
    opDef::reset();
    RecordingDriver driver;
    driver.errors = row.errors;
    if (row.fail) {
      driver.onCompile = [] {
        // Before failing, the compilation sets a current procedure and makes a constant, so the
        // checks at the end have something that must really have been cleaned up.
        opAttrs::setCurrentProc(opAttrs::currentModule()->classInitializer());
        opDef::constantLabel(name("x"), false);
        opAttrs::segment(2);
      };
    }
    if (row.only != nullptr) {
      u::OptionAccess::setEquationText(m.fixture.options(), "gen_only_class", row.only);
    }
    BackendHooks hooks(&driver);
    hooks.prepareModule();
    // Preparing does not choose a class. generateModule does that from the class number it is
    // given.
    EXPECT_EQ(opAttrs::currentModule(), nullptr);
    std::string failure = failureOf([&] { hooks.generateModule(m.cls->number, 0); });
    if (row.fail) {
      EXPECT_EQ(failure, "assert at src/be_386/opAttrs:743");
    } else {
      EXPECT_EQ(failure, "no failure");
      // Called on success alone. After a failure generateModule must have cleaned up by itself,
      // which the checks below verify without this call.
      hooks.finishModule();
    }
    EXPECT_EQ(driver.calls, row.calls);
    // Nothing of the class is left behind.
    EXPECT_EQ(opAttrs::currentModule(), nullptr);
    EXPECT_EQ(opAttrs::currentProc(), nullptr);
    EXPECT_EQ(opDef::constantCount(), 0);
    EXPECT_EQ(opAttrs::arraySymbolType(), nullptr);
    EXPECT_EQ(CodeDef::stackDepth(), 0);
  }
}

TEST(ModuleDriverRoad, TypeSizesComeFromTheLayout) {
  ModuleScope m("p/TypeSizes");
  BackendHooks hooks;
  fe::JFixedArrayType* ints = fe::pcK::newFixedArrayType(fe::pcK::intType(), m.cls->number);
  ints->length = 3;
  // Three ints of 4 bytes: the hook passes an array type to the layout, not to the table of forms.
  EXPECT_EQ(hooks.typeSize(ints), 12);
  EXPECT_EQ(hooks.typeSize(m.cls), m.cls->instanceSize());
  EXPECT_EQ(hooks.typeSize(fe::pcK::charType()), 2);
  // The two hooks give the ends of a type's range: the first the largest value, 127 for byte, the
  // second the smallest, -32768 for short.
  EXPECT_EQ(hooks.typeValueHook(fe::pcK::byteType())->intValue(), 127);
  EXPECT_EQ(hooks.typeValueHook2(fe::pcK::shortType())->intValue(), -32768);
}

// ---- IR utilities ----

TEST(IrUtilities, InlineFrameListsAndTheirComparison) {
  ModuleScope m("p/Frames", true, true, [](testing::ClassBuilder& b) {
    b.method("inner", "()V", 0x9).method("outer", "()V", 0x9);
  });
  fe::JMethod* inner = m.fixture.method("p/Frames", "inner", "()V");
  fe::JMethod* outer = m.fixture.method("p/Frames", "outer", "()V");
  // A null list counts as empty, but reading an entry from it asserts, so loops bounded by count
  // accept null as it is.
  EXPECT_EQ(IrObjectList::count(nullptr), 0);
  EXPECT_EQ(failureOf([] { IrObjectList::objectAt(nullptr, 0); }), "assert at src/be_386/ir:2573");
  EXPECT_EQ(failureOf([] { IrObjectList::classAt(nullptr, 0); }), "assert at src/be_386/ir:2554");
  IrObjectList a;
  IrObjectList b;
  a.entries = {{inner, u::SourcePos{10, 1}}, {outer, u::SourcePos{20, 1}}};
  // The same methods as in a, each one line further down, so a comparison tells the two lists
  // apart by position alone.
  b.entries = {{inner, u::SourcePos{11, 1}}, {outer, u::SourcePos{21, 1}}};
  EXPECT_EQ(IrObjectList::count(&a), 2);
  EXPECT_EQ(IrObjectList::objectAt(&a, 1), outer);
  // The class is that of the frame's method; the entry itself stores just the method and a
  // position.
  EXPECT_EQ(IrObjectList::classAt(&a, 0), m.cls);
  struct Row {
    int32_t i;
    int32_t mode;
    bool same;
  };
  // Positions differ at both indices, so modes 0 and 1 do not compare them. Mode 2 sees the
  // difference at index 1 but still takes index 0 as the same.
  const Row rows[] = {{0, 0, true}, {1, 0, true}, {0, 1, true},
                      {1, 1, true}, {0, 2, true}, {1, 2, false}};
  for (const Row& row : rows) {
    EXPECT_EQ(ir::sameFrameEntry(&a, &b, row.i, row.mode), row.same) << row.i << "/" << row.mode;
  }
  IrObjectList c;
  // A different method of the same class at the same position as a's first entry: this separates
  // mode 1, which compares the methods, from mode 0, which is content with the class.
  c.entries = {{outer, u::SourcePos{10, 1}}};
  EXPECT_FALSE(ir::sameFrameEntry(&a, &c, 0, 1));
  EXPECT_TRUE(ir::sameFrameEntry(&a, &c, 0, 0));  // same class, no marker
  EXPECT_EQ(failureOf([&] { ir::sameFrameEntry(&a, &b, 0, 3); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(failureOf([&] { ir::sameFrameEntry(&a, &c, 1, 1); }), "assert at src/be_386/ir:2590");
  EXPECT_EQ(failureOf([&] { ir::sameFrameEntry(&c, &a, 1, 1); }), "assert at src/be_386/ir:2589");
  EXPECT_EQ(ir::knownMethodMarker(inner), nullptr);
  // In this formatter %s takes a text, %S takes a name and %d takes a number, and other characters
  // such as the quote are copied.
  EXPECT_EQ(ir::makeName("%s'%S %d", {fe::Text::of("k"), name("n"), 5}).str(), "k'n 5");
}

TEST(IrUtilities, SmallDriverRecords) {
  TcfRange range(1, 2, 3, 4);
  EXPECT_EQ(range.first, 1);
  EXPECT_EQ(range.fourth, 4);
  // The fifth value is not an argument; it starts at the largest 32-bit signed integer.
  EXPECT_EQ(range.fifth, 0x7FFFFFFF);
  EXPECT_EQ(DescBlockSize::of(0), 48);
  // Five more units add 80 bytes to the 48 of an empty block, 16 for each.
  EXPECT_EQ(DescBlockSize::of(5), 128);
  u::TimingCounter counter{41};
  // Initialisation comes before the clear, which then sets a counter standing at 41 back to 0.
  CounterResetStart::init();
  EXPECT_TRUE(CounterResetStart::initialised());
  CounterResetStart::clear(counter);
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
}  // namespace qjit::be
