// The common form classes and the factories that make forms, plus the
// composition helpers the instruction tables use to build their flattened
// form arrays at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "assembler/md/Register.h"
#include "assembler/md/instructions/Format.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

// Factories that fill in Form records, together with the classes those records point to. A factory
// stores only the address of its class, so the tables can be built at compile time although the
// classes are defined in another source file. Each factory must set the fields its class reads, as
// the class has no means of telling an unset field from a default.
struct QKRN_EXPORT Formats {
  static const FormClass FixedBytes;
  static const FormClass OpcodeImm;
  static const FormClass OpcodeFixedImm;
  static const FormClass RegInOpcode;
  static const FormClass RegInOpcodeFixedWidth;
  static const FormClass FixedBytesFixedReg;
  static const FormClass FormatMR_R_A;
  static const FormClass FormatMR_A_R;
  static const FormClass FormatMR_R_A_I;
  static const FormClass FormatMR_A_R_I;
  static const FormClass FormatME_A;
  static const FormClass FormatME_A_I;
  static const FormClass MEFixedWidth;
  static const FormClass MEFixedReg;
  static const FormClass MEFixedImm;
  static const FormClass MRFixedReg;

  // Every other factory here starts from this one, directly or through modRM. The number of kinds
  // becomes the arity and may be at most three, the size of the kinds array; an unused entry keeps
  // its default.
  static constexpr Form make(const FormClass* cls, std::initializer_list<ArgumentKind> kinds) {
    Form f;
    f.cls = cls;
    f.arity = static_cast<uint8_t>(kinds.size());
    size_t i = 0;
    for (ArgumentKind k : kinds) f.kinds[i++] = k;
    return f;
  }
  // An opcode of -1 switches off its width class: with byteOpcode -1 and xwordOpcode 0x89,
  // allowWidth refuses BYTE and accepts 16-, 32- and 64-bit operands.
  static constexpr Form modRM(const FormClass* cls, int32_t byteOpcode, int32_t xwordOpcode,
                              std::initializer_list<ArgumentKind> kinds) {
    Form f = make(cls, kinds);
    f.byteOpcode = byteOpcode;
    f.xwordOpcode = xwordOpcode;
    return f;
  }

  // Fixed bytes, no operands ("B").
  static constexpr Form FormatB(std::initializer_list<uint8_t> bytes) {
    // The upper bound is the size of the bytes array, the lower one rules out a form that would
    // write nothing.
    QKRN_DEBUG_ASSERT(bytes.size() >= 1 && bytes.size() <= 3);
    Form f = make(&FixedBytes, {});
    for (uint8_t b : bytes) f.bytes[f.nbytes++] = b;
    return f;
  }
  // An opcode byte followed by nothing: the operand must be exactly fixedImm.
  static constexpr Form FormatB_FixedImm(int32_t fixedImm, int32_t opcode) {
    QKRN_DEBUG_ASSERT(opcode >= 0 && opcode <= 255);
    Form f = make(&OpcodeFixedImm, {ArgumentKind::AK_Immediate});
    // Kept for the comparison in allow and for the printed name; it is not part of the bytes
    // written.
    f.fixedImm = fixedImm;
    f.byteOpcode = opcode;
    return f;
  }
  // Fixed bytes whose one operand must be exactly fixedReg.
  static constexpr Form FormatB_FixedReg(Register fixedReg, std::initializer_list<uint8_t> bytes) {
    Form f = make(&FixedBytesFixedReg, {ArgumentKind::AK_Register});
    // The id must fit a signed byte, and it has to be non-negative to be told apart from the
    // default -1.
    f.fixed = static_cast<int8_t>(fixedReg.id());
    for (uint8_t b : bytes) f.bytes[f.nbytes++] = b;
    return f;
  }
  // An opcode byte and an immediate of immWidth.
  static constexpr Form FormatB_I(Width immWidth, int32_t opcode) {
    QKRN_DEBUG_ASSERT(immWidth != Width::QWORD);
    Form f = make(&OpcodeImm, {ArgumentKind::AK_Immediate});
    f.widths[0] = immWidth;
    f.byteOpcode = opcode;
    return f;
  }
  static constexpr Form FormatME_A_FixedImm(int32_t byteOpcode, int32_t xwordOpcode, int ext,
                                            int32_t fixedImm) {
    // Both width classes are required here, whereas ME_A lets either be -1.
    QKRN_DEBUG_ASSERT(byteOpcode >= 0 && xwordOpcode >= 0);
    Form f = modRM(&MEFixedImm, byteOpcode, xwordOpcode,
                   {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Immediate});
    f.ext = static_cast<uint8_t>(ext);
    f.fixedImm = fixedImm;
    return f;
  }
  static constexpr Form FormatME_A_FixedReg(int32_t byteOpcode, int32_t xwordOpcode, int ext,
                                            Register fixedReg) {
    Form f = modRM(&MEFixedReg, byteOpcode, xwordOpcode,
                   {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Register});
    f.ext = static_cast<uint8_t>(ext);
    f.fixed = static_cast<int8_t>(fixedReg.id());
    return f;
  }
  // A memory (or register) operand of one fixed width, written without any
  // operand-size prefix.
  static constexpr Form FormatME_A_FixedWidth(int32_t opcode, int ext, bool memOnly,
                                              Width fixedWidth, bool requireWidth) {
    // The single opcode goes into the xword slot, where MEFixedWidth reads it without asking for a
    // width class. This also works for a fixed width of BYTE, because that class does not call
    // allowWidth.
    Form f = modRM(&MEFixedWidth, -1, opcode,
                   {memOnly ? ArgumentKind::AK_Memory : ArgumentKind::AK_AddrMode});
    f.ext = static_cast<uint8_t>(ext);
    f.memOnly = memOnly;
    f.widths[0] = fixedWidth;
    // Handed to checkFixedWidth along with the width, and shown in the printed name as "!" or "?".
    f.requireWidth = requireWidth;
    return f;
  }
  // The byte opcode is -1, so byte-wide operands are refused. The fixed register is the third
  // operand, after the address and the encoded register.
  static constexpr Form FormatMR_A_R_FixedReg(int32_t opcode, Register fixedReg) {
    Form f =
        modRM(&MRFixedReg, -1, opcode,
              {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Register, ArgumentKind::AK_Register});
    f.fixed = static_cast<int8_t>(fixedReg.id());
    return f;
  }
  // The register in the opcode's low bits, with the prefixes of w.
  static constexpr Form FormatSR(Width w, int32_t baseOpcode) {
    // Only wider registers are meant for this form, whose width must equal the operand's and is
    // also passed on when writing.
    QKRN_DEBUG_ASSERT(w != Width::BYTE);
    Form f = make(&RegInOpcode, {ArgumentKind::AK_Register});
    f.widths[0] = w;
    f.byteOpcode = baseOpcode;
    return f;
  }
  // Unlike in FormatSR, the width is tested but not passed to the encoder, so BYTE is not
  // excluded.
  static constexpr Form FormatSR_FixedWidth(Width required, int32_t baseOpcode) {
    Form f = make(&RegInOpcodeFixedWidth, {ArgumentKind::AK_Register});
    f.widths[0] = required;
    f.byteOpcode = baseOpcode;
    return f;
  }

  // Constructors of the register-memory and memory-extension forms. Variant 1
  // of MR_R_A is the memory-only "MR_R_M".
  static constexpr Form MR_R_A(int32_t byteOpcode, int32_t xwordOpcode, bool memOnly) {
    // memOnly takes effect through the kind chosen here; the memOnly field and the variant only
    // record the choice.
    Form f = modRM(
        &FormatMR_R_A, byteOpcode, xwordOpcode,
        {ArgumentKind::AK_Register, memOnly ? ArgumentKind::AK_Memory : ArgumentKind::AK_AddrMode});
    f.memOnly = memOnly;
    f.variant = memOnly ? 1 : 0;
    return f;
  }
  static constexpr Form MR_A_R(int32_t byteOpcode, int32_t xwordOpcode) {
    return modRM(&FormatMR_A_R, byteOpcode, xwordOpcode,
                 {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Register});
  }
  // With imm8 the immediate must fit a byte while the operand width still comes from the register
  // and address. List a short form before its full-size counterpart: a value such as 5 suits both,
  // and the first match wins.
  static constexpr Form MR_R_A_I(int32_t byteOpcode, int32_t xwordOpcode, bool imm8) {
    Form f =
        modRM(&FormatMR_R_A_I, byteOpcode, xwordOpcode,
              {ArgumentKind::AK_Register, ArgumentKind::AK_AddrMode, ArgumentKind::AK_Immediate});
    f.imm8 = imm8;
    return f;
  }
  static constexpr Form MR_A_R_I(int32_t byteOpcode, int32_t xwordOpcode, bool imm8) {
    Form f =
        modRM(&FormatMR_A_R_I, byteOpcode, xwordOpcode,
              {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Register, ArgumentKind::AK_Immediate});
    f.imm8 = imm8;
    return f;
  }
  // The value ext is given to formatME next to the opcode, so forms that share opcodes can still
  // differ by it. It is narrowed to a byte without a range check.
  static constexpr Form ME_A(int32_t byteOpcode, int32_t xwordOpcode, int ext, bool memOnly) {
    Form f = modRM(&FormatME_A, byteOpcode, xwordOpcode,
                   {memOnly ? ArgumentKind::AK_Memory : ArgumentKind::AK_AddrMode});
    f.ext = static_cast<uint8_t>(ext);
    f.memOnly = memOnly;
    return f;
  }
  // The same ordering rule holds as for MR_R_A_I: the imm8 form has to come before the full one to
  // be chosen for small values.
  static constexpr Form ME_A_I(int32_t byteOpcode, int32_t xwordOpcode, int ext, bool imm8) {
    Form f = modRM(&FormatME_A_I, byteOpcode, xwordOpcode,
                   {ArgumentKind::AK_AddrMode, ArgumentKind::AK_Immediate});
    f.ext = static_cast<uint8_t>(ext);
    f.imm8 = imm8;
    return f;
  }

  // Shared pieces of the form classes of the instruction tables.
  static bool allowImm(Emitter& e, const Number& imm, Width w, bool imm8);
  static std::string kindsText(const Form& f);
};

// --- composition at compile time -----------------------------------------

namespace compose {

// Left undefined for other types, so passing seq anything but a Form or an array of forms fails to
// compile.
template <typename T>
struct PartSize;
template <>
struct PartSize<Form> {
  static constexpr size_t value = 1;
};
template <size_t N>
struct PartSize<std::array<Form, N>> {
  static constexpr size_t value = N;
};

// Writes at i and advances it. The caller shares one i among all parts, so each part begins where
// the previous one ended.
template <size_t N>
constexpr void put(std::array<Form, N>& out, size_t& i, const Form& f) {
  out[i++] = f;
}
// Copies whole records, so guards and group marks set by since survive the flattening.
template <size_t N, size_t M>
constexpr void put(std::array<Form, N>& out, size_t& i, const std::array<Form, M>& fs) {
  for (const Form& f : fs) out[i++] = f;
}

}  // namespace compose

// A sequence of forms and nested sequences, flattened.
template <typename... Parts>
constexpr auto seq(const Parts&... parts) {
  // Adds up the part sizes: a form, a group of two and another form give 1 + 2 + 1 = 4 entries.
  // The trailing 0 makes an empty seq() valid.
  std::array<Form, (compose::PartSize<Parts>::value + ... + 0)> out{};
  // The comma fold below runs from left to right, so the table keeps the order of the arguments,
  // and with it the priority of the forms.
  size_t i = 0;
  (compose::put(out, i, parts), ...);
  return out;
}

// A form offered only to emitters that support the feature.
constexpr Form since(Feature feature, Form f) {
  // A form holds one guard, so guarding it again replaces the earlier feature instead of requiring
  // both.
  f.guard = static_cast<int8_t>(feature.ordinal());
  f.guardSeq = false;
  f.groupStart = true;
  return f;
}

// A sequence offered only to emitters that support the feature.
template <size_t N>
constexpr std::array<Form, N> since(Feature feature, std::array<Form, N> fs) {
  for (size_t i = 0; i < N; ++i) {
    fs[i].guard = static_cast<int8_t>(feature.ordinal());
    fs[i].guardSeq = true;
    // Marks where a group begins, so that two guarded groups side by side are printed apart. Three
    // forms get true, false, false.
    fs[i].groupStart = i == 0;
  }
  return fs;
}

// The empty form, which accepts nothing.
constexpr Form noForm() {
  // Still takes up one entry in a sequence; find skips it by its null class, and it prints as
  // "null".
  return Form{};
}

}  // namespace qkrn::assembler::md::instructions
