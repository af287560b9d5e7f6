#include "compiler/u/BytecodeLabels.h"

#include <gtest/gtest.h>

#include "assembler/text/Text.h"
#include "assembler/text/TextEmitter.h"
#include "compiler/base/CompilerError.h"

namespace qjit::u {
namespace {

using qkrn::assembler::md::Feature;
using qkrn::assembler::text::TextEmitter;
using qkrn::assembler::text::TextLabel;

TEST(BytecodeLabels, LabelsBindOnceBothTheirLabelAndPositionAreKnown) {
  TextEmitter emitter(Feature::Set::of({Feature::AMD64}));
  emitter.setUp();
  BytecodeLabels labels(&emitter, 10);
  // Asked for before its position: unbound until marked.
  TextLabel* forward = TextLabel::from(labels.labelAt(5));
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->getName(), "BCL5");
  EXPECT_FALSE(forward->isBound());
  EXPECT_EQ(labels.labelAt(5), forward);
  emitter.db(1);
  emitter.db(2);
  int32_t here = emitter.getCurrentPosition();
  labels.markHere(5);
  EXPECT_TRUE(forward->isBound());
  EXPECT_EQ(forward->getPosition(), here);
  // Marked before it is asked for: bound at once.
  emitter.db(3);
  int32_t at7 = emitter.getCurrentPosition();
  labels.markHere(7);
  TextLabel* backward = TextLabel::from(labels.labelAt(7));
  EXPECT_EQ(backward->getName(), "BCL7");
  EXPECT_TRUE(backward->isBound());
  EXPECT_EQ(backward->getPosition(), at7);
  // Index n is the end; beyond it is an index error.
  EXPECT_EQ(TextLabel::from(labels.labelAt(10))->getName(), "BCL10");
  EXPECT_THROW(labels.labelAt(11), Trap);
  EXPECT_THROW(labels.markHere(-1), Trap);
}

}  // namespace
}  // namespace qjit::u
