#include "runtime/util/GCSafeHooks.h"

#include <atomic>

namespace qkrn::util {

namespace {

// Without the thread layer no thread has a record to mark safe.
bool enterNothing(thread::ExecEnv** ee) noexcept {
  *ee = nullptr;
  return false;
}
void leaveNothing(thread::ExecEnv*) noexcept {}
bool outsideEverySection() noexcept {
  return false;
}

constexpr GCSafeHooks kNothing = {enterNothing, leaveNothing, outsideEverySection};

constinit std::atomic<const GCSafeHooks*> installed{&kNothing};

}  // namespace

const GCSafeHooks& GCSafeHooks::current() noexcept {
  return *installed.load(std::memory_order_acquire);
}

void GCSafeHooks::install(const GCSafeHooks* hooks) noexcept {
  installed.store(hooks != nullptr ? hooks : &kNothing, std::memory_order_release);
}

}  // namespace qkrn::util
