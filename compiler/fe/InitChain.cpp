#include "compiler/fe/InitChain.h"

namespace qjit::fe {

void InitChain::run() {
  if (done_ || running_) return;
  running_ = true;
  try {
    for (const InitStep& step : steps_) {
      if (step.init != nullptr) step.init();
    }
  } catch (...) {
    running_ = false;
    throw;
  }
  running_ = false;
  done_ = true;
}

std::vector<const char*> InitChain::pendingModules() const {
  std::vector<const char*> pending;
  for (const InitStep& step : steps_) {
    if (step.init == nullptr) pending.push_back(step.module);
  }
  return pending;
}

}  // namespace qjit::fe
