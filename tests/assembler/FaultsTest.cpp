// Mended faults: each case would write wrong code or corrupt data if the
// assembler did what a literal reading suggests.
#include <gtest/gtest.h>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// Matched as a prefix only: errorStart cuts the caught message to this length, so text after it
// does not matter.
const char* kUnmatched = "Instruction format does not match the arguments";

std::string errorStart(const std::function<void(Assembler&)>& calls) {
  return errorOf([&] { encode(calls); }).substr(0, std::string(kUnmatched).size());
}

// A high register next to a register that needs REX would turn AH into SPL.
TEST(Faults, HighRegisterNextToARexRegisterIsRefusedInBothOrders) {
  const char* message = "Cannot use high register in rex instruction";
  auto refuse = [&](const std::function<void(Assembler&)>& calls) {
    return errorOf([&] { encode(calls); });
  };
  EXPECT_EQ(refuse([](Assembler& a) { a.mov(Register8::SIL, Register8::AH); }), message);
  EXPECT_EQ(refuse([](Assembler& a) { a.mov(Register8::AH, Register8::SIL); }), message);
  // CH has number 5, which under the REX prefix that DIL needs would select BPL.
  EXPECT_EQ(refuse([](Assembler& a) { a.test(Register8::DIL, Register8::CH); }), message);
  EXPECT_EQ(refuse([](Assembler& a) { a.test(Register8::CH, Register8::DIL); }), message);
  EXPECT_EQ(refuse([](Assembler& a) { a.xchg(Register8::AH, Register8::SIL); }), message);
  EXPECT_EQ(refuse([](Assembler& a) { a.xchg(Register8::SIL, Register8::AH); }), message);
  // Without a REX register the high registers encode as themselves.
  EXPECT_EQ(encode([](Assembler& a) { a.mov(Register8::BL, Register8::AH); }), "88 E3");
}

TEST(Faults, XchgAcceptsGeneralRegistersOnly) {
  // XMM0 and XMM1 have the numbers 0 and 1, as RAX and RCX do, so encoding by number alone would
  // exchange general registers.
  EXPECT_EQ(errorStart([](Assembler& a) { a.xchg(XMM::XMM0, XMM::XMM1); }), kUnmatched);
}

TEST(Faults, MovOfAnImmediateAcceptsGeneralRegistersOnly) {
  EXPECT_EQ(errorStart([](Assembler& a) { a.mov(XMM::XMM0, Number(5)); }), kUnmatched);
}

TEST(Faults, LeaOfARegisterOperandIsRefused) {
  // LEA computes the address of a memory operand, and a register wrapped as an AddrMode has none.
  EXPECT_EQ(errorStart([](Assembler& a) { a.lea(GPR::RAX, Register(GPR::RBX).toAddrMode()); }),
            kUnmatched);
}

TEST(Faults, JumpToAnotherSegmentsLabelIsLong) {
  ByteEmitter other(Feature::Set::of({Feature::AMD64}));
  other.setUp();
  Label* elsewhere = other.newBoundLabel(nullptr, 0);
  ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
  e.setUp();
  // Both jumps take the 32-bit form even with SHORTJUMPS on, since this segment alone does not
  // give the distance to the label.
  e.jmp(elsewhere);
  e.jcc(CC::E, elsewhere);
  // Each field holds -4 (FC FF FF FF) because the processor counts from the end of the 4-byte
  // field while the fixup sits at its start.
  EXPECT_EQ(hex(e.getSegment()->bytes()), "E9 FC FF FF FF 0F 84 FC FF FF FF");
  EXPECT_TRUE(e.getSegment()->getShortJumps().empty());
  ASSERT_EQ(e.getSegment()->getFixups().size(), 2u);
  EXPECT_EQ(e.getSegment()->getFixups()[0]->kind(), bytes::FixupKind::CODE_OFFS32);
}

TEST(Faults, DataOutsideItsFieldIsRefusedInEveryBuild) {
  NamedSymbol sym("sym");
  EXPECT_EQ(errorOf([] { encode([](Assembler& a) { a.db(300); }); }), "BYTE value exceeds bounds");
  // Signed and unsigned values both fit: -128 to 255 for a byte, -32768 to 65535 for a word. The
  // word -32768 is written low byte first, as 00 80.
  EXPECT_EQ(encode([](Assembler& a) {
              a.db(-128);
              a.db(255);
              a.dw(-32768);
              a.dw(65535);
            }),
            "80 FF 00 80 FF FF");
  EXPECT_EQ(errorOf([&] { encode([&](Assembler& a) { a.dd(Immediate::addr64(&sym)); }); }),
            "DWORD value exceeds bounds");
  Segment s;
  // Unlike db, which takes 255, this call refuses 128 as a byte. The length stays 0, so a refused
  // value leaves nothing behind.
  EXPECT_EQ(errorOf([&] { Immediate::emit(s, 128, Width::BYTE); }), "BYTE value exceeds bounds");
  EXPECT_EQ(s.length(), 0);
}

TEST(Faults, ListingLabelsBindOnlyToExistingLines) {
  TextEmitter t(features64());
  t.setUp();
  t.emit(GPI::NOP);
  // Only the NOP line exists, so position 2 lies past the end.
  EXPECT_EQ(errorOf([&] { t.newBoundLabel("late", 2); }),
            "trying to bind label to not yet generated position");
  EXPECT_EQ(errorOf([&] { t.newBoundLabel("early", -1); }),
            "trying to bind label to not yet generated position");
  EXPECT_EQ(t.getText(), std::vector<std::string>{"    NOP"});
}

}  // namespace
}  // namespace qkrn::assembler::testing
