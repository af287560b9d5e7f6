/*
 * Checks request setup, type and array references, reference iteration and stub decisions in the
 * front end. Tests build small classes through a ModelFixture, then question the static interfaces
 * of pcK, pcO and Activation, so the fixture must exist before classes or options are touched.
 * Changed options reach pcO::harmonyRt and the Activation answers through a fresh readOptions
 * call. Internal errors are caught by failureOf and compared as text that includes the source
 * position.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/OptionStore.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::ModelFixture;

using testing::failureOf;

void setEquation(u::OptionStore& options, std::string_view name, std::string_view value) {
  options.setEquation(name, NameTable::intern(value));
}

// The fixture is destroyed at the end of each pass, so the second pass shows that the standard
// types get their names again in a later request, not just in the first one of the process.
TEST(RequestSetup, StandardTypesAreNamedEveryRequest) {
  for (int request = 0; request < 2; ++request) {
    ModelFixture f;
    EXPECT_EQ(pcK::currentNumber(), 0x7FFFFFFF);
    ASSERT_NE(pcK::intType()->obj, nullptr);
    EXPECT_EQ(pcK::intType()->obj->nameString().view(), "int");
    EXPECT_EQ(pcK::charType()->obj->nameString().view(), "char");
    EXPECT_EQ(pcK::voidType()->obj, nullptr);
  }
}

// ERR is accepted without a report. The second read sees both IGNORE and harmony_rt and yields
// exactly one report, m605.
TEST(RequestSetup, OptionsAndOutputNames) {
  ModelFixture f;
  u::OptionStore& options = f.options();
  setEquation(options, "ClassAbsence", "ERR");
  pcO::readOptions();
  EXPECT_TRUE(f.reports().empty());
  EXPECT_TRUE(pcO::jitMode());
  setEquation(options, "ClassAbsence", "IGNORE");
  options.setOption("harmony_rt", true);
  pcO::readOptions();
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"m605"}));
  EXPECT_TRUE(pcO::harmonyRt());

  setEquation(options, "OUTPUTNAME", "out/app");
  setEquation(options, "exeext", "");
  EXPECT_EQ(pcO::outputFileName().view(), "out/app");
  // outputFileName picks up these options with no readOptions call in between. With gendll on, the
  // suffix comes from dllext, and a dot is put in front only when the value lacks one: ".so" and
  // "so" both give "out/app.so".
  options.setOption("gendll", true);
  setEquation(options, "dllext", ".so");
  EXPECT_EQ(pcO::outputFileName().view(), "out/app.so");
  setEquation(options, "dllext", "so");
  EXPECT_EQ(pcO::outputFileName().view(), "out/app.so");

  JClass* object =
      pcO::makeBareClassRecord(pcNames::newMangledClassName(NameTable::intern("java/lang/Object")));
  // An object file name needs a prefix: with a null Name the call asserts. With "P" the result is
  // the prefix, a slash, the package path, then a tilde before the simple name.
  pcO::setOutputPrefix(Name());
  EXPECT_EQ(failureOf([&] { pcO::objectFileNameOf(object); }), "assert at src/fe/pcO:8780");
  pcO::setOutputPrefix(NameTable::intern("P"));
  EXPECT_EQ(pcO::objectFileNameOf(object).view(), "P/java/lang/~Object.obj");
}

// Hook that initFormNames calls once for each form class. It logs the simple names in call order
// and creates a bare record for each, which the later form lookups return.
class DeclareForms final : public pcO::FormClassHook {
 public:
  DeclareForms() = default;
  void declare(const Name& className) override {
    // Keeps the part after the last slash, so "a/b/IntTD" adds "IntTD ". Without a slash, rfind
    // gives npos, npos + 1 wraps to 0, and the whole name is kept.
    order += className.str().substr(className.str().rfind('/') + 1) + " ";
    // Declared under a plain class name, the kind that pcO.classByName finds.
    pcO::makeBareClassRecord(pcNames::newPlainClassName(NameTable::internName(className)));
  }
  std::string order;
};

TEST(ReferenceTypes, TargetsElementsViewsAndFormClasses) {
  ModelFixture f;
  // 0x601 is public, interface and abstract, which makes p/I the interface that the view checks
  // below compare with the ordinary class p/C.
  f.cls("p/I").access(0x601);
  JClass* c = f.get("p/C");
  JClass* i = f.get("p/I");
  JArrayType* two = pcO::arrayTypeOf(c->pointerTypeRef, 2);
  // A two-dimensional array records its innermost class as elem, not a one-dimensional array type.
  EXPECT_EQ(two->dims, 2);
  EXPECT_EQ(two->elem, c);
  EXPECT_EQ(pcO::refTarget(two->ptr), two);
  EXPECT_EQ(pcO::arrayDims(two->ptr), 2);
  EXPECT_EQ(pcO::arrayElementOf(two->ptr), c);
  EXPECT_EQ(pcO::arrayElementClass(two->ptr), c);
  // A plain class reference is accepted too and yields the class itself, whereas refClass returns
  // null for an array reference.
  EXPECT_EQ(pcO::arrayElementClass(c->pointerTypeRef), c);
  EXPECT_EQ(pcO::refClass(two->ptr), nullptr);
  EXPECT_EQ(pcO::refTarget(i->classRefType), i);
  EXPECT_EQ(pcO::refTarget(pcK::intType()), pcK::intType());
  EXPECT_EQ(failureOf([&] { pcO::refTarget(pcK::newModuleType(0)); }), "assert at src/fe/pcO:3523");
  // View 1 turns an interface pointer into its classRefType and leaves a class pointer unchanged;
  // view 2 goes back to the pointer. Other values such as 3 hit the case trap.
  EXPECT_EQ(pcO::typeView(i->pointerTypeRef, 1), i->classRefType);
  EXPECT_EQ(pcO::typeView(c->pointerTypeRef, 1), c->pointerTypeRef);
  EXPECT_EQ(pcO::typeView(i->classRefType, 2), i->pointerTypeRef);
  EXPECT_EQ(failureOf([&] { pcO::typeView(i->classRefType, 3); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(pcO::stdTypeFor(pcK::stdTypes().voidPointer), pcK::longType());
  EXPECT_EQ(pcO::stdTypeFor(pcK::stdTypes().prim[prim_card32]), pcK::intType());
  EXPECT_EQ(pcO::codeType(pcK::intType(), 'W'), pcK::stdTypes().prim[prim_card64]);
  EXPECT_EQ(pcO::codeType(pcK::intType(), 'x'), pcK::intType());
  EXPECT_EQ(failureOf([&] { pcO::arrayTypeOf(pcK::intType(), 0); }), "assert at src/fe/pcO:6997");
  EXPECT_TRUE(pcO::isInterfaceType(i->pointerTypeRef));
  EXPECT_FALSE(pcO::isInterfaceType(c->pointerTypeRef));

  DeclareForms hook;
  pcO::initFormNames(hook);
  EXPECT_EQ(hook.order,
            "ByteTD ShortTD IntTD LongTD FloatTD DoubleTD BooleanTD ArrayTD CharTD VoidTD ");
  EXPECT_EQ(pcO::classForForm(pcK::intType())->className().view(),
            "com/corvantis/vex/runtime/typedesc/builtin/IntTD");
  // After initFormNames an array reference normalizes to the ArrayTD class, so the cast to JClass
  // holds here; plain refTarget on the same pointer returned the JArrayType.
  EXPECT_EQ(static_cast<JClass*>(pcO::refTargetNormalized(two->ptr))->className().view(),
            "com/corvantis/vex/runtime/typedesc/builtin/ArrayTD");
  EXPECT_EQ(pcO::refTargetNormalized(c->pointerTypeRef), c);
  EXPECT_EQ(pcO::formByName(NameTable::intern("com/corvantis/vex/runtime/typedesc/builtin/CharTD")),
            ty_uchar);
  EXPECT_EQ(failureOf([&] { pcO::formByName(NameTable::intern("x")); }),
            "assert at src/fe/pcO:11793");
  // The form class table is reached through static calls, so it is emptied before the fixture that
  // owns this test's classes goes away.
  pcO::resetFormClassTable();
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(ClassRefIteratorTest, MasksAndInversion) {
  ModelFixture f;
  JClass* c = f.get("p/C");
  JClass* r1 = f.get("p/R1");
  JClass* r2 = f.get("p/R2");
  // The class number is made current before references are added to c.
  pcK::setCurrentNumber(c->number);
  c->addRef(r1, 0x80, false);
  c->addRef(r2, 0x4, false);
  auto visit = [&](uint32_t mask, bool invert) {
    ClassRefIterator it;
    it.init(c, mask, invert);
    std::string out;
    while (it.hasCurrent()) out += it.next()->className().str() + " ";
    return out;
  };
  // Mask 0 selects every entry, with the superclass first. A nonzero mask keeps entries sharing a
  // bit with it, and inversion keeps those sharing none. For 0x140 inverted, 0x80 and 0x4 share no
  // bit and stay, while the java/lang/Object entry drops out, so it carries at least one of those
  // bits.
  EXPECT_EQ(visit(0, false), "java/lang/Object p/R1 p/R2 ");
  EXPECT_EQ(visit(0x80, false), "p/R1 ");
  EXPECT_EQ(visit(0x80, true), "java/lang/Object p/R2 ");
  EXPECT_EQ(visit(0x140, true), "p/R1 p/R2 ");
  // A bare record has no references to visit. Callers must test hasCurrent first, since next and
  // nextEntry assert at the end instead of returning null.
  ClassRefIterator none;
  none.init(pcO::makeBareClassRecord(pcNames::newPlainClassName(NameTable::intern("p/Bare"))), 0,
            false);
  EXPECT_FALSE(none.hasCurrent());
  EXPECT_EQ(failureOf([&] { none.next(); }), "assert at src/fe/pcO:2899");
  EXPECT_EQ(failureOf([&] { none.nextEntry(); }), "assert at src/fe/pcO:2888");
}

TEST(ActivationTest, OptionsMarksAndStubbedReferences) {
  Activation::init();
  EXPECT_TRUE(Activation::initialised());
  ModelFixture f;
  u::OptionStore& options = f.options();
  JClass* c = f.get("p/C");
  JClass* marked = f.get("p/Marked");
  JClass* plain = f.get("p/Plain");
  JClass* special = pcO::makeBareClassRecord(pcNames::newPlainClassName(NameTable::intern("p/S")));
  // Bit 18 exempts a class from semistuball, while bit 9 on p/Marked asks for a stub even without
  // that option.
  special->state |= 1u << 18;
  marked->state |= 1u << 9;
  pcK::setCurrentNumber(c->number);
  c->addRef(marked, 0x80, false);
  c->addRef(plain, 0x80, false);
  Activation::readOptions();
  EXPECT_TRUE(Activation::classNeedsStub(marked));
  EXPECT_FALSE(Activation::classNeedsStub(plain));
  EXPECT_TRUE(Activation::refNeedsStub(c, marked));
  EXPECT_FALSE(Activation::refNeedsStub(c, plain));
  // A class needs no stub for itself, even when classNeedsStub holds for it.
  EXPECT_FALSE(Activation::needsStubFor(marked, marked));
  options.setOption("semistuball", true);
  Activation::readOptions();
  EXPECT_TRUE(Activation::classNeedsStub(plain));
  EXPECT_FALSE(Activation::classNeedsStub(special));
  EXPECT_TRUE(Activation::refNeedsStub(c, plain));
  // semistuball alone is not enough: c must also hold a reference entry for the class.
  EXPECT_FALSE(Activation::refNeedsStub(c, f.get("p/Unreferenced")));
  // A super type or a marked entry owns no slot.
  EXPECT_FALSE(Activation::refNeedsStub(c, f.get("java/lang/Object")));
  c->addRefMarked(plain);
  EXPECT_FALSE(Activation::refNeedsStub(c, plain));
  // Still true because the entry for p/Marked has not been marked; only the one for p/Plain
  // stopped counting.
  EXPECT_TRUE(c->hasRefMatching());
  // nosemistubs wins over both semistuball, which is still set, and the bit 9 request.
  options.setOption("nosemistubs", true);
  Activation::readOptions();
  EXPECT_FALSE(Activation::classNeedsStub(marked));
  EXPECT_FALSE(c->hasRefMatching());
}

}  // namespace
}  // namespace qjit::fe
