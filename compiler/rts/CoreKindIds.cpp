#include "compiler/rts/CoreKindIds.h"

#include <atomic>

#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/FormatIds.h"
#include "compiler/u/MemUtilModule.h"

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
