/*
 * Keeps a per-class reference cache current between `begin` and `end`.
 */
#include "compiler/fe_jbc/BaselineRunner.h"

#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"

namespace qjit::fe_jbc {

BaselineRunner::BaselineRunner(BaselineClassSupport& support) : support_(support) {}

BaselineRunner::~BaselineRunner() {
  // Another runner's cache may be current by now; only this runner's own is uninstalled.
  if (cache_ != nullptr && rts::RTSConstants::current() == cache_.get()) {
    rts::RTSConstants::setCurrent(nullptr);
  }
}

void BaselineRunner::begin(fe::JClass* cls) {
  support_.findMethod(cls);
  auto fresh = std::make_unique<rts::ReferenceCache>();
  // Installed before the move below frees any former cache, so the current pointer never dangles.
  rts::RTSConstants::setCurrent(fresh.get());
  cache_ = std::move(fresh);
}

void BaselineRunner::end(fe::JClass* cls) {
  rts::RTSConstants::setCurrent(nullptr);
  cache_.reset();
  support_.clearMethodAttrs(cls);
}

}  // namespace qjit::fe_jbc
