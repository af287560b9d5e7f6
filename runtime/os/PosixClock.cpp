/*
 * Loads the real-time library at run time and passes clock calls on to the functions found there.
 * The first operation to need the clock triggers init, which lets one thread run bind while the
 * others yield until it has finished. The outcome lives in one shared state object that the later
 * calls read without a lock.
 */
#include "runtime/os/PosixClock.h"

#include <sched.h>

#include <atomic>
#include <cstdint>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSFailure.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

constexpr const char* kRealTimeLibraries[] = {"librt.so.1", "librt.so"};

enum : uint8_t { kNotStarted = 0, kRunning = 1, kDone = 2 };

struct ClockState {
  // The once-guard: the first caller moves it from kNotStarted to kRunning,
  // binds, then publishes kDone; the others wait for kDone.
  std::atomic<uint8_t> progress;
  // The plain fields from here on need no lock: bind fills them before kDone is stored with
  // release order, and readers first load progress with acquire order.
  bool monotonicAvailable;
  PosixClock::ClockFunction getTime;
  PosixClock::ClockFunction getResolution;
  void* library;
  pthread_condattr_t conditionAttribute;
  const char* const* libraryNames;
  size_t libraryCount;
};

constinit ClockState state = {kNotStarted,        false, nullptr, nullptr, nullptr, {},
                              kRealTimeLibraries, 2};

void bind() noexcept {
  void* library = nullptr;
  for (size_t i = 0; i < state.libraryCount && library == nullptr; ++i) {
    library = DynamicLibs::load(state.libraryNames[i], nullptr);
  }
  if (library == nullptr) return;
  auto getResolution =
      reinterpret_cast<PosixClock::ClockFunction>(DynamicLibs::findSymbol(library, "clock_getres"));
  auto getTime = reinterpret_cast<PosixClock::ClockFunction>(
      DynamicLibs::findSymbol(library, "clock_gettime"));
  // Both functions are needed, so one without the other counts as none. The early returns leave
  // the function pointers null and monotonicAvailable false.
  if (getResolution == nullptr || getTime == nullptr) {
    DynamicLibs::unload(library);
    return;
  }
  timespec probe;
  // Finding the symbols does not prove that the system has this clock, so both are called once
  // before anything is stored.
  if (getResolution(CLOCK_MONOTONIC, &probe) != 0 || getTime(CLOCK_MONOTONIC, &probe) != 0) {
    DynamicLibs::unload(library);
    return;
  }
  state.library = library;
  state.getTime = getTime;
  state.getResolution = getResolution;
  state.monotonicAvailable = PosixClock::initConditionAttribute();
}

}  // namespace

void PosixClock::init() noexcept {
  uint8_t expected = kNotStarted;
  // Exactly one caller can swap out kNotStarted; the rest fall through to the waiting loop.
  if (state.progress.compare_exchange_strong(expected, kRunning, std::memory_order_acquire)) {
    bind();
    state.progress.store(kDone, std::memory_order_release);
    return;
  }
  while (state.progress.load(std::memory_order_acquire) != kDone) sched_yield();
}

void PosixClock::init_gc_aware() noexcept {
  util::runGCSafe([] { init(); });
}

void PosixClock::ensureInit() noexcept {
  if (state.progress.load(std::memory_order_acquire) != kDone) init();
}

bool PosixClock::isMonotonicAvailable() noexcept {
  ensureInit();
  return state.monotonicAvailable;
}

// The pointer is null when binding failed, so callers must check isMonotonicAvailable first.
int PosixClock::getTime(clockid_t clock, timespec* time) noexcept {
  ensureInit();
  return state.getTime(clock, time);
}

int PosixClock::getResolution(clockid_t clock, timespec* resolution) noexcept {
  ensureInit();
  return state.getResolution(clock, resolution);
}

int PosixClock::initCondition(pthread_cond_t* condition) noexcept {
  ensureInit();
  return pthread_cond_init(condition, &state.conditionAttribute);
}

bool PosixClock::initConditionAttribute() noexcept {
  int result = pthread_condattr_init(&state.conditionAttribute);
  if (result != 0) {
    OSFailure::report(result, "pthread_condattr_init() failed", QKRN_MODULE_PATH, __LINE__);
  }
  // A refusal here is no error: the false result becomes monotonicAvailable.
  return pthread_condattr_setclock(&state.conditionAttribute, CLOCK_MONOTONIC) == 0;
}

void PosixClock::setLibraryNamesForTesting(const char* const* names, size_t count) noexcept {
  if (state.progress.load(std::memory_order_acquire) != kNotStarted) return;
  // Only the pointer is kept, so the array must live until init has run.
  state.libraryNames = names;
  state.libraryCount = count;
}

}  // namespace qkrn::os
