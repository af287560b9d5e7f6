// The front end's small records and operation objects: the pass hook and
// its default, the front end's source of positions, the list factory, the
// class iterators, the signature visitor's default and the name order of
// the numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextPos.h"
#include "compiler/fe/Decompile.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/FrontEndHandler.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/rts/AuxiliaryRecords.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/DriverRequestFixture.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::testing {
namespace {

using fe_jbc::jbcFront;

// Records the reports it is given; a fault reaches a sink as a report of
// kind 'f'.
class FaultRecorder final : public u::Diagnostics {
 public:
  void report(const u::SourcePos& pos, char kind, const std::string&,
              std::span<const u::FormatArg> args, int32_t number) override {
    faults.push_back({pos, kind, number, args.size()});
  }
  struct Fault {
    u::SourcePos pos;
    char kind;
    int32_t number;
    size_t argCount;
  };
  std::vector<Fault> faults;
};

// A front-end pass that keeps the default compileClass.
class PlainFrontEnd final : public fe::FrontEndHooks {};

std::string fileOf(const u::SourcePos& pos) {
  fe::Name file = u::SourcePos::fileEntry(pos);
  return file.isNone() ? "<none>" : file.str();
}

TEST(FrontEndHooksTest, DefaultCompileClassReportsFault11AtTheCurrentPosition) {
  DriverRequestFixture front;
  FaultRecorder sink;
  u::Diagnostics* previous = u::CompilerEnv::sink();
  u::CompilerEnv::setSink(&sink);
  const u::SourcePos here = u::TextPos::make(fe::NameTable::intern("Here.java"), 41);
  u::CompilerEnv::setCurrentPosition(here);
  PlainFrontEnd plain;
  fe::FrontEndHooks* hooks = &plain;
  hooks->begin();  // start and finish do nothing
  hooks->end();
  EXPECT_EQ(failureOf([&] { hooks->processClass(7, 0); }), "no failure");
  u::CompilerEnv::setSink(previous);
  ASSERT_EQ(sink.faults.size(), 1u);
  EXPECT_EQ(sink.faults[0].kind, 'f');
  EXPECT_EQ(sink.faults[0].number, 11);
  EXPECT_EQ(sink.faults[0].argCount, 0u);
  EXPECT_TRUE(u::SourcePos::equals(sink.faults[0].pos, here));
}

TEST(FrontEndHooksTest, TheFrontEndsPassMakesItsEnvironmentCurrent) {
  DriverRequestFixture front;
  fe_jbc::FrontEndHandler handler;
  fe::pcK::setFrontEndPass(&handler);
  EXPECT_EQ(fe::pcK::frontEndPass(), &handler);
  fe::ObjectEnvironment* before = fe::pcO::switchEnvironment(nullptr);
  handler.begin();
  EXPECT_EQ(fe::pcO::currentEnvironment(), jbcFront::environment());
  fe::pcO::switchEnvironment(before);
  fe::pcK::setFrontEndPass(nullptr);
}

// The front end's position by its line, source name and the current unit.
TEST(FrontEndEnvironmentTest, PositionsByLineSourceAndUnit) {
  DriverRequestFixture front;
  fe::ObjectEnvironment* env = jbcFront::environment();
  const int32_t noLine = 0x7FFFFFFF;
  u::CurrentUnit& unit = u::CompilerEnv::currentUnit();
  const fe::Name savedUnit = unit.name;
  const u::SourcePos compilerPos = u::TextPos::make(fe::NameTable::intern("Env.java"), 9);
  u::CompilerEnv::setCurrentPosition(compilerPos);

  // A negative line counts as no line and is stored as such.
  jbcFront::setCurrentLine(-5);
  unit.name = fe::NameTable::intern("p/C");
  u::SourcePos pos = env->position();
  EXPECT_EQ(fileOf(pos), "p/C.java");
  EXPECT_EQ(pos.line, noLine);
  EXPECT_EQ(jbcFront::currentLine(), noLine);

  // No line and no current class: the compiler environment's position.
  unit.name = fe::Name();
  EXPECT_TRUE(u::SourcePos::equals(env->position(), compilerPos));

  // A line: the source name (the empty name when none is set) and the line.
  jbcFront::setCurrentLine(12);
  pos = env->position();
  EXPECT_EQ(fileOf(pos), "");
  EXPECT_EQ(pos.line, 12);
  jbcFront::setCurrentLine(0);
  pos = env->position();
  EXPECT_EQ(pos.line, 0);

  jbcFront::setCurrentLine(noLine);
  unit.name = savedUnit;
}

TEST(FrontEndEnvironmentTest, SourceNameOfTheDeclaredClassNamesItsPositions) {
  DriverRequestFixture front;
  ClassFileBuilder object("java/lang/Object");
  object.superClass = 0;
  front.addClass("java/lang/Object", object.build());
  ClassFileBuilder named("q/Named");
  front.addClass("q/Named", named.build());
  ASSERT_TRUE(front.get("q/Named")->isOrdinary());
  jbcFront::setCurrentLine(3);
  u::SourcePos pos = jbcFront::environment()->position();
  EXPECT_EQ(fileOf(pos), jbcFront::sourceName().str());
  EXPECT_EQ(pos.line, 3);
  jbcFront::setCurrentLine(0x7FFFFFFF);
}

TEST(DecompileTest, InitOnceAndNewListsInTheRequest) {
  DriverRequestFixture front;
  // The object model's start-up ran it.
  EXPECT_TRUE(fe::Decompile::initialised());
  EXPECT_TRUE(rts::CommonDefs::initialised());
  fe::Decompile::init();
  EXPECT_TRUE(fe::Decompile::initialised());
  const size_t before = fe::RequestArena::current().bytesInUse();
  fe::ObjList* a = fe::Decompile::newList();
  fe::ObjList* b = fe::Decompile::newList();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_GT(fe::RequestArena::current().bytesInUse(), before);
  EXPECT_EQ(a->count(), 0);
  EXPECT_EQ(a->length(), 10);
  int x = 0;
  for (int i = 0; i < 11; ++i) a->add(&x);
  EXPECT_EQ(a->count(), 11);
  EXPECT_EQ(b->count(), 0);
}

// A kind of class iterator that replaces neither operation.
class BareClassIterator final : public fe::ClassIterator {};

TEST(ClassIteratorTest, ThrownClassesAndTheBaseOperations) {
  BareClassIterator bare;
  fe::ClassIterator& base = bare;
  EXPECT_EQ(failureOf([&] { base.hasNext(); }), "assert at src/fe/pcO:339");
  EXPECT_EQ(failureOf([&] { base.next(); }), "assert at src/fe/pcO:344");

  std::vector<fe::JClass*> two = {nullptr, nullptr};
  fe::ThrownClassIterator it(&two);
  fe::ClassIterator& thrown = it;
  EXPECT_TRUE(thrown.hasNext());
  thrown.next();
  thrown.next();
  EXPECT_FALSE(thrown.hasNext());
  EXPECT_EQ(failureOf([&] { thrown.next(); }), "assert at src/fe/pcO:402");
  fe::ThrownClassIterator none(nullptr);
  EXPECT_FALSE(none.hasNext());
  EXPECT_EQ(failureOf([&] { none.next(); }), "assert at src/fe/pcO:402");
}

// A signature visitor that keeps the default visit.
class PlainTypeVisitor final : public fe::JMethod::TypeVisitor {};

TEST(TypeVisitorTest, TheDefaultVisitIsAnInternalError) {
  PlainTypeVisitor visitor;
  fe::JMethod::TypeVisitor& v = visitor;
  EXPECT_EQ(failureOf([&] { v.visit(nullptr, nullptr); }), "assert at src/fe/pcO:1365");
}

// The numbering's name order: by name, then by the second name string (a
// method's descriptor); a method never orders after itself.
TEST(NumerateOrderTest, NameThenDescriptor) {
  ModelFixture f;
  f.cls("q/M").method("m", "(I)V").method("m", "()V").method("a", "(J)V");
  fe::JMethod* mInt = f.method("q/M", "m", "(I)V");
  fe::JMethod* mVoid = f.method("q/M", "m", "()V");
  fe::JMethod* a = f.method("q/M", "a", "(J)V");
  EXPECT_EQ(fe::Numerate::compareMethods(mInt, mInt), 0);
  EXPECT_GT(fe::Numerate::compareMethods(mInt, mVoid), 0);
  EXPECT_LT(fe::Numerate::compareMethods(mVoid, mInt), 0);
  EXPECT_GT(fe::Numerate::compareMethods(mVoid, a), 0);
}

// The member arrays of numbering: fields by name, then descriptor; classes
// without members share the one empty array.
TEST(NumerateOrderTest, MemberArraysByNameAndTheSharedEmptyArray) {
  ModelFixture f;
  f.cls("q/F").field("b", "I").field("a", "J").field("a", "I");
  f.cls("q/E1");
  f.cls("q/E2");
  fe::JClass* fields = f.numbered("q/F");
  ASSERT_NE(fields->fieldArray, nullptr);
  std::vector<std::string> order;
  for (fe::JMember* m : *fields->fieldArray) {
    order.push_back(m->nameString().str() + ":" + fe::ObjNames::memberDescriptor(m).str());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a:I", "a:J", "b:I"}));
  fe::JClass* e1 = f.numbered("q/E1");
  fe::JClass* e2 = f.numbered("q/E2");
  ASSERT_NE(e1->fieldArray, nullptr);
  EXPECT_TRUE(e1->fieldArray->empty());
  EXPECT_EQ(e1->fieldArray, e2->fieldArray);
  EXPECT_EQ(e1->fieldArray, &fe::Numerate::emptyMembers());
}

}  // namespace
}  // namespace qjit::testing
