// Numbering's member stubs, static initializers and work arrays, and the
// extra-checks pass: native counterparts and their bodies, string constants
// of static fields, signature forms and the element classes of signatures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// Texts pass through the name table so that a literal added to a class object and the constant
// that refers to it carry the same interned name.
Name passName(const char* text) {
  return NameTable::intern(text);
}

TEST(NumberingExtras, WorkArraysGrow) {
  ModelFixture f;
  struct Case {
    int32_t initial;  // -1: no array
    int32_t index;
    size_t size;
  };
  // An index that fits leaves the size alone. Otherwise the array doubles, or grows to index + 1
  // if doubling is not enough: 8 with index 8 gives 16, 8 with index 20 gives 21. With no array
  // the size is at least 8, so index 0 gives 8 and index 11 gives 12. The row from 3 to 6 shows
  // that doubling starts from the real size, with no rounding up to 8.
  const Case cases[] = {{-1, 0, 8}, {-1, 11, 12}, {8, 7, 8}, {8, 8, 16}, {8, 20, 21}, {3, 4, 6}};
  for (const Case& k : cases) {
    std::vector<NumberingCell>* array = nullptr;
    if (k.initial >= 0) {
      array =
          RequestArena::current().make<std::vector<NumberingCell>>(static_cast<size_t>(k.initial));
    }
    NumberingCell cell{4, 4, 12, nullptr};
    // The returned pointer has to replace the old one, since in the first two rows there is no
    // array to grow in place.
    array = Numerate::growWorkArray(array, k.index, cell);
    EXPECT_EQ(array->size(), k.size) << k.initial << " " << k.index;
    EXPECT_EQ((*array)[static_cast<size_t>(k.index)].offset, 12);
  }
  EXPECT_TRUE(Numerate::emptyMembers().empty());
}

TEST(NumberingExtras, MemberStubsGetDepthsButNoSlots) {
  ModelFixture f;
  f.cls("p/Base").method("m", "()V", 0x1);
  f.cls("p/Broken").extends("p/Base").method("k", "()V", 0x1);
  f.cls("p/Below").extends("p/Broken").method("j", "()V", 0x1);
  JClass* broken = f.get("p/Broken");
  // The stubbing has to come before numbering, because numberClass takes its path from the state
  // it finds.
  broken->stubMembersWithThrow(stdexc_VerifyError, passName("bad"));
  EXPECT_TRUE(broken->stateBit17());
  Numerate::numberClass(broken);
  EXPECT_TRUE(broken->stateBit(2));
  // Two classes lie above this one, p/Base and the root class, which gives depth 2 even though the
  // class has lost its own method k.
  EXPECT_EQ(broken->depth, 2);
  EXPECT_EQ(broken->firstMethod(), nullptr);
  // A subclass of a member stub keeps its own numbering path.
  JClass* below = f.get("p/Below");
  // The false result comes with bit 17 set on the subclass, although stubMembersWithThrow was
  // called only on its superclass.
  EXPECT_FALSE(Numerate::numberMethods(below));
  EXPECT_TRUE(below->stateBit17());
}

TEST(NumberingExtras, ClassInitializerIsPlacedInNameOrder) {
  ModelFixture f;
  f.cls("p/K").method("a", "()V", 0x9).method("<clinit>", "()V", 0x8).method("z", "()V", 0x9);
  JClass* k = f.get("p/K");
  // Move the initializer to the end as a kernel class would list it.
  JMethod* init = pcO::takeFirstFlaggedMethod(k);
  IRObject* last = k->firstMethod();
  while (last->next != nullptr) last = last->next;
  last->next = init;
  // The initializer may still hold the link from its old place at the front. Left in, that link
  // could turn the list into a cycle and the walks below would not end.
  init->next = nullptr;
  // Bit 1 is cleared so that the last check of this test sees placeClassInitializer set it again.
  k->clearStateBit(1);
  Numerate::placeClassInitializer(k);
  std::vector<std::string> order;
  for (IRObject* o = k->firstMethod(); o != nullptr; o = o->next)
    order.push_back(o->nameString().str());
  // The character '<' sorts before the letters, so name order moves the initializer from the end
  // to the front.
  EXPECT_EQ(order, (std::vector<std::string>{"<clinit>", "a", "z"}));
  EXPECT_TRUE(k->stateBit(1));
}

TEST(ExtraPassRun, NativeCounterpartsAndTheirBodies) {
  ModelFixture f;
  f.options().setOption("neverbasnative", true);
  // Access 0x101 is public native and 0x109 is public static native. The method named plain lacks
  // the native bit 0x100 and gets no counterpart.
  f.cls("p/N")
      .method("f", "(Ljava/lang/String;)I", 0x101)
      .method("s", "(J)V", 0x109)
      .method("o", "()Ljava/lang/Object;", 0x101)
      .method("plain", "()V", 0x1);
  JClass* c = f.get("p/N");
  for (IRObject* o = c->firstMethod(); o != nullptr; o = o->next) {
    // For an ordinary class run asserts that its methods carry flag bit 2, as
    // OrdinaryClassesNeedBodylessMethods shows. Without this loop the test would stop at that
    // assertion.
    static_cast<JMethod*>(o)->flags |= 1u << 2;
  }
  c->classObject();
  ExtraPass::run(c);
  JMethod* nf = f.method("p/N", "f", "(Ljava/lang/String;)I");
  JMethod* ns = f.method("p/N", "s", "(J)V");
  // Counterparts lead the method list, numbered in list order.
  std::vector<int32_t> indexes;
  for (IRObject* o = c->firstMethod(); o != nullptr; o = o->next) {
    // The list mixes counterparts with the declared methods, and slot() belongs to the synthetic
    // type, so the exact type is tested before the cast. Three native methods give the indexes 0,
    // 1 and 2.
    if (isExactly<JSyntheticMethod>(o))
      indexes.push_back(static_cast<JSyntheticMethod*>(o)->slot());
  }
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_NE(nf->nativeCounterpart(), nullptr);
  // Bodies were dropped for ordinary classes after the checks: run builds
  // them first, then drops every body since the baseline compiles bytecode.
  EXPECT_EQ(nf->valueNode(), nullptr);
  EXPECT_EQ(ns->valueNode(), nullptr);
}

// checkClass is called directly here because run drops the bodies once it is done, and this test
// has to look at them.
TEST(ExtraPassRun, NativeBodyShapes) {
  ModelFixture f;
  f.cls("p/B")
      .method("f", "(Ljava/lang/String;)I", 0x101)
      .method("s", "(J)V", 0x109)
      .method("o", "()Ljava/lang/Object;", 0x101);
  JClass* c = f.get("p/B");
  // The switch is static state of the pass and outlives the call. It is turned off right after
  // checkClass so that p/C below is checked without bodies.
  ExtraPass::setNativeBodies(true);
  ExtraPass::checkClass(c);
  ExtraPass::setNativeBodies(false);
  struct Case {
    const char* name;
    const char* descriptor;
    bool returns, casts, passesClass;
  };
  // The three rows cover the choices in a body. An int result is returned as it is, a void result
  // needs no return node, and an object result passes through a cast. The static method also hands
  // its class to the counterpart.
  const Case cases[] = {{"f", "(Ljava/lang/String;)I", true, false, false},
                        {"s", "(J)V", false, false, true},
                        {"o", "()Ljava/lang/Object;", true, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    JMethod* m = f.method("p/B", k.name, k.descriptor);
    IRNode* body = m->valueNode();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mode, nd_proc);
    EXPECT_EQ(body->obj, m);
    IRNode* block = m->bodyBlock();
    EXPECT_EQ(block->obj, m);
    // In a void body the call hangs directly under the block. In the other bodies the return node
    // takes that place and the call moves one or two levels down, so this pointer is corrected
    // below.
    IRNode* call = block->l;
    if (k.returns) {
      ASSERT_EQ(block->l->mode, nd_return);
      // The return node points back to the block it leaves.
      EXPECT_EQ(block->l->r, block);
      EXPECT_NE(block->l->flags & (1 << 2), 0);
      call = block->l->l;
      if (k.casts) {
        ASSERT_EQ(call->mode, nd_sproc);
        // The cast is a call of a special procedure with two arguments chained through next: first
        // the native call, then a type node. Its own type is the declared result type of the
        // method.
        EXPECT_EQ(call->sub, sp_migthicast);
        EXPECT_EQ(call->type, m->resultType);
        ASSERT_NE(call->r->next, nullptr);
        EXPECT_EQ(call->r->next->mode, nd_type);
        call = call->r;
      }
    }
    ASSERT_EQ(call->mode, nd_call);
    // The call names the counterpart and not the native method itself, which would make the body
    // call itself.
    EXPECT_EQ(call->obj, m->nativeCounterpart());
    EXPECT_EQ(call->type, m->resultType);
    if (k.passesClass) {
      ASSERT_NE(call->r, nullptr);
      // A static native method has no receiver, so the first argument is a type node for the
      // declaring class.
      EXPECT_EQ(call->r->mode, nd_type);
      EXPECT_EQ(call->r->type, c);
    }
  }
  // Without the option only the counterparts are made.
  f.cls("p/C").method("g", "()V", 0x101);
  JClass* plain = f.get("p/C");
  ExtraPass::checkClass(plain);
  EXPECT_EQ(f.method("p/C", "g", "()V")->valueNode(), nullptr);
  // The counterpart is linked in front of g, so it is the first method of the class.
  EXPECT_TRUE(isExactly<JSyntheticMethod>(plain->firstMethod()));
}

TEST(ExtraPassRun, StringConstantsOfStaticFieldsGetTheirIndex) {
  ModelFixture f;
  f.cls("p/S").field("a", "Ljava/lang/String;", 0x18).field("b", "Ljava/lang/String;", 0x18);
  JClass* c = f.get("p/S");
  JClassObj* table = c->classObject();
  // A literal's index is its place in the order of adding: "first" gets 0 and "second" gets 1. The
  // fields below use them crosswise, so an index taken from field order would fail the test.
  table->addLiteral(passName("first"));
  table->addLiteral(passName("second"));
  JType* string = f.get("java/lang/String")->pointerTypeRef;
  // Builds the node a field initializer would hold: a value node of String type whose number is
  // identified by the text.
  auto constant = [&](const char* text) {
    IRNodeLeaf* v = ObjectModelAttrs::newNode(nd_value);
    v->type = string;
    v->val = pcK::numberFactory()->namedNumber(passName(text));
    return v;
  };
  auto* a = static_cast<JStaticField*>(f.field("p/S", "a", "Ljava/lang/String;"));
  auto* b = static_cast<JStaticField*>(f.field("p/S", "b", "Ljava/lang/String;"));
  a->setValueNode(constant("second"));
  b->setValueNode(constant("first"));
  ExtraPass::run(c);
  EXPECT_EQ(a->stringIndex(), 1);
  EXPECT_EQ(b->stringIndex(), 0);
  // Once the index is stored in the field, the value node is removed.
  EXPECT_EQ(a->valueNode(), nullptr);
}

// The only difference from a class that passes is that flag bit 2 is not set on its method m.
TEST(ExtraPassRun, OrdinaryClassesNeedBodylessMethods) {
  ModelFixture f;
  f.cls("p/M").method("m", "()V", 0x1);
  JClass* c = f.get("p/M");
  EXPECT_EQ(failureOf([&] { ExtraPass::run(c); }), "assert at src/fe/ExtraPass:330");
}

TEST(ExtraPassRun, SignatureFormsFollowTheOverriddenMethod) {
  ModelFixture f;
  f.cls("p/I").access(0x601);
  f.cls("p/A").method("m", "(Lp/I;)Lp/I;", 0x1);
  f.cls("p/B").extends("p/A").method("m", "(Lp/I;)Lp/I;", 0x1);
  JClass* iface = f.get("p/I");
  JMethod* am = f.method("p/A", "m", "(Lp/I;)Lp/I;");
  JMethod* bm = f.method("p/B", "m", "(Lp/I;)Lp/I;");
  // Form 1 types interface parameters and results by classRefType, form 0 by pointerTypeRef. One
  // call changes both the parameter and the result.
  am->setSignatureForm(1, nullptr, nullptr);
  EXPECT_EQ(am->declaredParamType(0), iface->classRefType);
  EXPECT_EQ(am->resultType, iface->classRefType);
  // The first argument is the overridden method and supplies the form. The second is the
  // overriding method, whose types are rewritten to match.
  ExtraPass::propagateSignatureForm(am, bm);
  EXPECT_TRUE(bm->sigFormIs1());
  EXPECT_EQ(bm->declaredParamType(0), iface->classRefType);
  // The other way round the overriding method returns to reference types.
  am->setSignatureForm(0, nullptr, nullptr);
  EXPECT_EQ(am->declaredParamType(0), iface->pointerTypeRef);
  ExtraPass::propagateSignatureForm(am, bm);
  // The overriding method ends in form 2 and not in form 0, although its types are the same
  // pointer types that form 0 gives. Code that tests only for form 0 would miss it.
  EXPECT_TRUE(bm->sigFormIs2());
  EXPECT_EQ(bm->declaredParamType(0), iface->pointerTypeRef);
  EXPECT_EQ(bm->resultType, iface->pointerTypeRef);
}

TEST(ExtraPassRun, ElementClassesOfSignaturesAreRecorded) {
  ModelFixture f;
  f.cls("p/O");
  f.cls("p/E");
  JClass* owner = f.get("p/O");
  JClass* e = f.get("p/E");
  JArrayType* array = pcO::arrayTypeOf(e->pointerTypeRef, 2);
  EXPECT_EQ(owner->findRef(e), nullptr);
  // The pass looks through both array dimensions and records the innermost class p/E. The null
  // check before this call shows that the reference was not there already.
  ExtraPass::checkArrayElementClass(owner, array->ptr);
  ASSERT_NE(owner->findRef(e), nullptr);
  EXPECT_EQ(owner->findRef(e)->kind, 0u);
  // Primitive arrays and the owner itself record nothing.
  size_t before = owner->refList->size();
  ExtraPass::checkArrayElementClass(owner, pcO::arrayTypeOf(pcK::intType(), 1)->ptr);
  ExtraPass::checkArrayElementClass(owner, owner->pointerTypeRef);
  EXPECT_EQ(owner->refList->size(), before);
}

}  // namespace
}  // namespace qjit::fe
