/*
 * Keeps a label's bind-once position and checks that a symbol is a suitable label before casting
 * it.
 */
#include "assembler/Symbol.h"

#include <typeinfo>

#include "assembler/AsmError.h"
#include "assembler/Utils.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler {

Argument::~Argument() = default;
Symbol::~Symbol() = default;
std::string Symbol::toString() const {
  return Utils::simpleName(typeid(*this));
}
Label::~Label() = default;

int32_t Label::position() const {
  if (!isBound()) AsmError::error("Cannot get position of unbound label");
  return position_;
}

void Label::bind(int32_t position) {
  if (isBound()) AsmError::error("Labels can be bound only once");
  // This value means unbound, so a label bound to it could be bound again.
  if (position == INVALID_POSITION) AsmError::error("Cannot bind label to an invalid position");
  position_ = position;
}

void Label::shift(int32_t delta) {
  QKRN_DEBUG_ASSERT(isBound());
  // Adding delta to INVALID_POSITION would make an unbound label look bound.
  if (isBound()) position_ += delta;
}

Label* Label::owned(Symbol* s, LabelKind kind, const void* owner) {
  // Plain symbols carry NONE, so a request for NONE must fail too, or the cast below could take a
  // non-label.
  if (s == nullptr || kind == LabelKind::NONE || s->labelKind() != kind) {
    AsmError::error("Label belongs to another emitter or segment");
  }
  auto* l = static_cast<Label*>(s);
  if (owner != nullptr && l->owner_ != owner) {
    AsmError::error("Label belongs to another emitter or segment");
  }
  return l;
}

}  // namespace qkrn::assembler
