/*
 * Exercises the IR's type and object layer: how array, pointer, class-reference and procedure
 * types are built and named, and how IR objects keep bits, flags, attachments and names. The
 * shared fixture sets up pcK's global tables for each test and fills them with hand-made classes,
 * each a module object, a class type and a pointer type under one number. Types that know a class
 * by number find it through the lookup hook. Expected failures are compared by message, so a call
 * stopped by a different check also fails the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/pcK.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

using testing::failureOf;

// A class type with its pointer type, as the object model makes them.
class TestClass final : public JClassBase {
 public:
  IRType* pointerType() const override { return pointer; }
  JPointerType* pointer = nullptr;
};

// Class lookup over the object table: the module object's type is the class.
class TableLookup final : public ClassLookupHook {
 public:
  // The index works because addClass pushes one pointer type for each number it takes, starting
  // from an empty table. An unknown number makes at() throw, and a negative one turns into a huge
  // index through the cast.
  IRType* classByNumber(int32_t n) override { return pointers.at(static_cast<size_t>(n)); }
  std::vector<IRType*> pointers;
};

class IrFixture : public ::testing::Test {
 protected:
  IrFixture() {
    // The members are constructed before this body runs, so a request is already open when the
    // standard types and the object table are made.
    pcK::init();
    pcK::initStdTypes();
    pcK::resetObjectTable(100);
    pcK::setNameHooks(&lookup_);
  }
  ~IrFixture() override {
    pcK::clearExts();
    pcK::dropObjectTable();
    // The hook points at a member of this fixture, so it would dangle in the next test if it
    // stayed set.
    pcK::setNameHooks(nullptr);
  }

  // A class: module object named `name` at the next number, its class type
  // and the pointer type whose object carries the module object's name.
  TestClass* addClass(std::string_view name) {
    RequestArena& arena = RequestArena::current();
    // The count doubles as the next free number: with two classes present, the new one becomes
    // number 2.
    int32_t n = pcK::objectCount();
    auto* module = arena.make<JPlainObject>();
    pcK::initObject(*module, ob_module, n);
    module->setNameRecord(pcNames::newPlainClassName(NameTable::intern(name)));
    pcK::setObjectAt(n, module);
    pcK::setObjectCount(n + 1);
    auto* cls = arena.make<TestClass>();
    cls->form = ty_record;
    cls->number = n;
    cls->pointer = pcK::newPointerType(cls, n);
    auto* pointerObject = arena.make<JPlainObject>();
    pcK::initObject(*pointerObject, ob_type, n);
    // Both objects share one name record, so a name asked of the pointer type's object is the
    // class name, as in "p/C[][]" for arrays.
    pointerObject->setNameRecord(module->nameRecord());
    pointerObject->type = cls->pointer;
    cls->pointer->obj = pointerObject;
    lookup_.pointers.push_back(cls->pointer);
    return cls;
  }

  // The object isn't entered in the object table or in a class; the owner number is its one tie to
  // a class. Tests that never ask for the qualified name can therefore pass 0 without making a
  // class.
  JPlainObject* addMethod(int32_t owner, std::string_view name, std::string_view descriptor,
                          int8_t mode = ob_xproc) {
    auto* m = RequestArena::current().make<JPlainObject>();
    pcK::initObject(*m, mode, owner);
    m->makeName(NameTable::intern(name), NameTable::intern(descriptor));
    return m;
  }

  // Declared first, so destroyed last: the request outlives the lookup and the destructor body,
  // which still touch arena objects.
  testing::RequestScope request_;
  TableLookup lookup_;
};

using IrTypes = IrFixture;
using IrObjects = IrFixture;

TEST_F(IrTypes, ArrayTypesAreCanonicalPerElementAndDimension) {
  JPrimitiveType* i = pcK::intType();
  JArrayType* one = pcK::makeArrayType(i, 1);
  // Dimensions add up instead of nesting: int[] with 2 more gives dims 3 and the element int, not
  // a two-dimensional array whose element is int[].
  JArrayType* three = pcK::makeArrayType(one, 2);
  EXPECT_EQ(three->dims, 3);
  EXPECT_EQ(three->elem, i);
  EXPECT_EQ(pcK::makeArrayType(i, 1), one);
  EXPECT_EQ(pcK::makeArrayType(i, 3), three);
  EXPECT_EQ(three->componentType()->name().view(), "int[][]");
  EXPECT_EQ(three->name().view(), "int[][][]");
  EXPECT_EQ(one->base(), i);

  TestClass* c = addClass("p/C");
  // The larger type is made first on purpose. Asking for one dimension afterwards must return the
  // node that serves as its component type, and must leave the two-dimensional type in the class's
  // arrayCache.
  JArrayType* two = pcK::makeArrayType(c, 2);
  JArrayType* single = pcK::makeArrayType(c, 1);
  EXPECT_EQ(two->componentType(), single);
  EXPECT_EQ(c->arrayCache, two);
  // The base of a class array is the class's pointer type, while the base of an int array above is
  // int itself.
  EXPECT_EQ(single->base(), c->pointer);
  EXPECT_EQ(two->name().view(), "p/C[][]");
  EXPECT_EQ(pcK::makeArrayType(pcK::voidType(), 1)->name().view(), "void[]");
}

TEST_F(IrTypes, PreconditionsAndAbstractOperationsFailAtTheirLines) {
  const StdTypes& t = pcK::stdTypes();
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  JPointerType* p = pcK::newPointerType(pcK::intType(), -1);
  JProcType* proc = pcK::newProcType(addMethod(0, "m", "()V"));
  JModuleType* module = pcK::newModuleType(3);
  // The lambdas capture by reference and run in the loop below, while p, proc and module are still
  // alive. The last row is a control: asking whether the base of a pointer to a procedure type is
  // a class is allowed, so failureOf gives "no failure".
  const Case cases[] = {
      {[&] { pcK::makeArrayType(t.prim[prim_card8], 1); }, "assert at src/fe/pcK:2063"},
      {[&] { pcK::makeArrayType(t.prim[prim_ZZ], 1); }, "assert at src/fe/pcK:2063"},
      {[&] { pcK::makeArrayType(pcK::intType(), 0); }, "assert at src/fe/pcK:2055"},
      {[&] { pcK::makeArrayType(p, 1); }, "assert at src/fe/pcK:1691"},
      {[&] { p->isPrimitive(); }, "assert at src/fe/pcK:1691"},
      {[&] { proc->isPrimitive(); }, "assert at src/fe/pcK:1691"},
      {[&] { module->isPrimitive(); }, "assert at src/fe/pcK:1691"},
      {[&] { proc->name(); }, "assert at src/fe/pcK:1686"},
      {[&] { p->arrayType(); }, "assert at src/fe/pcK:1708"},
      {[&] { p->setArrayType(nullptr); }, "assert at src/fe/pcK:1715"},
      {[&] { pcK::intType()->base(); }, "assert at src/fe/pcK:1662"},
      {[&] { t.nullType->pointerType(); }, "assert at src/fe/pcK:1978"},
      {[&] { pcK::newPointerType(proc, -1)->baseType()->isClass(); }, "no failure"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.call), c.message);
  // Arrays and classes answer the question with false, whereas pointer, procedure and module types
  // refuse it with a failure.
  EXPECT_FALSE(pcK::makeArrayType(pcK::intType(), 1)->isPrimitive());
  EXPECT_FALSE(addClass("q/D")->isPrimitive());
}

TEST_F(IrTypes, NamesOfEveryTypeKind) {
  TestClass* c = addClass("java/lang/Object");
  EXPECT_EQ(pcK::newPointerType(pcK::intType(), -1)->name().view(), "int*");
  // The argument doesn't show in the name: 4 and 9 print the same text.
  EXPECT_EQ(pcK::newFixedArrayOfStd(4)->name().view(), "{raw: i}");
  EXPECT_EQ(pcK::newFixedArrayOfStd(9)->name().view(), "{raw: i}");
  // The length is set on the finished type, and the name takes it from there.
  JFixedArrayType* fixed = pcK::newFixedArrayType(pcK::longType(), -1);
  fixed->length = 3;
  EXPECT_EQ(fixed->name().view(), "long[3]");
  // The type is given just the number, so its name depends on finding the class through that
  // number.
  EXPECT_EQ(pcK::newClassRefType(c->number)->name().view(), "java/lang/Object{i}");
  EXPECT_EQ(pcK::stdTypes().nullType->name().view(), "{null}");
  EXPECT_EQ(c->name().view(), "java/lang/Object");
  for (int i = 0; i < kPrimitiveCount; ++i) {
    EXPECT_EQ(pcK::stdTypes().prim[i]->name().view(), kPrimitiveNames[i]);
    EXPECT_EQ(pcK::stdTypes().prim[i]->form, kPrimitiveForms[i]);
  }
  EXPECT_EQ(pcK::newClassRefType(0)->form, ty_longlongint);
  EXPECT_EQ(pcK::newFixedArrayOfStd(1)->number, INT32_MIN);
}

TEST_F(IrObjects, EpochKeepsSurvivingBitsAndDropsAttachments) {
  JPlainObject* m = addMethod(0, "m", "()V");
  IRExtCell cell;
  m->setExt(&cell);
  m->setBit(27);
  m->setBit(3);
  m->setBit(31);
  for (int f : {9, 10, 12}) m->setFlag(f);
  EXPECT_EQ(pcK::registryCount(), 1);
  pcK::newEpoch();
  EXPECT_EQ(m->ext(), nullptr);
  // A new epoch keeps some positions and drops others: of bits 3, 27 and 31 it drops 27, and of
  // flags 9, 10 and 12 it drops 10.
  EXPECT_EQ(m->bits(), (1u << 3) | (1u << 31));
  EXPECT_EQ(m->flags(), (1u << 9) | (1u << 12));

  // setBit on an object of an old epoch resets it first.
  m->setBit(28);
  // Nothing reads the object between the new epoch and setBit(2), so setBit itself has to do the
  // reset. Bit 28 must be gone, and bits 3 and 31 must survive beside the new bit 2.
  pcK::newEpoch();
  m->setBit(2);
  EXPECT_EQ(m->bits(), (1u << 3) | (1u << 31) | (1u << 2));
  m->clearFlag(9);
  EXPECT_EQ(m->flags(), 1u << 12);
}

TEST_F(IrObjects, RegistryDoublesAndClearsEveryAttachment) {
  std::vector<JPlainObject*> objects;
  IRExtCell cell;
  // The capacity is read rather than assumed, because the test needs one attachment more than
  // fits. A capacity of 3000 takes 3001 attachments and must end at 6000.
  int32_t start = pcK::registryCapacity();
  EXPECT_GE(start, 3000);
  for (int i = 0; i < start + 1; ++i) {
    JPlainObject* o = addMethod(0, "f", "I", ob_field);
    o->setExt(&cell);
    objects.push_back(o);
  }
  EXPECT_EQ(pcK::registryCapacity(), 2 * start);
  JPointerType* typed = pcK::newPointerType(pcK::intType(), -1);
  // Setting the field alone doesn't register a type's attachment, so registerExt follows; for
  // objects, setExt does both.
  typed->ext = &cell;
  pcK::registerExt(typed);
  pcK::clearExts();
  EXPECT_EQ(pcK::registryCount(), 0);
  EXPECT_EQ(typed->ext, nullptr);
  // Reads the field rather than ext(), so the check shows what clearExts wrote and not what the
  // accessor makes of it.
  for (JPlainObject* o : objects) ASSERT_EQ(o->extRef, nullptr);
}

TEST_F(IrObjects, NamesValuesAndQualifiedNames) {
  addClass("p/A");
  JPlainObject* m = addMethod(0, "run", "(I)V");
  // The first argument puts the class in front, the second appends the descriptor.
  EXPECT_EQ(m->qualifiedName(false, false).view(), "run");
  EXPECT_EQ(m->qualifiedName(true, false).view(), "p/A.run");
  EXPECT_EQ(m->qualifiedName(true, true).view(), "p/A.run(I)V");
  EXPECT_EQ(m->qualifiedName(false, true).view(), "run(I)V");
  m->setBit(5);  // asks for the descriptor
  EXPECT_EQ(m->qualifiedName(false, false).view(), "run(I)V");
  JPlainObject* field = addMethod(0, "x", "I", ob_field);
  // A field's descriptor is left out even when it is asked for.
  EXPECT_EQ(field->qualifiedName(true, true).view(), "p/A.x");
  JPlainObject* longName = addMethod(0, std::string(5000, 'n'), "()V");
  // The limit of 4096 covers the whole text, so the 5000-letter name is cut to the same length
  // with or without class and descriptor.
  EXPECT_EQ(longName->qualifiedName(false, false).length(), 4096);
  EXPECT_EQ(longName->qualifiedName(true, true).length(), 4096);

  // The interface placeholder "IFakeObject" names its class.
  auto* fake = RequestArena::current().make<JPlainObject>();
  pcK::initObject(*fake, ob_type, 0);
  fake->makeGeneratedName(NameTable::wellKnown().fakeObject);
  fake->type = pcK::newClassRefType(0);
  EXPECT_EQ(fake->qualifiedName(false, false).view(), "p/A");
  // Owner and placeholder both resolve to class 0, hence the doubled name.
  EXPECT_EQ(fake->qualifiedName(true, false).view(), "p/A.p/A");

  IRObject* module = pcK::objectAt(0);
  EXPECT_EQ(failureOf([&] { module->valueNode(); }), "assert at src/fe/pcK:2281");
  EXPECT_EQ(failureOf([&] { module->setValueNode(nullptr); }), "assert at src/fe/pcK:2287");
  // Made without a name record, which hashCode needs, as the next check shows by comparing both
  // hashes.
  JPlainObject unnamed;
  EXPECT_EQ(failureOf([&] { unnamed.hashCode(); }), "assert at src/fe/pcK:3255");
  EXPECT_EQ(m->hashCode(), m->nameRecord()->hashCode());
  EXPECT_TRUE(m->nameEquals(NameTable::intern("run")));
  EXPECT_TRUE(m->descriptorEquals(NameTable::intern("(I)V")));
  m->makeProcType();
  EXPECT_EQ(m->type->form, ty_proctype);
  EXPECT_EQ(m->type->number, 0);
  EXPECT_TRUE(m->pos.isNone());
}

TEST_F(IrObjects, FinalizeMethodIsRecognisedByModeNameAndDescriptor) {
  addClass("p/A");
  EXPECT_TRUE(pcK::isFinalizeMethod(addMethod(0, "finalize", "()V")));
  EXPECT_FALSE(pcK::isFinalizeMethod(addMethod(0, "finalize", "(I)V")));
  // Name and descriptor match here, so the mode alone rules the method out.
  EXPECT_FALSE(pcK::isFinalizeMethod(addMethod(0, "finalize", "()V", ob_proc)));
  EXPECT_FALSE(pcK::isFinalizeMethod(addMethod(0, "finalize", "", ob_field)));
}

}  // namespace
}  // namespace qjit::fe
