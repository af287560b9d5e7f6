/*
 * Makes operand values in the request arena and writes their texts, such as varargs<3> for a count
 * of 3.
 */
#include "compiler/u/OperandFactory.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"

namespace qjit::u {

std::string VarArgCount::toString() const {
  return "varargs<" + std::to_string(count_) + ">";
}

std::string TDIndexSymbol::toString() const {
  return "TDIndex32(" + symbol_->nameString().str() + ")";
}

const CodeGenOperand* OperandFactory::varargsCount(int32_t count) {
  return fe::RequestArena::current().make<VarArgCount>(count);
}

// A null class raises the exception before the symbol look-up. The symbol is fetched once and kept
// in the operand.
const CodeGenOperand* OperandFactory::tdIndex32(fe::JClass* cls) {
  if (cls == nullptr) Traps::raise("java.lang.NullPointerException");
  return fe::RequestArena::current().make<TDIndexSymbol>(cls,
                                                         be::opAttrs::typeDescriptorSymbol(cls));
}

}  // namespace qjit::u
