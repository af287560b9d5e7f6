// Termination of the process. Every way out goes through `Term`: the exit
// actions run exactly once, under a lock that the terminating thread never
// releases, and the process ends with `_exit`, so neither the C library's
// exit handlers nor library finalisation run after them.
//
// The end of the main method: the main thread's exit processing waits for
// the last non-daemon thread, runs `shutdownJava` (the class library's
// shutdown hooks, then `releaseResources`), and the start entry then calls
// `exit`. `System.exit(n)`: the hooks, then the native of Shutdown.halt0,
// which calls `releaseResources` and `halt`(n, false).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bootstrap {

inline constexpr int kFatalErrorExitStatus = 9;
inline constexpr int kSignalExitStatus = 3;

// TEMPORARY SEAM until their owners land: the steps of termination that
// this kernel does not build, each an optional hook (tests fill them in to
// see the order); an unset hook is a step with nothing to do yet. Each hook
// decides for itself whether its option is set (the trial-run log,
// vex.vcf.stat, vex.log.dlls, vex.print.ws.size). The built steps between
// them (the boot class path's shutdown, the compiler's totals, the
// collector's statistics and timings, the virtual-machine libraries, the
// run's temporary directory) are called directly.
struct TermServices {
  using Action = void (*)() noexcept;
  using ManagedAction = void (*)(thread::ExecEnv* self) noexcept;

  // releaseResources, in this order (the boot class path's shutdown and
  // the compiler's totals between them).
  ManagedAction writeTrialRunLog = nullptr;
  ManagedAction shutdownRemoteFileSystem = nullptr;

  // The exit actions, in this order (then the collector's statistics, the
  // virtual-machine libraries and the collector's timings).
  Action saveStartupMap = nullptr;
  Action printVcfStatistics = nullptr;
  Action writeComponentList = nullptr;
  Action finishWorkingSetReport = nullptr;
};

struct Term {
  static constinit inline TermServices services{};

  // The status that `exit` ends with: 0 unless a launcher stored another.
  static int exitStatus() noexcept;
  static void setExitStatus(int status) noexcept;

  // Ends the process with the stored exit status (after the main method).
  [[noreturn]] static void exit() noexcept;
  // Ends the process with status 9 after a fatal error or a failed start-up.
  [[noreturn]] static void exitOnError() noexcept;
  // Binds the fatal-error path (errorhandling/report/FatalErrorHooks.h) to
  // this termination; start-up does so before its first step, tests in
  // their fixtures.
  static void installFatalErrorHooks() noexcept;
  // Ends the process with status 3 (a signal with its default action).
  [[noreturn]] static void exitOnSignal() noexcept;
  // Runs the exit actions unless a termination already runs them, stores
  // the status and ends the process with it. A second terminating thread
  // blocks until the process ends; the same thread coming back (a fatal
  // error inside an exit action) prints "Fatal Error: Crash during
  // termination." and ends at once.
  [[noreturn]] static void terminate(int status) noexcept;
  // Managed: leaves the managed state through the native-call bridge and
  // terminates with the status; from the signal dispatcher thread
  // (fromSignalThread) this platform has no such path, which is fatal.
  [[noreturn]] static void halt(thread::ExecEnv* self, int status, bool fromSignalThread) noexcept;

  // Managed: java.lang.Shutdown.shutdown() (shutdown hooks and, when asked
  // for, finalisation on exit), then releaseResources.
  static void shutdownJava(thread::ExecEnv* self) noexcept;
  // Managed: the clean-up that needs Java code.
  static void releaseResources(thread::ExecEnv* self) noexcept;
  // Native: the exit actions (also called by DestroyJavaVM).
  static void runExitActions() noexcept;

  // Entries this kernel build does not contain.
  [[noreturn]] static void atExit1() noexcept;
  [[noreturn]] static void atExit80() noexcept;
};

struct SystemDependentTerm {
  // Removes the run's temporary directory (`VMOptions::removeTempDirectory`;
  // "Cannot remove the temporary directory %s" when that fails) and ends the
  // process with `_exit`.
  [[noreturn]] static void exitProcess(int status) noexcept;
  // The signal thread's exit, which this platform never takes.
  [[noreturn]] static void exitProcessFromSignalThread(int status) noexcept;
};

}  // namespace qkrn::bootstrap
