/*
 * Rejects a null emitter at construction, so the inline methods can dereference emitter_ without
 * checking.
 */
#include "assembler/Assembler.h"

#include "assembler/AsmError.h"

namespace qkrn::assembler {

Assembler::Assembler(Emitter* emitter) : emitter_(emitter) {
  if (emitter == nullptr) AsmError::error("An assembler needs an emitter");
}

Assembler::~Assembler() = default;

}  // namespace qkrn::assembler
