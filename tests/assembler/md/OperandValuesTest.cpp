// Registers, conditions, features, addressing modes and immediates.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// A register is identified by its family and its code, so asReg8 on RSP (code 4) gives SPL. The
// high bytes have their own conversion because they reuse the codes of other byte registers.
TEST(Registers, ConvertBetweenFamiliesByCode) {
  EXPECT_EQ(Register(GPR::RSP).asReg8(), Register8::SPL);
  EXPECT_EQ(Register(GPR::RAX).asHighReg8(), Register8::AH);
  // SPL and AH both have code 4, so a code alone doesn't identify a byte register. isHigh() and
  // ordinal() tell the two apart: AH has ordinal 16, after the sixteen low byte registers.
  EXPECT_EQ(Register8::SPL.code(), 4);
  EXPECT_EQ(Register8::AH.code(), 4);
  EXPECT_FALSE(Register8::SPL.isHigh());
  EXPECT_TRUE(Register8::AH.isHigh());
  EXPECT_EQ(Register8::AH.ordinal(), 16);
  // The code of a high byte is the code of its full register plus 4: RBX is 3, so BH is 7.
  EXPECT_EQ(Register8::BH.code(), 7);
  EXPECT_EQ(Register(GPR::RBX).asHighReg8(), Register8::BH);
  EXPECT_EQ(Register(GPR::R9).as(Width::DWORD), Register32::R9D);
  EXPECT_EQ(Register(Register16::SI).as(Width::ADDRESS_WIDE), GPR::RSI);
  EXPECT_EQ(Register(XMM::XMM3).asXMM(), XMM::XMM3);
  EXPECT_EQ(GPR::RAX.width(), Width::ADDRESS_WIDE);
  EXPECT_EQ(XMM::XMM0.width(), Width::OWORD);
  EXPECT_EQ(Register::Helpers::getByWidth(Width::DWORD, GPR::RAX), Register32::EAX);
  EXPECT_EQ(GPR::getByCode(13), GPR::R13);
  // The sixteen registers have codes 0 to 15, so 16 is the first code refused. An unknown code
  // throws out_of_range, while an unknown name throws invalid_argument.
  EXPECT_THROW(GPR::getByCode(16), std::out_of_range);
  EXPECT_EQ(Register8::valueOf("R15B"), Register8::R15B);
  EXPECT_THROW(Register8::valueOf("R16B"), std::invalid_argument);
  EXPECT_EQ(FPURegister::ST, FPURegister::ST0);
}

// The general as() dies for OWORD even when the register is already an XMM one; asXMM() is the
// conversion for that family. The second argument is a pattern matched against what the dying
// process prints.
TEST(RegistersDeathTest, ConversionsOfXmmRegistersAlwaysFail) {
  EXPECT_DEATH(Register(GPR::RAX).asXMM(), "assembler/md/Register");
  EXPECT_DEATH(Register(XMM::XMM3).as(Width::OWORD), "assertion failed");
  EXPECT_DEATH(Register(GPR::RAX).as(Width::OWORD), "assertion failed");
}

#ifndef NDEBUG
// Only RAX, RCX, RDX and RBX have a high byte, and x86 addressing can't use RSP as an index. The
// empty pattern accepts whatever text the assertion prints.
TEST(RegistersDeathTest, HighByteOfRspIsADebugAssertion) {
  EXPECT_DEATH(Register(GPR::RSP).asHighReg8(), "");
  EXPECT_DEATH(M::M(GPR::RBX, M::scaled(Width::QWORD, GPR::RSP)), "");
}
#else
// Index code 4 means "no index" in the x86 SIB byte, so RSP has no encoding there. With NDEBUG the
// mistake surfaces as an AsmError from lea instead of ending the process.
TEST(RegistersDeathTest, RspAsIndexIsRefusedByTheEncoder) {
  // Without debug assertions the operand can be made; the encoder refuses it.
  EXPECT_EQ(errorOf([] {
              ByteEmitter e(features64());
              e.setUp();
              e.lea(GPR::RAX, M::M(GPR::RBX, M::scaled(Width::DWORD, GPR::RSP)));
            }),
            "Invalid effective address");
}
#endif

TEST(Conditions, AliasesShareCodesAndOppositesArePrimaries) {
  EXPECT_EQ(CC::Z.code(), 4);
  EXPECT_EQ(CC::E.code(), 4);
  EXPECT_EQ(CC::NAE.opposite(), CC::AE);
  EXPECT_EQ(CC::NLE.opposite(), CC::LE);
  // The opposite comes back under its primary name: Z gives NE, not NZ. The two conditions are
  // codes 4 and 5, which differ only in the lowest bit.
  EXPECT_EQ(CC::Z.opposite(), CC::NE);
  EXPECT_EQ(CC::NA.opposite(), CC::A);
  // The count is of names, aliases included; x86 has only sixteen condition codes.
  EXPECT_EQ(CC::values().size(), 30u);
  EXPECT_EQ(CC::valueOf("NGE"), CC::NGE);
  EXPECT_THROW(CC::valueOf("X"), std::invalid_argument);
  EXPECT_EQ(FPUCC::values().size(), 8u);
}

TEST(Features, SetsHoldOneBitPerFeature) {
  Feature::Set all = Feature::Set::all();
  for (Feature f : Feature::values()) EXPECT_TRUE(all.contains(f));
  Feature::Set none = Feature::Set::of({});
  for (Feature f : Feature::values()) EXPECT_FALSE(none.contains(f));
  // Two features give two bits: 0x102 is 0x100 | 0x002. mask() gives the single bit of one
  // feature.
  EXPECT_EQ(Feature::Set::of({Feature::AMD64, Feature::SSE2}).bitset(), 0x102);
  EXPECT_EQ(Feature::Set::mask(Feature::SSE3), 0x200);
  EXPECT_EQ(all.toString(), "com.corvantis.vex.assembler.md.Feature$Set@ffffffff");
}

TEST(AddrModes, AreValuesThatDeriveWithoutChange) {
  M base = M::M(GPR::RBX);
  EXPECT_EQ(base, M::M(GPR::RBX));
  EXPECT_EQ(base, GPR::RBX.addrModeAsBase());
  // The operand width takes part in equality, so the same base with and without DWORD are
  // different values.
  EXPECT_NE(M::M(Width::DWORD, GPR::RBX), base);
  EXPECT_EQ(base.disposed(0), base);
  EXPECT_EQ(base.as(Width::NO_WIDTH), base);
  EXPECT_EQ(base.disposed(8).disp(), 8);
  M indexed = base.indexed(Width::DWORD, GPR::RCX);
  EXPECT_EQ(indexed.index(), GPR::RCX);
  EXPECT_EQ(indexed.scale(), Width::DWORD);
  // The 4 is the displacement, not the scale. An index given without scaled() gets scale BYTE, a
  // factor of 1.
  EXPECT_EQ(M::M(Width::DWORD, GPR::RAX, GPR::RCX, 4).scale(), Width::BYTE);
  // x86 can multiply an index by 1, 2, 4 or 8, so a factor of 3 fails and so does OWORD, which
  // would be 16.
  EXPECT_TRUE(M::couldBeScaled(8));
  EXPECT_FALSE(M::couldBeScaled(3));
  EXPECT_FALSE(M::couldBeScaled(Width::OWORD));
}

TEST(Immediates, SizesTextsAndFixups) {
  // Sizes follow signed ranges: 127 is the last value that fits a BYTE, and 128 already needs a
  // WORD. Likewise -32769 is one below the WORD range, and 2147483648 is one above the DWORD
  // range.
  EXPECT_EQ(Immediate::smallestSize(127), Width::BYTE);
  EXPECT_EQ(Immediate::smallestSize(128), Width::WORD);
  EXPECT_EQ(Immediate::smallestSize(-32769), Width::DWORD);
  EXPECT_EQ(Immediate::smallestSize(int64_t{2147483648}), Width::QWORD);
  // The type held by the Number sets the digit count: -1 prints sixteen digits as int64_t and
  // eight as int32_t.
  EXPECT_EQ(Immediate::toString(Number(int64_t{-1})), "ffffffffffffffffH");
  EXPECT_EQ(Immediate::toString(Number(-1)), "ffffffffH");
  // A 64-bit value that would print as eight digits with the top bit set
  // keeps a leading zero, so it cannot be read as the negative 32-bit value.
  EXPECT_EQ(Immediate::toString(Number(int64_t{0x80000000})), "080000000H");
  EXPECT_EQ(Immediate::toString(Number(int64_t{0xffffffff})), "0ffffffffH");
  EXPECT_EQ(Immediate::toString(Number(int64_t{0x7fffffff})), "7fffffffH");
  EXPECT_EQ(Immediate::toString(Number(int64_t{0x100000000})), "100000000H");
  EXPECT_EQ(Immediate::toString(Number(INT32_MIN)), "80000000H");
  NamedSymbol sym("sym");
  Number a = Immediate::addr64(&sym);
  EXPECT_EQ(Immediate::size(a), Width::QWORD);
  EXPECT_EQ(Immediate::toString(a), "addr64(sym)");
  EXPECT_EQ(Immediate::toString(Immediate::stringRef32(&sym)), "stringref32(sym)");
  EXPECT_FALSE(Immediate::isFixed(Immediate::addr32(&sym), 0));
  // A plain number has no size of its own, unlike the symbol address above, which is a QWORD.
  EXPECT_FALSE(Immediate::size(Number(5)).has_value());
  Segment s;
  Immediate::emit(s, a);
  // The address isn't known yet, so eight zero bytes hold its place and an ADDR64 fixup records
  // offset 0, where the value belongs.
  EXPECT_EQ(hex(s.bytes()), "00 00 00 00 00 00 00 00");
  ASSERT_EQ(s.getFixups().size(), 1u);
  EXPECT_EQ(s.getFixups()[0]->kind(), bytes::FixupKind::ADDR64);
  EXPECT_EQ(s.getFixups()[0]->sourceOffset(), 0);
  // A fixup immediate never matches a form that wants a fixed value.
  EXPECT_EQ(errorOf([&] {
              ByteEmitter e(features64());
              e.setUp();
              // Only the first 47 characters, the length of the expected text, are compared, so
              // anything the message adds after them doesn't matter here.
              e.emit(GPI::SHL, Register32::EAX, Immediate::addr32(&sym));
            }).substr(0, 47),
            "Instruction format does not match the arguments");
}

TEST(Widths, ComparisonsAndNames) {
  EXPECT_TRUE(Width::BYTE.lessThan(Width::WORD));
  EXPECT_TRUE(Width::OWORD.greaterThan(Width::TWORD));
  // is248 accepts operand sizes of 2, 4 or 8 bytes. ADDRESS_WIDE qualifies because it resolves to
  // 8 or 4, depending on whether the emitter has the AMD64 feature.
  EXPECT_TRUE(Width::ADDRESS_WIDE.is248());
  EXPECT_FALSE(Width::BYTE.is248());
  EXPECT_EQ(Width::valueOf("TWORD"), Width::TWORD);
  EXPECT_THROW(Width::valueOf("YWORD"), std::invalid_argument);
  ByteEmitter e64(features64());
  ByteEmitter e32(features32());
  EXPECT_EQ(e64.adjustWidth(Width::ADDRESS_WIDE), Width::QWORD);
  EXPECT_EQ(e32.adjustWidth(Width::ADDRESS_WIDE), Width::DWORD);
  EXPECT_EQ(e64.adjustWidth(Width::NO_WIDTH), Width::NO_WIDTH);
  EXPECT_EQ(e64.checkImmSize(127, Width::BYTE), Width::BYTE);
  EXPECT_EQ(errorOf([&] { e64.checkImmSize(128, Width::BYTE); }), "BYTE value exceeds bounds");
  EXPECT_EQ(e64.checkImmSize(-32768, Width::WORD), Width::WORD);
  // x86 sign-extends a 32-bit immediate for most 64-bit instructions, so a QWORD request is
  // answered with DWORD. 2147483647 is the largest value that fits; the next one raises the error
  // below.
  EXPECT_EQ(e64.checkImmSize(2147483647, Width::QWORD), Width::DWORD);
  EXPECT_EQ(errorOf([&] { e64.checkImmSize(int64_t{2147483648}, Width::QWORD); }),
            "Signed DWORD immediate exceeds bounds");
  // The memory operand has no width, so the register decides it.
  EXPECT_EQ(e64.width(Register32::EAX, M::M(GPR::RAX)), Width::DWORD);
  EXPECT_TRUE(e64.checkFixedWidth(M::M(GPR::RAX), Width::DWORD, false));
  EXPECT_EQ(Utils::alignUp(13, 8), 16);
  EXPECT_EQ(Utils::alignUp(16, 8), 16);
  std::vector<std::string> items{"a", "b", "c"};
  // The number is the index of the first item to print: starting at 1 leaves out "a".
  EXPECT_EQ(Utils::makeString("[", ", ", "]", 1, items), "[b, c]");
}

}  // namespace
}  // namespace qkrn::assembler::testing
