/*
 * Runs the initialisers of four other modules in a fixed order, once per process, behind an atomic
 * flag that is already true while they run.
 */
#include "compiler/rts/CoreKindIds.h"

#include <atomic>

#include "compiler/base/FormatIds.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::rts {

namespace {
std::atomic<bool> gInitialised{false};
}  // namespace

void CoreKindIds::init() {
  if (gInitialised.exchange(true)) return;
  u::MemUtilModule::init();
  CoreEnumIds::init();
  RTSProcTable::init();
  u::FormatIds::init();
}

bool CoreKindIds::initialised() noexcept {
  return gInitialised.load();
}

}  // namespace qjit::rts
