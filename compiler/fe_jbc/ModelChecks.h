// Consistency checks of the bytecode model. Every check runs in every build
// and fails as an internal error. A few checks have a defined answer when
// they are off (a registry lookup answering null, an argument left without a
// value); `setAssertionChecks(false)` turns those off, and only tests call it.
#pragma once

#include <atomic>
#include <string_view>

#include "compiler/base/ErrorUtil.h"

namespace qjit::fe_jbc {

struct ModelChecks {
  static bool assertionChecks() noexcept { return enabled().load(std::memory_order_relaxed); }
  static void setAssertionChecks(bool on) noexcept {
    enabled().store(on, std::memory_order_relaxed);
  }
  // A "must" or "requires" of the model: fails with "should not reach here"
  // and the text as extra information.
  static void require(bool condition, std::string_view what) {
    if (!condition) u::ErrorUtil::shouldNotReachHereInfo(what);
  }

 private:
  static std::atomic<bool>& enabled() noexcept {
    static std::atomic<bool> on{true};
    return on;
  }
};

}  // namespace qjit::fe_jbc
