/*
 * Runs a start-up chain to completion at most once; calls while it is running or done return, and
 * an exception allows a retry.
 */
#include "compiler/fe/InitChain.h"

#include "compiler/fe/IRItem.h"

namespace qjit::fe {

void InitChain::run() {
  if (done_ || running_) return;
  running_ = true;
  try {
    for (const InitStep& step : steps_) step.init();
    if (own_ != nullptr) own_();
    if (ownKind_ != nullptr && *ownKind_ == 0) *ownKind_ = AttrAPI::newKind();
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  done_ = true;
}

}  // namespace qjit::fe
