/*
 * Caches process and machine facts in one static record of atomics. Every getter first calls
 * ensureInitialized, which runs init while the flag is unset, and then reads its own field. The
 * fields are stored and loaded relaxed; the flag alone orders them.
 */
#include "runtime/os/OSInfo.h"

#include <unistd.h>

#include <atomic>

#include "runtime/os/CPUInfo.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

// Each field is filled with the value the system gives; the initialised flag
// publishes them.
struct Record {
  std::atomic<bool> initialised{false};
  std::atomic<std::int32_t> pid{0};
  std::atomic<std::int32_t> configuredProcessors{0};
  std::atomic<std::int32_t> onlineProcessors{0};
  std::atomic<std::int32_t> physicalProcessors{0};
  std::atomic<bool> uniprocessor{false};
  std::atomic<std::int32_t> pageSize{0};
};

// Constant initialisation makes the record usable before any dynamic initialiser has run.
constinit Record record;

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

std::int32_t OSInfo::physicalProcessorsOf(std::int32_t configured, std::int32_t logical) noexcept {
  if (configured <= 1) return 1;
  if (logical < 1) logical = 1;
  // Rounds the quotient up: 6 configured with 4 logical gives (6 + 4 - 1) / 4 = 2, and 8 with 4
  // gives 2. The sum is formed in 64 bits so that it cannot overflow.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(configured) + logical - 1) / logical);
}

void OSInfo::init() noexcept {
  record.pid.store(static_cast<std::int32_t>(::getpid()), kRelaxed);
  os::CPUInfo::ensureDetected();
  auto logical = static_cast<std::int32_t>(os::CPUInfo::getLogicalProcessors());
  auto configured = static_cast<std::int32_t>(::sysconf(_SC_NPROCESSORS_CONF));
  record.configuredProcessors.store(configured, kRelaxed);
  record.onlineProcessors.store(static_cast<std::int32_t>(::sysconf(_SC_NPROCESSORS_ONLN)),
                                kRelaxed);
  record.physicalProcessors.store(physicalProcessorsOf(configured, logical), kRelaxed);
  record.uniprocessor.store(configured == 1, kRelaxed);
  record.pageSize.store(static_cast<std::int32_t>(::sysconf(_SC_PAGESIZE)), kRelaxed);
  // Must stay the last store: its release pairs with the acquire in ensureInitialized, so a thread
  // that sees true also sees every field above. Set earlier, it would let a getter return an
  // initial 0.
  record.initialised.store(true, std::memory_order_release);
}

void OSInfo::init_gc_aware() noexcept {
  util::runGCSafe([] { init(); });
}

void OSInfo::ensureInitialized() noexcept {
  // No lock is taken, so init may run more than once and must stay repeatable.
  if (!record.initialised.load(std::memory_order_acquire)) init();
}

std::int32_t OSInfo::pid() noexcept {
  ensureInitialized();
  return record.pid.load(kRelaxed);
}

std::int32_t OSInfo::pageSize() noexcept {
  ensureInitialized();
  return record.pageSize.load(kRelaxed);
}

std::int32_t OSInfo::configuredProcessors() noexcept {
  ensureInitialized();
  return record.configuredProcessors.load(kRelaxed);
}

std::int32_t OSInfo::onlineProcessors() noexcept {
  ensureInitialized();
  return record.onlineProcessors.load(kRelaxed);
}

std::int32_t OSInfo::physicalProcessors() noexcept {
  ensureInitialized();
  return record.physicalProcessors.load(kRelaxed);
}

bool OSInfo::isMultiprocessor() noexcept {
  ensureInitialized();
  return !record.uniprocessor.load(kRelaxed);
}

}  // namespace qkrn::os

std::int32_t OSInfo_getPageSize() noexcept {
  return qkrn::os::OSInfo::pageSize();
}
