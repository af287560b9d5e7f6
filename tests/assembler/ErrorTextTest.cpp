// Every error text of the assembler, triggered and compared byte for byte.
#include <gtest/gtest.h>

#include "assembler/md/instructions/Formats.h"
#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// Runs calls that must fail and compares the error text that errorOf returns with the expected
// one. Each ErrorCase pairs a name with a function to run and its message. bytes64 and bytes32
// wrap Assembler calls so that the emitter is built only when the case runs, while cases that need
// bare segments, a TextEmitter or other features bring their own lambda. The table feeds one
// parameterized test, and the separate tests after it cover the printed formats and the order in
// which forms are tried.
struct ErrorCase {
  const char* name;
  std::function<void()> calls;
  const char* message;
};

// Runs the calls on a fresh x86-64 (or 32-bit) byte emitter.
std::function<void()> bytes64(std::function<void(Assembler&)> calls,
                              Feature::Set features = features64()) {
  // Both values are captured by copy, because the returned function is stored in the table and
  // runs long after this call has ended. The emitter is local to the run, so no case sees the
  // labels or bytes of another.
  return [calls, features] {
    ByteEmitter emitter(features);
    emitter.setUp();
    Assembler a(&emitter);
    calls(a);
  };
}

std::function<void()> bytes32(std::function<void(Assembler&)> calls) {
  return bytes64(std::move(calls), features32());
}

// Lives at namespace scope, so the lambdas in the table can use it without a capture and its
// address stays valid while the tests run.
NamedSymbol sym("sym");

// Names the case in test listings.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTextTest, RaisesTheExactText) {
  // The full text is compared, including line breaks and trailing spaces, so any change of wording
  // in the assembler needs a change in the table.
  EXPECT_EQ(errorOf(GetParam().calls), GetParam().message);
}

const ErrorCase kErrors[] = {
    // Widths and immediates.
    {"unsized_memory", bytes64([](Assembler& a) { a.neg(M::M(GPR::RAX)); }),
     "Operation size is not specified"},
    {"register_memory_mismatch",
     bytes64([](Assembler& a) { a.add(Register32::EAX, M::M(Width::QWORD, GPR::RBX)); }),
     "Mismatch in operand size"},
    {"register_register_mismatch",
     bytes64([](Assembler& a) { a.xchg(Register32::EAX, Register(Register16::CX)); }),
     "Mismatch in operand size"},
    {"byte_immediate", bytes64([](Assembler& a) { a.mov(Register8::AL, Number(200)); }),
     "BYTE value exceeds bounds"},
    {"word_immediate", bytes64([](Assembler& a) { a.add(Register16::CX, 40000); }),
     "WORD value exceeds bounds"},
    {"dword_immediate", bytes64([](Assembler& a) {
       // Goes to the emitter directly with a 64-bit number. 2^32 is 4294967296, one more than the
       // largest value 32 bits can hold.
       a.getEmitter()->emit(GPI::ADD, Register32::ECX, Number(int64_t{1} << 32));
     }),
     "DWORD value exceeds bounds"},
    {"qword_immediate", bytes64([](Assembler& a) {
       // The same number with a 64-bit register gets another message, since ADD has no 64-bit
       // immediate: the processor extends a signed 32-bit one.
       a.getEmitter()->emit(GPI::ADD, GPR::RAX, Number(int64_t{1} << 32));
     }),
     "Signed DWORD immediate exceeds bounds"},
    {"push_beyond_32_bits", bytes64([](Assembler& a) { a.push(Number(int64_t{1} << 40)); }),
     "DWORD value exceeds bounds"},
    {"ret_beyond_16_bits", bytes64([](Assembler& a) { a.ret(40000); }),
     "WORD value exceeds bounds"},
    // Data outside its field: always checked.
    {"db_300", bytes64([](Assembler& a) { a.db(300); }), "BYTE value exceeds bounds"},
    {"dw_70000", bytes64([](Assembler& a) { a.dw(70000); }), "WORD value exceeds bounds"},
    {"dd_addr64", bytes64([](Assembler& a) { a.dd(Immediate::addr64(&sym)); }),
     "DWORD value exceeds bounds"},
    {"data_of_plain_number", bytes64([](Assembler& a) { a.data(Number(5)); }),
     "A plain number has no size of its own"},
    // Encoder.
    {"high_register_then_rex",
     bytes64([](Assembler& a) { a.mov(M::M(Width::BYTE, GPR::R8), Register8::AH); }),
     "Cannot use high register in rex instruction"},
    {"high_register_with_sil", bytes64([](Assembler& a) { a.mov(Register8::SIL, Register8::AH); }),
     "Cannot use high register in rex instruction"},
    {"rex_in_32_bit_mode", bytes32([](Assembler& a) { a.mov(Register32::EAX, Register32::R8D); }),
     "Instruction is not supported in 32-bit mode"},
    {"qword_in_32_bit_mode",
     bytes32([](Assembler& a) { a.mov(M::M(Width::QWORD, GPR::RAX), Number(1)); }),
     "Instruction is not supported in 32-bit mode"},
    {"rip_relative_with_base", bytes64([](Assembler& a) {
       // In 64-bit mode the symbol is addressed relative to RIP, an encoding with no room for a
       // base or index register, so the scaled RCX cannot be combined with it.
       a.mov(Register32::EAX, M::M(&sym, M::scaled(Width::DWORD, GPR::RCX)));
     }),
     "Cannot use base/scaled registers in RIP-relative addressing"},
    // Labels and segments.
    {"label_bound_twice", bytes64([](Assembler& a) {
       // newBoundLabel has already bound the label at the current position, so the next line is
       // the second binding.
       Label* l = a.newBoundLabel();
       a.bind(l);
     }),
     "Labels can be bound only once"},
    {"position_of_unbound_label",
     bytes64([](Assembler& a) { a.getEmitter()->getLabelPosition(a.newLabel()); }),
     "Cannot get position of unbound label"},
    {"label_of_another_segment",
     [] {
       Segment first, second;
       second.bindLabel(first.newLabel(), 0);
     },
     "Cannot bind label created at another segment"},
    {"strict_resolution", bytes64([](Assembler& a) {
       // The label is never bound, so the jump's fixup is still open when strict resolution asks
       // for all of them.
       a.jmp(a.newLabel());
       // The cast holds because bytes64 always builds a ByteEmitter.
       static_cast<ByteEmitter*>(a.getEmitter())->getSegment()->resolveFixups(true);
     }),
     "While strict resolving all fixups to Label must be resolved"},
    {"short_jump_out_of_range",
     [] {
       // With SHORTJUMPS the forward jump gets a one-byte displacement before its distance is
       // known. The 200 one-byte NOPs put the target 200 bytes behind the end of the jump, and a
       // signed byte reaches only 127.
       ByteEmitter e(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}));
       e.setUp();
       Label* far = e.newLabel(nullptr);
       e.jmp(far);
       for (int i = 0; i < 200; ++i) e.emit(GPI::NOP);
       e.bind(far, e.getCurrentPosition());
       e.getSegment()->resolveFixups(true);
     },
     "BYTE value exceeds bounds"},
    {"text_label_of_byte_emitter",
     [] {
       TextEmitter t(features64());
       t.setUp();
       ByteEmitter e(features64());
       e.setUp();
       // The label was made by the TextEmitter, and a label may be bound only by the emitter that
       // created it.
       e.bind(t.newLabel("x"), 0);
     },
     "Label belongs to another emitter or segment"},
    {"appended_segment",
     [] {
       Segment first, second;
       // From here on the bytes of second belong to first, so even a single added byte is refused.
       first.append(&second);
       second.addByte(1);
     },
     "Segment is used after it was appended"},
    {"read_outside_bytes",
     [] {
       Segment s;
       s.addByte(1);
       // Four bytes are needed from position 0 and only one is written. The message names the
       // start of the read, not the first missing byte.
       s.getDWord(0);
     },
     "Position 0 is outside the written bytes"},
    {"text_label_bound_twice",
     [] {
       TextEmitter t(features64());
       t.setUp();
       Label* l = t.newLabel(nullptr);
       t.bind(l, 0);
       // Binding again is refused even at the same position.
       t.bind(l, 0);
     },
     "Labels can be bound only once"},
    {"text_label_beyond_listing",
     [] {
       TextEmitter t(features64());
       t.setUp();
       // The listing is still empty, so position 1 lies past its end.
       t.newBoundLabel("x", 1);
     },
     "trying to bind label to not yet generated position"},
    {"text_label_before_listing",
     [] {
       TextEmitter t(features64());
       t.setUp();
       t.emit(GPI::NOP);
       // One line exists, yet a negative position is refused with the same text as one past the
       // end.
       t.newBoundLabel("x", -1);
     },
     "trying to bind label to not yet generated position"},
    // SSE widths.
    {"movss_qword_memory",
     bytes64([](Assembler& a) { a.movss(XMM::XMM0, M::M(Width::QWORD, GPR::RAX)); }),
     "Mismatch in memory operand size: expected [DWORD], got QWORD"},
    {"movd_rax", bytes64([](Assembler& a) { a.movd(XMM::XMM0, Register(GPR::RAX)); }),
     "Mismatch in memory operand size: expected [DWORD], got QWORD"},
    {"cvtsi2sd_unsized", bytes64([](Assembler& a) { a.cvtsi2sd(XMM::XMM0, M::M(GPR::RAX)); }),
     "Mismatch in memory operand size: expected [DWORD, QWORD], got NO_WIDTH"},
    {"cvttsd2si_dword_memory",
     bytes64([](Assembler& a) { a.cvttsd2si(Register32::EAX, M::M(Width::DWORD, GPR::RAX)); }),
     "Mismatch in memory operand size: expected QWORD, got DWORD"},
    {"andpd_qword_memory",
     bytes64([](Assembler& a) { a.andpd(XMM::XMM0, M::M(Width::QWORD, GPR::RAX)); }),
     "Mismatch in memory operand size: expected [OWORD], got QWORD"},
    // No form accepts the operands.
    {"push_ebx",
     [] {
       ByteEmitter e(features64());
       e.setUp();
       // The register form wants the address width, which is 64 bits here, and EBX has 32. The
       // other forms take memory or an immediate, so none is left. The figure after the @ in the
       // emitter line differs with the feature set: 0 for the empty one, 1 for FPU alone and 38f
       // for features64(), so changing that set affects these texts.
       e.emit(GPI::PUSH, Register32::EBX);
     },
     "Instruction format does not match the arguments\n"
     "    instruction: PUSH\n"
     "    formats: (SRF[ADDRESS_WIDE]<AK_Register>, ME_A_[?ADDRESS_WIDE]<AK_AddrMode>, "
     "B_I[BYTE]<AK_Immediate>, B_I[DWORD]<AK_Immediate>)\n"
     "    arguments: EBX\n"
     "    emitter: ByteEmitter[features: com.corvantis.vex.assembler.md.Feature$Set@38f]"},
    {"nop_with_operand_in_listing",
     [] {
       TextEmitter t(Feature::Set::empty());
       t.setUp();
       // The listing emitter checks operands against the forms too, although it writes no bytes.
       // The plain integer is shown in hexadecimal as 1H.
       t.emit(GPI::NOP, 1);
     },
     "Instruction format does not match the arguments\n"
     "    instruction: NOP\n"
     "    formats: (B<>)\n"
     "    arguments: 1H\n"
     "    emitter: TextEmitter[features: com.corvantis.vex.assembler.md.Feature$Set@0]"},
    {"fcomi_without_cmov",
     [] {
       // The operands fit the only form, but it sits inside two guards. FPU opens the outer one
       // and the missing CMOV keeps the inner one shut.
       ByteEmitter e(Feature::Set::of({Feature::FPU}));
       e.setUp();
       e.emit(FPI::FCOMI, FPURegister::ST0, FPURegister::ST1);
     },
     "Instruction format does not match the arguments\n"
     "    instruction: FCOMI\n"
     "    formats: (since(FPU, (since(CMOV, F_0_i<AK_FPURegister, AK_FPURegister>))))\n"
     "    arguments: ST0, ST1\n"
     "    emitter: ByteEmitter[features: com.corvantis.vex.assembler.md.Feature$Set@1]"},
    {"mfence_without_operands_list",
     [] {
       ByteEmitter e(Feature::Set::empty());
       e.setUp();
       // The form takes no operands and would match, so only the SSE2 guard refuses it. The
       // arguments line then ends in a space after its colon, which the comparison includes.
       e.emit(SSI::MFENCE);
     },
     "Instruction format does not match the arguments\n"
     "    instruction: MFENCE\n"
     "    formats: (since(SSE2, (B<>)))\n"
     "    arguments: \n"
     "    emitter: ByteEmitter[features: com.corvantis.vex.assembler.md.Feature$Set@0]"},
    {"sahf_has_no_form",
     [] {
       ByteEmitter e(features64());
       e.setUp();
       // SAHF has a null entry in place of a form, so no operands can ever match and the list
       // prints as (null).
       e.emit(GPI::SAHF);
     },
     "Instruction format does not match the arguments\n"
     "    instruction: SAHF\n"
     "    formats: (null)\n"
     "    arguments: \n"
     "    emitter: ByteEmitter[features: com.corvantis.vex.assembler.md.Feature$Set@38f]"},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, ErrorTextTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorTextTest, FormatTextsNestGuardedGroups) {
  EXPECT_EQ(FPI::FISTTP.format().toString(),
            "(since(FPU, (since(SSE3, (ME_M_[!WORD]<AK_Memory>, ME_M_[!DWORD]<AK_Memory>, "
            "ME_M_[!QWORD]<AK_Memory>)))))");
  // Here two guards stand side by side, one for each register width, where FISTTP above has one
  // guard inside the other.
  EXPECT_EQ(GPI::BSWAP.format().toString(),
            "(since(I486, SR[DWORD]<AK_Register>), since(AMD64, SR[QWORD]<AK_Register>))");
  EXPECT_EQ(GPI::SHLD.format().toString(),
            "(MR_A_R_I8<AK_AddrMode, AK_Register, AK_Immediate>, "
            "MR_A_R_CL<AK_AddrMode, AK_Register, AK_Register>)");
  // The printed order is the order of the search. The form fixed to 0 comes before the one with a
  // word immediate, so ret(0) is encoded without an immediate.
  EXPECT_EQ(GPI::RET.format().toString(),
            "(B<>, B_FixedImm[0]<AK_Immediate>, B_I[WORD]<AK_Immediate>)");
}

// A form that raises an error ends the search: the forms after it are not
// asked, even one that would accept the operands.
bool laterFormAsked = false;

// The functions give the form's name, test the operands and write the bytes, in that order. Only
// the test matters here, and it raises. Its return type is spelled out because the body has no
// return statement to deduce it from.
constinit const md::instructions::FormClass kRaising = {
    [](const md::instructions::Form&) { return std::string("raising"); },
    [](const md::instructions::Form&, Emitter&, std::span<const Operand>) -> bool {
      AsmError::error("first form refuses");
    },
    [](const md::instructions::Form&, ByteEmitter&, std::span<const Operand>) {},
    md::instructions::FormClass::Text::DEFAULT};

constinit const md::instructions::FormClass kAccepting = {
    [](const md::instructions::Form&) { return std::string("accepting"); },
    [](const md::instructions::Form&, Emitter&, std::span<const Operand>) {
      // Records that the search got this far. The flag is a global because the lambda captures
      // nothing.
      laterFormAsked = true;
      return true;
    },
    [](const md::instructions::Form&, ByteEmitter&, std::span<const Operand>) {},
    md::instructions::FormClass::Text::DEFAULT};

TEST(ErrorTextTest, ErrorInAFormEndsTheSearch) {
  using md::instructions::Formats;
  // The order is the point of the test: the raising form comes first, and both forms are declared
  // for a single register operand.
  const std::array<md::instructions::Form, 2> forms = {
      Formats::make(&kRaising, {md::instructions::ArgumentKind::AK_Register}),
      Formats::make(&kAccepting, {md::instructions::ArgumentKind::AK_Register})};
  // NO_GUARD leaves the forms free of any feature condition, so the outcome depends on the forms
  // alone.
  md::instructions::Format format(nullptr, forms.data(), forms.size(),
                                  md::instructions::Format::NO_GUARD);
  ByteEmitter e(features64());
  const Operand args[] = {Register(GPR::RAX)};
  EXPECT_EQ(errorOf([&] { format.find(e, args); }), "first form refuses");
  // Nothing but the accepting form sets the flag, so false proves that its test was never called.
  EXPECT_FALSE(laterFormAsked);
  // The same real case: the sign-extended byte form refuses 2^32 for RAX, so
  // the accumulator form that follows it is never asked.
  EXPECT_EQ(errorOf([&] {
              // Asks the real ADD format directly, without emitting, so the error can only come
              // from the search itself.
              const Operand add[] = {Register(GPR::RAX), Number(int64_t{1} << 32)};
              GPI::ADD.format().find(e, add);
            }),
            "Signed DWORD immediate exceeds bounds");
}

}  // namespace
}  // namespace qkrn::assembler::testing
