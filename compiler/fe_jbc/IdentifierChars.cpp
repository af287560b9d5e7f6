#include "compiler/fe_jbc/IdentifierChars.h"

namespace qjit::fe_jbc {

namespace {

#include "compiler/fe_jbc/IdentifierCharsTable.inc"

constinit bool identifierCharsReady = false;

}  // namespace

void IdentifierChars::init() noexcept {
  identifierCharsReady = true;
}

bool IdentifierChars::initialised() noexcept {
  return identifierCharsReady;
}

int32_t IdentifierChars::classOf(uint16_t c) noexcept {
  uint32_t block = kBlockIndex[(c >> 8) & 0xFF];
  uint32_t word = kRowIndex[block * 16 + ((c >> 4) & 0xF)];
  return static_cast<int32_t>((kClassWords[word] >> (2 * (c & 0xF))) & 3);
}

}  // namespace qjit::fe_jbc
