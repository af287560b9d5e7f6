/*
 * Builds memory operands and prints them. The public factories lead into private builders:
 * basedMemory sets base, displacement and symbol, scaledMemory starts from it and adds the index,
 * and prefixDisp makes segment-relative addresses. The modifiers work on a copy, so an existing
 * operand doesn't change, and they assert that the operand is not a register. toString turns the
 * same fields into listing text.
 */
#include "assembler/md/AddrMode.h"

#include "assembler/Utils.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::md {

// RSP is not rejected here; that check comes when scaledMemory or indexed takes the index.
AddrMode::Scaled::Scaled(Width scale, GPR index) : scale_(scale), index_(index) {
  QKRN_DEBUG_ASSERT(couldBeScaled(scale));
}

AddrMode AddrMode::symbolDisp(Width w, Symbol* symbol, int32_t disp) {
  QKRN_DEBUG_ASSERT(symbol != nullptr);
  return basedMemory(w, std::nullopt, disp, symbol);
}

AddrMode AddrMode::scaledMemory(Width w, std::optional<GPR> base, Width scale, GPR index,
                                int32_t disp, Symbol* symbol) {
  // In the x86 index field the number of RSP means that there is no index, so RSP can serve as a
  // base but not as an index.
  QKRN_DEBUG_ASSERT(index != GPR::RSP);
  AddrMode a = basedMemory(w, base, disp, symbol);
  a.scale_ = scale;
  a.index_ = static_cast<int8_t>(index.code());
  return a;
}

// Base, index and symbol stay absent, so the address is the displacement alone, counted from the
// segment's base.
AddrMode AddrMode::prefixDisp(Width w, instructions::Prefix prefix, int32_t disp) {
  AddrMode a(w);
  a.disp_ = disp;
  a.prefix_ = static_cast<int8_t>(prefix.ordinal());
  return a;
}

AddrMode AddrMode::M(Symbol* s) {
  return symbolDisp(Width::NO_WIDTH, s, 0);
}
AddrMode AddrMode::M(Symbol* s, int32_t d) {
  return symbolDisp(Width::NO_WIDTH, s, d);
}
AddrMode AddrMode::M(Symbol* s, Scaled sc) {
  return M(Width::NO_WIDTH, s, sc);
}
AddrMode AddrMode::M(Width w, Symbol* s) {
  return symbolDisp(w, s, 0);
}
AddrMode AddrMode::M(Width w, Symbol* s, int32_t d) {
  return symbolDisp(w, s, d);
}
AddrMode AddrMode::M(Width w, Symbol* s, Scaled sc) {
  return scaledMemory(w, std::nullopt, sc.scale(), sc.index(), 0, s);
}
AddrMode AddrMode::M(Width w, Scaled sc) {
  return scaledMemory(w, std::nullopt, sc.scale(), sc.index(), 0, nullptr);
}
AddrMode AddrMode::M(Width w, Scaled sc, int32_t d) {
  return scaledMemory(w, std::nullopt, sc.scale(), sc.index(), d, nullptr);
}
AddrMode AddrMode::M(Width w, GPR b, Scaled sc) {
  return M(w, b, sc, 0);
}
AddrMode AddrMode::M(Width w, GPR b, Scaled sc, int32_t d) {
  return scaledMemory(w, b, sc.scale(), sc.index(), d, nullptr);
}
AddrMode AddrMode::M(Width w, GPR b, GPR i) {
  return M(w, b, i, 0);
}
AddrMode AddrMode::M(Width w, GPR b, GPR i, int32_t d) {
  // An unscaled index is stored with scale BYTE, a factor of 1, so this equals the operand built
  // from Scaled(BYTE, i).
  return scaledMemory(w, b, Width::BYTE, i, d, nullptr);
}
AddrMode AddrMode::M(Scaled sc) {
  return M(sc, 0);
}
AddrMode AddrMode::M(Scaled sc, int32_t d) {
  return M(Width::NO_WIDTH, sc, d);
}
AddrMode AddrMode::M(GPR b, Scaled sc) {
  return M(b, sc, 0);
}
AddrMode AddrMode::M(GPR b, Scaled sc, int32_t d) {
  return M(Width::NO_WIDTH, b, sc, d);
}
AddrMode AddrMode::M(GPR b, GPR i) {
  return M(b, i, 0);
}
AddrMode AddrMode::M(GPR b, GPR i, int32_t d) {
  return M(Width::NO_WIDTH, b, i, d);
}

AddrMode AddrMode::absolute(int32_t disp) {
  return basedMemory(Width::NO_WIDTH, std::nullopt, disp, nullptr);
}
AddrMode AddrMode::FS(int32_t disp) {
  return prefixDisp(Width::NO_WIDTH, instructions::Prefix::FS, disp);
}
AddrMode AddrMode::GS(int32_t disp) {
  return prefixDisp(Width::NO_WIDTH, instructions::Prefix::GS, disp);
}
AddrMode AddrMode::baseFromGPR(GPR g) {
  return basedMemory(Width::NO_WIDTH, g, 0, nullptr);
}

AddrMode AddrMode::as(Width w) const {
  // A register operand takes its width from its register, and asRegister would contradict a
  // changed width_.
  QKRN_DEBUG_ASSERT(!isRegister());
  AddrMode a = *this;
  a.width_ = w;
  return a;
}

AddrMode AddrMode::disposed(int32_t delta) const {
  QKRN_DEBUG_ASSERT(!isRegister());
  AddrMode a = *this;
  // Unsigned addition wraps where signed overflow would be undefined: 0x7FFFFFFF plus 1 gives the
  // smallest int.
  a.disp_ = static_cast<int32_t>(static_cast<uint32_t>(disp_) + static_cast<uint32_t>(delta));
  return a;
}

AddrMode AddrMode::indexed(Width scale, GPR index) const {
  QKRN_DEBUG_ASSERT(!isRegister());
  // An operand has room for one index, and a second would replace the first. The checks are
  // repeated here because this method sets the fields without going through Scaled or
  // scaledMemory.
  QKRN_DEBUG_ASSERT(index_ < 0);
  QKRN_DEBUG_ASSERT(couldBeScaled(scale));
  QKRN_DEBUG_ASSERT(index != GPR::RSP);
  AddrMode a = *this;
  a.scale_ = scale;
  a.index_ = static_cast<int8_t>(index.code());
  return a;
}

namespace {

std::string join(const std::string& first, std::string_view sep, const std::string& second) {
  // An absent part brings no separator with it, so a missing symbol or base leaves no stray plus
  // sign.
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + std::string(sep) + second;
}

}  // namespace

std::string AddrMode::toString() const {
  if (isRegister()) return std::string(Register::fromId(reg_).name());
  std::string inside = join(symbol_ ? symbol_->toString() : std::string(), " + ",
                            base_ >= 0 ? std::string(GPR::byOrdinal(base_).name()) : "");
  if (index_ >= 0) {
    std::string scaleText =
        scale_ == Width::ADDRESS_WIDE ? "AddrSize" : std::to_string(scale_.nbytes());
    inside = join(inside, " + ", scaleText + "*" + std::string(GPR::byOrdinal(index_).name()));
  }
  // A zero displacement is printed only when nothing else is in the brackets, so absolute(0)
  // doesn't come out empty.
  if (inside.empty()) {
    inside = Utils::intToHex(disp_);
  } else if (disp_ > 0) {
    inside += " + " + Utils::intToHex(disp_);
  } else if (disp_ < 0) {
    // In 64 bits, so that the smallest int prints as 80000000H.
    inside += " - " + Utils::longToHex(-static_cast<int64_t>(disp_));
  }
  std::string text = "[" + inside + "]";
  // The prefix goes on before the width, which gives the order width, prefix, colon, brackets.
  if (prefix_ >= 0) text = std::string(prefix()->name()) + ":" + text;
  if (width_ != Width::NO_WIDTH) text = std::string(width_.name()) + " " + text;
  return text;
}

}  // namespace qkrn::assembler::md
