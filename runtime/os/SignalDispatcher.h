// Java signals: the per-signal handler states, the one-slot hand-off of a
// raised signal to the "Signal Dispatcher" thread (which calls
// sun.misc.Signal.dispatch) and the settings that turn the support off.
// Raisers are the break-handler thread (SIGINT, SIGTERM, SIGHUP), the
// virtual-machine interface and sun.misc.Signal.raise.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::signals {

// The options of the "signals" group; each variable holds the negation of
// its property ("vex.nosignals", "vex.disable.termination.in.signal.thread").
struct SignalSettings {
  static constinit inline bool javaSignals = true;
  static constinit inline bool terminationInSignalThread = true;
  // The signal-file watcher's trigger files ("vex.terminator",
  // "vex.ctrlc.signal.file"), null when not given.
  static constinit inline char* terminatorFile = nullptr;
  static constinit inline char* ctrlcSignalFile = nullptr;
  // "vex.lock.stat": the watcher prints the thread and lock dump while the
  // lock-statistics file exists.
  static constinit inline bool lockStat = false;
};

// The "Signal file watcher" (system group, daemon, priority 5): every 500 ms
// it prints the thread and lock dump while the lock-statistics file exists
// (with "vex.lock.stat"), halts the process with status 1 while the
// terminator file exists and raises SIGINT while the Ctrl-C file exists
// (the files are never removed).
struct SignalThreads {
  static constexpr unsigned kPollMicros = 500'000;
  static constexpr const char* kLockStatisticsFile = "/tmp/vex.lockstat";
  // Starts the watcher thread, whose body sleeps kPollMicros and calls
  // watchOnce for ever; installed by start-up.
  using Starter = bool (*)() noexcept;
  static constinit inline Starter fileWatcherStarter = nullptr;
  // Prints the thread and lock dump; installed by start-up with the
  // watcher's starter (nothing is printed without it).
  using LockDump = void (*)() noexcept;
  static constinit inline LockDump lockStatisticsDump = nullptr;

  static bool isFileWatcherNeeded() noexcept;
  static void startFileWatcher() noexcept;
  // One round of the watcher's checks.
  static void watchOnce(thread::ExecEnv* self) noexcept;
};

// How a Java signal ends the process. Start-up installs the kernel's
// termination (exit actions, the run's temporary directory removed); with
// nothing installed (before that, or in a test) the process ends at once
// with the status. Neither hook returns.
struct SignalTermination {
  // Ends the process with the status (a signal's default action).
  using Exit = void (*)(int status) noexcept;
  // Managed: ends the process with the status from a Java thread.
  using Halt = void (*)(thread::ExecEnv* self, int status) noexcept;
  static constinit inline Exit exit = nullptr;
  static constinit inline Halt halt = nullptr;
};

struct SignalDispatcher {
  static constexpr int kDefaultActionExitStatus = 3;
  // Handler states, indexed by signal number 0 to 21.
  static constexpr int32_t kStates = 22;
  static constexpr int32_t kDefault = 0;
  static constexpr int32_t kIgnore = 1;
  static constexpr int32_t kJavaHandler = 2;

  using Observer = void (*)(int number) noexcept;
  // Starts the "Signal Dispatcher" thread, whose body loops over takeSignal
  // and sun.misc.Signal.dispatch; installed by start-up. False when the
  // thread could not be made.
  using ThreadStarter = bool (*)() noexcept;
  static constinit inline ThreadStarter threadStarter = nullptr;

  // Start-up: the two events, the lock, every state 0. False (after
  // "Not enough memory to initialize signals") when an event cannot be made.
  static bool init() noexcept;
  // Starts the dispatcher thread once (through threadStarter), unless Java
  // signals are off and termination in the signal thread is disabled.
  static void startThread() noexcept;

  // Delivers a Java signal number: nothing when Java signals are off; the
  // default action (termination with status 3) before init or in state 0;
  // nothing in state 1; the hand-off to the dispatcher thread in state 2.
  static void raiseSignal(int number) noexcept;
  static void raiseSignal_gc_aware(int number) noexcept;
  // Hands the number to the dispatcher thread and returns once that thread
  // has taken it; one signal is in flight at a time.
  static void sendSignalToDispatcher(int number) noexcept;
  static void sendSignalToDispatcher_gc_aware(int number) noexcept;

  // The dispatcher thread's side: waits (GC-safe) for a handed-over number,
  // acknowledges it and answers it.
  static int32_t takeSignal() noexcept;

  // HUP 1, INT 2, TERM 15, BREAK 21.
  static bool isSupported(int32_t number) noexcept;
  static bool isValidState(int32_t state) noexcept;
  // The previous state; the caller checks number and state. A signal the
  // process inherited as ignored keeps state 1: the answer is 1 and nothing
  // changes.
  static int32_t setState(int32_t number, int32_t state) noexcept;
  // The break thread, before it installs its handlers: the process started
  // with this signal (HUP 1, INT 2 or TERM 15) ignored, as under nohup or in
  // a background job. Its state is 1 from init on and stays 1.
  static void inheritIgnored(int32_t number) noexcept;
  static bool isInheritedIgnored(int32_t number) noexcept;
  static int32_t getState(int32_t number) noexcept;

  // Tests only: called with the number before a default action is taken.
  static void setObserver(Observer observer) noexcept;
  // Tests only: back to the state before init (no dispatcher).
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::signals
