// The registers of the assembler: general registers in four widths, XMM
// registers, and (not a Register) the x87 stack registers. Every register is
// a small immutable value compared by its identity number.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/Width.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

namespace detail {

// One row of the register table. Code and ordinal are equal except for AH, CH, DH and BH, which is
// why both are stored.
struct RegisterInfo {
  const char* name;
  // The numeric value of Register::Family; family() casts it back, so the table and the enum must
  // keep the same order.
  uint8_t family;
  uint8_t code;
  uint8_t ordinal;
};

// Name, family, code and ordinal of every register, by identity number:
// GPR 0-15, Register32 16-31, Register16 32-47, Register8 48-67, XMM 68-83.
inline constexpr auto kRegisterInfo = [] {
  // The position in this list is the identity number. Each family must stay contiguous and in
  // ordinal order, because the byOrdinal methods reach an entry by adding the ordinal to the
  // family's first number.
  constexpr const char* names[84] = {
      "RAX",  "RCX",   "RDX",   "RBX",   "RSP",   "RBP",   "RSI",  "RDI",  "R8",   "R9",   "R10",
      "R11",  "R12",   "R13",   "R14",   "R15",   "EAX",   "ECX",  "EDX",  "EBX",  "ESP",  "EBP",
      "ESI",  "EDI",   "R8D",   "R9D",   "R10D",  "R11D",  "R12D", "R13D", "R14D", "R15D", "AX",
      "CX",   "DX",    "BX",    "SP",    "BP",    "SI",    "DI",   "R8W",  "R9W",  "R10W", "R11W",
      "R12W", "R13W",  "R14W",  "R15W",  "AL",    "CL",    "DL",   "BL",   "SPL",  "BPL",  "SIL",
      "DIL",  "R8B",   "R9B",   "R10B",  "R11B",  "R12B",  "R13B", "R14B", "R15B", "AH",   "CH",
      "DH",   "BH",    "XMM0",  "XMM1",  "XMM2",  "XMM3",  "XMM4", "XMM5", "XMM6", "XMM7", "XMM8",
      "XMM9", "XMM10", "XMM11", "XMM12", "XMM13", "XMM14", "XMM15"};
  std::array<RegisterInfo, 84> info{};
  for (int id = 0; id < 84; ++id) {
    // Three families of sixteen, so the quotient is the family and the remainder is both code and
    // ordinal: id 37 gives family 2 and code 5, which is BP.
    if (id < 48) {
      info[id] = {names[id], static_cast<uint8_t>(id / 16), static_cast<uint8_t>(id % 16),
                  static_cast<uint8_t>(id % 16)};
    } else if (id < 68) {
      int ordinal = id - 48;
      // The high bytes follow the sixteen low ones but reuse codes 4 to 7: id 64, AH, has ordinal
      // 16 and code 4; id 67, BH, has ordinal 19 and code 7.
      int code = ordinal < 16 ? ordinal : ordinal - 16 + 4;
      info[id] = {names[id], 3, static_cast<uint8_t>(code), static_cast<uint8_t>(ordinal)};
    } else {
      // XMM ids start at 68, so id 83 is code 15, XMM15.
      info[id] = {names[id], 4, static_cast<uint8_t>(id - 68), static_cast<uint8_t>(id - 68)};
    }
  }
  return info;
}();

}  // namespace detail

// Declared early because Register's conversions return these types by value; a declaration may use
// an incomplete return type, but a caller needs the full definition.
class AddrMode;
struct GPR;
struct Register32;
struct Register16;
struct Register8;
struct XMM;

// A register of any width or the XMM family, held as a one-byte index into detail::kRegisterInfo,
// from which name, code, family and ordinal are read. The derived types add no data, so copying a
// GPR into a Register loses only the static type; the as... methods get a typed value back.
class QKRN_EXPORT Register {
 public:
  // The order must match the family numbers 0 to 4 written into kRegisterInfo.
  enum class Family : uint8_t { GPR, REG32, REG16, REG8, XMM };
  // The sum of the families: 16 + 16 + 16 + 20 + 16.
  static constexpr int ID_COUNT = 84;

  // The 4-bit register number used by the encoder.
  constexpr int code() const { return info().code; }
  // Derived from the family alone. A GPR answers ADDRESS_WIDE, not QWORD, so code that compares
  // widths must allow for both.
  constexpr Width width() const {
    switch (family()) {
      case Family::GPR:
        return Width::ADDRESS_WIDE;
      case Family::REG32:
        return Width::DWORD;
      case Family::REG16:
        return Width::WORD;
      case Family::REG8:
        return Width::BYTE;
      case Family::XMM:
        return Width::OWORD;
    }
    // Reached only if the family number matches no enumerator.
    return Width::NO_WIDTH;
  }
  // The view refers to a string literal, so it stays valid for the whole program.
  constexpr std::string_view name() const { return info().name; }
  constexpr Family family() const { return static_cast<Family>(info().family); }
  // The constant's position in its family.
  constexpr int ordinal() const { return info().ordinal; }
  // The general-register conversions assert that this is false, since an XMM code would otherwise
  // select an unrelated general register.
  constexpr bool isXMM() const { return family() == Family::XMM; }
  // AH, CH, DH or BH.
  constexpr bool isHigh() const { return family() == Family::REG8 && ordinal() >= 16; }
  // Unique across families, unlike code and ordinal: RAX is 0, EAX 16, AX 32, AL 48 and XMM0 68,
  // all with code 0.
  constexpr int id() const { return id_; }
  // The inverse of id(). The id must be 0 to 83, because info() uses it as a table index without a
  // check.
  static constexpr Register fromId(int id) { return Register(static_cast<uint8_t>(id)); }

  // The register with the same code in width w: R9D as BYTE is R9B, and EAX as QWORD or
  // ADDRESS_WIDE is RAX. XMM registers fail an assertion, and high bytes a debug assertion.
  Register as(Width w) const;
  GPR asGPR() const;
  // The second byte of one of the first four registers: EBX gives BH. Other codes throw
  // std::out_of_range.
  Register8 asHighReg8() const;
  Register16 asReg16() const;
  Register32 asReg32() const;
  // The low byte for every code, so RSI, code 6, gives SIL and not DH.
  Register8 asReg8() const;
  // The register must already be an XMM; nothing is converted between register files.
  XMM asXMM() const;
  // The register-direct operand of this register.
  AddrMode toAddrMode() const;

  // Compares the identity number, so RAX and EAX differ although they share code 0.
  constexpr bool operator==(const Register&) const = default;

  // The conversions without the checks on the source register. They look only at the code, so XMM3
  // passed to getGPR would come back as RBX; the as... methods rule that out first.
  struct QKRN_EXPORT Helpers {
    static GPR getGPR(Register r);
    static Register32 getReg32(Register r);
    static Register16 getReg16(Register r);
    static Register8 getReg8(Register r);
    static Register8 getHighReg8(Register r);
    static Register getByWidth(Width w, Register r);
  };

 protected:
  // Protected, so that a raw number becomes a register only through fromId or a family's
  // byOrdinal.
  constexpr explicit Register(uint8_t id) : id_(id) {}

 private:
  using RegisterInfo = detail::RegisterInfo;
  constexpr const RegisterInfo& info() const { return detail::kRegisterInfo[id_]; }

  // The only state of a register, and what equality compares.
  uint8_t id_;
};

// Gives a family its byOrdinal and a private constructor from an identity number. The base is the
// family's first number in kRegisterInfo: with base 48, Register8::byOrdinal(17) is id 65, CH. The
// ordinal isn't checked, and one past the end of a family would carry the id of the next. The text
// ends with "public:" so that the members after it are accessible.
#define QKRN_ASM_REGISTER_FAMILY(Type, base)             \
  static constexpr Type byOrdinal(int ordinal) {         \
    return Type(static_cast<uint8_t>((base) + ordinal)); \
  }                                                      \
                                                         \
 private:                                                \
  constexpr explicit Type(uint8_t id) : Register(id) {}  \
                                                         \
 public:

// A 64-bit general register; its width is ADDRESS_WIDE, which the emitter
// turns into QWORD on x86-64 and DWORD on the 32-bit target.
struct QKRN_EXPORT GPR : Register {
  QKRN_ASM_REGISTER_FAMILY(GPR, 0)
  static const GPR RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15;
  // In ordinal order, which for this family is also code order.
  static std::span<const GPR> values();
  // Takes the exact upper-case name; an unknown one throws std::invalid_argument. The other
  // families do the same.
  static GPR valueOf(std::string_view name);
  // A code outside 0 to 15 fails with std::out_of_range.
  static GPR getByCode(int code);
  // The memory operand [register], without a width.
  AddrMode addrModeAsBase() const;
};

// The 32-bit registers, ids 16 to 31. An entry shares its code with the GPR at the same ordinal,
// which is what the width conversions rely on.
struct QKRN_EXPORT Register32 : Register {
  QKRN_ASM_REGISTER_FAMILY(Register32, 16)
  static const Register32 EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI, R8D, R9D, R10D, R11D, R12D, R13D,
      R14D, R15D;
  static std::span<const Register32> values();
  static Register32 valueOf(std::string_view name);
  static Register32 getByCode(int code);
};

// The 16-bit registers, ids 32 to 47, with codes 0 to 15 like the two wider families.
struct QKRN_EXPORT Register16 : Register {
  QKRN_ASM_REGISTER_FAMILY(Register16, 32)
  static const Register16 AX, CX, DX, BX, SP, BP, SI, DI, R8W, R9W, R10W, R11W, R12W, R13W, R14W,
      R15W;
  static std::span<const Register16> values();
  static Register16 valueOf(std::string_view name);
  static Register16 getByCode(int code);
};

// The low bytes AL to R15B (codes 0 to 15), then AH, CH, DH and BH, whose
// codes 4 to 7 name SPL to DIL whenever the instruction carries a REX prefix.
struct QKRN_EXPORT Register8 : Register {
  QKRN_ASM_REGISTER_FAMILY(Register8, 48)
  static const Register8 AL, CL, DL, BL, SPL, BPL, SIL, DIL, R8B, R9B, R10B, R11B, R12B, R13B, R14B,
      R15B, AH, CH, DH, BH;
  // Twenty registers, so the index is the ordinal and not always the code: entry 16 is AH, code 4.
  static std::span<const Register8> values();
  static Register8 valueOf(std::string_view name);
  // Finds low bytes only: code 4 gives SPL, never AH.
  static Register8 getByCode(int code);
  // Takes the code of the containing register, 0 to 3, not the high byte's own code: 0 gives AH,
  // whose code() is 4. Other values throw std::out_of_range.
  static Register8 getHighByCode(int code);
};

// The 128-bit registers, ids 68 to 83. They have no getByCode, as no width conversion leads to
// them.
struct QKRN_EXPORT XMM : Register {
  QKRN_ASM_REGISTER_FAMILY(XMM, 68)
  static const XMM XMM0, XMM1, XMM2, XMM3, XMM4, XMM5, XMM6, XMM7, XMM8, XMM9, XMM10, XMM11, XMM12,
      XMM13, XMM14, XMM15;
  static std::span<const XMM> values();
  static XMM valueOf(std::string_view name);
};

#undef QKRN_ASM_REGISTER_FAMILY

// An x87 stack register ST0 to ST7; ST is ST0.
class QKRN_EXPORT FPURegister {
 public:
  // ST is a second name for the same value: it compares equal to ST0 and prints as "ST0".
  static const FPURegister ST0, ST1, ST2, ST3, ST4, ST5, ST6, ST7, ST;
  constexpr int code() const { return code_; }
  constexpr int ordinal() const { return code_; }
  // The code indexes the array directly, so it must be 0 to 7.
  constexpr std::string_view name() const {
    constexpr std::string_view names[8] = {"ST0", "ST1", "ST2", "ST3", "ST4", "ST5", "ST6", "ST7"};
    return names[code_];
  }
  constexpr bool operator==(const FPURegister&) const = default;
  // Eight entries; ST is not listed separately.
  static std::span<const FPURegister> values();
  static FPURegister valueOf(std::string_view name);
  // Does no range check; the code must be 0 to 7 for name() to work.
  static constexpr FPURegister fromCode(int code) {
    return FPURegister(static_cast<uint8_t>(code));
  }

 private:
  constexpr explicit FPURegister(uint8_t code) : code_(code) {}
  uint8_t code_;
};

// The constants are defined here, after the classes, because a class is still incomplete inside
// its own body and can't hold a constexpr member of its own type there. Each ordinal must agree
// with the name's place in kRegisterInfo.
inline constexpr GPR GPR::RAX = GPR::byOrdinal(0);
inline constexpr GPR GPR::RCX = GPR::byOrdinal(1);
inline constexpr GPR GPR::RDX = GPR::byOrdinal(2);
inline constexpr GPR GPR::RBX = GPR::byOrdinal(3);
inline constexpr GPR GPR::RSP = GPR::byOrdinal(4);
inline constexpr GPR GPR::RBP = GPR::byOrdinal(5);
inline constexpr GPR GPR::RSI = GPR::byOrdinal(6);
inline constexpr GPR GPR::RDI = GPR::byOrdinal(7);
inline constexpr GPR GPR::R8 = GPR::byOrdinal(8);
inline constexpr GPR GPR::R9 = GPR::byOrdinal(9);
inline constexpr GPR GPR::R10 = GPR::byOrdinal(10);
inline constexpr GPR GPR::R11 = GPR::byOrdinal(11);
inline constexpr GPR GPR::R12 = GPR::byOrdinal(12);
inline constexpr GPR GPR::R13 = GPR::byOrdinal(13);
inline constexpr GPR GPR::R14 = GPR::byOrdinal(14);
inline constexpr GPR GPR::R15 = GPR::byOrdinal(15);

// Ordinals restart at 0 in each family; byOrdinal adds the base, so EAX becomes id 16.
inline constexpr Register32 Register32::EAX = Register32::byOrdinal(0);
inline constexpr Register32 Register32::ECX = Register32::byOrdinal(1);
inline constexpr Register32 Register32::EDX = Register32::byOrdinal(2);
inline constexpr Register32 Register32::EBX = Register32::byOrdinal(3);
inline constexpr Register32 Register32::ESP = Register32::byOrdinal(4);
inline constexpr Register32 Register32::EBP = Register32::byOrdinal(5);
inline constexpr Register32 Register32::ESI = Register32::byOrdinal(6);
inline constexpr Register32 Register32::EDI = Register32::byOrdinal(7);
inline constexpr Register32 Register32::R8D = Register32::byOrdinal(8);
inline constexpr Register32 Register32::R9D = Register32::byOrdinal(9);
inline constexpr Register32 Register32::R10D = Register32::byOrdinal(10);
inline constexpr Register32 Register32::R11D = Register32::byOrdinal(11);
inline constexpr Register32 Register32::R12D = Register32::byOrdinal(12);
inline constexpr Register32 Register32::R13D = Register32::byOrdinal(13);
inline constexpr Register32 Register32::R14D = Register32::byOrdinal(14);
inline constexpr Register32 Register32::R15D = Register32::byOrdinal(15);

inline constexpr Register16 Register16::AX = Register16::byOrdinal(0);
inline constexpr Register16 Register16::CX = Register16::byOrdinal(1);
inline constexpr Register16 Register16::DX = Register16::byOrdinal(2);
inline constexpr Register16 Register16::BX = Register16::byOrdinal(3);
inline constexpr Register16 Register16::SP = Register16::byOrdinal(4);
inline constexpr Register16 Register16::BP = Register16::byOrdinal(5);
inline constexpr Register16 Register16::SI = Register16::byOrdinal(6);
inline constexpr Register16 Register16::DI = Register16::byOrdinal(7);
inline constexpr Register16 Register16::R8W = Register16::byOrdinal(8);
inline constexpr Register16 Register16::R9W = Register16::byOrdinal(9);
inline constexpr Register16 Register16::R10W = Register16::byOrdinal(10);
inline constexpr Register16 Register16::R11W = Register16::byOrdinal(11);
inline constexpr Register16 Register16::R12W = Register16::byOrdinal(12);
inline constexpr Register16 Register16::R13W = Register16::byOrdinal(13);
inline constexpr Register16 Register16::R14W = Register16::byOrdinal(14);
inline constexpr Register16 Register16::R15W = Register16::byOrdinal(15);

inline constexpr Register8 Register8::AL = Register8::byOrdinal(0);
inline constexpr Register8 Register8::CL = Register8::byOrdinal(1);
inline constexpr Register8 Register8::DL = Register8::byOrdinal(2);
inline constexpr Register8 Register8::BL = Register8::byOrdinal(3);
inline constexpr Register8 Register8::SPL = Register8::byOrdinal(4);
inline constexpr Register8 Register8::BPL = Register8::byOrdinal(5);
inline constexpr Register8 Register8::SIL = Register8::byOrdinal(6);
inline constexpr Register8 Register8::DIL = Register8::byOrdinal(7);
inline constexpr Register8 Register8::R8B = Register8::byOrdinal(8);
inline constexpr Register8 Register8::R9B = Register8::byOrdinal(9);
inline constexpr Register8 Register8::R10B = Register8::byOrdinal(10);
inline constexpr Register8 Register8::R11B = Register8::byOrdinal(11);
inline constexpr Register8 Register8::R12B = Register8::byOrdinal(12);
inline constexpr Register8 Register8::R13B = Register8::byOrdinal(13);
inline constexpr Register8 Register8::R14B = Register8::byOrdinal(14);
inline constexpr Register8 Register8::R15B = Register8::byOrdinal(15);
// The ordinals run on from R15B, while the codes go back to 4 to 7.
inline constexpr Register8 Register8::AH = Register8::byOrdinal(16);
inline constexpr Register8 Register8::CH = Register8::byOrdinal(17);
inline constexpr Register8 Register8::DH = Register8::byOrdinal(18);
inline constexpr Register8 Register8::BH = Register8::byOrdinal(19);

inline constexpr XMM XMM::XMM0 = XMM::byOrdinal(0);
inline constexpr XMM XMM::XMM1 = XMM::byOrdinal(1);
inline constexpr XMM XMM::XMM2 = XMM::byOrdinal(2);
inline constexpr XMM XMM::XMM3 = XMM::byOrdinal(3);
inline constexpr XMM XMM::XMM4 = XMM::byOrdinal(4);
inline constexpr XMM XMM::XMM5 = XMM::byOrdinal(5);
inline constexpr XMM XMM::XMM6 = XMM::byOrdinal(6);
inline constexpr XMM XMM::XMM7 = XMM::byOrdinal(7);
inline constexpr XMM XMM::XMM8 = XMM::byOrdinal(8);
inline constexpr XMM XMM::XMM9 = XMM::byOrdinal(9);
inline constexpr XMM XMM::XMM10 = XMM::byOrdinal(10);
inline constexpr XMM XMM::XMM11 = XMM::byOrdinal(11);
inline constexpr XMM XMM::XMM12 = XMM::byOrdinal(12);
inline constexpr XMM XMM::XMM13 = XMM::byOrdinal(13);
inline constexpr XMM XMM::XMM14 = XMM::byOrdinal(14);
inline constexpr XMM XMM::XMM15 = XMM::byOrdinal(15);

// The braces reach the private constructor because a static member's initializer is in the scope
// of its class.
inline constexpr FPURegister FPURegister::ST0{0};
inline constexpr FPURegister FPURegister::ST1{1};
inline constexpr FPURegister FPURegister::ST2{2};
inline constexpr FPURegister FPURegister::ST3{3};
inline constexpr FPURegister FPURegister::ST4{4};
inline constexpr FPURegister FPURegister::ST5{5};
inline constexpr FPURegister FPURegister::ST6{6};
inline constexpr FPURegister FPURegister::ST7{7};
inline constexpr FPURegister FPURegister::ST{0};

}  // namespace qkrn::assembler::md
