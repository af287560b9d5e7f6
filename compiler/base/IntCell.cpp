/*
 * Keeps a process-wide once flag, separate from the Hashtable one; nothing resets it.
 */
#include "compiler/base/Hashtable.h"

namespace qjit::u {

namespace {
constinit bool gIntCellInitialised = false;
}

void IntCell::init() noexcept {
  gIntCellInitialised = true;
}

bool IntCell::initialised() noexcept {
  return gIntCellInitialised;
}

}  // namespace qjit::u
