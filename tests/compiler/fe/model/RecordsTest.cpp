// Class, method and field records: their flag words and guarded setters,
// the reference-list iterators, annotation attributes, field type forms,
// the small procedures of JUtil and the class-table additions of pcO.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// Shorthand for interning, since the calls below take names and not plain text.
Name n(const char* text) {
  return NameTable::intern(text);
}

// An attribute without content. The tests look only at the number it is filed under, which the
// adding call chooses.
class TestAttr final : public IRAttrExt {};

TEST(ClassRecord, StateWordQueries) {
  struct Case {
    uint32_t state;
    bool ordinary, specialOrStub, specialOrClassStub, managed, b18or19, b18to24;
  };
  // Bits 16 and 17 make a class not ordinary, and only bit 16 counts as a class stub. Bits 18 and
  // 19 answer yes to both stub queries while the class stays ordinary. Bits 13 and 14 each make it
  // unmanaged. Bit 24 belongs to the wider range 18 to 24 but not to the pair 18 and 19, and bits
  // 15 and 29 change none of these answers.
  const Case cases[] = {
      {0, true, false, false, true, false, false},
      {1u << 16, false, true, true, true, false, false},
      {1u << 17, false, true, false, true, false, false},
      {1u << 18, true, true, true, true, true, true},
      {1u << 19, true, true, true, true, true, true},
      {1u << 13, true, false, false, false, false, false},
      {1u << 14, true, false, false, false, false, false},
      {(1u << 15) | (1u << 29), true, false, false, true, false, false},
      {1u << 24, true, false, false, true, false, true},
  };
  ModelFixture f;
  JClass* c = f.get("p/A");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    // The whole word is replaced, so no bit of the previous row or of the class's own loading is
    // left in it.
    c->state = k.state;
    EXPECT_EQ(c->isOrdinary(), k.ordinary);
    EXPECT_EQ(c->isSpecialOrStub(), k.specialOrStub);
    EXPECT_EQ(c->isSpecialOrClassStub(), k.specialOrClassStub);
    EXPECT_EQ(c->isManaged(), k.managed);
    EXPECT_EQ(c->stateBits18or19(), k.b18or19);
    EXPECT_EQ(c->stateBits18to24(), k.b18to24);
    EXPECT_EQ(c->stateBit16(), (k.state >> 16 & 1) != 0);
    EXPECT_EQ(c->stateBit24(), (k.state >> 24 & 1) != 0);
    // None of the rows sets bit 12, so this holds throughout the table.
    EXPECT_TRUE(c->stateBit12Clear());
  }
  c->state = 0;
  // The argument is a truth value: 5 sets bit 26 just as 1 would, and 0 clears it.
  c->setStateBit26(5);
  EXPECT_TRUE(c->stateBit26());
  c->setStateBit26(0);
  EXPECT_FALSE(c->stateBit26());
}

TEST(ClassRecord, IdentifiersNamesAndRawValues) {
  ModelFixture f;
  JClass* c = f.numbered("p/A");
  // The second number has to be set before it can be read, and zero is refused as a value.
  EXPECT_EQ(failureOf([&] { c->number2(); }), "assert at src/fe/pcO:3390");
  EXPECT_EQ(failureOf([&] { c->setNumber2(0); }), "assert at src/fe/pcO:3400");
  c->setNumber2(77);
  EXPECT_EQ(c->number2(), 77);
  c->setNameB(n("component-1"));
  EXPECT_EQ(c->nameB().view(), "component-1");
  // This name can be given once. A second call fails even though the class is otherwise unchanged.
  EXPECT_EQ(failureOf([&] { c->setNameB(n("again")); }), "assert at src/fe/pcO:1973");
  // While the class is the runtime procedure class its nameB may not be read, although it was set
  // above. The setting is held by pcO and not by the class, so it is taken back before the test
  // goes on.
  pcO::setRuntimeProcClass(c);
  EXPECT_EQ(failureOf([&] { c->nameB(); }), "assert at src/fe/pcO:1984");
  pcO::setRuntimeProcClass(nullptr);
  c->setChecksum(-5);
  EXPECT_EQ(c->checksum, -5);
  // Numbered by the fixture: the raw length may no longer be read.
  EXPECT_EQ(failureOf([&] { c->vtableLengthRaw(); }), "assert at src/fe/pcO:2501");
  EXPECT_EQ(failureOf([&] { c->setCompleter(nullptr); }), "assert at src/fe/pcO:470");
  // The argument is a mask and not a bit number, unlike setObjFlag and setObjBit below, where 9
  // and 6 are bit positions.
  c->addPending(0x800);
  EXPECT_EQ(c->pending & 0x800, 0x800u);
  c->removePending(0x800);
  EXPECT_EQ(c->pending, 0u);
  // Flags of the module object: no part is loaded for them.
  EXPECT_TRUE(c->objFlag11());
  c->setObjFlag(9);
  EXPECT_NE(c->objFlags() & (1u << 9), 0u);
  // The clearing call takes no argument because it concerns bit 9 alone.
  c->clearObjFlag();
  EXPECT_EQ(c->objFlags() & (1u << 9), 0u);
  c->setObjBit(6);
  EXPECT_NE(c->objBits() & (1u << 6), 0u);
}

TEST(ClassRecord, ClassInitializerFollowsTheSecondFlagWord) {
  ModelFixture f;
  f.cls("p/WithInit").method("<clinit>", "()V", 0x8);
  f.cls("p/Without").method("run", "()V", 0x9);
  JClass* with = f.get("p/WithInit");
  EXPECT_TRUE(with->attrBit8());
  EXPECT_TRUE(with->attrBit18());
  JMethod* clinit = with->classInitializer();
  ASSERT_NE(clinit, nullptr);
  EXPECT_TRUE(clinit->flagBit3());
  EXPECT_EQ(f.get("p/Without")->classInitializer(), nullptr);
  // The lookup asks the flag first. Clearing it is enough to get null, without the test taking the
  // method out of the class.
  with->clearHasInitializer();
  EXPECT_EQ(with->classInitializer(), nullptr);
}

// The answer is found along the superclass chain: p/Deeper reaches the accessor class through
// p/Gen, and the accessor class itself counts as well. The interface p/I is not on that chain and
// answers no.
TEST(ClassRecord, MethodAccessorChains) {
  ModelFixture f;
  f.cls("sun/reflect/MethodAccessorImpl").access(0x421);
  f.cls("p/Gen").extends("sun/reflect/MethodAccessorImpl");
  f.cls("p/Deeper").extends("p/Gen");
  f.cls("p/Other");
  f.cls("p/I").access(0x601);
  EXPECT_TRUE(f.get("p/Deeper")->isMethodAccessor());
  EXPECT_TRUE(f.get("sun/reflect/MethodAccessorImpl")->isMethodAccessor());
  EXPECT_FALSE(f.get("p/Other")->isMethodAccessor());
  EXPECT_FALSE(f.get("p/I")->isMethodAccessor());
}

TEST(ClassRecord, ReferenceIteratorsAndAnnotationAttributes) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  f.cls("p/J").access(0x601);
  // The field type p/K is never declared to the fixture, but naming it in a descriptor is enough
  // to put it in the reference list.
  f.cls("p/A").implements("p/I").implements("p/J").field("x", "Lp/K;");
  JClass* a = f.get("p/A");
  std::vector<std::string> ifaces;
  // This iterator yields the implemented interfaces in declaration order and leaves out both the
  // superclass and p/K. Each next() returns the current entry and moves on, so hasCurrent() has to
  // be asked before it.
  for (ClassRefIterator it = a->refIterator(); it.hasCurrent();) {
    ifaces.push_back(it.next()->className().str());
  }
  EXPECT_EQ(ifaces, (std::vector<std::string>{"p/I", "p/J"}));
  std::vector<std::string> others;
  // With true as second argument the mask says what to leave out. Mask 0x3 removes the superclass
  // and the two interfaces, and only the class known from the field type remains.
  for (ClassRefIterator it = a->refIteratorOf(0x3, true); it.hasCurrent();) {
    others.push_back(it.next()->className().str());
  }
  EXPECT_EQ(others, (std::vector<std::string>{"p/K"}));

  // The state is cleared first so that bit 22, checked below, can only come from adding the
  // attribute.
  a->state = 0;
  // The flag selects the attribute number. On a class, true files the attribute under 10 here, and
  // false with the other call files it under 13.
  a->addAttrFG(RequestArena::current().make<TestAttr>(), true);
  EXPECT_TRUE(a->stateBit22());
  EXPECT_NE(AttrAPI::find(*a->moduleObject(), 10), nullptr);
  a->addAttrFGB(RequestArena::current().make<TestAttr>(), false);
  EXPECT_NE(AttrAPI::find(*a->moduleObject(), 13), nullptr);
  // Number 10 is taken by the first call, and an object holds one attribute of a number, so the
  // second is refused.
  EXPECT_EQ(failureOf([&] { a->addAttrFG(RequestArena::current().make<TestAttr>(), true); }),
            "assert #10 at src/u/AttrAPI:119");

  JVarMember* x = f.field("p/A", "x", "Lp/K;");
  // Cleared again, because bit 22 must now be set by the field's attribute: marking a member also
  // marks the class that owns it.
  a->state = 0;
  x->addAttrFG(RequestArena::current().make<TestAttr>(), false);
  EXPECT_NE(AttrAPI::find(*x, 11), nullptr);
  EXPECT_TRUE(a->stateBit22());
  JMethod* m = f.method("java/lang/Object", "equals", "(Ljava/lang/Object;)Z");
  m->addAttrAndMarkClass(RequestArena::current().make<TestAttr>(), true);
  EXPECT_NE(AttrAPI::find(*m, 14), nullptr);
  EXPECT_TRUE(f.get("java/lang/Object")->stateBit22());
}

// Parameter counts and positions include the receiver of a virtual method. The same descriptor
// therefore gives 3 for the static s and 4 for the virtual v, and String moves from position 2 to
// 3. A long counts once.
TEST(MethodRecord, ParameterCountsAndTypesByKind) {
  ModelFixture f;
  f.cls("p/S")
      .method("s", "(IJLjava/lang/String;)V", 0x9)
      .method("v", "(IJLjava/lang/String;)V", 0x1)
      .method("one", "(I)V", 0x9);
  JClass* s = f.get("p/S");
  JType* string = f.get("java/lang/String")->pointerTypeRef;
  JMethod* st = f.method("p/S", "s", "(IJLjava/lang/String;)V");
  JMethod* vm = f.method("p/S", "v", "(IJLjava/lang/String;)V");
  JMethod* one = f.method("p/S", "one", "(I)V");
  EXPECT_EQ(st->paramCount(), 3);
  EXPECT_EQ(st->paramType(2), string);
  EXPECT_EQ(vm->paramCount(), 4);
  EXPECT_EQ(vm->paramType(0), s->pointerTypeRef);
  EXPECT_EQ(vm->paramType(3), string);
  // The unused second slot stays null, and the count for this method is still 1.
  EXPECT_EQ(one->paramTypes[1], nullptr);
  EXPECT_EQ(pcO::methodParamCount(one), 1);
  // A position past the end gives null and does not fail, so callers can probe for a parameter.
  EXPECT_EQ(pcO::methodParamType(st, 5), nullptr);
  EXPECT_EQ(pcO::isDeclaredMethod(st), 1);
  EXPECT_EQ(pcO::isDeclaredMethod(vm), 1);
}

TEST(MethodRecord, FlagSettersAndAttributeDefaults) {
  ModelFixture f;
  // Access 0x89 is public, static and varargs.
  f.cls("p/M").method("va", "([I)V", 0x89).method("plain", "()V", 0x1);
  JMethod* va = f.method("p/M", "va", "([I)V");
  JMethod* plain = f.method("p/M", "plain", "()V");
  // Without stored information the two values read as 0 and 1, so the second default is not zero.
  EXPECT_EQ(plain->attrGxFirst(), 0);
  EXPECT_EQ(plain->attrGxSecond(), 1);
  plain->setStackAllocInfo(48, 16);
  EXPECT_EQ(plain->attrGxFirst(), 48);
  EXPECT_EQ(plain->attrGxSecond(), 16);

  struct Case {
    int8_t conv;
    const char* result;
  };
  // Flag bit 0 is refused under the two native conventions and accepted under the managed and the
  // runtime-call one.
  const Case cases[] = {{cc_STDCALL, "assert at src/fe/pcO:13405"},
                        {cc_C, "assert at src/fe/pcO:13405"},
                        {cc_MANAGED, "no failure"},
                        {cc_RTCALL, "no failure"}};
  for (const Case& k : cases) {
    // The flags are reset for each row, since a bit set by an earlier accepted call could decide
    // the outcome instead of the convention.
    va->flags = 0;
    va->callConv = k.conv;
    EXPECT_EQ(failureOf([&] { va->setFlagBit0(); }), k.result) << int(k.conv);
  }
  // Inline in force forbids no-inline; without its body it is allowed.
  va->flags = 1;
  EXPECT_EQ(failureOf([&] { va->setFlagBit1(); }), "assert at src/fe/pcO:13412");
  va->flags = 1 | 4;
  EXPECT_EQ(failureOf([&] { va->setFlagBit1(); }), "no failure");
  // The convention is still cc_RTCALL from the last row, which accepted bit 0. The refusal now
  // comes from the flags, where bit 1 has just been set.
  EXPECT_EQ(failureOf([&] { va->setFlagBit0(); }), "assert at src/fe/pcO:13405");
  va->flags = 0;
  // One call sets both bit 5 and bit 21.
  va->setIntrinsicBits();
  EXPECT_TRUE(va->isKnownOrIntrinsic());
  EXPECT_TRUE(va->flagBit5() && va->flagBit21());
  // Zeroing the flags has not touched these two answers, which still match the declared access
  // 0x89.
  EXPECT_TRUE(va->isVarargs() && va->isStatic());
  // No bit 26: the method is its own collector-aware variant.
  EXPECT_EQ(plain->gcAwareVariant(), plain);
  // Replaceable marks every method of the class once.
  EXPECT_FALSE(plain->isReplaceable());
  EXPECT_TRUE(va->flagBit(11));
  // Classes from class files keep thrown lists; kernel classes have none.
  EXPECT_EQ(plain->thrownCount(), 0);
  // Bit 23 marks the class as a kernel class. From here on the thrown list may not be asked for at
  // all, while before this line it was merely empty.
  plain->ownerClass()->setStateBit(23);
  EXPECT_EQ(failureOf([&] { plain->thrownCount(); }), "assert at src/fe/pcO:4585");
  EXPECT_EQ(failureOf([&] { plain->thrownIterator(); }), "assert at src/fe/pcO:4596");
  EXPECT_EQ(failureOf([&] { plain->bodyBlock(); }), "assert at src/fe/pcO:4687");
  // hasBodyAttr is the question to ask first, because bodyAttr fails when nothing is stored.
  EXPECT_FALSE(plain->hasBodyAttr());
  EXPECT_EQ(failureOf([&] { plain->bodyAttr(); }), "assert at src/fe/pcO:7331");
  int symbol = 0;
  // The pointer is kept as given, so the local variable has to live as long as the method's
  // attribute is read.
  plain->setBodyAttr(&symbol);
  EXPECT_EQ(plain->bodyAttr(), &symbol);
}

TEST(MethodRecord, NamedMethodsResolveOnceAndReportMissingOnes) {
  ModelFixture f;
  f.cls("p/T").method("target", "(I)V", 0x9);
  f.cls("p/U").method("user", "()V", 0x9);
  JClass* u = f.get("p/U");
  JMethod* user = f.method("p/U", "user", "()V");
  // Two conditions are checked in turn. Without flag bit 8 the first assertion fails; with the bit
  // but no attribute the second one does. Flag and attribute therefore have to be set together.
  EXPECT_EQ(failureOf([&] { user->methodAttrS(); }), "assert at src/fe/pcO:11967");
  user->flags |= 1u << 8;
  EXPECT_EQ(failureOf([&] { user->methodAttrS(); }), "assert at src/fe/pcO:11969");
  // The class is named with dots here, yet it resolves to the class p/T. The fifth argument
  // decides whether a missing method is reported.
  MethodAttr* good = pcO::bindMethodRef(u, n("p.T"), n("target"), n("(I)V"), false, n("p/U"));
  // Each accessor has a flag bit and an attribute number of its own: bit 8 and 17 for methodAttrS,
  // bit 14 and 22 for methodAttrK, bit 15 and 23 for methodAttrJ.
  user->setMethodAttr(17, good);
  JMethod* target = f.method("p/T", "target", "(I)V");
  EXPECT_EQ(user->methodAttrS(), target);
  // Resolving again gives the same method record as the accessor did.
  EXPECT_EQ(good->resolve(), target);

  user->flags |= 1u << 14;
  MethodAttr* bad = pcO::bindMethodRef(u, n("p.T"), n("absent"), n("()V"), false, n("p/U"));
  user->setMethodAttr(22, bad);
  EXPECT_EQ(failureOf([&] { user->methodAttrK(); }), "assert at src/fe/pcO:12016");
  // The report comes before the assertion and gives the class name with slashes, although it was
  // bound as p.T.
  EXPECT_EQ(f.reports().back(), "f980 absent p/T");
  MethodAttr* silent = pcO::bindMethodRef(u, n("p.T"), n("absent"), n("()V"), true, n("p/U"));
  user->flags |= 1u << 15;
  user->setMethodAttr(23, silent);
  // The accessor still fails for a silent reference; only the report is left out. Comparing the
  // count proves that nothing was added.
  size_t before = f.reports().size();
  EXPECT_EQ(failureOf([&] { user->methodAttrJ(); }), "assert at src/fe/pcO:12129");
  EXPECT_EQ(f.reports().size(), before);
}

TEST(FieldRecord, TypeFormsAndOffsets) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  f.cls("p/F").field("i", "Lp/I;").field("c", "Lp/F;").field("k", "I");
  JClass* iface = f.get("p/I");
  f.numbered("p/F");
  JVarMember* i = f.field("p/F", "i", "Lp/I;");
  JVarMember* c = f.field("p/F", "c", "Lp/F;");
  JVarMember* k = f.field("p/F", "k", "I");
  // The switch goes both ways and keeps the form query and the type in step.
  i->setType(true);
  EXPECT_TRUE(i->isClassRefForm());
  EXPECT_EQ(i->type, iface->classRefType);
  i->setType(false);
  EXPECT_FALSE(i->isClassRefForm());
  EXPECT_EQ(i->type, iface->pointerTypeRef);
  // Only a field of interface type has the class-number form. A field of class type and one of
  // primitive type are refused by different assertions.
  EXPECT_EQ(failureOf([&] { c->setType(true); }), "assert at src/fe/pcO:5043");
  EXPECT_EQ(failureOf([&] { k->setType(true); }), "assert at src/fe/pcO:5037");
  // Asking a primitive field for the ordinary form is allowed and leaves its type as it was.
  k->setType(false);
  EXPECT_EQ(k->type, pcK::intType());

  // Numbered by the fixture: a second offset fails on an ordinary class.
  auto* field = static_cast<JInstanceField*>(k);
  EXPECT_EQ(failureOf([&] { field->setNumber(8); }), "assert at src/fe/pcO:4159");
  // A class marked by name accepts the same offset again, not another one.
  JClass* marked = JUtil::markClassByName(n("p/Marked"));
  pcK::setCurrentNumber(marked->number);
  // Access 0 has no static bit, so addField makes an instance field and the cast is valid.
  auto* mf = static_cast<JInstanceField*>(marked->addField(n("v"), n("J"), 0));
  mf->setNumber(8);
  mf->setNumber(8);
  // Giving the field an offset also sets state bit 3 on its class.
  EXPECT_TRUE(marked->stateBit(3));
  EXPECT_EQ(failureOf([&] { mf->setNumber(16); }), "assert at src/fe/pcO:4156");
  // The refused 16 has not overwritten the first offset.
  EXPECT_EQ(mf->number(), 8);
}

TEST(Members, KernelDeclarationsTakeTheClassNumberForm) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  JClass* iface = f.get("p/I");
  JClass* k = JUtil::markClassByName(NameTable::intern("p/Kernel"));
  pcK::setCurrentNumber(k->number);
  // 0x8000 selects the class-number form and is not stored.
  JVarMember* f1 = k->addField(n("i"), n("Lp/I;"), 0x8001, 0, true);
  EXPECT_TRUE(f1->isClassRefForm());
  EXPECT_EQ(f1->type, iface->classRefType);
  EXPECT_EQ(f1->access, 0x1u);
  JMethod* m1 = k->addMethod(n("m"), n("(Lp/I;)Lp/I;"), 0x8001, 0, true);
  EXPECT_TRUE(m1->sigFormIs1());
  EXPECT_EQ(m1->access, 0x1u);
  EXPECT_EQ(m1->declaredParamType(0), iface->classRefType);
  EXPECT_EQ(m1->resultType, iface->classRefType);
  // Without 0x8000 a kernel method gets form 0 and pointer types, the same as a method from a
  // class file.
  JMethod* m2 = k->addMethod(n("r"), n("(Lp/I;)V"), 0x1, 0, true);
  EXPECT_EQ(m2->sigForm, 0);
  EXPECT_EQ(m2->declaredParamType(0), iface->pointerTypeRef);
  // The member index holds members by their ordinal.
  f1->scratch = 3;
  m1->scratch = 0;
  k->memberCount = 4;
  EXPECT_EQ(failureOf([&] { k->indexMembers(k->firstField()); }), "no failure");
  EXPECT_EQ((*k->memberIndex)[3], f1);
  EXPECT_EQ(failureOf([&] { k->indexMembers(m1); }), "assert at src/fe/pcO:2627");
  // From a class file 0x8000 is a foreign access bit.
  EXPECT_EQ(failureOf([&] { k->addMethod(n("x"), n("()V"), 0x8001); }),
            "assert at src/fe/pcO:1564");
  // 0x200 is the interface bit, which is meaningful for classes and not for fields.
  EXPECT_EQ(failureOf([&] { k->addField(n("y"), n("I"), 0x200); }), "assert at src/fe/pcO:1279");
  // A kernel constructor is not marked; a class-file one is.
  JMethod* kinit = k->addMethod(n("<init>"), n("(I)V"), 0x1, 0, true);
  EXPECT_FALSE(kinit->accessBit14());
  // The descriptor ends in V, yet the result type of a constructor is the pointer type of its
  // class.
  EXPECT_EQ(kinit->resultType, k->pointerTypeRef);
  // Access 0x9 includes static, which a constructor cannot be.
  EXPECT_EQ(failureOf([&] { k->addMethod(n("<init>"), n("()V"), 0x9); }),
            "assert at src/fe/pcO:1591");
}

TEST(Members, RuntimeProcedureClassKeepsPlainNames) {
  ModelFixture f;
  f.cls("p/Q2C").method("allocObject", "(I)J", 0x9).field("table", "J", 0x8);
  f.cls("p/User").method("allocObject", "(I)J", 0x9);
  JClass* rts = f.get("p/Q2C");
  JMethod* m = f.method("p/Q2C", "allocObject", "(I)J");
  JMethod* other = f.method("p/User", "allocObject", "(I)J");
  EXPECT_EQ(ObjNames::linkName(m, true).view(), "_3p_Q2C_allocObject");
  EXPECT_EQ(m->qualifiedName(true, false).view(), "p/Q2C.allocObject");
  // From here on the members of this one class are named without their class, in link names of
  // methods and fields and in qualified names. p/User has a method of the same name and keeps the
  // long form.
  pcO::setRuntimeProcClass(rts);
  EXPECT_EQ(ObjNames::linkName(m, true).view(), "allocObject");
  EXPECT_EQ(ObjNames::linkName(f.field("p/Q2C", "table", "J"), true).view(), "table");
  EXPECT_EQ(m->qualifiedName(true, false).view(), "allocObject");
  EXPECT_EQ(ObjNames::linkName(other, true).view(), "_3p_User_allocObject");
  // The setting is taken back so that the class table no longer refers to a class of this test.
  pcO::setRuntimeProcClass(nullptr);
  // A synthetic counterpart is named by its plain name, never as a method.
  f.cls("p/Nat").method("n", "()V", 0x101);
  JClass* nat = f.get("p/Nat");
  pcK::setCurrentNumber(nat->number);
  JSyntheticMethod* s = pcO::makeStaticCounterpart(f.method("p/Nat", "n", "()V"));
  EXPECT_EQ(ObjNames::linkName(s, true).view(), "n");
  // makeStaticCounterpart gives the mode ob_eproc. Changing it to ob_proc makes the synthetic
  // record look like a compiled method, which the naming code refuses.
  s->mode = ob_proc;
  EXPECT_EQ(failureOf([&] { ObjNames::linkName(s, true); }), "assert at src/fe/ObjNames:381");
}

TEST(JUtil, LookupOrCreateKeepsTheCurrentClass) {
  ModelFixture f;
  f.cls("p/H").field("s", "I", 0x8).method("m", "()V", 0x1);
  JClass* h = f.get("p/H");
  JClass* marked = JUtil::markClassByName(n("p/New"));
  EXPECT_NE(marked->objBits() & (1u << 6), 0u);
  // Marking the same name again returns the existing record, so the call can be repeated.
  EXPECT_EQ(JUtil::markClassByName(n("p/New")), marked);
  // Loader-named classes are not found by their text: a bare record is made.
  EXPECT_NE(JUtil::markClassByName(n("p/H")), h);

  // The number is a recognizable value and not that of h or marked, so a call that left either of
  // them current would be noticed.
  pcK::setCurrentNumber(12345);
  JVarMember* added = JUtil::resolveField(h, marked, n("sf"), n("J"), true);
  EXPECT_EQ(pcK::currentNumber(), 12345);
  EXPECT_TRUE(isExactly<JStaticField>(added));
  EXPECT_EQ(added->ownerClass(), marked);
  // The first call created the field and the second finds it, so one name and type never give two
  // records.
  EXPECT_EQ(JUtil::resolveField(h, marked, n("sf"), n("J"), true), added);
  // The last argument chooses the kind of member to create: true gives a static one, false an
  // instance field or, below, a virtual method.
  JVarMember* inst = JUtil::resolveField(h, marked, n("f"), n("I"), false);
  EXPECT_TRUE(isExactly<JInstanceField>(inst));
  JMethod* m = JUtil::resolveMethod(h, marked, n("run"), n("(I)V"), false);
  EXPECT_TRUE(isExactly<JVirtualMethod>(m));
  EXPECT_EQ(JUtil::resolveMethod(h, marked, n("run"), n("(I)V"), false), m);
  EXPECT_EQ(pcK::currentNumber(), 12345);
  // A method found in form 1 is refused. The check after the failure shows that the current class
  // is put back on that way out too.
  m->sigForm = 1;
  EXPECT_EQ(failureOf([&] { JUtil::resolveMethod(h, marked, n("run"), n("(I)V"), false); }),
            "assert at src/fe/JUtil:316");
  EXPECT_EQ(pcK::currentNumber(), 12345);
  // This lookup goes by the name alone, without a type.
  JStaticField* s = JUtil::findFieldIn(h, n("s"));
  EXPECT_EQ(s, f.field("p/H", "s", "I"));
}

TEST(JUtil, SpecialClassesHostsAndStubBodies) {
  ModelFixture f;
  f.cls("p/Base");
  f.cls("p/Mid").extends("p/Base");
  JClass* host1 = f.get("p/Base");
  // Loader 5 sets this class apart from p/Base and p/Mid, which share the fixture's default
  // loader.
  f.cls("q/Other").loader(5);
  JClass* host2 = f.get("q/Other");
  JClass* special = pcO::makeSpecialClass(n("p/Spec"));
  EXPECT_TRUE(special->stateBit18());
  // The first call sets the host link. Later calls change it only if the new host belongs to
  // another loader.
  JUtil::setHostClass(special, host1);
  EXPECT_EQ(special->hostLink, host1);
  // Same loader: kept. Another loader: rebound.
  JUtil::setHostClass(special, f.get("p/Mid"));
  EXPECT_EQ(special->hostLink, host1);
  JUtil::setHostClass(special, host2);
  EXPECT_EQ(special->hostLink, host2);
  // A class without bit 18 is left alone.
  JUtil::setHostClass(host1, host2);
  EXPECT_EQ(host1->hostLink, nullptr);

  JClass* mid = f.get("p/Mid");
  JArrayType* midArray = pcO::arrayTypeOf(mid->pointerTypeRef, 1);
  EXPECT_FALSE(JUtil::arrayOfSpecialClass(midArray->ptr));
  EXPECT_FALSE(JUtil::arrayOfSpecialClass(pcK::intType()));
  EXPECT_EQ(JUtil::specialClassAttr(mid), nullptr);
  // The stub is put on p/Base, but the attribute is then found from p/Mid. The search therefore
  // climbs the superclass chain, and the null result just before shows that p/Mid had none of its
  // own.
  host1->stubClassWithThrow(stdexc_NoClassDefFoundError, n("gone"));
  EXPECT_NE(JUtil::specialClassAttr(mid), nullptr);
  special->hostLink = nullptr;
  EXPECT_FALSE(JUtil::isKnownClass3Pointer(pcK::intType()));
  EXPECT_FALSE(JUtil::isKnownClass3Pointer(mid->pointerTypeRef));
}

TEST(ClassTable, SpecialClassesGroupsSlotsAndEnvironments) {
  ModelFixture f;
  f.get("java/lang/Object");
  // An arbitrary number, to show that making a class restores the current one afterwards.
  pcK::setCurrentNumber(42);
  JClass* special = pcO::makeSpecialClass(n("p/Spec"));
  EXPECT_EQ(pcK::currentNumber(), 42);
  EXPECT_EQ(special->flags2, 0u);
  EXPECT_EQ(special->access, 0u);
  // Unlike the loader-named classes of the fixture, a special class can be found by its text.
  EXPECT_EQ(pcO::classByName(n("p/Spec")), special);
  struct Group {
    uint32_t kind;
    int32_t group;
  };
  // Bit 0 puts a kind in group 0 and bit 1 in group 1. Kind 0x43 has both and lands in group 0, so
  // bit 0 goes first. The kinds with neither bit, such as 0x80 or 4, fall into group 2.
  for (const Group& g : {Group{0x41, 0}, Group{0x42, 1}, Group{0x43, 0}, Group{0, 2},
                         Group{0x100, 2}, Group{0x80, 2}, Group{4, 2}}) {
    EXPECT_EQ(pcO::refGroupOf(g.kind), g.group) << g.kind;
  }
  ClassSlot* slot = pcO::newClassSlot(special, 0x19);
  EXPECT_EQ(slot->cls, special);
  EXPECT_EQ(slot->number, 0x19);

  f.cls("p/S").field("x", "I");
  JClass* s = f.get("p/S");
  EXPECT_TRUE(pcO::isClassObj(s->classObject()));
  EXPECT_FALSE(pcO::isClassObj(f.field("p/S", "x", "I")));
  // A null object is a valid question here and answers no.
  EXPECT_FALSE(pcO::isClassObj(nullptr));

  struct Env final : ObjectEnvironment {
    u::SourcePos position() override { return u::SourcePos{17, 3}; }
  } env;
  // New objects and nodes take their source position from the installed environment. The previous
  // one is kept because env lives on the stack and must be replaced before this test returns.
  ObjectEnvironment* previous = pcO::switchEnvironment(&env);
  IRObject* o = pcO::newObject(ob_cons, s->number);
  EXPECT_EQ(o->pos.line, 17);
  EXPECT_EQ(ObjectModelAttrs::newNode(nd_value)->pos.line, 17);
  // Type objects take the undefined position.
  EXPECT_TRUE(pcO::newTypeObject(s->number)->pos.isNone());
  // While this switch is on, the environment is still installed but is not used for positions. It
  // is global and therefore turned off again below.
  pcO::setJitToMem(true);
  EXPECT_TRUE(pcO::newObject(ob_cons, s->number)->pos.isNone());
  EXPECT_TRUE(ObjectModelAttrs::newNode(nd_value)->pos.isNone());
  pcO::setJitToMem(false);
  // The returned pointer shows that env stayed installed through the switch above, and the call
  // puts the old environment back.
  EXPECT_EQ(pcO::switchEnvironmentB(previous), &env);
}

TEST(ClassTable, MemberAttributesBodiesAndDroppedChains) {
  ModelFixture f;
  f.cls("p/D").field("x", "I").method("m", "(I)V", 0x1);
  JClass* d = f.get("p/D");
  AttrAPI::add(*d->moduleObject(), RequestArena::current().make<TestAttr>(), 12);
  ObjectModelAttrs::setIndexAttr(d->moduleObject(), 9);
  // Attribute 12 goes, but the index attribute on the same object has to survive the call.
  pcO::dropMemberAttrs(d);
  EXPECT_EQ(AttrAPI::find(*d->moduleObject(), 12), nullptr);
  EXPECT_TRUE(ObjectModelAttrs::hasIndexAttr(d->moduleObject()));

  JMethod* m = f.method("p/D", "m", "(I)V");
  IRNode* body = ObjectModelAttrs::newNode(nd_proc);
  m->setValueNode(body);
  int32_t epoch = pcK::epoch();
  // The reset advances the epoch by one and drops the body that was attached just above.
  pcO::resetClassesForRequest(d);
  EXPECT_EQ(pcK::epoch(), epoch + 1);
  EXPECT_EQ(m->valueNode(), nullptr);

  // Dropping the parts releases the method chain.
  d->dropParts();
  EXPECT_EQ(m->nameRecord(), nullptr);
  EXPECT_EQ(m->resultType, nullptr);
  EXPECT_EQ(m->next, nullptr);
  EXPECT_EQ(d->firstMethod(), nullptr);
  EXPECT_EQ(d->firstField(), nullptr);

  // A new pair is a list of one: its next link is null until a caller chains it.
  ClassPairList* pair = ObjectModelAttrs::newClassPair(d, m->ownerClass(), n("why"));
  EXPECT_EQ(pair->next, nullptr);
  EXPECT_EQ(pair->value.view(), "why");
}

TEST(Signatures, CodeTextsFlaggedMethodsAndEmptyBodies) {
  ModelFixture f;
  f.cls("p/R")
      .method("two", "(IJ)I", 0x9)
      .method("<clinit>", "()V", 0x8)
      .method("e", "()V", 0x1)
      .method("native0", "(I)J", 0x109);
  JClass* r = f.get("p/R");
  JMethod* two = f.method("p/R", "two", "(IJ)I");
  // The method has two parameters, so the text needs five characters: '(', two codes, ')' and the
  // result. W stands for card64.
  pcO::retypeFromCodes(two, n("(*U)W"));
  EXPECT_EQ(two->declaredParamType(0), pcK::stdTypes().voidPointer);
  EXPECT_EQ(two->declaredParamType(1), pcK::stdTypes().prim[prim_card32]);
  EXPECT_EQ(two->resultType, pcK::stdTypes().prim[prim_card64]);
  struct Bad {
    const char* codes;
    const char* failure;
  };
  // Each row breaks one part of the shape. The first has six characters instead of five, the
  // second does not start with '(', and the third has a code where ')' belongs.
  for (const Bad& b :
       {Bad{"(**)WW", "assert at src/fe/pcO:5011"}, Bad{"[**)W", "assert at src/fe/pcO:5012"},
        Bad{"(***W", "assert at src/fe/pcO:5013"}}) {
    EXPECT_EQ(failureOf([&] { pcO::retypeFromCodes(two, n(b.codes)); }), b.failure) << b.codes;
  }
  JMethod* e = f.method("p/R", "e", "()V");
  EXPECT_EQ(failureOf([&] { pcO::retypeFromCodes(e, n("()V")); }), "assert at src/fe/pcO:5006");

  JMethod* clinit = f.method("p/R", "<clinit>", "()V");
  EXPECT_EQ(pcO::isDeclaredMethod(clinit), 0);
  // Taking the flagged method also removes it from the list, so the second call finds none and the
  // walk below does not meet it.
  EXPECT_EQ(pcO::takeFirstFlaggedMethod(r), clinit);
  EXPECT_EQ(pcO::takeFirstFlaggedMethod(r), nullptr);
  for (IRObject* o = r->firstMethod(); o != nullptr; o = o->next) EXPECT_NE(o, clinit);

  // Empty: a void method whose block starts with a return, or is empty.
  EXPECT_FALSE(pcO::isEmptyMethod(e));
  IRNode* proc = ObjectModelAttrs::newNode(nd_proc);
  // The block is the right child of the procedure node and its first statement is the block's left
  // child. The steps below change only that statement: none and a return count as empty, a call
  // does not.
  proc->r = ObjectModelAttrs::newNode(nd_block);
  e->setValueNode(proc);
  EXPECT_TRUE(pcO::isEmptyMethod(e));
  proc->r->l = ObjectModelAttrs::newNode(nd_return);
  EXPECT_TRUE(pcO::isEmptyMethod(e));
  proc->r->l = ObjectModelAttrs::newNode(nd_call);
  EXPECT_FALSE(pcO::isEmptyMethod(e));
  proc->r->l = nullptr;
  // With flag bit 21 the method is not reported as empty, even though its block has just been
  // emptied again.
  e->flags |= 1u << 21;
  EXPECT_FALSE(pcO::isEmptyMethod(e));
  e->setValueNode(nullptr);

  // The static counterpart of a native method.
  JMethod* native0 = f.method("p/R", "native0", "(I)J");
  // A native method has no counterpart until one is made, and a method that is not native cannot
  // have one. The two cases fail in different assertions.
  EXPECT_EQ(failureOf([&] { native0->nativeCounterpart(); }), "assert at src/fe/pcO:4289");
  EXPECT_EQ(failureOf([&] { e->nativeCounterpart(); }), "assert at src/fe/pcO:4276");
  pcK::setCurrentNumber(r->number);
  JSyntheticMethod* s = pcO::makeStaticCounterpart(native0);
  // The counterpart is put at the head of the method list.
  EXPECT_EQ(r->firstMethod(), s);
  EXPECT_EQ(s->mode, ob_eproc);
  EXPECT_EQ(s->callConv, cc_C);
  // The counterpart is static even if the native method was not; its other access bits are copied.
  EXPECT_EQ(s->access, native0->access | acc_static);
  // The native method is static with one int. The counterpart has two parameters because the
  // class's pointer type comes first and moves the int to position 1.
  EXPECT_EQ(s->paramCount(), 2);
  EXPECT_EQ(s->paramType(0), r->pointerTypeRef);
  EXPECT_EQ(s->paramType(1), pcK::intType());
  EXPECT_EQ(pcO::isDeclaredMethod(s), 0);
  EXPECT_EQ(native0->nativeCounterpart(), s);
  // Making a counterpart does not number it. Its slot can be read only after numbering, which
  // ExtraPass does for the methods it handles.
  EXPECT_EQ(failureOf([&] { s->slot(); }), "assert at src/fe/pcO:4874");
}

TEST(Signatures, CollectorAwareNames) {
  ModelFixture f;
  struct Case {
    const char* in;
    const char* out;
  };
  // Without "__" the suffix is simply appended. With it, the suffix goes before the signature part
  // and its underscores are written as _1, the JNI escape, so that they are read as part of the
  // method name. The split is at the first "__": in Java_p_C_m___3I the rest, _3I, stays with the
  // signature.
  const Case cases[] = {
      {"Java_p_C_m", "Java_p_C_m_gc_aware"},
      {"Java_p_C_m__I", "Java_p_C_m_1gc_1aware__I"},
      {"Java_p_C_m___3I", "Java_p_C_m_1gc_1aware___3I"},
      {"x", "x_gc_aware"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(pcO::gcAwareName(n(k.in)).view(), k.out) << k.in;
  }
  // Here "__" stands at the very start, which leaves no method name to extend.
  EXPECT_EQ(failureOf([] { pcO::gcAwareName(n("__I")); }), "assert at src/fe/pcO:13488");
}

}  // namespace
}  // namespace qjit::fe
