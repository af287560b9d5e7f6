// The code segment: growth, little-endian access, labels, fixup resolution,
// short-jump relaxation and appending.
#include <gtest/gtest.h>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using bytes::Fixup;
using bytes::FixupKind;

TEST(Segment, GrowsByDoublingOrToTheWriteSize) {
  Segment s;
  for (int i = 0; i < 32; ++i) s.addByte(i);
  EXPECT_EQ(s.capacity(), 32);
  s.addByte(32);
  EXPECT_EQ(s.capacity(), 64);
  Segment empty(0);
  empty.addDWord(7);
  EXPECT_EQ(empty.capacity(), 4);
}

TEST(Segment, WritesOpcodesMostSignificantFirst) {
  Segment s;
  s.addOpcode(0x90);
  s.addOpcode(0x0FAF);
  s.addOpcode(0x0F3814);
  s.addOpcode(0x0F3A0F);
  EXPECT_EQ(hex(s.bytes()), "90 0F AF 0F 38 14 0F 3A 0F");
}

// The encoder hands each instruction over as one block of bytes: copied at
// once when the buffer has room for the whole block, byte by byte near its
// end. Both ways give the bytes GNU as gives for the same listing, at every
// starting capacity, and the written length counts only the instruction.
TEST(Segment, InstructionBlocksWriteTheSameBytesAtAnyCapacity) {
  const std::string gas =
      "49 8B 84 24 80 00 00 00 41 57 53 48 8D 65 F8 89 0C 24 4D 03 4D 00 5D 48 8B 95 45 23 01 00";
  for (int32_t capacity : {0, 1, 7, 15, 16, 17, 29, 30, 64}) {
    SCOPED_TRACE(capacity);
    Segment s(capacity);
    ByteEmitter emitter(features64());
    emitter.setUp(&s);
    Assembler a(&emitter);
    a.mov(GPR::RAX, AddrMode::M(Width::QWORD, GPR::R12, 0x80));
    EXPECT_EQ(s.length(), 8);
    a.push(GPR::R15);
    a.push(GPR::RBX);
    a.lea(GPR::RSP, AddrMode::M(GPR::RBP, -8));
    a.mov(AddrMode::M(Width::DWORD, GPR::RSP), Register32::ECX);
    a.add(GPR::R9, AddrMode::M(Width::QWORD, GPR::R13));
    a.pop(GPR::RBP);
    a.mov(GPR::RDX, AddrMode::M(Width::QWORD, GPR::RBP, 0x12345));
    EXPECT_EQ(hex(s.bytes()), gas);
    EXPECT_EQ(s.length(), 30);
  }
}

TEST(Segment, ReadsAndPatchesLittleEndianValues) {
  Segment s;
  s.addQWord(0);
  s.addDWord(-1);
  s.setQWord(0, -8);
  EXPECT_EQ(s.getQWord(0), -8);
  EXPECT_EQ(s.getDWord(8), -1);
  EXPECT_EQ(s.getUWord(8), 65535);
  EXPECT_EQ(s.getWord(8), -1);
  EXPECT_EQ(s.getUByte(8), 255);
  s.patchDWord(8, 2);
  EXPECT_EQ(s.getDWord(8), 1);
  s.patchQWord(0, 8);
  EXPECT_EQ(s.getQWord(0), 0);
  // Reads and patches outside the written bytes fail in every build.
  EXPECT_EQ(errorOf([&] { s.getDWord(10); }), "Position 10 is outside the written bytes");
  EXPECT_EQ(errorOf([&] { s.setByte(-1, 0); }), "Position -1 is outside the written bytes");
  s.setByte(0, 0x7F);
  EXPECT_EQ(errorOf([&] { s.patchByte(0, 1); }), "BYTE value exceeds bounds");
}

TEST(Segment, LabelsBindOnceAndBelongToTheirSegment) {
  Segment a, b;
  Segment::Label* l = a.newLabel();
  EXPECT_FALSE(l->isBound());
  EXPECT_EQ(errorOf([&] { l->position(); }), "Cannot get position of unbound label");
  EXPECT_EQ(errorOf([&] { b.bindLabel(l, 0); }), "Cannot bind label created at another segment");
  // The position that stands for "unbound" is refused, in every build.
  EXPECT_EQ(errorOf([&] { a.bindLabel(l, Segment::Label::INVALID_POSITION); }),
            "Cannot bind label to an invalid position");
  EXPECT_FALSE(l->isBound());
  a.bindLabel(l, 5);
  EXPECT_EQ(a.getLabelPosition(l), 5);
  EXPECT_EQ(errorOf([&] { l->bind(6); }), "Labels can be bound only once");
  EXPECT_EQ(errorOf([&] { b.getLabelPosition(l); }), "Label belongs to another emitter or segment");
}

TEST(Segment, ResolvesRelativeFixupsToItsOwnLabels) {
  Segment s;
  for (int i = 0; i < 10; ++i) s.addByte(0x90);
  Segment::Label* target = s.newLabel();
  Fixup* f = s.addFixup(FixupKind::CODE_OFFS32, target);
  s.addDWord(-4);
  for (int i = 0; i < 86; ++i) s.addByte(0x90);
  s.bindLabel(target, 100);
  EXPECT_TRUE(s.tryResolveFixup(f, true));
  EXPECT_EQ(s.getDWord(10), 86);
}

// Copied code whose fields are already written gets its fixups at their
// positions: the same records and resolution as fixups added while writing;
// a field that does not fit the written bytes is refused.
TEST(Segment, FixupsAtWrittenPositionsResolveAsWrittenOnes) {
  Segment s;
  for (int i = 0; i < 10; ++i) s.addByte(0x90);
  s.addDWord(-4);
  Segment::Label* target = s.newBoundLabel(100);
  Fixup* f = s.addFixupAt(FixupKind::CODE_OFFS32, target, 10);
  EXPECT_EQ(f->sourceOffset(), 10);
  EXPECT_EQ(f->getAddend(), -4);
  ASSERT_EQ(s.getFixups().size(), 1u);
  EXPECT_EQ(s.getFixups()[0], f);
  for (int i = 0; i < 86; ++i) s.addByte(0x90);
  EXPECT_TRUE(s.tryResolveFixup(f, true));
  EXPECT_EQ(s.getDWord(10), 86);
  EXPECT_EQ(errorOf([&] { s.addFixupAt(FixupKind::ADDR64, target, 96); }),
            "Position 96 is outside the written bytes");
  EXPECT_EQ(errorOf([&] { s.addFixupAt(FixupKind::ADDR32, target, -1); }),
            "Position -1 is outside the written bytes");
  EXPECT_EQ(s.getFixups().size(), 1u);
}

TEST(Segment, TurnsAbsoluteFixupsIntoSegmentSymbolPlusOffset) {
  NamedSymbol placed("placed");
  Segment s;
  s.addQWord(0);
  s.addQWord(0);
  s.addQWord(0);
  Segment::Label* target = s.newBoundLabel(24);
  s.addQWord(0);
  Fixup* f = s.addFixup(FixupKind::ADDR64, target);
  s.addQWord(0);
  // Unbound segment: nothing happens unless strict.
  EXPECT_FALSE(s.tryResolveFixup(f, false));
  EXPECT_EQ(errorOf([&] { s.tryResolveFixup(f, true); }),
            "While strict resolving all fixups to Label must be resolved");
  s.bind(&placed);
  EXPECT_FALSE(s.tryResolveFixup(f, true));
  EXPECT_EQ(f->target(), &placed);
  EXPECT_EQ(f->getAddend(), 24);
  // A symbol that is no label is never touched.
  Fixup* other = s.addFixup(FixupKind::ADDR32, &placed);
  s.addDWord(3);
  EXPECT_FALSE(s.tryResolveFixup(other, true));
  EXPECT_EQ(other->getAddend(), 3);
}

// A segment of `before` NOPs, a short jump (emitter with SHORTJUMPS) forward
// over `gap` NOPs to a label, and relaxation.
std::string relaxForward(int gap) {
  ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
  e.setUp();
  Label* target = e.newLabel(nullptr);
  e.jmp(target);
  for (int i = 0; i < gap; ++i) e.emit(GPI::NOP);
  e.bind(target, e.getCurrentPosition());
  e.getSegment()->transformShortJumps();
  e.getSegment()->resolveFixups(true);
  auto bytes = e.getSegment()->bytes();
  return hex(bytes.subspan(0, std::min<size_t>(bytes.size(), 5)));
}

TEST(Segment, RelaxationKeepsJumpsThatFitAndLengthensTheOthers) {
  EXPECT_EQ(relaxForward(127), "EB 7F 90 90 90");
  EXPECT_EQ(relaxForward(128), "E9 80 00 00 00");
  // Backward: a displacement of exactly -128 stays short, -129 grows.
  for (auto [gap, expected] : {std::pair{126, "EB 80"}, std::pair{127, "E9 7C FF FF FF"}}) {
    ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
    e.setUp();
    Label* top = e.newBoundLabel(nullptr, 0);
    for (int i = 0; i < gap; ++i) e.emit(GPI::NOP);
    e.jmp(top);
    e.getSegment()->transformShortJumps();
    e.getSegment()->resolveFixups(true);
    EXPECT_EQ(hex(e.getSegment()->bytes().subspan(static_cast<size_t>(gap))), expected) << gap;
  }
}

TEST(Segment, LengtheningOneJumpCanPushAnotherOutOfRange) {
  ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
  e.setUp();
  Label* near = e.newLabel(nullptr);
  Label* far = e.newLabel(nullptr);
  e.jmp(near);         // at 0, displacement 124: fits while the jcc stays short
  e.jcc(CC::NE, far);  // at 2, displacement 132: must grow
  for (int i = 0; i < 122; ++i) e.emit(GPI::NOP);
  e.bind(near, e.getCurrentPosition());  // 126
  for (int i = 0; i < 10; ++i) e.emit(GPI::NOP);
  e.bind(far, e.getCurrentPosition());  // 136
  e.emit(GPI::NOP);
  Segment* s = e.getSegment();
  ASSERT_EQ(s->getShortJumps().size(), 2u);
  // The grown jcc pushes `near` 4 bytes on: the jmp's displacement becomes
  // 128, so a second pass grows it too.
  s->transformShortJumps();
  s->resolveFixups(true);
  EXPECT_EQ(s->getShortJumps().size(), 0u);
  EXPECT_EQ(hex(s->bytes().subspan(0, 11)), "E9 80 00 00 00 0F 85 84 00 00 00");
  EXPECT_EQ(s->getLabelPosition(near), 126 + 7);
  EXPECT_EQ(s->getLabelPosition(far), 136 + 7);
}

// Fixups carry plain offsets: a lengthened jump moves the ones after it
// with their bytes and leaves the ones before it, whose addends still read
// their own fields.
TEST(Segment, RelaxationMovesTheFixupsAfterALengthenedJump) {
  NamedSymbol ext("ext");
  ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
  e.setUp();
  Segment* s = e.getSegment();
  Fixup* before = s->addFixup(FixupKind::ADDR32, &ext);
  s->addDWord(0x11223344);
  Label* far = e.newLabel(nullptr);
  e.jcc(CC::E, far);  // at 4, grows by 4
  Label* mid = e.newBoundLabel(nullptr, e.getCurrentPosition());
  Fixup* after = s->addFixup(FixupKind::ADDR64, &ext);
  s->addQWord(-5);
  for (int i = 0; i < 200; ++i) e.emit(GPI::NOP);
  e.bind(far, e.getCurrentPosition());
  Fixup* last = s->addFixup(FixupKind::ADDR32, &ext);
  s->addDWord(7);
  s->transformShortJumps();
  EXPECT_EQ(before->sourceOffset(), 0);
  EXPECT_EQ(before->getAddend(), 0x11223344);
  EXPECT_EQ(s->getLabelPosition(mid), 10);
  EXPECT_EQ(after->sourceOffset(), 10);
  EXPECT_EQ(after->getAddend(), -5);
  EXPECT_EQ(s->getLabelPosition(far), 218);
  EXPECT_EQ(last->sourceOffset(), 218);
  EXPECT_EQ(last->getAddend(), 7);
  // The short field's fixup is replaced by the long one at the new field.
  std::vector<int32_t> offsets;
  for (Fixup* f : s->getFixups()) offsets.push_back(f->sourceOffset());
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 10, 218, 6}));
  s->resolveFixups(true);
  EXPECT_EQ(hex(s->bytes().subspan(4, 6)), "0F 84 D0 00 00 00");
}

TEST(Segment, RelaxationNeedsEveryLabelBound) {
  ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
  e.setUp();
  Label* far = e.newLabel(nullptr);
  e.newLabel(nullptr);  // never bound
  e.jmp(far);
  for (int i = 0; i < 200; ++i) e.emit(GPI::NOP);
  e.bind(far, e.getCurrentPosition());
  EXPECT_EQ(errorOf([&] { e.getSegment()->transformShortJumps(); }),
            "Cannot get position of unbound label");
}

TEST(Segment, AppendMovesBytesLabelsAndFixups) {
  NamedSymbol ext("ext");
  Segment first, second;
  for (int i = 0; i < 20; ++i) first.addByte(1);
  for (int i = 0; i < 4; ++i) second.addByte(2);
  Segment::Label* l = second.newBoundLabel();
  second.addFixup(FixupKind::ADDR32, &ext);
  second.addDWord(0);
  for (int i = 0; i < 2; ++i) second.addByte(2);
  EXPECT_EQ(first.append(&second), &first);
  EXPECT_EQ(first.length(), 30);
  EXPECT_EQ(l->segment(), &first);
  EXPECT_EQ(first.getLabelPosition(l), 24);
  ASSERT_EQ(first.getFixups().size(), 1u);
  EXPECT_EQ(first.getFixups()[0]->sourceOffset(), 24);
  EXPECT_EQ(first.getFixups()[0]->segment(), &first);
  EXPECT_EQ(first.getFixups()[0]->getAddend(), 0);
  EXPECT_TRUE(second.isAppended());
  EXPECT_EQ(second.length(), 0);
  EXPECT_EQ(errorOf([&] { second.newLabel(); }), "Segment is used after it was appended");
}

}  // namespace
}  // namespace qkrn::assembler::testing
