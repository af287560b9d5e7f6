// The instruction-level interface hands every call to its emitter.
#include <gtest/gtest.h>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// Checks Assembler calls by what reaches the emitter: encode() gives machine code as hex text,
// while a TextEmitter gives listing lines. Tests that need labels, fixups or 32-bit mode create
// the emitter themselves, call setUp on it and then build the Assembler on its address.
TEST(Assembler, LabelsFollowTheCurrentPosition) {
  ByteEmitter e(features64());
  e.setUp();
  Assembler a(&e);
  EXPECT_EQ(a.getEmitter(), &e);
  EXPECT_EQ(a.addressWidth(), Width::QWORD);
  Label* early = a.newLabel();
  Label* late = a.newLabel("late");
  a.bind(early);
  a.nop();
  a.nop();
  a.nop();
  a.bind(late);
  EXPECT_EQ(e.getLabelPosition(late) - e.getLabelPosition(early), 3);
  // Without a position the label is bound where the code stands, behind three one-byte NOPs. The
  // next two calls pass a position and get exactly that one.
  EXPECT_EQ(e.getLabelPosition(a.newBoundLabel()), 3);
  EXPECT_EQ(e.getLabelPosition(a.newBoundLabel("x", 1)), 1);
  EXPECT_EQ(e.getLabelPosition(a.newBoundLabel(2)), 2);
}

TEST(Assembler, OneNameInTwoTablesResolvesByOperands) {
  EXPECT_EQ(encode([](Assembler& a) { a.movsd(); }), "A5");
  // The last byte CA is 11 001 010 in binary: register form, destination XMM1, source XMM2.
  EXPECT_EQ(encode([](Assembler& a) { a.movsd(XMM::XMM1, XMM::XMM2); }), "F2 0F 10 CA");
}

TEST(Assembler, ControlWordsAndPrefixes) {
  EXPECT_EQ(encode([](Assembler& a) { a.fnstcw(M::M(Width::WORD, GPR::RSP)); }), "D9 3C 24");
  EXPECT_EQ(encode([](Assembler& a) {
              a.rep();
              a.movsb();
            }),
            "F3 A4");
  // 0xFF is 255, beyond a signed byte, so the immediate needs all four bytes.
  EXPECT_EQ(encode([](Assembler& a) { a.and_(Register32::EAX, 0xFF); }), "25 FF 00 00 00");
  EXPECT_EQ(encode([](Assembler& a) { a.or_(M::M(Width::BYTE, GPR::RBX), 1); }), "80 0B 01");
  EXPECT_EQ(encode([](Assembler& a) { a.xor_(Register(GPR::R8), Register(GPR::R8)); }), "4D 31 C0");
  EXPECT_EQ(encode([](Assembler& a) { a.not_(Register(GPR::RAX)); }), "48 F7 D0");
}

TEST(Assembler, SameCallsGiveBytesAndTheListingOfTheSameInstructions) {
  NamedSymbol sym("sym");
  auto calls = [&](Assembler& a) {
    a.cmp(Register32::EAX, 7);
    a.cmp(Register32::EAX, Number(7));
    a.push(Number(1000));
    a.ret(0);
    a.call(&sym);
  };
  TextEmitter t(features64());
  t.setUp();
  Assembler text(&t);
  calls(text);
  EXPECT_EQ(t.getText(),
            (std::vector<std::string>{"    CMP     EAX, 7H", "    CMP     EAX, 7H",
                                      "    PUSH    3e8H", "    RET     0H", "    CALL    sym"}));
  // RET with 0 shrinks to the plain C3, though the listing keeps its operand. The call stores -4,
  // as its displacement counts from the end of the field.
  EXPECT_EQ(encode(calls), "83 F8 07 83 F8 07 68 E8 03 00 00 C3 E8 FC FF FF FF");
}

TEST(Assembler, ThirtyTwoBitTargetUsesAbsoluteSymbolsAndRefusesQwords) {
  NamedSymbol sym("sym");
  ByteEmitter e(features32());
  e.setUp();
  Assembler a(&e);
  EXPECT_EQ(a.addressWidth(), Width::DWORD);
  a.mov(Register32::EAX, M::M(GPR::RBX, 0).as(Width::DWORD));
  a.push(GPR::RBX);
  a.mov(Register32::ECX, M::M(&sym, 4));
  // The final four bytes hold the offset 4 from sym, and the ADDR32 fixup checked below covers the
  // symbol's address.
  EXPECT_EQ(hex(e.getSegment()->bytes()), "8B 03 53 8B 0D 04 00 00 00");
  ASSERT_EQ(e.getSegment()->getFixups().size(), 1u);
  EXPECT_EQ(e.getSegment()->getFixups()[0]->kind(), bytes::FixupKind::ADDR32);
  // Only the first 15 characters are compared, enough to recognise the format mismatch error.
  EXPECT_EQ(errorOf([&] { a.cqo(); }).substr(0, 15), "Instruction for");
}

}  // namespace
}  // namespace qkrn::assembler::testing
