// Memory operands and the register-direct operand of a register: immutable
// values (segment prefix, symbol, base, scaled index, displacement, width).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "assembler/Symbol.h"
#include "assembler/Width.h"
#include "assembler/md/Register.h"
#include "assembler/md/instructions/Prefix.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

// Describes one x86 operand, either a register or a memory reference, as a small value that can be
// copied and compared. Operands come from the static factories, since the constructor that sets a
// width is private, and as, disposed and indexed return changed copies. The register, base, index
// and prefix fields hold small numbers with -1 for absent, and the accessors turn them back into
// optional objects. A register operand sets only reg_ and the width; a memory operand leaves reg_
// at -1, which is what isRegister tests.
class QKRN_EXPORT AddrMode {
 public:
  // A scaled index: [index * scale].
  class QKRN_EXPORT Scaled {
   public:
    Scaled(Width scale, GPR index);
    Width scale() const { return scale_; }
    GPR index() const { return index_; }

   private:
    Width scale_;
    GPR index_;
  };

  // The 22 ways to write a memory operand; NO_WIDTH wherever no width is given.
  static AddrMode M(Symbol* s);
  static AddrMode M(Symbol* s, int32_t d);
  static AddrMode M(Symbol* s, Scaled sc);
  static AddrMode M(Width w, Symbol* s);
  static AddrMode M(Width w, Symbol* s, int32_t d);
  static AddrMode M(Width w, Symbol* s, Scaled sc);
  static AddrMode M(Width w, Scaled sc);
  static AddrMode M(Width w, Scaled sc, int32_t d);
  static AddrMode M(Width w, GPR b) { return regDisp(w, b, 0); }
  static AddrMode M(Width w, GPR b, int32_t d) { return regDisp(w, b, d); }
  static AddrMode M(Width w, GPR b, Scaled sc);
  static AddrMode M(Width w, GPR b, Scaled sc, int32_t d);
  // The first register is the base and the second the index with factor 1, so RSP may only come
  // first.
  static AddrMode M(Width w, GPR b, GPR i);
  static AddrMode M(Width w, GPR b, GPR i, int32_t d);
  static AddrMode M(Scaled sc);
  static AddrMode M(Scaled sc, int32_t d);
  static AddrMode M(GPR b) { return regDisp(Width::NO_WIDTH, b, 0); }
  static AddrMode M(GPR b, int32_t d) { return regDisp(Width::NO_WIDTH, b, d); }
  static AddrMode M(GPR b, Scaled sc);
  static AddrMode M(GPR b, Scaled sc, int32_t d);
  static AddrMode M(GPR b, GPR i);
  static AddrMode M(GPR b, GPR i, int32_t d);

  // The absolute address disp, with neither base nor index nor symbol.
  static AddrMode absolute(int32_t disp);
  static AddrMode FS(int32_t disp);
  static AddrMode GS(int32_t disp);
  static Scaled scaled(Width scale, GPR index) { return Scaled(scale, index); }
  static constexpr AddrMode fromRegister(Register r) {
    AddrMode a(r.width());
    // The id must be nonnegative and fit in int8_t, because a negative reg_ marks a memory
    // operand.
    a.reg_ = static_cast<int8_t>(r.id());
    return a;
  }
  static AddrMode baseFromGPR(GPR g);

  static constexpr bool couldBeScaled(int factor) {
    return factor == 1 || factor == 2 || factor == 4 || factor == 8;
  }
  // The address width counts as a factor as well; the integer overload has no counterpart for it.
  static constexpr bool couldBeScaled(Width w) {
    return w == Width::BYTE || w == Width::WORD || w == Width::DWORD || w == Width::QWORD ||
           w == Width::ADDRESS_WIDE;
  }

  constexpr Width width() const { return width_; }
  constexpr bool isRegister() const { return reg_ >= 0; }
  // The register of a register-direct operand.
  constexpr std::optional<Register> asRegister() const {
    if (reg_ < 0) return std::nullopt;
    return Register::fromId(reg_);
  }
  constexpr std::optional<GPR> base() const {
    // Zero is a valid register number, so absence is tested by sign.
    if (base_ < 0) return std::nullopt;
    // The field was filled from code(), so this needs a GPR's code and ordinal to be the same
    // number.
    return GPR::byOrdinal(base_);
  }
  constexpr std::optional<Width> scale() const {
    // The index decides whether a scale exists; without one, scale_ just holds NO_WIDTH.
    if (index_ < 0) return std::nullopt;
    return scale_;
  }
  constexpr std::optional<GPR> index() const {
    if (index_ < 0) return std::nullopt;
    return GPR::byOrdinal(index_);
  }
  constexpr int32_t disp() const { return disp_; }
  constexpr Symbol* symbol() const { return symbol_; }
  constexpr bool hasPrefix() const { return prefix_ >= 0; }
  constexpr std::optional<instructions::Prefix> prefix() const {
    if (prefix_ < 0) return std::nullopt;
    return instructions::Prefix::fromOrdinal(prefix_);
  }

  // The same operand with width w.
  AddrMode as(Width w) const;
  // The same operand with the displacement increased by delta.
  AddrMode disposed(int32_t delta) const;
  // The same operand with a scaled index added.
  AddrMode indexed(Width scale, GPR index) const;

  // Compares field by field: the width counts, and symbols match only when they are the same
  // object.
  constexpr bool operator==(const AddrMode&) const = default;
  std::string toString() const;

  // Raw access for the encoder: -1 for an absent base or index.
  constexpr int baseCode() const { return base_; }
  constexpr int indexCode() const { return index_; }

 private:
  constexpr explicit AddrMode(Width w) : width_(w) {}
  // Common start of the base, symbol and scaled forms. An empty base becomes -1, and symbol may be
  // null here, unlike in symbolDisp.
  static AddrMode basedMemory(Width w, std::optional<GPR> base, int32_t disp, Symbol* symbol) {
    AddrMode a(w);
    a.base_ = base ? static_cast<int8_t>(base->code()) : -1;
    a.disp_ = disp;
    a.symbol_ = symbol;
    return a;
  }
  static AddrMode regDisp(Width w, GPR base, int32_t disp) {
    return basedMemory(w, base, disp, nullptr);
  }
  static AddrMode symbolDisp(Width w, Symbol* symbol, int32_t disp);
  static AddrMode scaledMemory(Width w, std::optional<GPR> base, Width scale, GPR index,
                               int32_t disp, Symbol* symbol);
  static AddrMode prefixDisp(Width w, instructions::Prefix prefix, int32_t disp);

  Width width_;
  int8_t reg_ = -1;
  int8_t base_ = -1;
  int8_t index_ = -1;
  int8_t prefix_ = -1;
  // Has meaning only while index_ is not negative.
  Width scale_ = Width::NO_WIDTH;
  int32_t disp_ = 0;
  // Not owned: this class doesn't free it, so the symbol must outlive its use through the operand.
  Symbol* symbol_ = nullptr;
};

// Defined here because returning an AddrMode by value needs the complete class.
inline AddrMode Register::toAddrMode() const {
  return AddrMode::fromRegister(*this);
}
inline AddrMode GPR::addrModeAsBase() const {
  return AddrMode::M(*this);
}

}  // namespace qkrn::assembler::md
