/*
 * Defines the test, the writer and the printed name of each common operand shape, gathered into
 * FormClass constants. The allow functions run after arity and kinds have matched, so they convert
 * operands by position without checking them again. The emit functions assume that allow has
 * accepted the same operands, and work out the operand width afresh instead of receiving it. Forms
 * with a fixed register or immediate compare that operand in allow and leave it out when writing,
 * because the opcode already implies it.
 */
#include "assembler/md/instructions/Formats.h"

#include <string>
#include <vector>

#include "assembler/Emitter.h"
#include "assembler/Utils.h"
#include "assembler/bytes/ByteEmitter.h"

namespace qkrn::assembler::md::instructions {

namespace {

using Args = std::span<const Operand>;
using bytes::ByteEmitter;

Register reg(const Operand& a) {
  return *ArgumentKind::arg2reg(a);
}
AddrMode am(const Operand& a) {
  return ArgumentKind::arg2am(a);
}
const Number& imm(const Operand& a) {
  return ArgumentKind::arg2imm(a);
}
std::string w(Width width) {
  return std::string(width.name());
}

// --- fixed bytes and opcode forms ---

bool allowFixedBytes(const Form&, Emitter&, Args) {
  return true;
}
// Also serves FixedBytesFixedReg, whose register operand is implied by the bytes. Only the first
// nbytes entries of the array count; the rest are padding.
void emitFixedBytes(const Form& f, ByteEmitter& e, Args) {
  e.formatB({f.bytes.data(), f.nbytes});
}

bool allowOpcodeImm(const Form& f, Emitter&, Args a) {
  return Immediate::fitsTo(imm(a[0]), f.width());
}
void emitOpcodeImm(const Form& f, ByteEmitter& e, Args a) {
  e.formatB_I(f.byteOpcode, imm(a[0]), f.width());
}

bool allowOpcodeFixedImm(const Form& f, Emitter&, Args a) {
  return Immediate::isFixed(imm(a[0]), f.fixedImm);
}
// The immediate is not written: allow has established that it equals fixedImm, which this opcode
// stands for.
void emitOpcodeFixedImm(const Form& f, ByteEmitter& e, Args) {
  e.formatB(f.byteOpcode);
}

bool allowRegInOpcode(const Form& f, Emitter& e, Args a) {
  return e.width(reg(a[0])) == f.width();
}
void emitRegInOpcode(const Form& f, ByteEmitter& e, Args a) {
  e.formatSR(f.byteOpcode, reg(a[0]), f.width());
}

bool allowRegInOpcodeFixedWidth(const Form& f, Emitter& e, Args a) {
  return e.checkFixedWidth(reg(a[0]), f.width());
}
void emitRegInOpcodeFixedWidth(const Form& f, ByteEmitter& e, Args a) {
  // Passes ZERO instead of the form's width, so that width is only a condition on the operand and
  // plays no part in the encoding call.
  e.formatSR(f.byteOpcode, reg(a[0]), Width::ZERO);
}

bool allowFixedBytesFixedReg(const Form& f, Emitter&, Args a) {
  return reg(a[0]).id() == f.fixed;
}

// --- register-memory forms ---

bool allowMR(const Form& f, Emitter& e, const Operand& r, const Operand& a) {
  // The width comes from register and address together. A form made with byteOpcode -1 refuses a
  // BYTE operand here, since opcode(BYTE) is then negative.
  return f.allowWidth(e.width(reg(r), am(a)));
}
void emitMR(const Form& f, ByteEmitter& e, const Operand& r, const Operand& a) {
  // Must ask for the width exactly as allowMR does: that test is what guarantees the opcode picked
  // below is not -1.
  Width width = e.width(reg(r), am(a));
  e.formatMR(f.opcode(width), reg(r), am(a), width);
}
bool allowMR_I(const Form& f, Emitter& e, const Operand& r, const Operand& a, const Operand& i) {
  Width width = e.width(reg(r), am(a));
  // The width is tested first, so the immediate is not examined for a width this form has no
  // opcode for.
  return f.allowWidth(width) && Formats::allowImm(e, imm(i), width, f.imm8);
}
void emitMR_I(const Form& f, ByteEmitter& e, const Operand& r, const Operand& a, const Operand& i) {
  Width width = e.width(reg(r), am(a));
  e.formatMR_I(f.opcode(width), reg(r), am(a), width, imm(i), f.imm8);
}

// --- memory-extension forms ---

bool allowME(const Form& f, Emitter& e, const Operand& a) {
  return f.allowWidth(e.width(am(a)));
}
void emitME(const Form& f, ByteEmitter& e, const Operand& a) {
  Width width = e.width(am(a));
  e.formatME(f.opcode(width), f.ext, am(a), width);
}

}  // namespace

bool Formats::allowImm(Emitter& e, const Number& value, Width width, bool imm8) {
  // Checked against the operand width even for imm8 forms, and its result does not enter the
  // answer: when it returns, a form without imm8 accepts. With imm8 set, 5 is accepted, but 300
  // does not fit a byte, so the search goes on to a later form.
  e.checkImmSize(value, width);
  return !imm8 || Immediate::fitsTo(value, Width::BYTE);
}

std::string Formats::kindsText(const Form& f) {
  std::vector<std::string> names;
  // Stops at the arity because the unused entries of kinds still hold their AK_Register default.
  for (int i = 0; i < f.arity; ++i) names.emplace_back(f.kinds[i].name());
  return Utils::makeString("<", ", ", ">", 0, names);
}

const FormClass Formats::FixedBytes = {[](const Form&) { return std::string("B"); },
                                       allowFixedBytes, emitFixedBytes, FormClass::Text::DEFAULT};

const FormClass Formats::OpcodeImm = {[](const Form& f) { return "B_I[" + w(f.width()) + "]"; },
                                      allowOpcodeImm, emitOpcodeImm, FormClass::Text::DEFAULT};

const FormClass Formats::OpcodeFixedImm = {
    [](const Form& f) { return "B_FixedImm[" + std::to_string(f.fixedImm) + "]"; },
    allowOpcodeFixedImm, emitOpcodeFixedImm, FormClass::Text::DEFAULT};

const FormClass Formats::RegInOpcode = {[](const Form& f) { return "SR[" + w(f.width()) + "]"; },
                                        allowRegInOpcode, emitRegInOpcode,
                                        FormClass::Text::DEFAULT};

const FormClass Formats::RegInOpcodeFixedWidth = {
    [](const Form& f) { return "SRF[" + w(f.width()) + "]"; }, allowRegInOpcodeFixedWidth,
    emitRegInOpcodeFixedWidth, FormClass::Text::DEFAULT};

const FormClass Formats::FixedBytesFixedReg = {
    [](const Form& f) { return "B_" + std::string(Register::fromId(f.fixed).name()); },
    allowFixedBytesFixedReg, emitFixedBytes, FormClass::Text::DEFAULT};

// The memory-only limit is not tested here: it lies in the AK_Memory kind, which is matched before
// allow is called. The variant changes only the printed name.
const FormClass Formats::FormatMR_R_A = {
    [](const Form& f) { return std::string(f.variant == 1 ? "MR_R_M" : "MR_R_A"); },
    [](const Form& f, Emitter& e, Args a) { return allowMR(f, e, a[0], a[1]); },
    [](const Form& f, ByteEmitter& e, Args a) { emitMR(f, e, a[0], a[1]); },
    FormClass::Text::DEFAULT};

const FormClass Formats::FormatMR_A_R = {
    [](const Form&) { return std::string("MR_A_R"); },
    [](const Form& f, Emitter& e, Args a) { return allowMR(f, e, a[1], a[0]); },
    [](const Form& f, ByteEmitter& e, Args a) { emitMR(f, e, a[1], a[0]); },
    FormClass::Text::DEFAULT};

const FormClass Formats::FormatMR_R_A_I = {
    [](const Form& f) { return std::string(f.imm8 ? "MR_R_A_I8" : "MR_R_A_I"); },
    [](const Form& f, Emitter& e, Args a) { return allowMR_I(f, e, a[0], a[1], a[2]); },
    [](const Form& f, ByteEmitter& e, Args a) { emitMR_I(f, e, a[0], a[1], a[2]); },
    FormClass::Text::DEFAULT};

const FormClass Formats::FormatMR_A_R_I = {
    [](const Form& f) { return std::string(f.imm8 ? "MR_A_R_I8" : "MR_A_R_I"); },
    [](const Form& f, Emitter& e, Args a) { return allowMR_I(f, e, a[1], a[0], a[2]); },
    [](const Form& f, ByteEmitter& e, Args a) { emitMR_I(f, e, a[1], a[0], a[2]); },
    FormClass::Text::DEFAULT};

const FormClass Formats::FormatME_A = {
    [](const Form&) { return std::string("ME_A"); },
    [](const Form& f, Emitter& e, Args a) { return allowME(f, e, a[0]); },
    [](const Form& f, ByteEmitter& e, Args a) { emitME(f, e, a[0]); }, FormClass::Text::DEFAULT};

// Combines the width test of allowME with the shared immediate test, in that order, as allowMR_I
// does for three operands.
const FormClass Formats::FormatME_A_I = {
    [](const Form& f) { return std::string(f.imm8 ? "ME_A_I8" : "ME_A_I"); },
    [](const Form& f, Emitter& e, Args a) {
      Width width = e.width(am(a[0]));
      return f.allowWidth(width) && allowImm(e, imm(a[1]), width, f.imm8);
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      Width width = e.width(am(a[0]));
      e.formatME_I(f.opcode(width), f.ext, am(a[0]), width, imm(a[1]), f.imm8);
    },
    FormClass::Text::DEFAULT};

const FormClass Formats::MEFixedWidth = {
    [](const Form& f) {
      // Printed as ME_M_ or ME_A_, then the width in brackets after "!" if the width is required
      // or "?" if not.
      return std::string(f.memOnly ? "ME_M_" : "ME_A_") + "[" + (f.requireWidth ? "!" : "?") +
             w(f.width()) + "]";
    },
    [](const Form& f, Emitter& e, Args a) {
      return e.checkFixedWidth(am(a[0]), f.width(), f.requireWidth);
    },
    [](const Form& f, ByteEmitter& e, Args a) {
      // Reads xwordOpcode directly because the form has a single opcode, whatever its width. Going
      // through opcode(width) would give -1 for a BYTE form.
      e.formatME(f.xwordOpcode, f.ext, am(a[0]), ByteEmitter::FIXED_WIDTH);
    },
    FormClass::Text::DEFAULT};

const FormClass Formats::MEFixedReg = {
    [](const Form& f) { return "ME_A_" + std::string(Register::fromId(f.fixed).name()); },
    [](const Form& f, Emitter& e, Args a) {
      // Both conditions count: the address needs a width the form has an opcode for, and the
      // second operand must be the fixed register. Only the address reaches emitME.
      return allowME(f, e, a[0]) && reg(a[1]).id() == f.fixed;
    },
    [](const Form& f, ByteEmitter& e, Args a) { emitME(f, e, a[0]); }, FormClass::Text::DEFAULT};

const FormClass Formats::MEFixedImm = {
    [](const Form& f) { return "ME_A_FixedImm[" + std::to_string(f.fixedImm) + "]"; },
    [](const Form& f, Emitter& e, Args a) {
      return allowME(f, e, a[0]) && Immediate::isFixed(imm(a[1]), f.fixedImm);
    },
    [](const Form& f, ByteEmitter& e, Args a) { emitME(f, e, a[0]); }, FormClass::Text::DEFAULT};

const FormClass Formats::MRFixedReg = {
    [](const Form& f) { return "MR_A_R_" + std::string(Register::fromId(f.fixed).name()); },
    [](const Form& f, Emitter& e, Args a) {
      // Operand 1 is the encoded register, operand 0 the address and operand 2 the fixed register,
      // which is compared by id and then left out of the encoding.
      return allowMR(f, e, a[1], a[0]) && reg(a[2]).id() == f.fixed;
    },
    [](const Form& f, ByteEmitter& e, Args a) { emitMR(f, e, a[1], a[0]); },
    FormClass::Text::DEFAULT};

}  // namespace qkrn::assembler::md::instructions
