#include "assembler/Symbol.h"

#include <typeinfo>

#include "assembler/Utils.h"

namespace qkrn::assembler {

Argument::~Argument() = default;
Symbol::~Symbol() = default;
std::string Symbol::toString() const {
  return Utils::simpleName(typeid(*this));
}
Label::~Label() = default;

}  // namespace qkrn::assembler
