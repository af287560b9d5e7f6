#include "runtime/memory/gc/StopTheWorld.h"

#include <atomic>

namespace qkrn::memory::gc {

namespace {

constinit std::atomic<StopTheWorld::AtGCPointHook> hook{nullptr};
constinit std::atomic<uint32_t> epoch{0};
constinit std::atomic<int32_t> stopped{0};
constinit std::atomic<uint64_t> reached{0};

}  // namespace

void StopTheWorld::atGCPoint(thread::ExecEnv* ee, uint64_t ip) noexcept {
  reached.fetch_add(1, std::memory_order_relaxed);
  if (AtGCPointHook h = hook.load(std::memory_order_acquire); h != nullptr) {
    h(ee, ip);
    return;
  }
  // The epoch is read before the thread counts as stopped, so a restart that
  // follows the count is never missed.
  const uint32_t seen = epoch.load(std::memory_order_acquire);
  stopped.fetch_add(1, std::memory_order_acq_rel);
  while (epoch.load(std::memory_order_acquire) == seen) epoch.wait(seen, std::memory_order_acquire);
  stopped.fetch_sub(1, std::memory_order_acq_rel);
}

void StopTheWorld::setAtGCPointHook(AtGCPointHook h) noexcept {
  hook.store(h, std::memory_order_release);
}

int32_t StopTheWorld::stoppedCount() noexcept {
  return stopped.load(std::memory_order_acquire);
}

uint64_t StopTheWorld::gcPointCount() noexcept {
  return reached.load(std::memory_order_acquire);
}

void StopTheWorld::restartWorld() noexcept {
  epoch.fetch_add(1, std::memory_order_acq_rel);
  epoch.notify_all();
}

}  // namespace qkrn::memory::gc
