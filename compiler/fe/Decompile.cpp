/*
 * Starts CommonDefs and makes empty lists in the request's arena. The atomic exchange sets the
 * flag and reads its old value in one step, so only the first caller goes on to CommonDefs::init.
 */
#include "compiler/fe/Decompile.h"

#include <atomic>

#include "compiler/base/RequestArena.h"
#include "compiler/rts/AuxiliaryRecords.h"

namespace qjit::fe {

namespace {
constinit std::atomic<bool> gDecompileReady{false};
}  // namespace

void Decompile::init() {
  if (gDecompileReady.exchange(true)) return;
  rts::CommonDefs::init();
}

bool Decompile::initialised() noexcept {
  return gDecompileReady.load();
}

ObjList* Decompile::newList() {
  ObjList* list = RequestArena::current().make<ObjList>();
  list->init();
  return list;
}

}  // namespace qjit::fe
