#include "runtime/bootstrap/EclipseMainMethodLauncher.h"

#include <atomic>

namespace qkrn::bootstrap {

namespace {

constinit std::atomic<bool> finished{false};

}  // namespace

// Seam: the launcher sets the flag when the launch is over; until it exists,
// tests set it.
bool EclipseMainMethodLauncher::isFinished() noexcept {
  return finished.load(std::memory_order_acquire);
}
void EclipseMainMethodLauncher::setFinished(bool value) noexcept {
  finished.store(value, std::memory_order_release);
}

}  // namespace qkrn::bootstrap
