// Parameter objects exist only outside the jit mode, which reading the
// options turns on for the rest of the process: these tests run in a
// process of their own that never reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// The result keeps the order of the chain that starts at params() and runs through next. The mode
// check uses EXPECT, so a wrong object is reported and the walk still collects the remaining
// names.
std::vector<std::string> paramNames(JMethod* m) {
  std::vector<std::string> out;
  for (IRObject* o = m->params(); o != nullptr; o = o->next) {
    out.push_back(o->nameString().str());
    EXPECT_EQ(o->mode, ob_localvar);
  }
  return out;
}

TEST(ParamObjects, NamesFollowTheParameterTypes) {
  ModelFixture f(false);
  ASSERT_FALSE(pcO::jitMode());
  f.cls("p/P")
      .method("v", "(I)V", 0x1)
      .method("s", "([Ljava/lang/String;)V", 0x9)
      .method("mix", "(J[[ILp/P;D)Z", 0x1)
      .method("none", "()V", 0x9)
      .method("<init>", "()V", 0x1);
  struct Case {
    const char* name;
    const char* descriptor;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {"v", "(I)V", {"this", "p1_int"}},
      {"s", "([Ljava/lang/String;)V", {"p0_arr_String"}},
      {"mix", "(J[[ILp/P;D)Z", {"this", "p1_long", "p2_arr_int", "p3_P", "p4_double"}},
      {"none", "()V", {}},
      {"<init>", "()V", {"this"}},
  };
  for (const Case& k : cases) {
    JMethod* m = f.method("p/P", k.name, k.descriptor);
    ASSERT_NE(m, nullptr) << k.name;
    EXPECT_EQ(paramNames(m), k.params) << k.name;
  }
  JMethod* v = f.method("p/P", "v", "(I)V");
  // The receiver object carries the pointer type of the class that declares the method.
  EXPECT_EQ(v->params()->type, f.get("p/P")->pointerTypeRef);
  EXPECT_EQ(v->params()->next->type, pcK::intType());
  // The loop has already walked the parameter objects of v, so they exist by now and a request to
  // make them again has to fail.
  EXPECT_EQ(failureOf([&] { pcO::makeParamObjects(v); }), "assert #10624 at src/fe/pcO:5693");
}

TEST(ParamObjects, CopiedSignaturesRetypeTheirObjects) {
  ModelFixture f(false);
  f.cls("p/Q").method("from", "(ILjava/lang/String;JJ)V", 0x9).method("to", "()I", 0x9);
  JMethod* from = f.method("p/Q", "from", "(ILjava/lang/String;JJ)V");
  JMethod* to = f.method("p/Q", "to", "()I");
  // The target starts with no parameters and an int result, so everything checked below comes from
  // the copied signature.
  to->paramsRef = nullptr;
  pcO::copySignature(to, from);
  EXPECT_EQ(to->declaredParamCount(), 4);
  EXPECT_EQ(to->resultType, pcK::voidType());
  std::vector<IRType*> types;
  for (IRObject* o = to->params(); o != nullptr; o = o->next) types.push_back(o->type);
  EXPECT_EQ(types, (std::vector<IRType*>{pcK::intType(), f.get("java/lang/String")->pointerTypeRef,
                                         pcK::longType(), pcK::longType()}));
  // Retyped from codes, the objects follow.
  pcO::retypeFromCodes(to, NameTable::intern("(*UWW)V"));
  // The text holds one letter for each of the four parameters between the parentheses, then one
  // for the result. Here * stands for a void pointer and U for card32.
  EXPECT_EQ(to->params()->type, pcK::stdTypes().voidPointer);
  EXPECT_EQ(to->params()->next->type, pcK::stdTypes().prim[prim_card32]);
  // A virtual method cannot take a static method's signature view.
  f.cls("p/V").method("m", "(I)V", 0x1);
  EXPECT_EQ(failureOf([&] { pcO::copySignatureAs(from, f.method("p/V", "m", "(I)V"), 0); }),
            "assert at src/fe/pcO:4943");
}

}  // namespace
}  // namespace qjit::fe
