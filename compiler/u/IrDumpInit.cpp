/*
 * Keeps one process-wide pointer to the real-size record in use, which stays null until init or
 * setRealSize gives it one.
 */
#include "compiler/u/IrDumpInit.h"

namespace qjit::u {

namespace {

constinit const RealSizeRecord kDefaultRealSize(255);
constinit const ExtendedRealSize kExtendedRealSize;

struct IrDumpState {
  const RealSizeRecord* realSize = nullptr;
  bool initialised = false;
  bool setUp = false;
};

constinit IrDumpState gState;

}  // namespace

void IrDumpInit::init() {
  if (gState.initialised) return;
  gState.realSize = &kDefaultRealSize;
  gState.initialised = true;
}

const RealSizeRecord* IrDumpInit::realSize() noexcept {
  return gState.realSize;
}

void IrDumpInit::setRealSize(const RealSizeRecord* record) noexcept {
  gState.realSize = record;
}

void RealSizeSetup::init() {
  if (gState.setUp) return;
  // Runs first so that its once flag is set; a later IrDumpInit::init then returns early and
  // cannot put the default back over the extended record.
  IrDumpInit::init();
  IrDumpInit::setRealSize(&kExtendedRealSize);
  gState.setUp = true;
}

}  // namespace qjit::u
