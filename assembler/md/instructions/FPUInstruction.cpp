/*
 * Defines the x87 instructions as constant tables that say which operands each accepts and which
 * bytes it becomes. The factories fill a Form with opcode bytes, operand kinds and widths, while
 * the form classes add the functions that name a form, test its operands and emit it. seq joins
 * the forms of one mnemonic into an array, and a macro binds each array to the public constant of
 * the same name. kValues then lists the constants in ordinal order for values() and valueOf(). The
 * constants are constinit, so other static initializers can use them without depending on
 * initialization order.
 */
#include "assembler/md/instructions/FPUInstruction.h"

#include <stdexcept>
#include <string>

#include "assembler/Emitter.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/md/instructions/Formats.h"

namespace qkrn::assembler::md::instructions {

namespace {

using Args = std::span<const Operand>;
using bytes::ByteEmitter;
using AK = ArgumentKind;

// The stack index 0 to 7, which the register forms add to their second opcode byte.
int code(const Operand& a) {
  return a.fpuRegister().code();
}

// --- the form classes of this table ---

constinit const FormClass kST0_STi = {
    [](const Form&) { return std::string("F_0_i"); },
    [](const Form&, Emitter&, Args a) { return a[0].fpuRegister() == FPURegister::ST0; },
    [](const Form& f, ByteEmitter& e, Args a) {
      // The index goes into the low three bits of the second byte: FADD ST0, ST3 passes 0xD8 and
      // 0xC0 + 3 = 0xC3.
      e.formatB(f.byteOpcode, f.xwordOpcode + code(a[1]));
    },
    FormClass::Text::DEFAULT};

constinit const FormClass kSTi_ST0 = {
    [](const Form&) { return std::string("F_i_0"); },
    [](const Form&, Emitter&, Args a) { return a[1].fpuRegister() == FPURegister::ST0; },
    [](const Form& f, ByteEmitter& e, Args a) {
      // Here the first operand varies and ST0 is the source: FADD ST2, ST0 passes 0xDC and 0xC2.
      // The pair ST0, ST0 satisfies this class and the previous one.
      e.formatB(f.byteOpcode, f.xwordOpcode + code(a[0]));
    },
    FormClass::Text::DEFAULT};

constinit const FormClass kSTi = {[](const Form&) { return std::string("F_i"); },
                                  [](const Form&, Emitter&, Args) { return true; },
                                  [](const Form& f, ByteEmitter& e, Args a) {
                                    // Used where ST0 is implied and only the other register is
                                    // written, as in FXCH ST2: 0xD9, 0xCA.
                                    e.formatB(f.byteOpcode, f.xwordOpcode + code(a[0]));
                                  },
                                  FormClass::Text::DEFAULT};

constinit const FormClass kCmov = {
    [](const Form& f) {
      // The condition becomes part of the form's name, because the FCMOV forms are otherwise
      // alike.
      return "fcmov" + std::string(FPUCC::fromOrdinal(f.fixed).name()) + "_0_i";
    },
    [](const Form& f, Emitter&, Args a) {
      // The eight FCMOV forms take the same operand kinds, so only this comparison with the stored
      // condition tells them apart. The destination must be ST0.
      return a[0].fpucc().ordinal() == f.fixed && a[1].fpuRegister() == FPURegister::ST0;
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      // The condition is operand 0 and ST0 operand 1, so the source is operand 2: NE, ST0, ST2
      // passes 0xDB and 0xC8 + 2 = 0xCA.
      e.formatB(f.byteOpcode, f.xwordOpcode + code(a[2]));
    },
    FormClass::Text::CONDITION};

// --- the factories of the table ---

constexpr Form B(std::initializer_list<uint8_t> bytes) {
  // A form without operands, given as its complete byte sequence.
  return Formats::FormatB(bytes);
}
// Like B, but with one operand that must be the given register; the bytes don't depend on it.
constexpr Form B_(Register fixed, std::initializer_list<uint8_t> bytes) {
  return Formats::FormatB_FixedReg(fixed, bytes);
}
// A memory operand of one fixed width. ext separates instructions that share an opcode: with 0xD8,
// 0 is FADD and 4 is FSUB. The parameters are passed on in a different order, so take care when
// changing either list.
constexpr Form FormatME_M(Width width, int32_t opcode, int ext, bool requireWidth) {
  return Formats::FormatME_A_FixedWidth(opcode, ext, true, width, requireWidth);
}
// A floating-point memory operand in single or double precision. The two forms share ext and
// differ in width and opcode, so the operand's width decides which one applies.
constexpr auto F_M(int32_t op32, int32_t op64, int ext) {
  return seq(FormatME_M(Width::DWORD, op32, ext, true), FormatME_M(Width::QWORD, op64, ext, true));
}
// An integer memory operand of 16 or 32 bits. The 16-bit opcode comes first, although it is often
// the larger number: FIADD has 0xDE for WORD and 0xDA for DWORD.
constexpr auto FI_M(int32_t op16, int32_t op32, int ext) {
  return seq(FormatME_M(Width::WORD, op16, ext, true), FormatME_M(Width::DWORD, op32, ext, true));
}
// 64-bit integers have an extension of their own and can't join FI_M: FILD uses 0xDF with 0 for 16
// bits, but 0xDF with 5 for 64.
constexpr Form FI_M64(int32_t opcode, int ext) {
  return FormatME_M(Width::QWORD, opcode, ext, true);
}
// The 80-bit extended format, used here by FLD and FSTP alone.
constexpr Form F_M80(int32_t opcode, int ext) {
  return FormatME_M(Width::TWORD, opcode, ext, true);
}
// For the control word, which has just one size; unlike the other memory factories it passes false
// for requireWidth.
constexpr Form F_M16(int32_t opcode, int ext) {
  return FormatME_M(Width::WORD, opcode, ext, false);
}

// Shared by the register forms: arity 2 takes two x87 registers, any other value one.
constexpr Form registers(const FormClass* cls, int32_t byte1, int32_t byte2, int arity) {
  Form f = arity == 2 ? Formats::make(cls, {AK::AK_FPURegister, AK::AK_FPURegister})
                      : Formats::make(cls, {AK::AK_FPURegister});
  // In these forms the two fields aren't alternative opcodes but the first and second byte of one
  // instruction, which is how the emitters above read them.
  f.byteOpcode = byte1;
  f.xwordOpcode = byte2;
  return f;
}
constexpr Form F_0_i(int32_t byte1, int32_t byte2) {
  return registers(&kST0_STi, byte1, byte2, 2);
}
constexpr Form F_i_0(int32_t byte1, int32_t byte2) {
  return registers(&kSTi_ST0, byte1, byte2, 2);
}
constexpr Form F_i(int32_t byte1, int32_t byte2) {
  return registers(&kSTi, byte1, byte2, 1);
}
constexpr Form fcmov_0_i(FPUCC cc, int32_t byte1, int32_t byte2) {
  Form f = Formats::make(&kCmov, {AK::AK_FPUCC, AK::AK_FPURegister, AK::AK_FPURegister});
  // Kept as an ordinal; kCmov compares it with the operand and turns it back into a condition for
  // the name.
  f.fixed = static_cast<int8_t>(cc.ordinal());
  f.byteOpcode = byte1;
  f.xwordOpcode = byte2;
  return f;
}

// --- the table -------------------------------------------------------------

constexpr auto kFADD = seq(F_M(0xD8, 0xDC, 0), F_0_i(0xD8, 0xC0), F_i_0(0xDC, 0xC0));
// The form without operands stands for ST1, ST0: 0xC1 is 0xC0 + 1. The other popping arithmetic
// instructions follow the same pattern.
constexpr auto kFADDP = seq(F_i_0(0xDE, 0xC0), B({0xDE, 0xC1}));
constexpr auto kFIADD = seq(FI_M(0xDE, 0xDA, 0));
constexpr auto kFMUL = seq(F_M(0xD8, 0xDC, 1), F_0_i(0xD8, 0xC8), F_i_0(0xDC, 0xC8));
constexpr auto kFMULP = seq(F_i_0(0xDE, 0xC8), B({0xDE, 0xC9}));
constexpr auto kFIMUL = seq(FI_M(0xDE, 0xDA, 1));
// The second bytes are crossed between the two directions: FSUB has 0xE0 towards ST0 and 0xE8
// towards STi, and FSUBR the reverse. The memory forms don't cross and keep extensions 4 and 5.
constexpr auto kFSUB = seq(F_M(0xD8, 0xDC, 4), F_0_i(0xD8, 0xE0), F_i_0(0xDC, 0xE8));
constexpr auto kFSUBP = seq(F_i_0(0xDE, 0xE8), B({0xDE, 0xE9}));
constexpr auto kFISUB = seq(FI_M(0xDE, 0xDA, 4));
constexpr auto kFSUBR = seq(F_M(0xD8, 0xDC, 5), F_0_i(0xD8, 0xE8), F_i_0(0xDC, 0xE0));
constexpr auto kFSUBRP = seq(F_i_0(0xDE, 0xE0), B({0xDE, 0xE1}));
constexpr auto kFISUBR = seq(FI_M(0xDE, 0xDA, 5));
// Crossed like FSUB and FSUBR: 0xF0 and 0xF8 change places between FDIV and FDIVR when the
// destination is STi.
constexpr auto kFDIV = seq(F_M(0xD8, 0xDC, 6), F_0_i(0xD8, 0xF0), F_i_0(0xDC, 0xF8));
constexpr auto kFDIVP = seq(F_i_0(0xDE, 0xF8), B({0xDE, 0xF9}));
constexpr auto kFIDIV = seq(FI_M(0xDE, 0xDA, 6));
constexpr auto kFDIVR = seq(F_M(0xD8, 0xDC, 7), F_0_i(0xD8, 0xF8), F_i_0(0xDC, 0xF0));
constexpr auto kFDIVRP = seq(F_i_0(0xDE, 0xF0), B({0xDE, 0xF1}));
constexpr auto kFIDIVR = seq(FI_M(0xDE, 0xDA, 7));
// The operand is compared with ST0; with no operand the bytes are those for ST1, 0xD0 + 1.
constexpr auto kFCOM = seq(F_M(0xD8, 0xDC, 2), F_i(0xD8, 0xD0), B({0xD8, 0xD1}));
constexpr auto kFCOMP = seq(F_M(0xD8, 0xDC, 3), F_i(0xD8, 0xD8), B({0xD8, 0xD9}));
// Pops both compared values and so takes no operand: it works on ST0 and ST1.
constexpr auto kFCOMPP = seq(B({0xDE, 0xD9}));
constexpr auto kFICOM = seq(FI_M(0xDE, 0xDA, 2));
constexpr auto kFICOMP = seq(FI_M(0xDE, 0xDA, 3));
constexpr auto kFUCOM = seq(F_i(0xDD, 0xE0), B({0xDD, 0xE1}));
constexpr auto kFUCOMP = seq(F_i(0xDD, 0xE8), B({0xDD, 0xE9}));
constexpr auto kFUCOMPP = seq(B({0xDA, 0xE9}));
// FCOMI, its variants and FCMOV are tied to CMOV because CPUID reports them through that bit
// together with the FPU bit.
constexpr auto kFCOMI = seq(since(Feature::CMOV, F_0_i(0xDB, 0xF0)));
constexpr auto kFCOMIP = seq(since(Feature::CMOV, F_0_i(0xDF, 0xF0)));
constexpr auto kFUCOMI = seq(since(Feature::CMOV, F_0_i(0xDB, 0xE8)));
constexpr auto kFUCOMIP = seq(since(Feature::CMOV, F_0_i(0xDF, 0xE8)));
// Without an operand it exchanges ST0 with ST1: 0xC9 is 0xC8 + 1.
constexpr auto kFXCH = seq(B({0xD9, 0xC9}), F_i(0xD9, 0xC8));
constexpr auto kFLD = seq(F_M(0xD9, 0xDD, 0), F_M80(0xDB, 5), F_i(0xD9, 0xC0));
// Has no 80-bit memory form; only the popping FSTP can store that format.
constexpr auto kFST = seq(F_M(0xD9, 0xDD, 2), F_i(0xDD, 0xD0));
constexpr auto kFSTP = seq(F_M(0xD9, 0xDD, 3), F_M80(0xDB, 7), F_i(0xDD, 0xD8));
constexpr auto kFILD = seq(FI_M(0xDF, 0xDB, 0), FI_M64(0xDF, 5));
// Stores 16 or 32 bits only; a 64-bit integer store needs FISTP or FISTTP, which pop.
constexpr auto kFIST = seq(FI_M(0xDF, 0xDB, 2));
constexpr auto kFISTP = seq(FI_M(0xDF, 0xDB, 3), FI_M64(0xDF, 7));
// The inner seq lets one since cover all three forms. The 64-bit form uses 0xDD, not the 0xDF of
// FILD and FISTP.
constexpr auto kFISTTP = seq(since(Feature::SSE3, seq(FI_M(0xDF, 0xDB, 1), FI_M64(0xDD, 1))));
constexpr auto kFLDCW = seq(F_M16(0xD9, 5));
// The N marks the variant that doesn't wait for pending floating-point exceptions, so no 0x9B
// prefix belongs in its bytes.
constexpr auto kFNSTCW = seq(F_M16(0xD9, 7));
// Accepts only AX as destination; this table has no memory form for it.
constexpr auto kFNSTSW = seq(B_(Register16::AX, {0xDF, 0xE0}));
// The first byte gives the sense, 0xDA for the plain condition and 0xDB for its negation; the
// second gives the condition in steps of 8: 0xC0 for B, 0xC8 for E, 0xD0 for BE and 0xD8 for U.
constexpr auto kFCMOV = seq(
    since(Feature::CMOV, seq(fcmov_0_i(FPUCC::B, 0xDA, 0xC0), fcmov_0_i(FPUCC::NB, 0xDB, 0xC0),
                             fcmov_0_i(FPUCC::E, 0xDA, 0xC8), fcmov_0_i(FPUCC::NE, 0xDB, 0xC8),
                             fcmov_0_i(FPUCC::BE, 0xDA, 0xD0), fcmov_0_i(FPUCC::NBE, 0xDB, 0xD0),
                             fcmov_0_i(FPUCC::U, 0xDA, 0xD8), fcmov_0_i(FPUCC::NU, 0xDB, 0xD8))));
// The seven load-constant instructions take consecutive second bytes, 0xE8 to 0xEE.
constexpr auto kFLD1 = seq(B({0xD9, 0xE8}));
constexpr auto kFLDL2T = seq(B({0xD9, 0xE9}));
constexpr auto kFLDL2E = seq(B({0xD9, 0xEA}));
constexpr auto kFLDPI = seq(B({0xD9, 0xEB}));
constexpr auto kFLDLG2 = seq(B({0xD9, 0xEC}));
constexpr auto kFLDLN2 = seq(B({0xD9, 0xED}));
constexpr auto kFLDZ = seq(B({0xD9, 0xEE}));
constexpr auto kFCHS = seq(B({0xD9, 0xE0}));
constexpr auto kFABS = seq(B({0xD9, 0xE1}));
constexpr auto kFTST = seq(B({0xD9, 0xE4}));
constexpr auto kFXAM = seq(B({0xD9, 0xE5}));
constexpr auto kF2XM1 = seq(B({0xD9, 0xF0}));
// Works on ST0 and ST1 without naming them, and pops the stack, as do FPATAN and FYL2XP1.
constexpr auto kFYL2X = seq(B({0xD9, 0xF1}));
constexpr auto kFPTAN = seq(B({0xD9, 0xF2}));
constexpr auto kFPATAN = seq(B({0xD9, 0xF3}));
constexpr auto kFXTRACT = seq(B({0xD9, 0xF4}));
// The IEEE 754 remainder, with the quotient rounded to nearest; FPREM truncates it instead, so the
// two aren't interchangeable.
constexpr auto kFPREM1 = seq(B({0xD9, 0xF5}));
constexpr auto kFPREM = seq(B({0xD9, 0xF8}));
constexpr auto kFYL2XP1 = seq(B({0xD9, 0xF9}));
constexpr auto kFSQRT = seq(B({0xD9, 0xFA}));
constexpr auto kFSINCOS = seq(B({0xD9, 0xFB}));
constexpr auto kFRNDINT = seq(B({0xD9, 0xFC}));
constexpr auto kFSCALE = seq(B({0xD9, 0xFD}));
constexpr auto kFSIN = seq(B({0xD9, 0xFE}));
constexpr auto kFCOS = seq(B({0xD9, 0xFF}));

}  // namespace

// From one name this makes the constant, its mnemonic string and the reference to its k array, so
// a table must be called k plus the mnemonic. The Instruction base keeps a pointer to the array's
// data, which is why the tables have static storage.
#define QKRN_FPU_CONSTANT(NAME, ORDINAL) \
  constinit const FPUInstruction FPUInstruction::NAME{#NAME, ORDINAL, k##NAME};
// The ordinals run from 0 to 66 without gaps and must equal the positions in kValues. A new
// instruction needs a table, a line here, an entry there and a matching COUNT.
QKRN_FPU_CONSTANT(FADD, 0)
QKRN_FPU_CONSTANT(FADDP, 1)
QKRN_FPU_CONSTANT(FIADD, 2)
QKRN_FPU_CONSTANT(FMUL, 3)
QKRN_FPU_CONSTANT(FMULP, 4)
QKRN_FPU_CONSTANT(FIMUL, 5)
QKRN_FPU_CONSTANT(FSUB, 6)
QKRN_FPU_CONSTANT(FSUBP, 7)
QKRN_FPU_CONSTANT(FISUB, 8)
QKRN_FPU_CONSTANT(FSUBR, 9)
QKRN_FPU_CONSTANT(FSUBRP, 10)
QKRN_FPU_CONSTANT(FISUBR, 11)
QKRN_FPU_CONSTANT(FDIV, 12)
QKRN_FPU_CONSTANT(FDIVP, 13)
QKRN_FPU_CONSTANT(FIDIV, 14)
QKRN_FPU_CONSTANT(FDIVR, 15)
QKRN_FPU_CONSTANT(FDIVRP, 16)
QKRN_FPU_CONSTANT(FIDIVR, 17)
QKRN_FPU_CONSTANT(FCOM, 18)
QKRN_FPU_CONSTANT(FCOMP, 19)
QKRN_FPU_CONSTANT(FCOMPP, 20)
QKRN_FPU_CONSTANT(FICOM, 21)
QKRN_FPU_CONSTANT(FICOMP, 22)
QKRN_FPU_CONSTANT(FUCOM, 23)
QKRN_FPU_CONSTANT(FUCOMP, 24)
QKRN_FPU_CONSTANT(FUCOMPP, 25)
QKRN_FPU_CONSTANT(FCOMI, 26)
QKRN_FPU_CONSTANT(FCOMIP, 27)
QKRN_FPU_CONSTANT(FUCOMI, 28)
QKRN_FPU_CONSTANT(FUCOMIP, 29)
QKRN_FPU_CONSTANT(FXCH, 30)
QKRN_FPU_CONSTANT(FLD, 31)
QKRN_FPU_CONSTANT(FST, 32)
QKRN_FPU_CONSTANT(FSTP, 33)
QKRN_FPU_CONSTANT(FILD, 34)
QKRN_FPU_CONSTANT(FIST, 35)
QKRN_FPU_CONSTANT(FISTP, 36)
QKRN_FPU_CONSTANT(FISTTP, 37)
QKRN_FPU_CONSTANT(FLDCW, 38)
QKRN_FPU_CONSTANT(FNSTCW, 39)
QKRN_FPU_CONSTANT(FNSTSW, 40)
QKRN_FPU_CONSTANT(FCMOV, 41)
QKRN_FPU_CONSTANT(FLD1, 42)
QKRN_FPU_CONSTANT(FLDL2T, 43)
QKRN_FPU_CONSTANT(FLDL2E, 44)
QKRN_FPU_CONSTANT(FLDPI, 45)
QKRN_FPU_CONSTANT(FLDLG2, 46)
QKRN_FPU_CONSTANT(FLDLN2, 47)
QKRN_FPU_CONSTANT(FLDZ, 48)
QKRN_FPU_CONSTANT(FCHS, 49)
QKRN_FPU_CONSTANT(FABS, 50)
QKRN_FPU_CONSTANT(FTST, 51)
QKRN_FPU_CONSTANT(FXAM, 52)
QKRN_FPU_CONSTANT(F2XM1, 53)
QKRN_FPU_CONSTANT(FYL2X, 54)
QKRN_FPU_CONSTANT(FPTAN, 55)
QKRN_FPU_CONSTANT(FPATAN, 56)
QKRN_FPU_CONSTANT(FXTRACT, 57)
QKRN_FPU_CONSTANT(FPREM1, 58)
QKRN_FPU_CONSTANT(FPREM, 59)
QKRN_FPU_CONSTANT(FYL2XP1, 60)
QKRN_FPU_CONSTANT(FSQRT, 61)
QKRN_FPU_CONSTANT(FSINCOS, 62)
QKRN_FPU_CONSTANT(FRNDINT, 63)
QKRN_FPU_CONSTANT(FSCALE, 64)
QKRN_FPU_CONSTANT(FSIN, 65)
QKRN_FPU_CONSTANT(FCOS, 66)
#undef QKRN_FPU_CONSTANT

namespace {

// Holds pointers because an Instruction can't be copied. Too many entries for COUNT won't compile,
// but too few would leave null pointers at the end, which valueOf would dereference.
constinit const FPUInstruction* const kValues[FPUInstruction::COUNT] = {
    &FPUInstruction::FADD,    &FPUInstruction::FADDP,   &FPUInstruction::FIADD,
    &FPUInstruction::FMUL,    &FPUInstruction::FMULP,   &FPUInstruction::FIMUL,
    &FPUInstruction::FSUB,    &FPUInstruction::FSUBP,   &FPUInstruction::FISUB,
    &FPUInstruction::FSUBR,   &FPUInstruction::FSUBRP,  &FPUInstruction::FISUBR,
    &FPUInstruction::FDIV,    &FPUInstruction::FDIVP,   &FPUInstruction::FIDIV,
    &FPUInstruction::FDIVR,   &FPUInstruction::FDIVRP,  &FPUInstruction::FIDIVR,
    &FPUInstruction::FCOM,    &FPUInstruction::FCOMP,   &FPUInstruction::FCOMPP,
    &FPUInstruction::FICOM,   &FPUInstruction::FICOMP,  &FPUInstruction::FUCOM,
    &FPUInstruction::FUCOMP,  &FPUInstruction::FUCOMPP, &FPUInstruction::FCOMI,
    &FPUInstruction::FCOMIP,  &FPUInstruction::FUCOMI,  &FPUInstruction::FUCOMIP,
    &FPUInstruction::FXCH,    &FPUInstruction::FLD,     &FPUInstruction::FST,
    &FPUInstruction::FSTP,    &FPUInstruction::FILD,    &FPUInstruction::FIST,
    &FPUInstruction::FISTP,   &FPUInstruction::FISTTP,  &FPUInstruction::FLDCW,
    &FPUInstruction::FNSTCW,  &FPUInstruction::FNSTSW,  &FPUInstruction::FCMOV,
    &FPUInstruction::FLD1,    &FPUInstruction::FLDL2T,  &FPUInstruction::FLDL2E,
    &FPUInstruction::FLDPI,   &FPUInstruction::FLDLG2,  &FPUInstruction::FLDLN2,
    &FPUInstruction::FLDZ,    &FPUInstruction::FCHS,    &FPUInstruction::FABS,
    &FPUInstruction::FTST,    &FPUInstruction::FXAM,    &FPUInstruction::F2XM1,
    &FPUInstruction::FYL2X,   &FPUInstruction::FPTAN,   &FPUInstruction::FPATAN,
    &FPUInstruction::FXTRACT, &FPUInstruction::FPREM1,  &FPUInstruction::FPREM,
    &FPUInstruction::FYL2XP1, &FPUInstruction::FSQRT,   &FPUInstruction::FSINCOS,
    &FPUInstruction::FRNDINT, &FPUInstruction::FSCALE,  &FPUInstruction::FSIN,
    &FPUInstruction::FCOS};

}  // namespace

// In ordinal order; the span refers to a static array and stays valid.
std::span<const FPUInstruction* const> FPUInstruction::values() {
  return kValues;
}

// A linear search for the exact upper-case mnemonic: "FADD" is found, "fadd" throws
// std::invalid_argument. The result refers to the constant itself, so its address can be compared.
const FPUInstruction& FPUInstruction::valueOf(std::string_view name) {
  for (const FPUInstruction* i : kValues) {
    if (i->name() == name) return *i;
  }
  throw std::invalid_argument("No constant FPUInstruction." + std::string(name));
}
}  // namespace qkrn::assembler::md::instructions
