// Temporary: the thread options take over the stack size (with its
// validation and the origin rules); until then the value and its origin are
// recorded.
#include <atomic>

#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {
constinit std::atomic<std::uint64_t> recordedStackSize{0};
constinit std::atomic<OptionOrigin> recordedOrigin{OptionOrigin::kKernel};
}  // namespace

void VMOptions::setStackSize(std::uint64_t size, OptionOrigin origin) noexcept {
  recordedStackSize.store(size, std::memory_order_relaxed);
  recordedOrigin.store(origin, std::memory_order_relaxed);
}
std::uint64_t VMOptions::stackSize() noexcept {
  return recordedStackSize.load(std::memory_order_relaxed);
}
OptionOrigin VMOptions::stackSizeOrigin() noexcept {
  return recordedOrigin.load(std::memory_order_relaxed);
}

}  // namespace qkrn::vmopts
