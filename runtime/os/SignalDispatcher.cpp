/*
 * Decides what a raised Java signal does and passes it to the dispatcher thread when Java code
 * handles it. raiseSignal looks up the number's state and ignores it, ends the process, or calls
 * sendSignalToDispatcher, which fills a single slot and blocks until takeSignal on the other
 * thread has emptied it. Signals inherited as ignored must be recorded before init, which copies
 * them into the state table. init must also come before startThread, which otherwise does nothing.
 * The file watcher's round feeds the same path by raising signal 2.
 */
#include "runtime/os/SignalDispatcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::signals {

namespace {

constinit std::atomic<SignalDispatcher::Observer> observer{nullptr};

struct DispatcherState {
  std::atomic<uint32_t> states[SignalDispatcher::kStates];
  os::CriticalSection lock;
  os::Event signalEvent;      // auto-reset: a number waits in the slot
  os::Event acknowledgement;  // auto-reset: the dispatcher took the number
  // The slot itself. A sender writes it under the lock and keeps the lock until the
  // acknowledgement, so a second number cannot overwrite one not yet taken.
  std::atomic<int32_t> pending;
  std::atomic<bool> initialised;
  bool threadStarted;  // under the lock
};

constinit DispatcherState dispatcher{};

// The signals found ignored at start, one bit per number; written by the
// break thread before start-up reaches init.
constinit std::atomic<uint32_t> inheritedIgnored{0};

// The dispatcher's waits and lock in a GC-safe region on a thread that runs
// Java code; a native thread (the break thread) has no collector state.
template <typename Fn>
decltype(auto) gcAware(Fn&& fn) noexcept {
  return util::runGCSafe(fn);
}

void defaultAction(int number) noexcept {
  if (SignalDispatcher::Observer o = observer.load(std::memory_order_acquire); o != nullptr) {
    o(number);
  }
  // The hook is expected not to return; the plain _exit below serves when none is installed.
  if (SignalTermination::Exit exit = SignalTermination::exit; exit != nullptr) {
    exit(SignalDispatcher::kDefaultActionExitStatus);
  }
  ::_exit(SignalDispatcher::kDefaultActionExitStatus);
}

}  // namespace

bool SignalDispatcher::init() noexcept {
  if (os::Event::init(&dispatcher.signalEvent, false) == nullptr ||
      os::Event::init(&dispatcher.acknowledgement, false) == nullptr) {
    errorhandling::report::ErrorOutput::print("Not enough memory to initialize signals");
    return false;
  }
  dispatcher.lock.init();
  for (int32_t number = 0; number < kStates; ++number) {
    dispatcher.states[number].store(isInheritedIgnored(number) ? kIgnore : kDefault,
                                    std::memory_order_relaxed);
  }
  dispatcher.pending.store(0, std::memory_order_relaxed);
  dispatcher.threadStarted = false;
  // Stored last, with release order: a thread that reads true with acquire order also sees the
  // events, the lock and the relaxed stores above.
  dispatcher.initialised.store(true, std::memory_order_release);
  return true;
}

void SignalDispatcher::startThread() noexcept {
  if (!SignalSettings::javaSignals && !SignalSettings::terminationInSignalThread) return;
  if (!dispatcher.initialised.load(std::memory_order_acquire)) return;
  // Entering may block behind a sender that waits for its acknowledgement, so the wait must not
  // hold up a collection.
  gcAware([] { dispatcher.lock.enter(); });
  if (!dispatcher.threadStarted && threadStarter != nullptr) {
    // A failed start leaves the flag false, so a later call tries again.
    dispatcher.threadStarted = threadStarter();
  }
  dispatcher.lock.leave();
}

void SignalDispatcher::raiseSignal(int number) noexcept {
  if (!SignalSettings::javaSignals) return;
  // The range test must precede the table access below; a number outside 0 to 21 gets the default
  // action, just as before init.
  if (!dispatcher.initialised.load(std::memory_order_acquire) || number < 0 || number >= kStates) {
    defaultAction(number);
    return;
  }
  switch (dispatcher.states[number].load(std::memory_order_acquire)) {
    case kIgnore:
      return;
    case kJavaHandler:
      sendSignalToDispatcher(number);
      return;
    default:
      defaultAction(number);
  }
}

void SignalDispatcher::raiseSignal_gc_aware(int number) noexcept {
  gcAware([&] { raiseSignal(number); });
}

void SignalDispatcher::sendSignalToDispatcher(int number) noexcept {
  // Held across both event steps. The acknowledgement carries no number, so with two senders in
  // flight one could wake on the other's.
  dispatcher.lock.enter();
  dispatcher.pending.store(number, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  os::Event::set(&dispatcher.signalEvent);
  os::Event::wait(&dispatcher.acknowledgement);
  dispatcher.lock.leave();
}

void SignalDispatcher::sendSignalToDispatcher_gc_aware(int number) noexcept {
  gcAware([&] { sendSignalToDispatcher(number); });
}

int32_t SignalDispatcher::takeSignal() noexcept {
  return gcAware([] {
    os::Event::wait(&dispatcher.signalEvent);
    // The slot is read before the acknowledgement, since that frees the sender and lets the next
    // one overwrite the slot. The sender therefore waits only until the number is taken, not until
    // its handler has run.
    const int32_t number = dispatcher.pending.load(std::memory_order_seq_cst);
    os::Event::set(&dispatcher.acknowledgement);
    return number;
  });
}

bool SignalDispatcher::isSupported(int32_t number) noexcept {
  return number == 1 || number == 2 || number == 15 || number == 21;
}

bool SignalDispatcher::isValidState(int32_t state) noexcept {
  return state == kDefault || state == kIgnore || state == kJavaHandler;
}

int32_t SignalDispatcher::setState(int32_t number, int32_t state) noexcept {
  if (number < 0 || number >= kStates) return -1;
  if (isInheritedIgnored(number)) return kIgnore;
  // A hand-off in flight holds this lock, so the change waits until the dispatcher has taken that
  // number.
  gcAware([] { dispatcher.lock.enter(); });
  const auto previous = static_cast<int32_t>(
      dispatcher.states[number].exchange(static_cast<uint32_t>(state), std::memory_order_acq_rel));
  dispatcher.lock.leave();
  return previous;
}

void SignalDispatcher::inheritIgnored(int32_t number) noexcept {
  if (number < 0 || number >= kStates) return;
  inheritedIgnored.fetch_or(1u << number, std::memory_order_acq_rel);
}

bool SignalDispatcher::isInheritedIgnored(int32_t number) noexcept {
  if (number < 0 || number >= kStates) return false;
  // The range test keeps the shift within the 32-bit mask; number 15, for example, tests bit
  // 0x8000.
  return (inheritedIgnored.load(std::memory_order_acquire) & (1u << number)) != 0;
}

int32_t SignalDispatcher::getState(int32_t number) noexcept {
  if (number < 0 || number >= kStates) return -1;
  return static_cast<int32_t>(dispatcher.states[number].load(std::memory_order_acquire));
}

void SignalDispatcher::setObserver(Observer o) noexcept {
  observer.store(o, std::memory_order_release);
}

void SignalDispatcher::resetForTesting() noexcept {
  // Cleared first, so that raiseSignal falls back to the default action and startThread to doing
  // nothing.
  dispatcher.initialised.store(false, std::memory_order_release);
  for (auto& state : dispatcher.states) state.store(kDefault, std::memory_order_relaxed);
  inheritedIgnored.store(0, std::memory_order_release);
  dispatcher.threadStarted = false;
}

bool SignalThreads::isFileWatcherNeeded() noexcept {
  return SignalSettings::terminatorFile != nullptr || SignalSettings::ctrlcSignalFile != nullptr ||
         SignalSettings::lockStat;
}

void SignalThreads::startFileWatcher() noexcept {
  if (fileWatcherStarter != nullptr) fileWatcherStarter();
}

void SignalThreads::watchOnce(thread::ExecEnv* self) noexcept {
  struct stat info;
  // The dump comes before the terminator check, which does not return once its file exists, so a
  // final dump is still printed when both files are there.
  if (SignalSettings::lockStat &&
      gcAware([&] { return ::stat(SignalThreads::kLockStatisticsFile, &info) == 0; })) {
    if (LockDump dump = lockStatisticsDump; dump != nullptr) dump();
  }
  if (SignalSettings::terminatorFile != nullptr &&
      gcAware([&] { return ::stat(SignalSettings::terminatorFile, &info) == 0; })) {
    // Called outside the GC-safe region, unlike the stat call, because halt runs managed code.
    if (SignalTermination::Halt halt = SignalTermination::halt; halt != nullptr) halt(self, 1);
    ::_exit(1);
  }
  if (SignalSettings::ctrlcSignalFile != nullptr &&
      gcAware([&] { return ::stat(SignalSettings::ctrlcSignalFile, &info) == 0; })) {
    // With a Java handler set, this round blocks until the dispatcher takes the number; in the
    // default state it ends the process.
    SignalDispatcher::raiseSignal_gc_aware(2);
  }
}

}  // namespace qkrn::signals
