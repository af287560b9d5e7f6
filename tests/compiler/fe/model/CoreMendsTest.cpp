// The compiler core's services and checks that a review found missing or
// untested: the alignment for data of a size, the value-range hooks of new
// primitive types, descriptor failures past the scanner, finalizers for every
// selection result that gives none and the checks of abstract copies (the
// output files' mend is with the ground floor's tests).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcFinalizers.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/DescriptorScanner.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

TEST(CodeGeneratorServices, AlignmentForDataOfASize) {
  const std::pair<int32_t, int32_t> cases[] = {
      {INT32_MIN, 1}, {-1, 1}, {0, 1}, {1, 1},  {2, 2},  {3, 2},    {4, 4},         {5, 4},
      {7, 4},         {8, 8},  {9, 8}, {12, 8}, {16, 8}, {4096, 8}, {INT32_MAX, 8},
  };
  for (auto [size, alignment] : cases) {
    EXPECT_EQ(Numerate::sizeForCode(size), alignment) << size;
  }
  // Every size: a power of two, never above the size or 8, and the largest.
  for (int32_t size = 1; size <= 64; ++size) {
    int32_t a = Numerate::sizeForCode(size);
    EXPECT_TRUE(a == 1 || a == 2 || a == 4 || a == 8) << size;
    EXPECT_LE(a, size);
    EXPECT_TRUE(a == 8 || 2 * a > size) << size;
  }
  // The alignment of each primitive type's data is its size.
  for (int form : {ty_shortint, ty_boolean, ty_integer, ty_uchar, ty_longint, ty_real,
                   ty_longlongint, ty_longreal, ty_pointer}) {
    EXPECT_EQ(Numerate::sizeForCode(Numerate::sizeOfForm(form)), Numerate::sizeOfForm(form))
        << form;
  }
}

TEST(CodeGeneratorServices, NewPrimitiveTypesAskTheHooksForTheirValueRange) {
  ModelFixture f;
  // The standard types are made with ZZ first, then indices 0 to 12; void
  // (index 0) has no value range.
  const int forms[] = {ty_ZZ,       ty_shortint,    ty_boolean,     ty_uchar,    ty_integer,
                       ty_longint,  ty_longlongint, ty_real,        ty_longreal, ty_shortcard,
                       ty_cardinal, ty_longcard,    ty_longlongcard};
  std::vector<std::pair<char, int>> expected;
  for (int form : forms) {
    expected.push_back({'<', form});
    expected.push_back({'>', form});
  }
  EXPECT_EQ(f.hooks().valueRequests, expected);
  const size_t before = f.hooks().valueRequests.size();
  pcK::newPrimitiveType(0);
  EXPECT_EQ(f.hooks().valueRequests.size(), before);
  JPrimitiveType* t = pcK::newPrimitiveType(5);
  ASSERT_EQ(f.hooks().valueRequests.size(), before + 2);
  EXPECT_EQ(f.hooks().valueRequests[before], std::make_pair('<', static_cast<int>(t->form)));
  EXPECT_EQ(f.hooks().valueRequests[before + 1], std::make_pair('>', static_cast<int>(t->form)));
}

// A single type read with a scanner and a descriptor text that disagree: the
// checks behind the scanner's own catch what the scanner let through. (The
// signature check "assert #90 at src/fe/pcO:1439", a scan that ends past the
// parameter list, cannot be reached: the scanner never moves past the end of
// its range, and a type that would is refused as 1436.)
TEST(Descriptors, TypeChecksBehindTheScannerHaveTheirTexts) {
  ModelFixture f;
  JClass* a = f.get("p/A");
  f.get("p/B");
  struct Case {
    const char* scanned;
    const char* descriptor;
    const char* failure;
  };
  const Case cases[] = {
      // An object type whose descriptor does not end in ';'.
      {"Lp/B;", "Lp/BX", "assert at src/fe/pcO:1138"},
      {"[Lp/B;", "[Lp/B)", "assert at src/fe/pcO:1138"},
      // A letter that no primitive or object type starts with.
      {"I", "Q", "Q2C_CASE_TRAP"},
      {"[I", "[(", "Q2C_CASE_TRAP"},
      // Agreeing texts read normally.
      {"Lp/B;", "Lp/B;", "no failure"},
      {"[J", "[J", "no failure"},
  };
  for (const Case& c : cases) {
    Name scanned = NameTable::intern(c.scanned);
    Name descriptor = NameTable::intern(c.descriptor);
    fe_jbc::DescriptorScanner scanner;
    scanner.init(scanned.text());
    EXPECT_EQ(failureOf([&] { a->scanDescriptorType(scanner, descriptor); }), c.failure)
        << c.scanned << " / " << c.descriptor;
  }
}

// None from finalizerOf means "finalizable, read no body". Every selection
// result other than a concrete method gives none; the interface results
// cannot arise, since java/lang/Object's finalize is always found first.
TEST(Finalizers, EverySelectionThatIsNotAConcreteMethodGivesNone) {
  // As the compiler's entry does: the object model's start, which runs
  // first here, ends with the well-known names registry's.
  known::KnownNames::install();
  pcFinalizers::init();
  ModelFixture f;
  f.cls("p/Abs").access(0x421).method("finalize", "()V", 0x404);
  f.cls("p/AbsChild").access(0x421).extends("p/Abs");
  f.cls("p/Concrete").extends("p/Abs").method("finalize", "()V", 0x4);
  f.cls("p/Special17");
  f.cls("p/Special18");
  f.cls("p/DI").access(0x601).method("finalize", "()V", 0x1);
  f.cls("p/WithDefault").implements("p/DI");
  struct Case {
    const char* cls;
    int stateBit;  // set after numbering; 0 for none
    const char* finalizer;
    int kind;  // what selection answers
  };
  const Case cases[] = {
      {"p/Abs", 0, "none", 1},                      // abstract redeclaration
      {"p/AbsChild", 0, "none", 1},                 // inherited abstract one
      {"p/Special17", 17, "none", 4},               // no lookup: special class
      {"p/Special18", 18, "none", 4},               // no lookup: special class
      {"p/Concrete", 0, "p/Concrete", 0},           // concrete again below
      {"p/WithDefault", 0, "java/lang/Object", 0},  // a default never wins
  };
  JMethod* root = f.method("java/lang/Object", "finalize", "()V");
  for (const Case& c : cases) {
    JClass* cls = f.numbered(c.cls);
    if (c.stateBit != 0) cls->setStateBit(c.stateBit);
    OverrideResult r;
    pcO::findOverriding(root, cls, r);
    EXPECT_EQ(r.kind, c.kind) << c.cls;
    JMethod* fin = pcFinalizers::finalizerOf(cls);
    EXPECT_EQ(fin == nullptr ? std::string("none") : fin->ownerClass()->className().str(),
              c.finalizer)
        << c.cls;
    if (fin == nullptr && c.stateBit == 0) {
      // Finalizable: the class needs finalization.
      EXPECT_FALSE(pcFinalizers::hasEmptyFinalizer(cls)) << c.cls;
    }
  }
}

TEST(AbstractCopies, ACopyIsTheClassesFirstAbstractMethodWithTheSignature) {
  ModelFixture f;
  f.cls("p/I").access(0x601).method("run", "(I[Ljava/lang/String;J)Lp/I;", 0x401);
  f.cls("p/Abs").access(0x421).implements("p/I").method("own", "()V", 0x1);
  JMethod* im = f.method("p/I", "run", "(I[Ljava/lang/String;J)Lp/I;");
  JClass* abs = f.get("p/Abs");
  pcK::setCurrentNumber(abs->number);
  JVirtualMethod* copy = ExtraPass::addAbstractVirtualCopy(im, abs);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(abs->firstMethod(), copy);
  EXPECT_EQ(f.method("p/Abs", "run", "(I[Ljava/lang/String;J)Lp/I;"), copy);
  EXPECT_EQ(copy->ownerNumber, abs->number);
  EXPECT_EQ(copy->access, im->access | 0x600u);
  EXPECT_EQ(copy->slotValue, JVirtualMethod::kUnnumbered);
  EXPECT_EQ(copy->callConvOf(), cc_MANAGED);
  EXPECT_EQ(copy->sigForm, im->sigForm);
  EXPECT_EQ(copy->declaredParamCount(), im->declaredParamCount());
  for (int32_t i = 0; i < im->declaredParamCount(); ++i) {
    EXPECT_EQ(copy->declaredParamType(i), im->declaredParamType(i)) << i;
  }
  EXPECT_EQ(copy->resultType, im->resultType);
  EXPECT_EQ(pcK::currentNumber(), abs->number);
}

TEST(AbstractCopies, WhatCannotHaveACopyIsRefused) {
  ModelFixture f;
  f.cls("p/I")
      .access(0x601)
      .method("run", "()V", 0x401)
      .method("helper", "()V", 0x9)
      .method("other", "()V", 0x401);
  f.cls("p/Abs").access(0x421).implements("p/I");
  f.cls("p/Done").access(0x421).implements("p/I");
  JClass* abs = f.get("p/Abs");
  JClass* done = f.numbered("p/Done");
  JMethod* run = f.method("p/I", "run", "()V");
  JMethod* other = f.method("p/I", "other", "()V");
  other->callConv = static_cast<int8_t>(cc_MANAGED + 1);
  struct Case {
    const char* what;
    JMethod* method;
    JClass* cls;
    JClass* current;
    const char* failure;
  };
  const Case cases[] = {
      {"numbered class", run, done, done, "assert at src/fe/ExtraPass:700"},
      {"static method", f.method("p/I", "helper", "()V"), abs, abs,
       "assert at src/fe/ExtraPass:701"},
      {"not managed code", other, abs, abs, "assert at src/fe/ExtraPass:702"},
      {"another class is current", run, abs, done, "assert at src/fe/ExtraPass:703"},
  };
  for (const Case& c : cases) {
    pcK::setCurrentNumber(c.current->number);
    EXPECT_EQ(failureOf([&] { ExtraPass::addAbstractVirtualCopy(c.method, c.cls); }), c.failure)
        << c.what;
  }
  // Nothing was added to the class by the refused calls.
  EXPECT_EQ(f.method("p/Abs", "run", "()V"), nullptr);
}

}  // namespace
}  // namespace qjit::fe
