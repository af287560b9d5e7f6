// Encodings that the instruction tables and the direct encodings must give,
// case by case, on the x86-64 target unless a case says otherwise.
#include <gtest/gtest.h>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// One row of the table: the calls to make and the complete output they must give. A row may make
// several calls, in which case their bytes follow one another in the expected text.
struct Case {
  // Becomes part of the generated test's name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  const char* name;
  // Receives a ready Assembler from encode(), so a row needs no set-up of its own and cannot
  // depend on the rows before it.
  std::function<void(Assembler&)> calls;
  // Upper-case hexadecimal pairs in memory order with one space between them and none at the end.
  // Immediates and displacements therefore appear low byte first: 1000 is 0x3E8 and reads E8 03 00
  // 00 as four bytes.
  const char* bytes;
};

// Names the case in test listings.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class EncodingTest : public ::testing::TestWithParam<Case> {};

// The comparison covers the whole text, so an instruction that is valid but longer than the
// expected one fails as well. That matters because many rows exist to fix which of several legal
// encodings is chosen.
TEST_P(EncodingTest, WritesTheExpectedBytes) {
  EXPECT_EQ(encode(GetParam().calls), GetParam().bytes);
}

// Rows often come in pairs around a boundary. ADD EAX, 5 fits a signed byte and gives 83 C0 05;
// 1000 does not, so EAX gets its accumulator form 05 and ECX the general 81 C1. RBP and R13 as
// base carry a zero displacement byte, since their plain ModRM pattern means something else, and
// R12 needs a SIB byte as RSP does. MOV to RAX uses a sign-extended four-byte immediate until the
// value, like 0x123456789, needs all eight. XCHG EAX, EAX must be 87 C0, because 90 is NOP and
// would not clear the upper half of RAX.
const Case kCases[] = {
    // Memory operands and direct moves.
    {"mov_qword_rbx8_rax", [](Assembler& a) { a.mov(M::M(Width::QWORD, GPR::RBX, 8), GPR::RAX); },
     "48 89 43 08"},
    {"mov_eax_rbp0", [](Assembler& a) { a.mov(Register32::EAX, M::M(Width::DWORD, GPR::RBP, 0)); },
     "8B 45 00"},
    {"mov_eax_r13_0", [](Assembler& a) { a.mov(Register32::EAX, M::M(Width::DWORD, GPR::R13)); },
     "41 8B 45 00"},
    {"mov_eax_r12_0", [](Assembler& a) { a.mov(Register32::EAX, M::M(Width::DWORD, GPR::R12)); },
     "41 8B 04 24"},
    {"mov_rax_rsp8", [](Assembler& a) { a.mov(GPR::RAX, M::M(GPR::RSP, 8)); }, "48 8B 44 24 08"},
    {"mov_rax_rbx", [](Assembler& a) { a.mov(GPR::RAX, GPR::RBX); }, "48 89 D8"},
    {"mov_eax_index_only",
     [](Assembler& a) {
       // An index without a base is written as SIB 05: scale 1, index RAX, and base field 101,
       // which under mod 00 means no base. That pattern requires a four-byte displacement, so
       // 0x1000 appears as 00 10 00 00. The absolute address in the next row uses the same pattern
       // with index field 100 for none, which turns SIB into 25.
       a.mov(Register32::EAX, M::M(Width::DWORD, M::scaled(Width::BYTE, GPR::RAX), 0x1000));
     },
     "8B 04 05 00 10 00 00"},
    {"mov_eax_absolute",
     [](Assembler& a) { a.mov(Register32::EAX, M::absolute(0x1000).as(Width::DWORD)); },
     "8B 04 25 00 10 00 00"},
    {"mov_byte_rax_sil", [](Assembler& a) { a.mov(M::M(Width::BYTE, GPR::RAX), Register8::SIL); },
     "40 88 30"},
    // Group 1 compares, direct.
    {"cmp_dword_rax_1", [](Assembler& a) { a.cmp(M::M(Width::DWORD, GPR::RAX), 1); }, "83 38 01"},
    {"cmp_ecx_1", [](Assembler& a) { a.cmp(Register32::ECX, 1); }, "83 F9 01"},
    {"cmp_eax_1000", [](Assembler& a) { a.cmp(Register32::EAX, 1000); }, "3D E8 03 00 00"},
    {"cmp_rax_1000", [](Assembler& a) { a.cmp(GPR::RAX, 1000); }, "48 3D E8 03 00 00"},
    {"cmp_al_5", [](Assembler& a) { a.cmp(Register8::AL, 5); }, "3C 05"},
    {"cmp_byte_rbx_5", [](Assembler& a) { a.cmp(M::M(Width::BYTE, GPR::RBX), 5); }, "80 3B 05"},
    // Stack, calls and returns.
    {"push_5", [](Assembler& a) { a.push(5); }, "6A 05"},
    {"push_1000", [](Assembler& a) { a.push(1000); }, "68 E8 03 00 00"},
    {"push_r12", [](Assembler& a) { a.push(GPR::R12); }, "41 54"},
    {"push_rbx", [](Assembler& a) { a.push(GPR::RBX); }, "53"},
    {"pop_r8", [](Assembler& a) { a.pop(GPR::R8); }, "41 58"},
    {"ret_0", [](Assembler& a) { a.ret(0); }, "C3"},
    {"ret_8", [](Assembler& a) { a.ret(8); }, "C2 08 00"},
    {"call_r11", [](Assembler& a) { a.call(Register(GPR::R11)); }, "41 FF D3"},
    // General-purpose table rules.
    {"add_eax_5", [](Assembler& a) { a.add(Register32::EAX, 5); }, "83 C0 05"},
    {"add_eax_1000", [](Assembler& a) { a.add(Register32::EAX, 1000); }, "05 E8 03 00 00"},
    {"add_ecx_1000", [](Assembler& a) { a.add(Register32::ECX, 1000); }, "81 C1 E8 03 00 00"},
    {"add_al_5", [](Assembler& a) { a.add(Register8::AL, 5); }, "04 05"},
    {"mov_rax_1", [](Assembler& a) { a.mov(GPR::RAX, Number(1)); }, "48 C7 C0 01 00 00 00"},
    {"mov_rax_long_1", [](Assembler& a) { a.mov(GPR::RAX, Number(int64_t{1})); },
     "48 C7 C0 01 00 00 00"},
    {"mov_rax_big", [](Assembler& a) { a.mov(GPR::RAX, Number(int64_t{4886718345})); },
     "48 B8 89 67 45 23 01 00 00 00"},
    {"shl_eax_1", [](Assembler& a) { a.shl(Register32::EAX, 1); }, "D1 E0"},
    {"shl_eax_3", [](Assembler& a) { a.shl(Register32::EAX, 3); }, "C1 E0 03"},
    {"shl_eax_cl", [](Assembler& a) { a.shl(Register32::EAX, Register8::CL); }, "D3 E0"},
    {"xchg_rax_rcx", [](Assembler& a) { a.xchg(GPR::RAX, GPR::RCX); }, "48 91"},
    {"xchg_eax_eax", [](Assembler& a) { a.xchg(Register32::EAX, Register32::EAX); }, "87 C0"},
    {"xchg_al_cl", [](Assembler& a) { a.xchg(Register8::AL, Register8::CL); }, "86 C1"},
    {"sete_al", [](Assembler& a) { a.set(CC::E, Register8::AL); }, "0F 94 C0"},
    {"movzx_eax_byte", [](Assembler& a) { a.movzx(Register32::EAX, M::M(Width::BYTE, GPR::RAX)); },
     "0F B6 00"},
    {"movsd_string", [](Assembler& a) { a.movsd(); }, "A5"},
    {"lock_add",
     [](Assembler& a) {
       // The lock prefix is a call of its own that writes F0 at the current position, so it must
       // come directly before the instruction it applies to. In the rest, 01 is ADD from register
       // to memory, and ModRM 08 holds ECX as the register and RAX as the base.
       a.lock();
       a.add(M::M(Width::DWORD, GPR::RAX), Register32::ECX);
     },
     "F0 01 08"},
    {"movaps_rsp_d8", [](Assembler& a) { a.movaps(M::M(GPR::RSP, 8), XMM::XMM0); },
     "0F 29 44 24 08"},
    {"movaps_rdi_d8", [](Assembler& a) { a.movaps(M::M(GPR::RDI, 8), XMM::XMM7); }, "0F 29 7F 08"},
    // x87.
    {"fadd_st0_st3", [](Assembler& a) { a.fadd(FPURegister::ST0, FPURegister::ST3); }, "D8 C3"},
    {"fadd_st3_st0", [](Assembler& a) { a.fadd(FPURegister::ST3, FPURegister::ST0); }, "DC C3"},
    {"faddp", [](Assembler& a) { a.faddp(); }, "DE C1"},
    {"faddp_st2_st0", [](Assembler& a) { a.faddp(FPURegister::ST2, FPURegister::ST0); }, "DE C2"},
    {"fcompp", [](Assembler& a) { a.fcompp(); }, "DE D9"},
    {"fucompp", [](Assembler& a) { a.fucompp(); }, "DA E9"},
    {"fsubp", [](Assembler& a) { a.fsubp(); }, "DE E9"},
    {"fsub_st0_st3", [](Assembler& a) { a.fsub(FPURegister::ST0, FPURegister::ST3); }, "D8 E3"},
    {"fsub_st3_st0", [](Assembler& a) { a.fsub(FPURegister::ST3, FPURegister::ST0); }, "DC EB"},
    {"fxch", [](Assembler& a) { a.fxch(); }, "D9 C9"},
    {"fxch_st4", [](Assembler& a) { a.fxch(FPURegister::ST4); }, "D9 CC"},
    {"fld_dword", [](Assembler& a) { a.fld(M::M(Width::DWORD, GPR::RAX)); }, "D9 00"},
    {"fld_qword", [](Assembler& a) { a.fld(M::M(Width::QWORD, GPR::RAX)); }, "DD 00"},
    {"fld_tword", [](Assembler& a) { a.fld(M::M(Width::TWORD, GPR::RAX)); }, "DB 28"},
    {"fldcw_unsized", [](Assembler& a) { a.fldcw(M::M(GPR::RAX)); }, "D9 28"},
    {"fild_qword", [](Assembler& a) { a.fild(M::M(Width::QWORD, GPR::RAX)); }, "DF 28"},
    {"fisttp_qword", [](Assembler& a) { a.fisttp(M::M(Width::QWORD, GPR::RAX)); }, "DD 08"},
    {"fcmov_nbe", [](Assembler& a) { a.fcmov(FPUCC::NBE, FPURegister::ST0, FPURegister::ST5); },
     "DB D5"},
    {"fcmov_u", [](Assembler& a) { a.fcmov(FPUCC::U, FPURegister::ST0, FPURegister::ST1); },
     "DA D9"},
    {"fcomi", [](Assembler& a) { a.fcomi(FPURegister::ST0, FPURegister::ST2); }, "DB F2"},
    {"fnstsw_ax", [](Assembler& a) { a.fnstsw(Register16::AX); }, "DF E0"},
    {"fld_r9_no_rexw", [](Assembler& a) { a.fld(M::M(Width::QWORD, GPR::R9)); }, "41 DD 01"},
    // SSE.
    {"movss_xmm0_xmm1", [](Assembler& a) { a.movss(XMM::XMM0, XMM::XMM1); }, "F3 0F 10 C1"},
    {"movsd_xmm8_xmm1", [](Assembler& a) { a.movsd(XMM::XMM8, XMM::XMM1); }, "F2 44 0F 10 C1"},
    {"movsd_store", [](Assembler& a) { a.movsd(M::M(GPR::RAX), XMM::XMM2); }, "F2 0F 11 10"},
    {"movsd_load_unsized", [](Assembler& a) { a.movsd(XMM::XMM2, M::M(GPR::RAX)); }, "F2 0F 10 10"},
    {"movd_xmm0_eax", [](Assembler& a) { a.movd(XMM::XMM0, Register(Register32::EAX)); },
     "66 0F 6E C0"},
    {"movq_xmm0_rax", [](Assembler& a) { a.movq(XMM::XMM0, Register(GPR::RAX)); },
     "66 48 0F 6E C0"},
    {"movq_rax_xmm0", [](Assembler& a) { a.movq(Register(GPR::RAX), XMM::XMM0); },
     "66 48 0F 7E C0"},
    {"movq_xmm0_xmm1", [](Assembler& a) { a.movq(XMM::XMM0, M::fromRegister(XMM::XMM1)); },
     "F3 0F 7E C1"},
    {"movq_store", [](Assembler& a) { a.movq(M::M(Width::QWORD, GPR::RAX), XMM::XMM0); },
     "66 0F D6 00"},
    {"cvttsd2si_rax", [](Assembler& a) { a.cvttsd2si(GPR::RAX, XMM::XMM0); }, "F2 48 0F 2C C0"},
    {"cvttsd2si_eax", [](Assembler& a) { a.cvttsd2si(Register32::EAX, XMM::XMM0); }, "F2 0F 2C C0"},
    {"cvtsi2sd_rax", [](Assembler& a) { a.cvtsi2sd(XMM::XMM0, Register(GPR::RAX)); },
     "F2 48 0F 2A C0"},
    {"cvtsi2sd_eax", [](Assembler& a) { a.cvtsi2sd(XMM::XMM0, Register(Register32::EAX)); },
     "F2 0F 2A C0"},
    {"andpd_unsized", [](Assembler& a) { a.andpd(XMM::XMM0, M::M(GPR::RAX)); }, "66 0F 54 00"},
    {"mfence", [](Assembler& a) { a.mfence(); }, "0F AE F0"},
};

// Makes one test per row. The lambda replaces the default numeric suffix with the row's name, so a
// failure or a filter refers to the case itself and stays stable when rows are inserted. Two rows
// with the same name would clash at registration.
INSTANTIATE_TEST_SUITE_P(Tables, EncodingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qkrn::assembler::testing
