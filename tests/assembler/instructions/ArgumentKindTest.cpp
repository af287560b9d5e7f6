// Prefix bytes and the operand kinds that forms accept.
#include <gtest/gtest.h>

#include <stdexcept>

#include "assembler/md/instructions/ArgumentKind.h"
#include "assembler/md/instructions/Prefix.h"
#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using md::instructions::ArgumentKind;
using md::instructions::Prefix;
using M = AddrMode;

// Prefixes that share a byte remain distinct values, so code() cannot serve as an identity. REPZ
// and REPE are both 0xF3 but have ordinals 4 and 5.
TEST(Prefix, AliasesShareBytesButKeepTheirOrdinals) {
  EXPECT_EQ(Prefix::REPNE.code(), 0xF2);
  EXPECT_EQ(Prefix::REPZ.code(), 0xF3);
  EXPECT_EQ(Prefix::REPE.code(), 0xF3);
  EXPECT_EQ(Prefix::REPNE.ordinal(), 2);
  EXPECT_EQ(Prefix::REPZ.ordinal(), 4);
  EXPECT_EQ(Prefix::REPE.ordinal(), 5);
  EXPECT_EQ(Prefix::BRANCH_TAKEN.code(), Prefix::DS.code());
  EXPECT_FALSE(Prefix::BRANCH_TAKEN.isSegmentOverride());
  EXPECT_TRUE(Prefix::DS.isSegmentOverride());
  int overrides = 0;
  for (Prefix p : Prefix::values()) overrides += p.isSegmentOverride() ? 1 : 0;
  // x86 has six segment registers. A count by byte value would also take in the branch hint that
  // shares its byte with DS.
  EXPECT_EQ(overrides, 6);
  EXPECT_EQ(Prefix::valueOf("GS").code(), 0x65);
  EXPECT_THROW(Prefix::valueOf("XS"), std::invalid_argument);
}

TEST(ArgumentKind, TestsOperandsByTypeNotByWidth) {
  NamedSymbol sym("sym");
  // This is an AddrMode that wraps a register, so it has the type of a memory operand but must be
  // treated as a register.
  Operand registerForm = Register(GPR::RAX).toAddrMode();
  Operand memory = M::M(GPR::RAX, 8);
  Operand bare = Register(Register8::AH);
  EXPECT_TRUE(ArgumentKind::AK_Register.allowArgument(registerForm));
  EXPECT_FALSE(ArgumentKind::AK_Memory.allowArgument(registerForm));
  EXPECT_TRUE(ArgumentKind::AK_Memory.allowArgument(memory));
  EXPECT_TRUE(ArgumentKind::AK_AddrMode.allowArgument(bare));
  EXPECT_TRUE(ArgumentKind::AK_AddrMode.allowArgument(memory));
  EXPECT_TRUE(ArgumentKind::AK_XMM.allowArgument(Register(XMM::XMM3)));
  // The XMM kind is stricter than AK_Register: it takes a bare register but not the same register
  // wrapped in an AddrMode.
  EXPECT_FALSE(ArgumentKind::AK_XMM.allowArgument(Register(XMM::XMM3).toAddrMode()));
  EXPECT_TRUE(ArgumentKind::AK_Symbol.allowArgument(&sym));
  // The cast makes the argument a Symbol pointer that is null, which the kind has to refuse
  // although the type fits.
  EXPECT_FALSE(ArgumentKind::AK_Symbol.allowArgument(static_cast<Symbol*>(nullptr)));
  EXPECT_TRUE(ArgumentKind::AK_Immediate.allowArgument(Immediate::addr32(&sym)));
  EXPECT_FALSE(ArgumentKind::AK_CC.allowArgument(FPUCC::E));
  // A failed conversion gives an empty optional and does not throw, so callers can use it as a
  // test.
  EXPECT_FALSE(ArgumentKind::arg2reg(memory).has_value());
  EXPECT_FALSE(ArgumentKind::arg2mem(registerForm).has_value());
  EXPECT_EQ(ArgumentKind::arg2am(bare), Register(Register8::AH).toAddrMode());
  EXPECT_EQ(ArgumentKind::valueOf("AK_FPUCC"), ArgumentKind::AK_FPUCC);
}

TEST(FormChoice, FixedOperandsAreComparedByIdentity) {
  // The count register of the shifts is CL itself, not CX or ECX.
  EXPECT_EQ(encode([](Assembler& a) { a.shl(Register32::EAX, Register8::CL); }), "D3 E0");
  // DL has the same width as CL, so only the identity check can refuse it. The 47 characters kept
  // are exactly the length of the expected text; whatever the message adds after it is not
  // compared.
  EXPECT_EQ(errorOf([] {
              encode([](Assembler& a) { a.shl(Register32::EAX, Register8::DL); });
            }).substr(0, 47),
            "Instruction format does not match the arguments");
  // A form without an 8-bit opcode refuses byte registers; the next is tried.
  EXPECT_EQ(encode([](Assembler& a) { a.add(Register8::CL, 5); }), "80 C1 05");
  // The first accepting form wins: the sign-extended byte form before the
  // accumulator form.
  EXPECT_EQ(encode([](Assembler& a) { a.add(Register(GPR::RAX), 5); }), "48 83 C0 05");
}

}  // namespace
}  // namespace qkrn::assembler::testing
