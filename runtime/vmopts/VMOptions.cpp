#include "runtime/vmopts/VMOptions.h"

#include <atomic>

namespace qkrn::vmopts {

namespace {

// Whether the configuration named the runtime directory.
constinit std::atomic<bool> runtimeDirectoryGivenFlag{false};

}  // namespace

bool VMOptions::runtimeDirectoryGiven() noexcept {
  return runtimeDirectoryGivenFlag.load();
}
void VMOptions::setRuntimeDirectoryGiven(bool given) noexcept {
  runtimeDirectoryGivenFlag.store(given);
}

}  // namespace qkrn::vmopts
