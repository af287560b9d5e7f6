#include "compiler/baseline/BaselineRunner.h"

#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"

namespace qjit::fe_jbc {

BaselineRunner::BaselineRunner() = default;

BaselineRunner::~BaselineRunner() {
  if (cache_ != nullptr && rts::RTSConstants::current() == cache_.get()) {
    rts::RTSConstants::setCurrent(nullptr);
  }
}

void BaselineRunner::beginClass(fe::JClass* cls) {
  baseline::BaselineSupport::beginClass(cls);
  auto fresh = std::make_unique<rts::ReferenceCache>();
  rts::RTSConstants::setCurrent(fresh.get());
  cache_ = std::move(fresh);
}

void BaselineRunner::clearMethodAttrs(fe::JClass* cls) {
  rts::RTSConstants::setCurrent(nullptr);
  cache_.reset();
  baseline::BaselineSupport::clearMethodAttrs(cls);
}

}  // namespace qjit::fe_jbc

namespace qjit::rts {

// The process's runner is RTSConstants', as its reference cache is; it is
// defined with its class, in the baseline tier above the constants.
fe_jbc::BaselineRunner& RTSConstants::baselineRunner() {
  static fe_jbc::BaselineRunner runner;
  return runner;
}

}  // namespace qjit::rts
