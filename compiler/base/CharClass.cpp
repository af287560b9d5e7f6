/*
 * Setting a plain flag makes init repeatable; nothing here clears it again.
 */
#include "compiler/base/CharClass.h"

namespace qjit::u {

namespace {
constinit bool gInitialised = false;
}

void CharClass::init() noexcept {
  gInitialised = true;
}

bool CharClass::initialised() noexcept {
  return gInitialised;
}

}  // namespace qjit::u
