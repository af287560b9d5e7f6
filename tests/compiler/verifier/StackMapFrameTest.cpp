// The stack-map frame's operations and the frame table's checks: every
// report with its full text at the frame's offset, the two-slot halves, the
// copies, and the edges of each bound.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/verifier/StackMapFrame.h"
#include "compiler/verifier/StackMapFrameTable.h"
#include "tests/compiler/verifier/VerifierTesting.h"

namespace qjit::verifier {
namespace {

using VT = VerificationType;
using testing::atOffset;
using testing::capture;

// Checks the slot operations of StackMapFrame and the branch and match checks of
// StackMapFrameTable. Most tests are tables of rows: each row builds a fresh frame inside capture,
// which turns an abort of the verifier into a Report whose flag, kind and message are then
// compared, and a null message means that the row must pass. The fixture makes p/This the current
// class around each test, since types such as thisType() are asked for in between. Types are
// compared by pointer.
class StackMapFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { VT::beginClass(nullptr, "p/This", kNoClass); }
  void TearDown() override { VT::endClass(); }
};

TEST_F(StackMapFrameTest, NewEmptyFramesHoldTop) {
  auto f = StackMapFrame::newEmpty(0, 0);
  // Even with room for nothing the frame has real, empty slot arrays, so callers may iterate them
  // without a null check.
  ASSERT_NE(f->locals(), nullptr);
  ASSERT_NE(f->stack(), nullptr);
  EXPECT_TRUE(f->locals()->empty());
  auto g = StackMapFrame::newEmpty(3, 2);
  // The sizes count slots in use and start at 0, whatever the maximum is. The arrays behind them
  // are read separately below and must hold Top throughout.
  EXPECT_EQ(g->localsSize(), 0);
  EXPECT_EQ(g->stackSize(), 0);
  EXPECT_EQ(g->flags(), 0);
  for (const VerificationTypeInfo* t : *g->locals()) EXPECT_EQ(t, VT::topType);
  for (const VerificationTypeInfo* t : *g->stack()) EXPECT_EQ(t, VT::topType);
}

TEST_F(StackMapFrameTest, EveryOperationReportsItsTextAtTheOffset) {
  struct Row {
    const char* name;
    int32_t maxLocals;
    int32_t maxStack;
    std::function<void(StackMapFrame&)> op;
    const char* message;  // null: passes
  };
  auto obj = [] { return VT::ofClassName("p/A"); };
  const Row rows[] = {
      {"push full", 0, 1,
       [](StackMapFrame& f) {
         f.push(VT::integerType);
         f.push(VT::integerType);
       },
       "Operand stack overflow"},
      {"push none", 0, 0, [](StackMapFrame& f) { f.push(VT::integerType); },
       "Operand stack overflow"},
      {"push2 one free", 0, 3,
       [](StackMapFrame& f) {
         f.push(VT::integerType);
         f.push(VT::integerType);
         // Two of three slots are taken, so one is free, but a long needs two. The check must
         // count both halves and not just look for any free slot.
         f.push2(VT::longType, VT::longSecondType);
       },
       "Operand stack overflow"},
      {"push2 fits", 0, 2, [](StackMapFrame& f) { f.push2(VT::longType, VT::longSecondType); },
       nullptr},
      {"pop empty", 0, 1, [](StackMapFrame& f) { f.pop(); }, "Operand stack underflow"},
      {"popExpected empty", 0, 1, [](StackMapFrame& f) { f.popExpected(VT::integerType); },
       "Operand stack underflow"},
      {"popExpected wrong", 0, 1,
       [](StackMapFrame& f) {
         f.push(VT::floatType);
         f.popExpected(VT::integerType);
       },
       "Bad type on operand stack"},
      {"pop2Expected one slot", 0, 2,
       [](StackMapFrame& f) {
         f.push(VT::integerType);
         // The second half is named first because it lies on top of the stack. With a single int
         // there, the missing slot is reported before any type is compared.
         f.pop2Expected(VT::longSecondType, VT::longType);
       },
       "Operand stack underflow"},
      {"pop2Expected wrong kind", 0, 2,
       [](StackMapFrame& f) {
         f.push2(VT::doubleType, VT::doubleSecondType);
         // A double fills two slots as a long does, so the depth check passes and the halves'
         // types make the difference.
         f.pop2Expected(VT::longSecondType, VT::longType);
       },
       "Bad type on operand stack"},
      {"getLocal past max", 2, 0, [](StackMapFrame& f) { f.getLocal(2, VT::integerType); },
       "Local variable table overflow"},
      {"getLocal negative", 2, 0, [](StackMapFrame& f) { f.getLocal(-1, VT::integerType); },
       "Local variable table overflow"},
      {"getLocal wrong", 2, 0,
       [](StackMapFrame& f) {
         f.setLocal(0, VT::floatType);
         // Slot 0 is within the maximum and in use, so the bound checks pass and the float is
         // refused for its type.
         f.getLocal(0, VT::integerType);
       },
       "Bad local variable type"},
      {"getLocal top", 2, 0, [](StackMapFrame& f) { f.getLocal(1, VT::integerType); },
       "Bad local variable type"},
      {"getLocal2 beyond in-use", 4, 0,
       [](StackMapFrame& f) {
         f.setLocal(0, VT::integerType);
         // The maximum is 4 but a single slot is in use, and the pair needs slots 0 and 1. The
         // bound here is the in-use count, and it has a message of its own.
         f.getLocal2(0, VT::longType, VT::longSecondType);
       },
       "get long/double overflows locals"},
      {"getLocal2 halves", 4, 0,
       [](StackMapFrame& f) {
         f.setLocal(0, VT::longType);
         f.setLocal(1, VT::integerType);
         // Both slots are in use, yet slot 1 holds an int, so the pair cannot be read as a long.
         // Checking the first slot alone would not be enough.
         f.getLocal2(0, VT::longType, VT::longSecondType);
       },
       "Bad local variable type"},
      {"setLocal past max", 1, 0, [](StackMapFrame& f) { f.setLocal(1, VT::integerType); },
       "Local variable table overflow"},
      {"setLocal2 last slot", 2, 0,
       [](StackMapFrame& f) { f.setLocal2(1, VT::longType, VT::longSecondType); },
       "Local variable table overflow"},
      {"object local", 1, 0,
       [&](StackMapFrame& f) {
         f.setLocal(0, obj());
         // referenceType is asked for here as a category: the local holds the class type p/A and
         // satisfies it.
         f.getLocal(0, VT::referenceType);
       },
       nullptr},
  };
  for (const Row& r : rows) {
    testing::Report rep = capture([&] {
      auto f = StackMapFrame::newEmpty(r.maxLocals, r.maxStack);
      // A nonzero offset, so that the expected text proves the report takes its position from the
      // frame and not from a default.
      f->setOffset(17);
      r.op(*f);
    });
    if (r.message == nullptr) {
      EXPECT_FALSE(rep.aborted) << r.name << ": " << rep.message;
      // A passing row has no outcome to compare, so the checks on kind and message below are for
      // failing rows.
      continue;
    }
    EXPECT_TRUE(rep.aborted) << r.name;
    EXPECT_EQ(rep.kind, OutcomeKind::kVerifyError) << r.name;
    EXPECT_EQ(rep.message, atOffset(17, r.message)) << r.name;
  }
}

TEST_F(StackMapFrameTest, OverwritingHalfOfATwoSlotValueClearsTheOther) {
  capture([] {
    auto f = StackMapFrame::newEmpty(6, 0);
    // The long takes slots 0 and 1 and the double slots 2 and 3, hence four slots in use. Each
    // later write hits one half of a pair, and the half left behind must become Top so that it
    // cannot be read as part of a value.
    f->setLocal2(0, VT::longType, VT::longSecondType);
    f->setLocal2(2, VT::doubleType, VT::doubleSecondType);
    EXPECT_EQ(f->localsSize(), 4);
    f->setLocal(1, VT::integerType);  // second half of the long
    EXPECT_EQ(f->localAt(0), VT::topType);
    f->setLocal(2, VT::floatType);  // first half of the double
    EXPECT_EQ(f->localAt(3), VT::topType);
    // Slots 3 and 4 now hold a long, which raises the in-use count from 4 to 5.
    f->setLocal2(3, VT::longType, VT::longSecondType);
    // The double takes slots 2 and 3, and slot 3 was the first half of the long. Its second half
    // in slot 4 is outside the written range but must be cleared too.
    f->setLocal2(2, VT::doubleType, VT::doubleSecondType);  // ends where a long starts
    EXPECT_EQ(f->localAt(4), VT::topType);
    // Clearing slot 4 to Top does not shrink the frame; the slot still counts as in use.
    EXPECT_EQ(f->localsSize(), 5);
    // A pop writes Top and returns what was there.
  });
  testing::Report rep = capture([] {
    auto f = StackMapFrame::newEmpty(0, 2);
    f->push(VT::floatType);
    // The expected type is the category oneWordType, but the result is the float that was really
    // on the stack, so a caller learns the exact type.
    EXPECT_EQ(f->popExpected(VT::oneWordType), VT::floatType);
    EXPECT_EQ(f->stackAt(0), VT::topType);
    EXPECT_EQ(f->stackSize(), 0);
  });
  EXPECT_FALSE(rep.aborted);
}

TEST_F(StackMapFrameTest, ReplaceAllInitialisesEveryCopy) {
  capture([] {
    auto f = StackMapFrame::newEmpty(3, 3);
    // The frame is filled so that each kind of uninitialized object has two copies, one in a local
    // and one on the stack: this in local 0 and stack slot 1, the new at offset 4 in local 1 and
    // stack slot 0.
    const UninitializedTypeInfo* u = VT::uninitialized(4);
    f->setLocal(0, VT::uninitializedThisType);
    f->setFlags(StackMapFrame::kFlagThisUninit);
    f->setLocal(1, u);
    f->push(VT::uninitialized(4));  // another object, the same new
    f->push(VT::uninitializedThisType);
    // Matching goes by the offset of the new, not by pointer, since the copy on the stack came
    // from a separate call.
    f->replaceAll(u, VT::ofClassName("p/A"));
    EXPECT_EQ(f->localAt(1), VT::ofClassName("p/A"));
    EXPECT_EQ(f->stackAt(0), VT::ofClassName("p/A"));
    // Initializing an object made by new says nothing about this, so the flag has to survive.
    EXPECT_EQ(f->flags(), StackMapFrame::kFlagThisUninit);
    // Once this itself is initialized, its copies change type and the flag goes with them. A flag
    // left behind would make the frame differ from recorded frames that lack it.
    f->replaceAll(VT::uninitializedThisType, VT::thisType());
    EXPECT_EQ(f->localAt(0), VT::thisType());
    EXPECT_EQ(f->stackAt(1), VT::thisType());
    EXPECT_EQ(f->flags(), 0);
  });
}

TEST_F(StackMapFrameTest, CheckSlotsReportsTheCallersMessage) {
  // The argument fills the %d of the caller's format, so the expected message is "x 5".
  const VerifyArg args[] = {int64_t{5}};
  Slots actual = {VT::integerType, VT::floatType};
  Slots expected = {VT::integerType, VT::integerType};
  // The third argument limits how many slots are compared. The arrays differ at index 1, so counts
  // 0 and 1 pass and count 2 is the first to reach the float.
  EXPECT_FALSE(
      capture([&] { StackMapFrame::checkSlots(&actual, &expected, 0, 3, args, "x %d"); }).aborted);
  EXPECT_FALSE(
      capture([&] { StackMapFrame::checkSlots(&actual, &expected, 1, 3, args, "x %d"); }).aborted);
  testing::Report rep =
      capture([&] { StackMapFrame::checkSlots(&actual, &expected, 2, 3, args, "x %d"); });
  EXPECT_EQ(rep.message, atOffset(3, "x 5"));
  // A count beyond either array is a mismatch, not a read past the end.
  rep = capture([&] { StackMapFrame::checkSlots(&actual, &expected, 3, 3, args, "x %d"); });
  EXPECT_EQ(rep.message, atOffset(3, "x 5"));
  // A null array with a count of 1 is reported as a mismatch in the same words, not dereferenced.
  rep = capture([&] { StackMapFrame::checkSlots(nullptr, &expected, 1, 3, args, "x %d"); });
  EXPECT_EQ(rep.message, atOffset(3, "x 5"));
}

// A table of frames at the given offsets, each with the given locals in use.
StackMapFrameTable table(int32_t codeLength, std::vector<std::pair<int32_t, Slots>> frames,
                         int32_t maxLocals = 3, int32_t maxStack = 2) {
  std::vector<std::unique_ptr<StackMapFrame>> made;
  for (auto& [offset, locals] : frames) {
    int32_t n = static_cast<int32_t>(locals.size());
    // The recorded frames have no flags and an empty stack, so in the tests below they differ from
    // each other just in offset and locals. Each gets its own copy of the slots.
    made.push_back(StackMapFrame::create(offset, 0, n, 0, nullptr, std::make_shared<Slots>(locals),
                                         maxStack, maxLocals));
  }
  return StackMapFrameTable(codeLength, std::move(made));
}

TEST_F(StackMapFrameTest, BranchTargets) {
  // Rows whose target is out of range or has no frame leave currentLocals empty, because they fail
  // before any locals are compared.
  struct Row {
    const char* name;
    int32_t target;
    bool uninitLocal;
    Slots currentLocals;
    const char* message;  // null: passes
  };
  const Row rows[] = {
      {"to end", 10, false, {}, "Invalid branch target 10"},
      {"negative", -1, false, {}, "Invalid branch target -1"},
      {"last byte, no frame", 9, false, {}, "Expecting a stackmap frame at branch target 9"},
      {"frame", 4, false, {VT::integerType}, nullptr},
      {"locals differ",
       4,
       false,
       {VT::floatType},
       "Inconsistent stackmap frames at branch target 4"},
      {"backward uninitialised",
       0,
       true,
       {VT::integerType},
       "Uninitialized object exists on backward branch 0"},
      {"to its own offset uninitialised", 6, true, {VT::integerType}, nullptr},
      {"first of two frames at one offset",
       4,
       false,
       {VT::floatType},
       "Inconsistent stackmap frames at branch target 4"},
  };
  // The code length is 10, so target 10 is just out of range while 9 is valid but has no frame.
  // Offset 4 has two frames: a current float would match the second, yet the row expects a
  // mismatch, which shows that the lookup settles on the first.
  StackMapFrameTable t = table(10, {{0, {VT::integerType}},
                                    {4, {VT::integerType}},
                                    {4, {VT::floatType}},
                                    {6, {VT::integerType}}});
  for (const Row& r : rows) {
    testing::Report rep = capture([&] {
      auto cur = StackMapFrame::newEmpty(3, 2);
      // With the branch at 6, targets 0 and 4 go backward and 6 is its own offset. Backward means
      // strictly less: an uninitialized object is refused for target 0 but allowed for target 6.
      cur->setOffset(6);
      for (size_t i = 0; i < r.currentLocals.size(); ++i) {
        cur->setLocal(static_cast<int32_t>(i), r.currentLocals[i]);
      }
      // Beyond the recorded frames' locals, so the frames still match.
      if (r.uninitLocal) cur->setLocal(1, VT::uninitialized(2));
      t.checkBranchTarget(*cur, r.target);
    });
    if (r.message == nullptr) {
      EXPECT_FALSE(rep.aborted) << r.name << ": " << rep.message;
    } else {
      // The report carries the offset of the branch, 6, while the target appears within the
      // message.
      EXPECT_EQ(rep.message, atOffset(6, r.message)) << r.name;
    }
  }
}

TEST_F(StackMapFrameTest, AnUninitialisedObjectMayBranchToItsOwnOffset) {
  StackMapFrameTable t = table(4, {{0, {VT::integerType}}});
  testing::Report rep = capture([&] {
    // No offset is set, so the frame stands at 0 and the branch to 0 is not a backward one. This
    // is the same rule as above at the lowest possible offset.
    auto cur = StackMapFrame::newEmpty(3, 2);
    cur->setLocal(0, VT::integerType);
    // The recorded frame has one local in use, so slot 1 is not compared and just the rule on
    // uninitialized objects could fail.
    cur->setLocal(1, VT::uninitialized(0));
    t.checkBranchTarget(*cur, 0);
  });
  EXPECT_FALSE(rep.aborted) << rep.message;
}

TEST_F(StackMapFrameTest, MatchAndCopy) {
  const VerifyArg args[] = {int64_t{1}};
  // Index 0 is the frame at offset 2 with one local, index 1 the frame at offset 5 with two. Any
  // other index has no frame.
  StackMapFrameTable t = table(8, {{2, {VT::integerType}}, {5, {VT::integerType, VT::floatType}}});
  // Sizes and flags.
  struct Row {
    const char* name;
    int32_t maxLocals;
    int32_t stackSize;
    int32_t flags;
    int32_t index;
    const char* message;
  };
  const Row rows[] = {
      {"equal", 3, 0, 0, 0, nullptr},
      {"max locals differ", 4, 0, 0, 0, "m 1"},
      {"stack size differs", 3, 1, 0, 0, "m 1"},
      {"extra flag", 3, 0, StackMapFrame::kFlagThisUninit, 0, "m 1"},
      {"index past the table", 3, 0, 0, 2, "Expecting a stackmap frame at branch target 9"},
      {"negative index", 3, 0, 0, -1, "Expecting a stackmap frame at branch target 9"},
  };
  for (const Row& r : rows) {
    testing::Report rep = capture([&] {
      auto cur = StackMapFrame::newEmpty(r.maxLocals, 2);
      // Equal to the local of recorded frame 0, so that each failing row differs from the passing
      // one in a single respect.
      cur->setLocal(0, VT::integerType);
      cur->setLocal(2, VT::floatType);  // beyond the recorded locals: not compared
      for (int32_t i = 0; i < r.stackSize; ++i) cur->push(VT::integerType);
      cur->setFlags(r.flags);
      // The last two arguments ask for a copy and for a comparison; here it is the comparison
      // alone. The 9 is no frame's offset: it just feeds the message for a missing frame, as the
      // frame is chosen by index.
      t.matchFrame(*cur, 9, r.index, args, "m %d", false, true);
    });
    if (r.message == nullptr) {
      EXPECT_FALSE(rep.aborted) << r.name << ": " << rep.message;
    } else {
      EXPECT_EQ(rep.message, atOffset(0, r.message)) << r.name;
    }
  }
  // Copying a frame with fewer locals in use clears the rest.
  capture([&] {
    auto cur = StackMapFrame::newEmpty(3, 2);
    cur->setOffset(3);
    cur->setLocal(0, VT::floatType);
    cur->setLocal(2, VT::floatType);
    cur->push(VT::integerType);
    // Copies without comparing, so the float in local 0 does not clash with the recorded int.
    t.matchFrame(*cur, 2, 0, args, "m %d", true, false);
    // The copy takes over locals and stack but not the recorded offset 2; the current position
    // stays with the caller.
    EXPECT_EQ(cur->getOffset(), 3);
    // The in-use count drops from 3 to 1, and the old float in slot 2 must go as well, or it would
    // reappear when the count grows again.
    EXPECT_EQ(cur->localsSize(), 1);
    EXPECT_EQ(cur->localAt(0), VT::integerType);
    EXPECT_EQ(cur->localAt(2), VT::topType);
    EXPECT_EQ(cur->stackSize(), 0);
    EXPECT_EQ(cur->stackAt(0), VT::topType);
    // Copying the second frame raises the count from 1 to 2, so a copy works in both directions.
    t.matchFrame(*cur, 5, 1, args, "m %d", true, false);
    EXPECT_EQ(cur->localsSize(), 2);
    EXPECT_EQ(cur->localAt(1), VT::floatType);
  });
}

}  // namespace
}  // namespace qjit::verifier
