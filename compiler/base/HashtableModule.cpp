/*
 * Keeps one process-wide flag that init raises and initialised reports; nothing lowers it.
 */
#include "compiler/base/Hashtable.h"

namespace qjit::u {

namespace {
constinit bool gInitialised = false;
}

void Hashtable::init() noexcept {
  gInitialised = true;
}

bool Hashtable::initialised() noexcept {
  return gInitialised;
}

}  // namespace qjit::u
