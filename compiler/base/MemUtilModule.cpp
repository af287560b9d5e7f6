/*
 * Keeps the process-wide once flag; the copy procedures do not consult it.
 */
#include "compiler/base/MemUtilModule.h"

namespace qjit::u {

namespace {
constinit bool gInitialised = false;
}

void MemUtilModule::init() noexcept {
  gInitialised = true;
}

bool MemUtilModule::initialised() noexcept {
  return gInitialised;
}

}  // namespace qjit::u
