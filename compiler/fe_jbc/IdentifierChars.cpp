/*
 * Forwards character classification to the shared identifier table and keeps a flag telling that
 * init has run, which classOf does not consult.
 */
#include "compiler/fe_jbc/IdentifierChars.h"

#include "shared/JavaIdentifierChars.h"

namespace qjit::fe_jbc {

namespace {

constinit bool identifierCharsReady = false;

}  // namespace

void IdentifierChars::init() noexcept {
  identifierCharsReady = true;
}

bool IdentifierChars::initialised() noexcept {
  return identifierCharsReady;
}

int32_t IdentifierChars::classOf(int32_t c) noexcept {
  return ::qvm::identifiers::classOf(c);
}

}  // namespace qjit::fe_jbc
