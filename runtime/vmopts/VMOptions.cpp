#include "runtime/vmopts/VMOptions.h"

#include <atomic>

namespace qkrn::vmopts {

// Seams: plain stores of the defaults until the property registry and the
// installation discovery own these values.
namespace {

constinit std::atomic<bool> runtimeDirectoryGivenFlag{false};
constinit std::atomic<bool> showLoadErrorsFlag{false};
constinit std::atomic<const char*> runtimeErrorMessageText{nullptr};
constinit std::atomic<bool> maxFdLimitFlag{true};

}  // namespace

bool VMOptions::runtimeDirectoryGiven() noexcept {
  return runtimeDirectoryGivenFlag.load();
}
void VMOptions::setRuntimeDirectoryGiven(bool given) noexcept {
  runtimeDirectoryGivenFlag.store(given);
}

bool VMOptions::showLoadErrors() noexcept {
  return showLoadErrorsFlag.load();
}
void VMOptions::setShowLoadErrors(bool show) noexcept {
  showLoadErrorsFlag.store(show);
}

const char* VMOptions::runtimeErrorMessage() noexcept {
  return runtimeErrorMessageText.load();
}
void VMOptions::setRuntimeErrorMessage(const char* text) noexcept {
  runtimeErrorMessageText.store(text);
}

bool VMOptions::maxFdLimit() noexcept {
  return maxFdLimitFlag.load();
}
void VMOptions::setMaxFdLimit(bool raise) noexcept {
  maxFdLimitFlag.store(raise);
}

}  // namespace qkrn::vmopts
