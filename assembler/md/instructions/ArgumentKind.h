// The kinds of operand an instruction form accepts, and the conversions that
// take an accepted operand as the type of its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assembler/md/Operand.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md::instructions {

// One kind of argument, held as an ordinal that doubles as a bit position. allowArgument tests an
// operand against the kind; once it has passed, the matching arg2... method takes the value out.
// Those methods mostly read the operand without checking its kind.
class QKRN_EXPORT ArgumentKind {
 public:
  static const ArgumentKind AK_Register, AK_Memory, AK_AddrMode, AK_Immediate, AK_CC, AK_Symbol,
      AK_FPURegister, AK_FPUCC, AK_XMM;
  // Must agree with the names, the constants and the bits in kindsOf.
  static constexpr int COUNT = 9;

  constexpr int ordinal() const { return ordinal_; }
  constexpr std::string_view name() const {
    constexpr std::string_view names[COUNT] = {"AK_Register",    "AK_Memory", "AK_AddrMode",
                                               "AK_Immediate",   "AK_CC",     "AK_Symbol",
                                               "AK_FPURegister", "AK_FPUCC",  "AK_XMM"};
    return names[ordinal_];
  }
  constexpr bool operator==(const ArgumentKind&) const = default;

  // The kinds an operand is of, one bit per kind ordinal.
  static uint32_t kindsOf(const Operand& arg) {
    // The bit positions here and below are the ordinals of the constants at the end of the file.
    constexpr uint32_t reg = 1u << 0, mem = 1u << 1, am = 1u << 2;
    switch (arg.kind()) {
      case Operand::Kind::REGISTER:
        // A register also passes as an AddrMode: EAX gives bits 0 and 2 (0x5), and XMM3 adds bit 8
        // (0x105).
        return reg | am | (arg.reg().isXMM() ? 1u << 8 : 0u);
      case Operand::Kind::ADDRMODE:
        // A register-direct operand counts as a register but never as AK_XMM, since arg2xmm needs
        // an operand that holds a Register.
        return (arg.addrMode().isRegister() ? reg : mem) | am;
      case Operand::Kind::NUMBER:
        return 1u << 3;
      case Operand::Kind::CC:
        return 1u << 4;
      case Operand::Kind::SYMBOL:
        // A null symbol is of no kind, so no argument accepts it.
        return arg.symbol() != nullptr ? 1u << 5 : 0u;
      case Operand::Kind::FPUREGISTER:
        return 1u << 6;
      case Operand::Kind::FPUCC:
        return 1u << 7;
    }
    return 0;
  }
  bool allowArgument(const Operand& arg) const { return ((kindsOf(arg) >> ordinal_) & 1u) != 0; }

  static std::span<const ArgumentKind> values();
  static ArgumentKind valueOf(std::string_view name);

  // The operand must be a register or an AddrMode; any other kind would read the wrong union
  // member.
  static AddrMode arg2am(const Operand& a) {
    return a.isRegister() ? a.reg().toAddrMode() : a.addrMode();
  }
  static std::optional<Register> arg2reg(const Operand& a) {
    if (a.isRegister()) return a.reg();
    if (a.isAddrMode()) return a.addrMode().asRegister();
    return std::nullopt;
  }
  // Empty for registers, including register-direct operands.
  static std::optional<AddrMode> arg2mem(const Operand& a) {
    if (a.isAddrMode() && !a.addrMode().isRegister()) return a.addrMode();
    return std::nullopt;
  }
  // The reference points into the operand, which must outlive it.
  static const Number& arg2imm(const Operand& a) { return a.number(); }
  static CC arg2cc(const Operand& a) { return a.cc(); }
  static FPUCC arg2fcc(const Operand& a) { return a.fpucc(); }
  static FPURegister arg2freg(const Operand& a) { return a.fpuRegister(); }
  static Symbol* arg2sym(const Operand& a) { return a.symbol(); }
  // Needs an operand that passed AK_XMM; asXMM asserts the family.
  static XMM arg2xmm(const Operand& a) { return a.reg().asXMM(); }

 private:
  constexpr explicit ArgumentKind(uint8_t ordinal) : ordinal_(ordinal) {}
  uint8_t ordinal_;
};

inline constexpr ArgumentKind ArgumentKind::AK_Register{0};
inline constexpr ArgumentKind ArgumentKind::AK_Memory{1};
inline constexpr ArgumentKind ArgumentKind::AK_AddrMode{2};
inline constexpr ArgumentKind ArgumentKind::AK_Immediate{3};
inline constexpr ArgumentKind ArgumentKind::AK_CC{4};
inline constexpr ArgumentKind ArgumentKind::AK_Symbol{5};
inline constexpr ArgumentKind ArgumentKind::AK_FPURegister{6};
inline constexpr ArgumentKind ArgumentKind::AK_FPUCC{7};
inline constexpr ArgumentKind ArgumentKind::AK_XMM{8};

}  // namespace qkrn::assembler::md::instructions
