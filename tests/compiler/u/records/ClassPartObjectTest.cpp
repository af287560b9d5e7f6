// The member objects of a lazily declared class: asking one for its bit word
// first makes sure that part 2 of its owner class is loaded, and an object
// without an owner class fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

struct RecordingCompleter final : ClassCompleter {
  void complete(JClass* cls, uint32_t mask) override {
    masks.push_back(mask);
    cls->pending &= ~mask;
  }
  std::vector<uint32_t> masks;
};

TEST(ClassPartObject, BitWordLoadsPartTwoOfTheOwnerFirst) {
  ModelFixture f;
  JClass* a = f.get("p/A");
  RecordingCompleter completer;
  ClassCompleter* previous = a->completer;
  uint32_t previousPending = a->pending;
  a->completer = &completer;

  // (pending parts before) -> (masks the completer is asked for, pending after)
  struct Case {
    uint32_t pending;
    std::vector<uint32_t> masks;
    uint32_t after;
  };
  const Case cases[] = {
      {0x4, {0x4}, 0x0},
      {0x7, {0x4}, 0x3},  // only part 2
      {0x3, {}, 0x3},     // part 2 is there: nothing to load
      {0x10000 | 0x4, {0x4}, 0x10000},
  };
  for (IRObject* object :
       {static_cast<IRObject*>(a->moduleObject()), a->typeObject(), a->pointerTypeRef->obj}) {
    ASSERT_NE(dynamic_cast<ClassPartObject*>(object), nullptr);
    for (const Case& c : cases) {
      completer.masks.clear();
      a->pending = c.pending;
      uint32_t bits = object->bits();
      EXPECT_EQ(completer.masks, c.masks) << std::hex << c.pending;
      EXPECT_EQ(a->pending, c.after) << std::hex << c.pending;
      a->pending = 0;
      EXPECT_EQ(object->bits(), bits);  // then it answers as any object
    }
  }
  a->completer = previous;
  a->pending = previousPending;

  ClassPartObject* orphan = pcO::newMemberObject(ob_type, -1);
  EXPECT_EQ(failureOf([&] { orphan->bits(); }), "assert at src/fe/pcO:6844");
}

}  // namespace
}  // namespace qjit::fe
