/*
 * Renders a runtime-call operand as text by visiting whichever alternative its variant holds. The
 * header's `operator==` compares these texts, so two operands are equal exactly when they print
 * alike, and a change to the wording here also changes equality.
 */
#include "compiler/be_386/components/RuntimeCallOperand.h"

namespace qjit::be386 {

std::string RuntimeCallOperand::toString() const {
  struct Text {
    std::string operator()(const GPR& r) const { return std::string(r.name()); }
    std::string operator()(const std::shared_ptr<const IntArgument>& v) const {
      return v ? v->toString() : "null";
    }
    std::string operator()(const TDIndexSymbol& s) const { return s.toString(); }
    std::string operator()(const CallTarget* t) const { return t ? t->toString() : "null"; }
    std::string operator()(qkrn::assembler::Symbol* s) const { return s ? s->toString() : "null"; }
    std::string operator()(const AddrMode& a) const { return a.toString(); }
    std::string operator()(const u::VarArgCount& n) const { return n.toString(); }
  };
  return std::visit(Text{}, value_);
}

}  // namespace qjit::be386
