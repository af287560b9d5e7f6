/*
 * Keeps a process-wide flag that init sets and nothing here clears again.
 */
#include "compiler/base/FormatIds.h"

namespace qjit::u {

namespace {
constinit bool gInitialised = false;
}

void FormatIds::init() noexcept {
  gInitialised = true;
}

bool FormatIds::initialised() noexcept {
  return gInitialised;
}

}  // namespace qjit::u
