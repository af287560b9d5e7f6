/*
 * Builds the encoding table of the integer instructions. Small constexpr factories turn opcodes,
 * operand kinds and widths into Form values, seq joins the forms of one mnemonic into a table
 * entry, and a macro makes one constant from each entry. The FormClass objects cover operand
 * shapes with rules of their own: each holds a function that names the form, one that tests
 * whether the operands suit it and one that writes the bytes. The test has to pass before the
 * write, because the write repeats none of its checks. Lookup by name scans an array of pointers
 * to the constants.
 */
#include "assembler/md/instructions/GeneralPurposeInstruction.h"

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

Register reg(const Operand& a) {
  // The result is dereferenced without a test, so call this only on an operand that the form
  // declares as AK_Register.
  return *ArgumentKind::arg2reg(a);
}
AddrMode am(const Operand& a) {
  return ArgumentKind::arg2am(a);
}
const Number& imm(const Operand& a) {
  return ArgumentKind::arg2imm(a);
}

// Matches the accumulator at each of its four widths. x86 gives this register shorter encodings
// for some instructions, which the accumulator forms below make use of.
bool isrAX(Register r) {
  return r == Register8::AL || r == Register16::AX || r == Register32::EAX || r == GPR::RAX;
}

bool isGeneral(Register r) {
  return !r.isXMM();
}

// --- the form classes of this table ---

constinit const FormClass kAccumulatorImm = {
    [](const Form&) { return std::string("xAX_I"); },
    [](const Form&, Emitter&, Args a) { return isrAX(reg(a[0])); },
    [](const Form& f, ByteEmitter& e, Args a) {
      // The register alone sets the width, and the width picks the opcode: for ADD, AL leads to
      // 0x04 and EAX to 0x05. This encoding has no ModRM byte, so the register is not passed on.
      Width w = e.width(reg(a[0]));
      e.formatS_I(f.opcode(w), imm(a[1]), w);
    },
    FormClass::Text::DEFAULT};

constinit const FormClass kMovExtend = {
    [](const Form&) { return std::string("movXxR_A"); },
    [](const Form& f, Emitter& e, Args a) {
      Width source = e.width(am(a[1]));
      Width target = e.width(reg(a[0]));
      // The source must have exactly the width stored in the form, and the target must be strictly
      // wider. With a WORD source, a DWORD target passes and a WORD target is refused.
      return source == f.width() && target.is248() && source.lessThan(target);
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      // The width passed on is the target's. The source width is already fixed by the opcode: for
      // MOVZX, 0x0FB6 reads a byte and 0x0FB7 a word.
      e.formatMR(f.xwordOpcode, reg(a[0]), am(a[1]), e.width(reg(a[0])));
    },
    FormClass::Text::DEFAULT};

// General registers only: an XMM register has no immediate form.
constinit const FormClass kMovRegImm = {
    [](const Form&) { return std::string("movR_I"); },
    [](const Form&, Emitter& e, Args a) {
      Register r = reg(a[0]);
      if (!isGeneral(r)) return false;
      // A QWORD move whose value fits 32 bits is refused here and left to the 0xC7 form in movA_I,
      // which sign-extends a 32-bit immediate and is shorter. So MOV RAX, 1 is refused, while MOV
      // RAX, 0x123456789 is accepted and gets a full 64-bit immediate.
      return !(e.width(r) == Width::QWORD && Immediate::fitsTo(imm(a[1]), Width::DWORD));
    },
    [](const Form&, ByteEmitter& e, Args a) {
      Register r = reg(a[0]);
      Width w = e.width(r);
      // x86 keeps the register number in the low bits of these opcodes, so 0xB0 and 0xB8 are only
      // the bases: a DWORD move to ECX, register 1, becomes 0xB9.
      e.formatSR_I64(w == Width::BYTE ? 0xB0 : 0xB8, r, w, imm(a[1]));
    },
    FormClass::Text::DEFAULT};

constinit const FormClass kXchgAccumulator = {
    [](const Form&) { return std::string("xchg_rAX_R"); },
    [](const Form&, Emitter& e, Args a) {
      Register r1 = reg(a[0]);
      Register r2 = reg(a[1]);
      // Runs before the width of r1 is used, because from here on that width stands for both
      // operands.
      e.checkWidth(r1, r2);
      Width w = e.width(r1);
      // The one-byte exchange has no byte variant, so AL is turned away here although isrAX
      // accepts it. The 0x86 form of kXchgRegReg handles that case.
      if (!(w == Width::WORD || w == Width::DWORD || w == Width::QWORD)) return false;
      if (!isrAX(r1) && !isrAX(r2)) return false;
      // In 64-bit mode the byte 0x90 is NOP and leaves the upper half of RAX alone, whereas a real
      // 32-bit exchange clears it. EAX with EAX is therefore refused and goes to the two-byte
      // form.
      return !(e.isAmd64() && r1 == Register32::EAX && r2 == Register32::EAX);
    },
    [](const Form&, ByteEmitter& e, Args a) {
      Register r1 = reg(a[0]);
      Register r2 = reg(a[1]);
      // The opcode names only the register that is not the accumulator, so operand order does not
      // matter: EAX with ECX and ECX with EAX both give 0x91. If both are the accumulator, r2 is
      // used and the result is 0x90.
      e.formatSR(0x90, isrAX(r1) ? r2 : r1, e.width(r1));
    },
    FormClass::Text::DEFAULT};

// General registers of BYTE to QWORD only.
constinit const FormClass kXchgRegReg = {[](const Form&) { return std::string("xchg_R_R"); },
                                         [](const Form&, Emitter& e, Args a) {
                                           Register r1 = reg(a[0]);
                                           Register r2 = reg(a[1]);
                                           e.checkWidth(r1, r2);
                                           // Only r1 and r2 not being XMM is tested, as checkWidth
                                           // has already compared their widths.
                                           return isGeneral(r1) && isGeneral(r2);
                                         },
                                         [](const Form&, ByteEmitter& e, Args a) {
                                           Register r1 = reg(a[0]);
                                           Width w = e.width(r1);
                                           // The second register is wrapped as an address mode
                                           // because formatMR takes one register and one r/m
                                           // operand.
                                           e.formatMR(w == Width::BYTE ? 0x86 : 0x87, r1,
                                                      reg(a[1]).toAddrMode(), w);
                                         },
                                         FormClass::Text::DEFAULT};

constinit const FormClass kSetCC = {
    [](const Form&) { return std::string("setCC_A8"); },
    [](const Form& f, Emitter& e, Args a) { return e.checkFixedWidth(am(a[1]), f.width(), false); },
    [](const Form& f, ByteEmitter& e, Args a) {
      // The condition is added to the base opcode, so condition code 4 turns 0x0F90 into 0x0F94.
      // Operand 0 is the condition and never reaches the ModRM byte, whose register field holds
      // f.ext instead.
      e.formatME(f.byteOpcode + a[0].cc().code(), f.ext, am(a[1]), Width::BYTE);
    },
    FormClass::Text::CONDITION};

constinit const FormClass kCmovCC = {
    [](const Form&) { return std::string("cmovCC_R_A"); },
    [](const Form&, Emitter& e, Args a) {
      // The width is worked out from the register and the r/m operand together, so a memory
      // operand without a width of its own can take the register's. CMOVcc has no byte encoding,
      // hence the test that follows.
      Width w = e.width(reg(a[1]), am(a[2]));
      return w == Width::WORD || w == Width::DWORD || w == Width::QWORD;
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      Register r = reg(a[1]);
      e.formatMR(f.byteOpcode + a[0].cc().code(), r, am(a[2]), e.width(r, am(a[2])));
    },
    FormClass::Text::CONDITION};

// The form for a branch with a single opcode, used by CALL. Its test can accept everything because
// the operand kind AK_Symbol is the sole condition.
constinit const FormClass kBranchLong = {
    [](const Form&) { return std::string("branchSym"); },
    [](const Form&, Emitter&, Args) { return true; },
    [](const Form& f, ByteEmitter& e, Args a) { e.formatJ_Fixup(f.byteOpcode, a[0].symbol()); },
    FormClass::Text::DEFAULT};

constinit const FormClass kBranchShortLong = {[](const Form&) { return std::string("branchSym"); },
                                              [](const Form&, Emitter&, Args) { return true; },
                                              [](const Form& f, ByteEmitter& e, Args a) {
                                                // Both opcodes are handed over, the short one first,
                                                // because the distance to the symbol decides which
                                                // of them can be used.
                                                e.formatJ_Fixup(f.byteOpcode, f.xwordOpcode,
                                                                a[0].symbol());
                                              },
                                              FormClass::Text::DEFAULT};

constinit const FormClass kJccShortLong = {[](const Form&) { return std::string("jccSym"); },
                                           [](const Form&, Emitter&, Args) { return true; },
                                           [](const Form& f, ByteEmitter& e, Args a) {
                                             // The same condition is added to both bases, so the
                                             // two encodings test the same thing: code 5 gives
                                             // 0x75 for the short jump and 0x0F85 for the long
                                             // one.
                                             int code = a[0].cc().code();
                                             e.formatJ_Fixup(f.byteOpcode + code,
                                                             f.xwordOpcode + code, a[1].symbol());
                                           },
                                           FormClass::Text::JUMP};

// --- the factories of the table ---

constexpr Form A(int32_t b, int32_t x, int ext) {
  return Formats::ME_A(b, x, ext, false);
}
// Address-wide forms serve PUSH, POP, CALL and JMP, whose operand size follows the addressing mode
// of the target and not the operand's own choice.
constexpr Form AW(int32_t op, int ext) {
  return Formats::FormatME_A_FixedWidth(op, ext, false, Width::ADDRESS_WIDE, false);
}
// The immediate is part of the form and selects it. No immediate byte is needed, since the opcode
// implies the value.
constexpr Form A_(int32_t fixedImm, int32_t b, int32_t x, int ext) {
  return Formats::FormatME_A_FixedImm(b, x, ext, fixedImm);
}
constexpr Form A_(Register fixedReg, int32_t b, int32_t x, int ext) {
  return Formats::FormatME_A_FixedReg(b, x, ext, fixedReg);
}
constexpr Form A_I(int32_t b, int32_t x, int ext) {
  return Formats::ME_A_I(b, x, ext, false);
}
// Passes -1 as the byte opcode, meaning that there is no byte form. Mind the argument count: two
// arguments are x and ext, while the overload with three starts with the byte opcode.
constexpr Form A_I8(int32_t x, int ext) {
  return Formats::ME_A_I(-1, x, ext, true);
}
constexpr Form A_I8(int32_t b, int32_t x, int ext) {
  return Formats::ME_A_I(b, x, ext, true);
}
constexpr Form A_R(int32_t b, int32_t x) {
  return Formats::MR_A_R(b, x);
}
constexpr Form A_R(int32_t x) {
  return A_R(-1, x);
}
constexpr Form A_R_(Register fixedReg, int32_t op) {
  return Formats::FormatMR_A_R_FixedReg(op, fixedReg);
}
constexpr Form A_R_I8(int32_t x) {
  return Formats::MR_A_R_I(-1, x, true);
}
constexpr Form B(std::initializer_list<uint8_t> bytes) {
  return Formats::FormatB(bytes);
}
constexpr Form I(Width w, int32_t op) {
  return Formats::FormatB_I(w, op);
}
// Matches one particular immediate value and uses an opcode that leaves it out, as RET does for 0.
constexpr Form I_(int32_t fixedImm, int32_t op) {
  return Formats::FormatB_FixedImm(fixedImm, op);
}
constexpr Form R(Width w, int32_t op) {
  return Formats::FormatSR(w, op);
}
constexpr Form RW(int32_t op) {
  return Formats::FormatSR_FixedWidth(Width::ADDRESS_WIDE, op);
}
constexpr Form R_A(int32_t b, int32_t x) {
  return Formats::MR_R_A(b, x, false);
}
constexpr Form R_A(int32_t x) {
  return R_A(-1, x);
}
constexpr Form R_A_I(int32_t x) {
  return Formats::MR_R_A_I(-1, x, false);
}
constexpr Form R_A_I8(int32_t x) {
  return Formats::MR_R_A_I(-1, x, true);
}
// The last argument limits the r/m operand to memory. LEA needs this because it computes an
// address and has no register source.
constexpr Form R_M(int32_t x) {
  return Formats::MR_R_A(-1, x, true);
}

// The operand kinds only say register and immediate. That the register is the accumulator is left
// to the test in kAccumulatorImm.
constexpr Form xAX_I(int32_t b, int32_t x) {
  return Formats::modRM(&kAccumulatorImm, b, x, {AK::AK_Register, AK::AK_Immediate});
}
constexpr auto x80Group(int ext, int32_t b, int32_t x) {
  // The order puts short encodings first. For a 32-bit ADD, the immediate 5 fits the sign-extended
  // byte of 0x83 and takes 3 bytes even with EAX. The immediate 1000 does not fit, so EAX uses
  // 0x05 with 5 bytes and ECX uses 0x81 with 6. Moving A_I to the front would still encode
  // correctly but give longer code.
  return seq(A_I8(0x83, ext), xAX_I(b, x), A_I(0x80, 0x81, ext));
}
constexpr auto shiftGroup(int ext) {
  // A shift by 1 suits both of the first two forms. The one with the implied count stands first
  // because it saves the immediate byte.
  return seq(A_(1, 0xD0, 0xD1, ext), A_I8(0xC0, 0xC1, ext), A_(Register8::CL, 0xD2, 0xD3, ext));
}
constexpr auto doubleShiftGroup(int32_t imm8Opcode, int32_t clOpcode) {
  return seq(A_R_I8(imm8Opcode), A_R_(Register8::CL, clOpcode));
}
constexpr auto movA_I() {
  // The register form comes first and hands back the cases it refuses. Memory targets and
  // sign-extendable QWORD immediates end up in the 0xC6/0xC7 form.
  return seq(Formats::make(&kMovRegImm, {AK::AK_Register, AK::AK_Immediate}), A_I(0xC6, 0xC7, 0));
}
constexpr Form movXxR_A(Width srcWidth, int32_t op) {
  Form f = Formats::modRM(&kMovExtend, -1, op, {AK::AK_Register, AK::AK_AddrMode});
  // widths[0] is the source width, which the test in kMovExtend reads back through f.width().
  f.widths[0] = srcWidth;
  return f;
}
constexpr auto xchgR_R() {
  // The one-byte accumulator form must stay ahead of the general one, which accepts the same
  // operands and would hide it.
  return seq(Formats::make(&kXchgAccumulator, {AK::AK_Register, AK::AK_Register}),
             Formats::make(&kXchgRegReg, {AK::AK_Register, AK::AK_Register}));
}
constexpr Form setCC_A8(int32_t base, int ext) {
  Form f = Formats::make(&kSetCC, {AK::AK_CC, AK::AK_AddrMode});
  // Stores the fixed BYTE width that the test in kSetCC compares the operand with.
  f.widths[0] = Width::BYTE;
  f.byteOpcode = base;
  f.ext = static_cast<uint8_t>(ext);
  return f;
}
constexpr Form cmovCC_R_A(int32_t base) {
  Form f = Formats::make(&kCmovCC, {AK::AK_CC, AK::AK_Register, AK::AK_AddrMode});
  f.byteOpcode = base;
  return f;
}
constexpr Form branchSym(int32_t op) {
  Form f = Formats::make(&kBranchLong, {AK::AK_Symbol});
  f.byteOpcode = op;
  return f;
}
constexpr Form branchSym(int32_t shortOp, int32_t longOp) {
  Form f = Formats::make(&kBranchShortLong, {AK::AK_Symbol});
  f.byteOpcode = shortOp;
  f.xwordOpcode = longOp;
  return f;
}
constexpr Form jccSym(int32_t shortOp, int32_t longOp) {
  Form f = Formats::make(&kJccShortLong, {AK::AK_CC, AK::AK_Symbol});
  f.byteOpcode = shortOp;
  f.xwordOpcode = longOp;
  return f;
}

// --- the table -------------------------------------------------------------

constexpr auto kNOP = seq(B({0x90}));
constexpr auto kLOCK = seq(B({0xF0}));
constexpr auto kREP = seq(B({0xF3}));
constexpr auto kPUSHF = seq(B({0x9C}));
constexpr auto kADD = seq(A_R(0x00, 0x01), R_A(0x02, 0x03), x80Group(0, 0x04, 0x05));
constexpr auto kOR = seq(A_R(0x08, 0x09), R_A(0x0A, 0x0B), x80Group(1, 0x0C, 0x0D));
constexpr auto kADC = seq(A_R(0x10, 0x11), R_A(0x12, 0x13), x80Group(2, 0x14, 0x15));
constexpr auto kSBB = seq(A_R(0x18, 0x19), R_A(0x1A, 0x1B), x80Group(3, 0x1C, 0x1D));
constexpr auto kAND = seq(A_R(0x20, 0x21), R_A(0x22, 0x23), x80Group(4, 0x24, 0x25));
constexpr auto kSUB = seq(A_R(0x28, 0x29), R_A(0x2A, 0x2B), x80Group(5, 0x2C, 0x2D));
constexpr auto kXOR = seq(A_R(0x30, 0x31), R_A(0x32, 0x33), x80Group(6, 0x34, 0x35));
constexpr auto kCMP = seq(A_R(0x38, 0x39), R_A(0x3A, 0x3B), x80Group(7, 0x3C, 0x3D));
// TEST is symmetric, so one opcode pair serves both operand orders. It has no sign-extended byte
// immediate, which is why it does not use x80Group.
constexpr auto kTEST = seq(A_R(0x84, 0x85), R_A(0x84, 0x85), xAX_I(0xA8, 0xA9), A_I(0xF6, 0xF7, 0));
constexpr auto kNOT = seq(A(0xF6, 0xF7, 2));
constexpr auto kNEG = seq(A(0xF6, 0xF7, 3));
constexpr auto kMUL = seq(A(0xF6, 0xF7, 4));
// The four forms take different operands: one r/m operand, register with r/m, and the
// three-operand versions with an immediate. The 8-bit immediate precedes the full one so that
// small factors get the shorter code.
constexpr auto kIMUL = seq(A(0xF6, 0xF7, 5), R_A(0x0FAF), R_A_I8(0x6B), R_A_I(0x69));
constexpr auto kDIV = seq(A(0xF6, 0xF7, 6));
constexpr auto kIDIV = seq(A(0xF6, 0xF7, 7));
constexpr auto kROL = shiftGroup(0);
constexpr auto kROR = shiftGroup(1);
constexpr auto kRCL = shiftGroup(2);
constexpr auto kRCR = shiftGroup(3);
constexpr auto kSHL = shiftGroup(4);
constexpr auto kSHR = shiftGroup(5);
// The extension jumps from 5 to 7, so the shift groups are not numbered without a gap.
constexpr auto kSAR = shiftGroup(7);
constexpr auto kSHLD = doubleShiftGroup(0x0FA4, 0x0FA5);
constexpr auto kSHRD = doubleShiftGroup(0x0FAC, 0x0FAD);
constexpr auto kBSF = seq(R_A(0x0FBC));
constexpr auto kBSR = seq(R_A(0x0FBD));
constexpr auto kBT = seq(A_R(0x0FA3), A_I8(0x0FBA, 4));
constexpr auto kBTS = seq(A_R(0x0FAB), A_I8(0x0FBA, 5));
constexpr auto kBTR = seq(A_R(0x0FB3), A_I8(0x0FBA, 6));
constexpr auto kBTC = seq(A_R(0x0FBB), A_I8(0x0FBA, 7));
constexpr auto kPOP = seq(RW(0x58), AW(0x8F, 0));
// The byte immediate is listed before the DWORD one, so PUSH 5 takes 2 bytes and not 5.
constexpr auto kPUSH = seq(RW(0x50), AW(0xFF, 6), I(Width::BYTE, 0x6A), I(Width::DWORD, 0x68));
constexpr auto kXCHG = xchgR_R();
// Both entries have the same opcode. They are separate because the 32-bit swap needs a 486 and the
// 64-bit swap needs AMD64.
constexpr auto kBSWAP = seq(since(Feature::I486, R(Width::DWORD, 0x0FC8)),
                            since(Feature::AMD64, R(Width::QWORD, 0x0FC8)));
constexpr auto kLEA = seq(R_M(0x8D));
constexpr auto kMOV = seq(A_R(0x88, 0x89), R_A(0x8A, 0x8B), movA_I());
constexpr auto kMOVZX = seq(movXxR_A(Width::BYTE, 0x0FB6), movXxR_A(Width::WORD, 0x0FB7));
constexpr auto kMOVSX = seq(movXxR_A(Width::BYTE, 0x0FBE), movXxR_A(Width::WORD, 0x0FBF));
// The source is DWORD and the target must be wider, so only a 64-bit target can pass. That is why
// the form requires AMD64.
constexpr auto kMOVSXD = seq(since(Feature::AMD64, movXxR_A(Width::DWORD, 0x63)));
constexpr auto kMOVSB = seq(B({0xA4}));
// In this group the opcode stays the same and a leading byte changes the operand size: 0x66
// selects 16 bits, and 0x48, the REX.W prefix, selects 64 bits and so exists on AMD64 only.
constexpr auto kMOVSW = seq(B({0x66, 0xA5}));
// This is the string move. The scalar double move with the same mnemonic is SSEInstruction::MOVSD.
constexpr auto kMOVSD = seq(B({0xA5}));
constexpr auto kMOVSQ = seq(since(Feature::AMD64, B({0x48, 0xA5})));
constexpr auto kCBW = seq(B({0x66, 0x98}));
constexpr auto kCWDE = seq(B({0x98}));
constexpr auto kCDQE = seq(since(Feature::AMD64, B({0x48, 0x98})));
constexpr auto kCWD = seq(B({0x66, 0x99}));
constexpr auto kCDQ = seq(B({0x99}));
constexpr auto kCQO = seq(since(Feature::AMD64, B({0x48, 0x99})));
constexpr auto kSET = seq(setCC_A8(0x0F90, 0));
constexpr auto kCMOV = seq(since(Feature::CMOV, cmovCC_R_A(0x0F40)));
// RET without an operand and RET 0 both become the single byte 0xC3. I_ has to precede the WORD
// form, or RET 0 would take three bytes.
constexpr auto kRET = seq(B({0xC3}), I_(0, 0xC3), I(Width::WORD, 0xC2));
constexpr auto kCALL = seq(AW(0xFF, 2), branchSym(0xE8));
// JMP has a short and a long opcode for symbols, while CALL has just the long one because x86
// offers no short call.
constexpr auto kJMP = seq(AW(0xFF, 4), branchSym(0xEB, 0xE9));
constexpr auto kJCC = seq(jccSym(0x70, 0x0F80));
constexpr auto kSAHF = seq(noForm());
constexpr auto kLAST = seq(noForm());

}  // namespace

using GPI = GeneralPurposeInstruction;

// The name is used three times: for the constant, for its text and, through k##NAME, for its table
// entry. A new mnemonic therefore needs a matching k entry above, a declaration in the class and
// the next free ordinal. With constinit, other static initialisers can use the constants without
// depending on initialisation order.
#define QKRN_GP_CONSTANT(NAME, ORDINAL) constinit const GPI GPI::NAME{#NAME, ORDINAL, k##NAME};
QKRN_GP_CONSTANT(NOP, 0)
QKRN_GP_CONSTANT(LOCK, 1)
QKRN_GP_CONSTANT(REP, 2)
QKRN_GP_CONSTANT(PUSHF, 3)
QKRN_GP_CONSTANT(ADD, 4)
QKRN_GP_CONSTANT(OR, 5)
QKRN_GP_CONSTANT(ADC, 6)
QKRN_GP_CONSTANT(SBB, 7)
QKRN_GP_CONSTANT(AND, 8)
QKRN_GP_CONSTANT(SUB, 9)
QKRN_GP_CONSTANT(XOR, 10)
QKRN_GP_CONSTANT(CMP, 11)
QKRN_GP_CONSTANT(TEST, 12)
QKRN_GP_CONSTANT(NOT, 13)
QKRN_GP_CONSTANT(NEG, 14)
QKRN_GP_CONSTANT(MUL, 15)
QKRN_GP_CONSTANT(IMUL, 16)
QKRN_GP_CONSTANT(DIV, 17)
QKRN_GP_CONSTANT(IDIV, 18)
QKRN_GP_CONSTANT(ROL, 19)
QKRN_GP_CONSTANT(ROR, 20)
QKRN_GP_CONSTANT(RCL, 21)
QKRN_GP_CONSTANT(RCR, 22)
QKRN_GP_CONSTANT(SHL, 23)
QKRN_GP_CONSTANT(SHR, 24)
QKRN_GP_CONSTANT(SAR, 25)
QKRN_GP_CONSTANT(SHLD, 26)
QKRN_GP_CONSTANT(SHRD, 27)
QKRN_GP_CONSTANT(BSF, 28)
QKRN_GP_CONSTANT(BSR, 29)
QKRN_GP_CONSTANT(BT, 30)
QKRN_GP_CONSTANT(BTS, 31)
QKRN_GP_CONSTANT(BTR, 32)
QKRN_GP_CONSTANT(BTC, 33)
QKRN_GP_CONSTANT(POP, 34)
QKRN_GP_CONSTANT(PUSH, 35)
QKRN_GP_CONSTANT(XCHG, 36)
QKRN_GP_CONSTANT(BSWAP, 37)
QKRN_GP_CONSTANT(LEA, 38)
QKRN_GP_CONSTANT(MOV, 39)
QKRN_GP_CONSTANT(MOVZX, 40)
QKRN_GP_CONSTANT(MOVSX, 41)
QKRN_GP_CONSTANT(MOVSXD, 42)
QKRN_GP_CONSTANT(MOVSB, 43)
QKRN_GP_CONSTANT(MOVSW, 44)
QKRN_GP_CONSTANT(MOVSD, 45)
QKRN_GP_CONSTANT(MOVSQ, 46)
QKRN_GP_CONSTANT(CBW, 47)
QKRN_GP_CONSTANT(CWDE, 48)
QKRN_GP_CONSTANT(CDQE, 49)
QKRN_GP_CONSTANT(CWD, 50)
QKRN_GP_CONSTANT(CDQ, 51)
QKRN_GP_CONSTANT(CQO, 52)
QKRN_GP_CONSTANT(SET, 53)
QKRN_GP_CONSTANT(CMOV, 54)
QKRN_GP_CONSTANT(RET, 55)
QKRN_GP_CONSTANT(CALL, 56)
QKRN_GP_CONSTANT(JMP, 57)
QKRN_GP_CONSTANT(JCC, 58)
QKRN_GP_CONSTANT(SAHF, 59)
QKRN_GP_CONSTANT(LAST, 60)
#undef QKRN_GP_CONSTANT

namespace {

// The position of each pointer equals the ordinal given above. Keep the two in step and adjust
// COUNT: surplus entries fail to compile, but missing ones would leave null pointers at the end,
// which valueOf dereferences.
constinit const GPI* const kValues[GPI::COUNT] = {
    &GPI::NOP,    &GPI::LOCK,  &GPI::REP,   &GPI::PUSHF, &GPI::ADD,   &GPI::OR,    &GPI::ADC,
    &GPI::SBB,    &GPI::AND,   &GPI::SUB,   &GPI::XOR,   &GPI::CMP,   &GPI::TEST,  &GPI::NOT,
    &GPI::NEG,    &GPI::MUL,   &GPI::IMUL,  &GPI::DIV,   &GPI::IDIV,  &GPI::ROL,   &GPI::ROR,
    &GPI::RCL,    &GPI::RCR,   &GPI::SHL,   &GPI::SHR,   &GPI::SAR,   &GPI::SHLD,  &GPI::SHRD,
    &GPI::BSF,    &GPI::BSR,   &GPI::BT,    &GPI::BTS,   &GPI::BTR,   &GPI::BTC,   &GPI::POP,
    &GPI::PUSH,   &GPI::XCHG,  &GPI::BSWAP, &GPI::LEA,   &GPI::MOV,   &GPI::MOVZX, &GPI::MOVSX,
    &GPI::MOVSXD, &GPI::MOVSB, &GPI::MOVSW, &GPI::MOVSD, &GPI::MOVSQ, &GPI::CBW,   &GPI::CWDE,
    &GPI::CDQE,   &GPI::CWD,   &GPI::CDQ,   &GPI::CQO,   &GPI::SET,   &GPI::CMOV,  &GPI::RET,
    &GPI::CALL,   &GPI::JMP,   &GPI::JCC,   &GPI::SAHF,  &GPI::LAST};

}  // namespace

std::span<const GPI* const> GPI::values() {
  return kValues;
}

// Compares the names one by one, with case counting, so "MOV" is found and "mov" is not.
const GPI& GPI::valueOf(std::string_view name) {
  for (const GPI* i : kValues) {
    if (i->name() == name) return *i;
  }
  throw std::invalid_argument("No constant GeneralPurposeInstruction." + std::string(name));
}

}  // namespace qkrn::assembler::md::instructions
