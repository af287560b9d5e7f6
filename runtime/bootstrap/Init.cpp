#include "runtime/bootstrap/Init.h"

#include <atomic>

namespace qkrn::bootstrap {

namespace {

constinit std::atomic<bool> started{false};
constinit std::atomic<EntryPointKind> entryKind{EntryPointKind::kUnknown};

}  // namespace

// Seam: the start entry sets the flag when core initialisation begins and
// records how the runtime was entered; until it exists, tests set them.
bool Init::isStarted() noexcept {
  return started.load(std::memory_order_acquire);
}
void Init::setStarted(bool value) noexcept {
  started.store(value, std::memory_order_release);
}

EntryPointKind Init::entryPointKind() noexcept {
  return entryKind.load(std::memory_order_acquire);
}
void Init::setEntryPointKind(EntryPointKind kind) noexcept {
  entryKind.store(kind, std::memory_order_release);
}

}  // namespace qkrn::bootstrap
