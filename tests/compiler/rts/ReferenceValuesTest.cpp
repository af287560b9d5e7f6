// The reference values over the object model: one reference per compiler
// object and class, shared by the designations of one type; the call-kind
// precedence; dispatch offsets from the class descriptor's declared layout;
// array type equality and hashes; and the texts of their failures.
#include <gtest/gtest.h>

#include <string>

#include "compiler/fe/IRType.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/Intrinsic.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSConstants.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::rts {
namespace {

using fe::JArrayType;
using fe::JClass;
using fe::JMethod;
using testing::failureOf;
using testing::ModelFixture;

// Takes SymbolRef, MethodRef and TypeRef objects from RTSConstants, which serves them from
// whichever ReferenceCache is installed. Each test builds its classes in a ModelFixture, installs
// a local cache, asks for references and checks what they derive from the flags, slots or types of
// the objects they wrap. Several queries read the model afresh, so tests change a flag or state
// bit after taking a reference and expect a new answer. The installed cache is shared state
// pointing at a local, so each test clears it at its end.
TEST(ReferenceCache, OneReferencePerObjectAndClass) {
  ModelFixture f;
  f.cls("p/A").method("run", "()V").field("count", "I");
  JClass* a = f.get("p/A");
  JMethod* run = f.method("p/A", "run", "()V");
  fe::IRObject* count = f.field("p/A", "count", "I");

  // With no cache installed a request is refused. This relies on earlier tests having cleared
  // theirs.
  EXPECT_NE(failureOf([&] { RTSConstants::symbolRefOf(run); }), "no failure");
  ReferenceCache first;
  // setCurrent returns the cache just installed, not the previous one; the call with null at the
  // end of this test returns null although a cache was in place.
  EXPECT_EQ(RTSConstants::setCurrent(&first), &first);
  SymbolRef* symbol = RTSConstants::symbolRefOf(count);
  EXPECT_EQ(RTSConstants::symbolRefOf(count), symbol);
  EXPECT_EQ(symbol->toString(), "symbol count");
  MethodRef* method = RTSConstants::methodRefOf(run);
  EXPECT_EQ(RTSConstants::methodRefOf(run), method);
  EXPECT_EQ(method->toString(), "method run");
  // The owner's reference is the class's type reference of this class.
  TypeRef* type = RTSConstants::typeRefOf(a);
  EXPECT_EQ(method->owner(), type);
  EXPECT_EQ(type->toString(), "type p/A");
  // A designation of the class through its pointer type shares it.
  EXPECT_EQ(RTSConstants::typeRefOf(a->pointerTypeRef), type);
  // The same object asked as another kind of reference: a cast failure.
  EXPECT_NE(failureOf([&] { RTSConstants::symbolRefOf(run); }), "no failure");
  // The three are the symbol of count, the method run and the type p/A. Neither the pointer type
  // nor the refused request for run added an entry.
  EXPECT_EQ(first.size(), 3u);

  ReferenceCache second;
  RTSConstants::setCurrent(&second);
  // The first cache is still alive, so its references keep their addresses and a different pointer
  // really means a new object.
  EXPECT_NE(RTSConstants::symbolRefOf(count), symbol);
  EXPECT_NE(RTSConstants::methodRefOf(run), method);
  EXPECT_EQ(RTSConstants::setCurrent(nullptr), nullptr);
}

TEST(MethodRef, CallKindPrecedence) {
  ModelFixture f;
  f.cls("p/A").method("m", "()V");
  JMethod* m = f.method("p/A", "m", "()V");
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  MethodRef* ref = RTSConstants::methodRefOf(m);
  using be386::CallKind;

  // The registry's classification gives the codes: a marked dialect
  // intrinsic has an intrinsic-call code, Math.sin one with a body, and the
  // plain method neither.
  const std::string uint32 = "com/corvantis/qx/lang/UInt32";
  f.cls(uint32).method("__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I", 0x9);
  f.cls("java/lang/Math").method("sin", "(D)D", 0x9);
  // The class mark here and the method bit 0x20 below are both in place before the classification
  // is asked for. Math.sin gets neither and is still found by classifyIntrinsic.
  f.get(uint32)->trusted = true;
  JMethod* call = f.method(uint32, "__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I");
  JMethod* body = f.method("java/lang/Math", "sin", "(D)D");
  call->flags |= 0x20u;
  // Asserted rather than expected, because the rows for call and body mean nothing if the methods
  // do not have these codes.
  ASSERT_EQ(known::KnownNames::classifyMethod(call), 36);
  ASSERT_EQ(known::KnownNames::classifyIntrinsic(body), 86);
  struct Row {
    // Bits added to the method's own flags for the length of one row.
    uint32_t flags;
    JMethod* method;
    CallKind expected;
  };
  const Row rows[] = {
      {0, m, CallKind::NORMAL},
      {1u << 6, m, CallKind::INDIRECT_CALL},
      {1u << 7, m, CallKind::INDIRECT_CALL_TO_MANAGED},
      {1u << 8, m, CallKind::CALL_TO_MANAGED},
      {1u << 14, m, CallKind::UNCHECKED_CALL},
      {1u << 15, m, CallKind::UNCHECKED_NEW},
      {0, call, CallKind::INTRINSIC_CALL},
      {0, body, CallKind::INTRINSIC_WITH_BODY_CALL},
      // The flags come before the codes, and the lower flag first.
      {1u << 6, call, CallKind::INDIRECT_CALL},
      {1u << 8, body, CallKind::CALL_TO_MANAGED},
      {(1u << 7) | (1u << 15), m, CallKind::INDIRECT_CALL_TO_MANAGED},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    // The rows share three methods, so each must put the flags back. Bit 6 left over from the
    // second row would win over the higher bits in the later rows for m.
    uint32_t saved = r.method->flags;
    r.method->flags = saved | r.flags;
    // The cache hands out the same reference for every row of one method, so the differing answers
    // show that the kind is worked out at each query and not stored.
    EXPECT_EQ(RTSConstants::methodRefOf(r.method)->callKind(), r.expected) << "row " << i;
    r.method->flags = saved;
  }
  uint32_t saved = m->flags;
  // A special owner class makes every call NORMAL.
  f.get("p/A")->setStateBit(19);
  // Bit 6 alone gave INDIRECT_CALL in the table above; here it gives NORMAL, so the owner is
  // looked at before the flags.
  m->flags = saved | (1u << 6);
  EXPECT_EQ(ref->callKind(), CallKind::NORMAL);
  // Kind 3 goes with a special class; an ordinary one gives 1, as the array test below shows.
  EXPECT_EQ(ref->targetClassKind(), 3);
  m->flags = saved;
  EXPECT_EQ(ref->callKind(), CallKind::NORMAL);

  EXPECT_EQ(failureOf([&] { ref->unsupportedQuery(); }), "assert at baseline/AbstractBaseline:561");
  EXPECT_EQ(failureOf([&] { ref->asClassAttrView(); }), "should not call this");
  RTSConstants::setCurrent(nullptr);
}

// The intrinsic of a method of call kind INTRINSIC_CALL and its record's
// literal-argument count, which the prepass reads through the back end's
// method descriptor: the unsigned division takes its operands from the
// stack, the reflective field read takes its class and field names as
// literals.
TEST(MethodRef, IntrinsicOfAnIntrinsicCall) {
  ModelFixture f;
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  const std::string uint32 = "com/corvantis/qx/lang/UInt32";
  const std::string fields = "com/corvantis/qx/internal/FieldAccessIntrinsics";
  const char* getBoolean = "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)Z";
  f.cls(uint32).method("__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I", 0x9);
  f.cls(fields).method("getBoolean", getBoolean, 0x9);
  f.cls("p/A").method("m", "()V");
  f.get(uint32)->trusted = true;
  f.get(fields)->trusted = true;
  JMethod* div = f.method(uint32, "__qx__div__Lcom_corvantis_qx_lang_UInt32_2", "(II)I");
  JMethod* read = f.method(fields, "getBoolean", getBoolean);
  // The same two marks as in the call-kind test, set on the class and on the method before any
  // reference is asked for its kind.
  div->flags |= 0x20u;
  read->flags |= 0x20u;
  struct Row {
    JMethod* method;
    be386::Intrinsic expected;
    // Not the parameter count: the division has two parameters and no literals, while the field
    // read has three and counts just its two strings, not the object.
    int32_t literals;
  };
  const Row rows[] = {
      {div, be386::Intrinsic::UInt32_div, 0},
      {read, be386::Intrinsic::FieldAccess_getBoolean, 2},
  };
  for (const Row& r : rows) {
    MethodRef* ref = RTSConstants::methodRefOf(r.method);
    // The kind is asserted first because intrinsic() fails on a method of another kind, as the
    // plain method below does.
    ASSERT_EQ(ref->callKind(), be386::CallKind::INTRINSIC_CALL) << r.method->nameString().str();
    EXPECT_EQ(ref->intrinsic(), r.expected) << r.method->nameString().str();
    EXPECT_EQ(known::Intrinsics::literalArgCount(ref->intrinsic()), r.literals);
  }
  // A method without a method code is no intrinsic call.
  MethodRef* plain = RTSConstants::methodRefOf(f.method("p/A", "m", "()V"));
  EXPECT_EQ(failureOf([&] { plain->intrinsic(); }), "assert");
  RTSConstants::setCurrent(nullptr);
}

TEST(MethodRef, DispatchOffsets) {
  ModelFixture f;
  // Access 0x601 makes p/I a public abstract interface, and 0x401 makes its methods public and
  // abstract. Four of them are declared so that one reaches slot 3, the slot hashCode has in its
  // class.
  f.cls("p/I")
      .access(0x601)
      .method("a", "()V", 0x401)
      .method("b", "()V", 0x401)
      .method("c", "()V", 0x401)
      .method("d", "()V", 0x401);
  JClass* object = f.numbered("java/lang/Object");
  JClass* iface = f.numbered("p/I");
  ASSERT_TRUE(iface->isInterface());
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  (void)object;
  MethodRef* hashCode = RTSConstants::methodRefOf(f.method("java/lang/Object", "hashCode", "()I"));
  // At 8 bytes a slot, slot 3 accounts for 24 of the 328, which leaves 304 for the head.
  EXPECT_EQ(hashCode->vtableOffset(), 328);  // slot 3 after the descriptor's head
  for (const char* name : {"a", "b", "c", "d"}) {
    auto* m = static_cast<fe::JVirtualMethod*>(f.method("p/I", name, "()V"));
    // Asserted before slot() is read, so that the expected offset rests on a slot that was really
    // assigned.
    ASSERT_TRUE(m->hasSlot()) << name;
    EXPECT_EQ(RTSConstants::methodRefOf(m)->vtableOffset(), 8 * m->slot()) << name;
  }
  auto* d = static_cast<fe::JVirtualMethod*>(f.method("p/I", "d", "()V"));
  ASSERT_EQ(d->slot(), 3);
  // 8 * 3 = 24: an interface method's offset is counted from slot 0 with no head added, whereas
  // slot 3 of a class gave 328.
  EXPECT_EQ(RTSConstants::methodRefOf(d)->vtableOffset(), 24);
  // A constructor is not dispatched through a table, so asking for its offset is a failure and not
  // some default number.
  MethodRef* init = RTSConstants::methodRefOf(f.method("java/lang/Object", "<init>", "()V"));
  EXPECT_NE(failureOf([&] { init->vtableOffset(); }), "no failure");
  RTSConstants::setCurrent(nullptr);
}

TEST(TypeRef, ArrayRecordsOfOneTypeAreEqualAndHashAlike) {
  ModelFixture f;
  f.cls("p/A");
  JClass* a = f.get("p/A");
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  // The two records have the same content but are separate objects, and the cache keeps one
  // reference per object.
  JArrayType first;
  first.elem = fe::pcK::intType();
  first.dims = 2;
  JArrayType second;
  second.elem = fe::pcK::intType();
  second.dims = 2;
  JArrayType flat;
  flat.elem = fe::pcK::intType();
  flat.dims = 1;
  TypeRef* x = RTSConstants::typeRefOf(&first);
  TypeRef* y = RTSConstants::typeRefOf(&second);
  // If both requests gave one reference, the equality checks below would pass by identity and
  // prove nothing about the contents.
  ASSERT_NE(x, y);
  EXPECT_TRUE(x->equals(y));
  EXPECT_TRUE(y->equals(x));
  EXPECT_EQ(x->hashCode(), y->hashCode());
  EXPECT_FALSE(x->equals(RTSConstants::typeRefOf(&flat)));
  EXPECT_FALSE(x->equals(nullptr));
  // A reference of another kind compares unequal; it does not raise the cast failure that asking
  // the cache for the wrong kind does.
  EXPECT_FALSE(x->equals(RTSConstants::symbolRefOf(f.method("p/A", "<init>", "()V"))));
  // The form is narrowed to a signed byte first, so a value above 127 would enter the hash as a
  // negative number.
  int32_t intHash = static_cast<int8_t>(fe::pcK::intType()->form);
  // The element's hash times 31 plus the dimensions: an element hash of 10 with 2 dimensions would
  // give 312. It uses nothing specific to one record, so equal types hash alike.
  EXPECT_EQ(x->hashCode(), intHash * 31 + 2);
  EXPECT_EQ(x->dimensions(), 2);
  EXPECT_EQ(x->elementType(), RTSConstants::typeRefOf(fe::pcK::intType()));

  TypeRef* cls = RTSConstants::typeRefOf(a);
  // The product is taken in unsigned arithmetic, where a large class number wraps; overflow in
  // signed arithmetic would be undefined.
  EXPECT_EQ(cls->hashCode(), static_cast<int32_t>(static_cast<uint32_t>(a->number) * 31u));
  // A class has neither dimensions nor an element type, and both questions are refused, not
  // answered with zero or null.
  EXPECT_NE(failureOf([&] { cls->dimensions(); }), "no failure");
  EXPECT_NE(failureOf([&] { cls->elementType(); }), "no failure");

  // An array of a special class is special.
  EXPECT_FALSE(cls->isSpecial());
  JArrayType ofA;
  ofA.elem = a;
  ofA.dims = 1;
  TypeRef* arrayOfA = RTSConstants::typeRefOf(&ofA);
  EXPECT_FALSE(arrayOfA->isSpecial());
  EXPECT_EQ(arrayOfA->targetClassKind(), 1);
  // The bit is set on the element class after the array's reference was made and queried, so the
  // answers below must come from the element at the time of asking.
  a->setStateBit(24);
  EXPECT_TRUE(arrayOfA->isSpecial());
  EXPECT_EQ(arrayOfA->targetClassKind(), 3);
  // The int array has no class behind it, so marking p/A leaves it alone.
  EXPECT_FALSE(x->isSpecial());
  RTSConstants::setCurrent(nullptr);
}

TEST(MethodRef, QueriesReadTheWrappedMethod) {
  ModelFixture f;
  // The access bits give each method the property it is asked about: 0x8 static for s, 0x20
  // synchronized for v, 0x100 native for n, 0x80 varargs for va and 0x800 strict for fp. The class
  // carries 0x400, abstract.
  f.cls("p/B")
      .access(0x421)
      .method("s", "(IJ)D", 0x9)
      .method("v", "(Ljava/lang/String;)V", 0x21)
      .method("n", "()I", 0x101)
      .method("va", "([I)V", 0x81)
      .method("fp", "()F", 0x801);
  JClass* b = f.numbered("p/B");
  RTSConstants::setCurrent(nullptr);
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  MethodRef* s = RTSConstants::methodRefOf(f.method("p/B", "s", "(IJ)D"));
  MethodRef* v = RTSConstants::methodRefOf(f.method("p/B", "v", "(Ljava/lang/String;)V"));
  MethodRef* n = RTSConstants::methodRefOf(f.method("p/B", "n", "()I"));
  MethodRef* va = RTSConstants::methodRefOf(f.method("p/B", "va", "([I)V"));
  MethodRef* fp = RTSConstants::methodRefOf(f.method("p/B", "fp", "()F"));
  using be386::TypeKind;

  // Pointer equality is enough here, since both sides come from the same installed cache.
  EXPECT_EQ(s->resultType(), RTSConstants::primitiveTypeRef(TypeKind::DOUBLE));
  // Counts parameters, not stack slots: the long counts once. A static method has no receiver to
  // add.
  EXPECT_EQ(s->parameterCount(), 2);
  EXPECT_EQ(s->parameterType(0), RTSConstants::primitiveTypeRef(TypeKind::INT));
  EXPECT_EQ(s->parameterType(1), RTSConstants::primitiveTypeRef(TypeKind::LONG));
  // Valid indexes are 0 and 1; the first one past the end is refused.
  EXPECT_NE(failureOf([&] { s->parameterType(2); }), "no failure");
  // A virtual method's parameter 0 is its receiver's class.
  EXPECT_EQ(v->parameterCount(), 2);
  // The receiver takes index 0, so the declared String is the second of the two parameters.
  EXPECT_EQ(v->parameterType(0), RTSConstants::typeRefOf(b));
  EXPECT_TRUE(s->isStatic());
  EXPECT_FALSE(v->isStatic());
  EXPECT_TRUE(v->isSynchronized());
  EXPECT_FALSE(s->isSynchronized());
  EXPECT_TRUE(n->isNative());
  EXPECT_TRUE(fp->isStrict());
  EXPECT_FALSE(n->isStrict());
  EXPECT_EQ(s->callTargetKind(), be386::CallTargetKind::DIRECT);
  // For a static method the question itself is refused; it does not answer false.
  EXPECT_NE(failureOf([&] { s->hasVtableSlot(); }), "no failure");
  EXPECT_TRUE(v->hasVtableSlot());

  // Varargs count as plain only outside MANAGED and RTCALL.
  struct Row {
    be386::CallingConvention convention;
    bool plain;
  };
  const Row rows[] = {{be386::CallingConvention::MANAGED, false},
                      {be386::CallingConvention::RTCALL, false},
                      {be386::CallingConvention::C, true},
                      {be386::CallingConvention::GCAWARE, true}};
  for (const Row& r : rows) {
    // Written straight into the wrapped method, which the reference reads again at each query, so
    // one reference serves all the rows.
    va->method()->callConv = static_cast<int8_t>(r.convention);
    EXPECT_EQ(va->callingConvention(), r.convention);
    EXPECT_EQ(va->isPlainVarargs(), r.plain) << be386::nameOf(r.convention);
    // s was declared without the varargs bit, and the loop does not touch its convention.
    EXPECT_FALSE(s->isPlainVarargs());
  }
  // 9 is not accepted as a calling convention, so the query fails and does not pass the raw number
  // on.
  va->method()->callConv = 9;
  EXPECT_NE(failureOf([&] { va->callingConvention(); }), "no failure");

  TypeRef* bType = RTSConstants::typeRefOf(b);
  EXPECT_TRUE(bType->isAbstract());
  EXPECT_TRUE(bType->isClassRecord());
  EXPECT_EQ(bType->classIndex(), b->indexM());
  JArrayType ints;
  ints.elem = fe::pcK::intType();
  ints.dims = 1;
  // An array simply answers false, while a primitive type, below, refuses the question.
  EXPECT_FALSE(RTSConstants::typeRefOf(&ints)->isAbstract());
  TypeRef* intType = RTSConstants::primitiveTypeRef(TypeKind::INT);
  EXPECT_NE(failureOf([&] { intType->isAbstract(); }), "no failure");
  EXPECT_NE(failureOf([&] { intType->isClassRecord(); }), "no failure");
  RTSConstants::setCurrent(nullptr);
}

TEST(RTSConstants, PrimitiveTypeReferences) {
  ModelFixture f;
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  using be386::TypeKind;
  // VOID is in the table as well: it has a type reference like the value types, which a method's
  // result type needs.
  const std::pair<TypeKind, fe::JPrimitiveType*> rows[] = {
      {TypeKind::VOID, fe::pcK::voidType()},    {TypeKind::BOOLEAN, fe::pcK::booleanType()},
      {TypeKind::BYTE, fe::pcK::byteType()},    {TypeKind::SHORT, fe::pcK::shortType()},
      {TypeKind::CHAR, fe::pcK::charType()},    {TypeKind::INT, fe::pcK::intType()},
      {TypeKind::LONG, fe::pcK::longType()},    {TypeKind::FLOAT, fe::pcK::floatType()},
      {TypeKind::DOUBLE, fe::pcK::doubleType()}};
  for (const auto& [kind, type] : rows) {
    TypeRef* ref = RTSConstants::primitiveTypeRef(kind);
    EXPECT_EQ(ref->type(), type) << be386::nameOf(kind);
    // Asking by kind and asking by type object lead to the same cached reference, so callers may
    // compare the two by pointer.
    EXPECT_EQ(ref, RTSConstants::typeRefOf(type));
  }
  // These kinds do not name one fixed type, so there is no reference to give and the text reports
  // the kind.
  for (TypeKind kind : {TypeKind::CLASS, TypeKind::INTERFACE, TypeKind::ARRAY}) {
    EXPECT_EQ(failureOf([&] { RTSConstants::primitiveTypeRef(kind); }),
              "Unexpected primitive type kind: " + std::string(be386::nameOf(kind)));
  }
  RTSConstants::setCurrent(nullptr);
}

// A catalogue number named like an entry: the entry's method is the
// compiler-interface class's method of that name, as a reference of the
// installed cache.
const char* newAt85(int32_t n) {
  // A catalogue in which 85 is the one named number; the entries without a name are what the
  // refusal at the end of the next test relies on.
  return n == 85 ? "VR_NEW" : nullptr;
}

TEST(RTSConstants, RuntimeEntryMethodIsTheInterfaceMethodsReference) {
  const std::string compilerInterface = "com/qvm/CompilerInterface";
  ModelFixture f;
  f.cls(compilerInterface).method("VR_NEW", "(J)Ljava/lang/Object;", 0x109);
  f.get(compilerInterface)->trusted = true;
  // The entry's method is looked up in this class, so it is registered before any entry is asked
  // for.
  known::KnownNames::setCompilerInterfaceClass(f.get(compilerInterface));
  // 213 is the count of numbers, 0 to 212. No cache is installed yet: creating the constants does
  // not need one, and the method references are asked for afterwards.
  auto constants = RTSConstants::create(&newAt85, 213);
  ReferenceCache cache;
  RTSConstants::setCurrent(&cache);
  MethodRef* ref = constants->runtimeEntryMethod(be386::RuntimeEntry::VR_NEW);
  EXPECT_EQ(ref->method(), f.method(compilerInterface, "VR_NEW", "(J)Ljava/lang/Object;"));
  // Asking again gives the same reference, so entries can be compared by pointer like other
  // methods.
  EXPECT_EQ(constants->runtimeEntryMethod(be386::RuntimeEntry::VR_NEW), ref);
  // No number is named VR_NEW32 here. Creation accepted that gap, and it becomes a failure when
  // the entry is requested.
  EXPECT_EQ(failureOf([&] { constants->runtimeEntryMethod(be386::RuntimeEntry::VR_NEW32); }),
            "inconsistent RTSProc enum, trying to get unknown procedure VR_NEW32 for this arch");
  RTSConstants::setCurrent(nullptr);
}

}  // namespace
}  // namespace qjit::rts
