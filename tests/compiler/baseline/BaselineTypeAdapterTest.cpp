// The baseline tier's type adapter: type values, type references and
// members of the object model's classes, classified for the tier.
#include <gtest/gtest.h>

#include "compiler/baseline/BaselineTypeAdapter.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::ModelFixture;

TEST(BaselineTypeAdapter, ClassifiesTypeValuesTypeReferencesAndMembers) {
  ModelFixture f;
  f.cls("p/Plain").field("x", "I").method("m", "()V");
  fe::JClass* plain = f.get("p/Plain");
  fe::JClass* special = f.get("p/Special");
  // p/Special is marked by this bit alone. p/Sub is not given the bit itself and is still expected
  // to classify as 2, so the answer has to follow the superclass.
  special->setStateBit(18);
  f.cls("p/Sub").extends("p/Special").method("s", "()V");
  fe::JClass* sub = f.get("p/Sub");

  BaselineTypeAdapter adapter;
  BaselineTypeValue* value = adapter.makeTypeValue(5, plain);
  EXPECT_EQ(value->kind(), 5);
  EXPECT_EQ(value->reference(), plain);
  // Equal kind and class still give two distinct objects, so type values cannot be compared by
  // pointer.
  EXPECT_NE(adapter.makeTypeValue(5, plain), value);

  // An array is expected to take the code of the class it is built on: 0 for p/Plain, 2 for
  // p/Special.
  fe::IRType* plainArray = fe::pcO::arrayTypeOf(plain, 2);
  fe::IRType* specialArray = fe::pcO::arrayTypeOf(special, 1);
  struct Case {
    const char* what;
    fe::IRItem* object;
    int32_t expected;
  };
  const Case cases[] = {
      {"type value", value, 1},
      {"plain class", plain, 0},
      {"special class", special, 2},
      {"subclass of a special class", sub, 2},
      {"array of a plain class", plainArray, 0},
      {"array of a special class", specialArray, 2},
      {"primitive type", fe::pcK::intType(), 0},
      {"field of a plain class", f.field("p/Plain", "x", "I"), 0},
      {"method of a plain class", f.method("p/Plain", "m", "()V"), 0},
      {"method of a subclass of a special class", f.method("p/Sub", "s", "()V"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(adapter.classify(c.object), c.expected) << c.what;

  // This object is an IR item but neither a type value, a type reference nor a member, so classify
  // has no code for it and traps, as it does for null.
  fe::IRObject* plainObject = fe::pcO::newObject(fe::ob_cons, plain->number);
  EXPECT_EQ(failureOf([&] { adapter.classify(plainObject); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.classify(nullptr); }), "Q2C_GUARD_TRAP");

  fe::JMethod* m = f.method("p/Plain", "m", "()V");
  // Unlike classify, the two casts pass null through. They trap on an object of the wrong sort: a
  // type value refers to a class but is not itself a type reference.
  EXPECT_EQ(adapter.asTypeRef(plain), plain);
  EXPECT_EQ(adapter.asTypeRef(nullptr), nullptr);
  EXPECT_EQ(adapter.asMember(m), m);
  EXPECT_EQ(adapter.asMember(nullptr), nullptr);
  EXPECT_EQ(failureOf([&] { adapter.asTypeRef(m); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asTypeRef(value); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asMember(plain); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asMember(plainObject); }), "Q2C_GUARD_TRAP");

  // The selectors hand back the chosen argument unchanged, null included.
  EXPECT_EQ(adapter.secondOf(plain, m), m);
  EXPECT_EQ(adapter.secondOfB(plain, nullptr), nullptr);
  EXPECT_EQ(adapter.firstOf(plain, m), plain);
}

}  // namespace
}  // namespace qjit::u
