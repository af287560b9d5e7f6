/*
 * Turns message text into thrown AsmError exceptions, through one helper per kind of string
 * argument.
 */
#include "assembler/AsmError.h"

namespace qkrn::assembler {

AsmError::AsmError(const std::string& message) : std::runtime_error(message) {}
AsmError::~AsmError() = default;
void AsmError::error(const std::string& message) {
  throw AsmError(message);
}
void AsmError::error(const char* message) {
  throw AsmError(message);
}

}  // namespace qkrn::assembler
