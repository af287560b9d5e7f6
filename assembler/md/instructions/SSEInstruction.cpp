/*
 * Builds the encoding table of the SSE instructions. Most entries pair an XMM register with an r/m
 * operand and share one width test and one emitter; fields in the Form, such as the prefix, the
 * allowed widths and whether a register operand must be XMM, make the difference. A test returns
 * false when the operands belong to another form, but raises an error when only the size is wrong.
 * Factories fill in the forms, seq joins them per mnemonic, and a macro turns each entry into a
 * constant that can be looked up by name.
 */
#include "assembler/md/instructions/SSEInstruction.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "assembler/AsmError.h"
#include "assembler/Emitter.h"
#include "assembler/Utils.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/md/instructions/Formats.h"

namespace qkrn::assembler::md::instructions {

namespace {

using Args = std::span<const Operand>;
using bytes::ByteEmitter;
using AK = ArgumentKind;

bool isGeneral32or64(Register r) {
  return r.family() == Register::Family::GPR || r.family() == Register::Family::REG32;
}

// Formats the accepted widths for error messages, for example "[DWORD, QWORD]" for a form with
// two.
std::string widthList(const Form& f) {
  std::vector<std::string> names;
  for (int i = 0; i < f.nwidths; ++i) names.emplace_back(f.widths[i].name());
  return Utils::makeString("[", ", ", "]", 0, names);
}

// The width check of a form with one XMM operand and one r/m operand.
bool allowWidth(const Form& f, Emitter& e, const AddrMode& a) {
  Width w = e.adjustWidth(a.width());
  for (int i = 0; i < f.nwidths; ++i) {
    if (f.widths[i] == w) return true;
  }
  // An operand without a stated size is accepted only if the form leaves no choice. CVTSI2SD reads
  // either 32 or 64 bits, so there a missing size is an error.
  if (w == Width::NO_WIDTH && f.nwidths == 1) return true;
  // No return follows, so this relies on AsmError::error not coming back.
  AsmError::error("Mismatch in memory operand size: expected " + widthList(f) + ", got " +
                  std::string(w.name()));
}

bool allowXMM_A(const Form& f, Emitter& e, const AddrMode& a) {
  std::optional<Register> r = a.asRegister();
  if (!r) return allowWidth(f, e, a);
  // For a form that wants XMM, a general register gives false and not an error, so that another
  // form can take it. MOVQ depends on this: with RAX as source its first form declines and XMM_RM
  // accepts. An XMM register skips the width test, since the form's width describes the memory
  // operand.
  if (f.addrModeIsXMM) return r->isXMM();
  return isGeneral32or64(*r) && allowWidth(f, e, a);
}

void emitXMM_A(const Form& f, ByteEmitter& e, Register xmm, const AddrMode& a) {
  // The prefix has to go out before formatMR runs, because a REX byte must stand directly in front
  // of the opcode.
  if (f.hasPrefix) e.formatB(f.prefix);
  // Chooses the width that goes into the encoding. With two allowed widths the operand decides, so
  // a 64-bit source of CVTSI2SD is encoded as such. With an explicit width the form decides: MOVD
  // and MOVQ share 0x66 0x0F6E and differ only in DWORD against QWORD here. In the remaining forms
  // the opcode and prefix already imply the size, so ZERO is passed.
  Width size = f.nwidths > 1     ? e.adjustWidth(a.width())
               : f.explicitWidth ? f.widths[0]
                                 : Width::ZERO;
  e.formatMR(f.byteOpcode, xmm, a, size);
}

// Loads and arithmetic with the XMM register as operand 0. The variant affects only the name; the
// other form fields steer the test and the emitter.
constinit const FormClass kXMM_A = {
    [](const Form& f) {
      return std::string(f.variant == 0 ? "XMM_XM" : f.variant == 1 ? "XMM_RM" : "CvtsiXMM_RM");
    },
    [](const Form& f, Emitter& e, Args a) { return allowXMM_A(f, e, ArgumentKind::arg2am(a[1])); },
    [](const Form& f, ByteEmitter& e, Args a) {
      emitXMM_A(f, e, a[0].reg(), ArgumentKind::arg2am(a[1]));
    },
    FormClass::Text::DEFAULT};

// The mirror of kXMM_A for stores: the r/m operand comes first, so the indices are swapped before
// the shared helpers are called.
constinit const FormClass kRM_XMM = {
    [](const Form& f) { return std::string(f.variant == 0 ? "M_XMM" : "RM_XMM"); },
    [](const Form& f, Emitter& e, Args a) { return allowXMM_A(f, e, ArgumentKind::arg2am(a[0])); },
    [](const Form& f, ByteEmitter& e, Args a) {
      emitXMM_A(f, e, a[1].reg(), ArgumentKind::arg2am(a[0]));
    },
    FormClass::Text::DEFAULT};

// Tests a conversion from XMM or memory to a general register. The register may be 32 or 64 bits
// wide whatever the form's width, because widths[0] describes the floating-point source in memory.
bool allowR_XM(const Form& f, Emitter& e, Register r, const AddrMode& a) {
  if (!isGeneral32or64(r)) return false;
  Width rw = e.width(r);
  if (rw != Width::DWORD && rw != Width::QWORD) {
    AsmError::error("Mismatch in register operand size: expected [DWORD, QWORD], got " +
                    std::string(rw.name()));
  }
  if (std::optional<Register> source = a.asRegister()) return source->isXMM();
  Width mw = e.adjustWidth(a.width());
  // A memory operand without a size passes, as the form has a single source width.
  if (mw == Width::NO_WIDTH || mw == f.widths[0]) return true;
  AsmError::error("Mismatch in memory operand size: expected " + std::string(f.widths[0].name()) +
                  ", got " + std::string(mw.name()));
}

constinit const FormClass kR_XM = {
    [](const Form&) { return std::string("CvttR_XM"); },
    [](const Form& f, Emitter& e, Args a) {
      return allowR_XM(f, e, *ArgumentKind::arg2reg(a[0]), ArgumentKind::arg2am(a[1]));
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      Register r = *ArgumentKind::arg2reg(a[0]);
      if (f.hasPrefix) e.formatB(f.prefix);
      // The width comes from the target register, so the same opcode yields a 32-bit result for
      // EAX and a 64-bit one for RAX.
      e.formatMR(f.byteOpcode, r, ArgumentKind::arg2am(a[1]), e.width(r));
    },
    FormClass::Text::DEFAULT};

// --- the factories of the table ---

constexpr Form xmmForm(const FormClass* cls, std::initializer_list<ArgumentKind> kinds,
                       uint8_t variant, Width w, bool explicitWidth, int prefix, int32_t opcode) {
  Form f = Formats::make(cls, kinds);
  f.variant = variant;
  f.widths[0] = w;
  f.nwidths = 1;
  f.explicitWidth = explicitWidth;
  // A negative prefix means that there is none. A separate flag records this because the prefix
  // field is unsigned and cannot hold -1.
  f.hasPrefix = prefix >= 0;
  f.prefix = static_cast<uint8_t>(prefix >= 0 ? prefix : 0);
  f.byteOpcode = opcode;
  return f;
}

// The r/m operand may be an XMM register or memory, but not a general register.
constexpr Form XMM_XM(Width w, int prefix, int32_t opcode) {
  Form f = xmmForm(&kXMM_A, {AK::AK_XMM, AK::AK_AddrMode}, 0, w, false, prefix, opcode);
  f.addrModeIsXMM = true;
  return f;
}
// With two arguments the second is the opcode, with three it is the prefix, so a dropped argument
// still compiles but changes the meaning.
constexpr Form XMM_XM(Width w, int32_t opcode) {
  return XMM_XM(w, -1, opcode);
}
constexpr Form M_XMM(Width w, int prefix, int32_t opcode) {
  Form f = xmmForm(&kRM_XMM, {AK::AK_Memory, AK::AK_XMM}, 0, w, false, prefix, opcode);
  // Stores accept memory only, so a move between two XMM registers has one encoding, the load
  // form: 0x0F10 and not 0x0F11 for MOVSD.
  f.memOnly = true;
  return f;
}
constexpr Form M_XMM(Width w, int32_t opcode) {
  return M_XMM(w, -1, opcode);
}
constexpr Form XMM_RM(Width w, int prefix, int32_t opcode) {
  // Unlike XMM_XM, this takes a general register or memory and puts the width into the encoding.
  return xmmForm(&kXMM_A, {AK::AK_XMM, AK::AK_AddrMode}, 1, w, true, prefix, opcode);
}
constexpr Form RM_XMM(Width w, int prefix, int32_t opcode) {
  return xmmForm(&kRM_XMM, {AK::AK_AddrMode, AK::AK_XMM}, 1, w, true, prefix, opcode);
}
constexpr Form CvttR_XM(Width w, int prefix, int32_t opcode) {
  Form f = xmmForm(&kR_XM, {AK::AK_Register, AK::AK_AddrMode}, 0, w, false, prefix, opcode);
  return f;
}
constexpr Form CvtsiXMM_RM(int prefix, int32_t opcode) {
  Form f = xmmForm(&kXMM_A, {AK::AK_XMM, AK::AK_AddrMode}, 2, Width::DWORD, true, prefix, opcode);
  // Adds QWORD to the DWORD set by xmmForm. Having two widths is what makes emitXMM_A take the
  // size from the operand.
  f.widths[1] = Width::QWORD;
  f.nwidths = 2;
  return f;
}

constexpr Width Q = Width::QWORD;
constexpr Width D = Width::DWORD;
constexpr Width O = Width::OWORD;

// --- the table -------------------------------------------------------------

constexpr auto kMOVSD = seq(XMM_XM(Q, 0xF2, 0x0F10), M_XMM(Q, 0xF2, 0x0F11));
constexpr auto kMOVSS = seq(XMM_XM(D, 0xF3, 0x0F10), M_XMM(D, 0xF3, 0x0F11));
constexpr auto kMOVD = seq(XMM_RM(D, 0x66, 0x0F6E), RM_XMM(D, 0x66, 0x0F7E));
// The first two forms cover XMM registers and memory, the last two general registers. The order
// matters because XMM_RM and RM_XMM accept memory as well, and their encoding would be used for it
// if they came first.
constexpr auto kMOVQ = seq(XMM_XM(Q, 0xF3, 0x0F7E), M_XMM(Q, 0x66, 0x0FD6), XMM_RM(Q, 0x66, 0x0F6E),
                           RM_XMM(Q, 0x66, 0x0F7E));
constexpr auto kMOVDQU = seq(XMM_XM(O, 0xF3, 0x0F6F), M_XMM(O, 0xF3, 0x0F7F));
// Packed moves without a prefix work on singles; the same opcodes with 0x66 are the double
// versions in the next entry.
constexpr auto kMOVAPS = seq(XMM_XM(O, 0x0F28), M_XMM(O, 0x0F29));
constexpr auto kMOVAPD = seq(XMM_XM(O, 0x66, 0x0F28), M_XMM(O, 0x66, 0x0F29));
constexpr auto kCOMISD = seq(XMM_XM(Q, 0x66, 0x0F2F));
constexpr auto kCOMISS = seq(XMM_XM(D, 0x0F2F));
constexpr auto kUCOMISD = seq(XMM_XM(Q, 0x66, 0x0F2E));
constexpr auto kUCOMISS = seq(XMM_XM(D, 0x0F2E));
constexpr auto kANDPD = seq(XMM_XM(O, 0x66, 0x0F54));
constexpr auto kANDPS = seq(XMM_XM(O, 0x0F54));
constexpr auto kSQRTSD = seq(XMM_XM(Q, 0xF2, 0x0F51));
constexpr auto kSQRTSS = seq(XMM_XM(D, 0xF3, 0x0F51));
constexpr auto kADDSD = seq(XMM_XM(Q, 0xF2, 0x0F58));
constexpr auto kADDSS = seq(XMM_XM(D, 0xF3, 0x0F58));
constexpr auto kMULSD = seq(XMM_XM(Q, 0xF2, 0x0F59));
constexpr auto kMULSS = seq(XMM_XM(D, 0xF3, 0x0F59));
constexpr auto kSUBSD = seq(XMM_XM(Q, 0xF2, 0x0F5C));
constexpr auto kSUBSS = seq(XMM_XM(D, 0xF3, 0x0F5C));
constexpr auto kDIVSD = seq(XMM_XM(Q, 0xF2, 0x0F5E));
constexpr auto kDIVSS = seq(XMM_XM(D, 0xF3, 0x0F5E));
constexpr auto kXORPD = seq(XMM_XM(O, 0x66, 0x0F57));
constexpr auto kXORPS = seq(XMM_XM(O, 0x0F57));
// The width is that of the source: QWORD for a double and DWORD for a float.
constexpr auto kCVTTSD2SI = seq(CvttR_XM(Q, 0xF2, 0x0F2C));
constexpr auto kCVTTSS2SI = seq(CvttR_XM(D, 0xF3, 0x0F2C));
constexpr auto kCVTSD2SS = seq(XMM_XM(Q, 0xF2, 0x0F5A));
constexpr auto kCVTSS2SD = seq(XMM_XM(D, 0xF3, 0x0F5A));
constexpr auto kCVTSI2SD = seq(CvtsiXMM_RM(0xF2, 0x0F2A));
constexpr auto kCVTSI2SS = seq(CvtsiXMM_RM(0xF3, 0x0F2A));
constexpr auto kMFENCE = seq(Formats::FormatB({0x0F, 0xAE, 0xF0}));
constexpr auto kLAST = seq(noForm());

}  // namespace

// Pastes the name into k##NAME, so each constant needs a table entry of the same name above it.
#define QKRN_SSE_CONSTANT(NAME, ORDINAL) \
  constinit const SSEInstruction SSEInstruction::NAME{#NAME, ORDINAL, k##NAME};
QKRN_SSE_CONSTANT(MOVSD, 0)
QKRN_SSE_CONSTANT(MOVSS, 1)
QKRN_SSE_CONSTANT(MOVD, 2)
QKRN_SSE_CONSTANT(MOVQ, 3)
QKRN_SSE_CONSTANT(MOVDQU, 4)
QKRN_SSE_CONSTANT(MOVAPS, 5)
QKRN_SSE_CONSTANT(MOVAPD, 6)
QKRN_SSE_CONSTANT(COMISD, 7)
QKRN_SSE_CONSTANT(COMISS, 8)
QKRN_SSE_CONSTANT(UCOMISD, 9)
QKRN_SSE_CONSTANT(UCOMISS, 10)
QKRN_SSE_CONSTANT(ANDPD, 11)
QKRN_SSE_CONSTANT(ANDPS, 12)
QKRN_SSE_CONSTANT(SQRTSD, 13)
QKRN_SSE_CONSTANT(SQRTSS, 14)
QKRN_SSE_CONSTANT(ADDSD, 15)
QKRN_SSE_CONSTANT(ADDSS, 16)
QKRN_SSE_CONSTANT(MULSD, 17)
QKRN_SSE_CONSTANT(MULSS, 18)
QKRN_SSE_CONSTANT(SUBSD, 19)
QKRN_SSE_CONSTANT(SUBSS, 20)
QKRN_SSE_CONSTANT(DIVSD, 21)
QKRN_SSE_CONSTANT(DIVSS, 22)
QKRN_SSE_CONSTANT(XORPD, 23)
QKRN_SSE_CONSTANT(XORPS, 24)
QKRN_SSE_CONSTANT(CVTTSD2SI, 25)
QKRN_SSE_CONSTANT(CVTTSS2SI, 26)
QKRN_SSE_CONSTANT(CVTSD2SS, 27)
QKRN_SSE_CONSTANT(CVTSS2SD, 28)
QKRN_SSE_CONSTANT(CVTSI2SD, 29)
QKRN_SSE_CONSTANT(CVTSI2SS, 30)
QKRN_SSE_CONSTANT(MFENCE, 31)
QKRN_SSE_CONSTANT(LAST, 32)
#undef QKRN_SSE_CONSTANT

namespace {

// Listed by ordinal, so that an index into values() is the ordinal of the instruction found there.
constinit const SSEInstruction* const kValues[SSEInstruction::COUNT] = {
    &SSEInstruction::MOVSD,    &SSEInstruction::MOVSS,     &SSEInstruction::MOVD,
    &SSEInstruction::MOVQ,     &SSEInstruction::MOVDQU,    &SSEInstruction::MOVAPS,
    &SSEInstruction::MOVAPD,   &SSEInstruction::COMISD,    &SSEInstruction::COMISS,
    &SSEInstruction::UCOMISD,  &SSEInstruction::UCOMISS,   &SSEInstruction::ANDPD,
    &SSEInstruction::ANDPS,    &SSEInstruction::SQRTSD,    &SSEInstruction::SQRTSS,
    &SSEInstruction::ADDSD,    &SSEInstruction::ADDSS,     &SSEInstruction::MULSD,
    &SSEInstruction::MULSS,    &SSEInstruction::SUBSD,     &SSEInstruction::SUBSS,
    &SSEInstruction::DIVSD,    &SSEInstruction::DIVSS,     &SSEInstruction::XORPD,
    &SSEInstruction::XORPS,    &SSEInstruction::CVTTSD2SI, &SSEInstruction::CVTTSS2SI,
    &SSEInstruction::CVTSD2SS, &SSEInstruction::CVTSS2SD,  &SSEInstruction::CVTSI2SD,
    &SSEInstruction::CVTSI2SS, &SSEInstruction::MFENCE,    &SSEInstruction::LAST};

}  // namespace

std::span<const SSEInstruction* const> SSEInstruction::values() {
  return kValues;
}

// A linear search over the names. An unknown name throws, so the returned reference always points
// to one of the static constants.
const SSEInstruction& SSEInstruction::valueOf(std::string_view name) {
  for (const SSEInstruction* i : kValues) {
    if (i->name() == name) return *i;
  }
  throw std::invalid_argument("No constant SSEInstruction." + std::string(name));
}
}  // namespace qkrn::assembler::md::instructions
