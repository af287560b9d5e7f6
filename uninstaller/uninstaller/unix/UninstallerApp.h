// The uninstaller program: confirm, check, call the pre-uninstall hook, remove
// every logged item on a worker thread, report.
#pragma once

#include <pthread.h>
#include <optional>
#include <string>

#include "uninstaller/uninstaller/unix/TUI.h"

namespace uninstaller::kernel {
class Logger;
}

namespace uninstaller::uninstaller {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;    // removed (or the user declined)
inline constexpr int kExitItemsLeft = 1;  // removal ran but some items remain
inline constexpr int kExitFailure = -1;   // stopped before removal; reported as 255

// The Logger of the running uninstallation, or null outside the main flow.
kernel::Logger* currentLogger();

class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual void run() = 0;
  // FatalError 53 when the thread cannot be created.
  virtual void start();
  virtual void join();

 private:
  static void* threadEntry(void* self);
  pthread_t handle_{};
  bool started_ = false;
};

// Removes the items of currentLogger(); keeps what went wrong for the main
// flow to report. No exception leaves the thread: an Exception's message is
// printed as a severe error, and any exception marks the removal failed.
class RollbackerThread : public Thread {
 public:
  void run() override;
  const std::optional<std::wstring>& failures() const { return failures_; }
  bool failed() const { return failed_; }

 protected:
  // The removal itself: every item of currentLogger(), newest first; answers
  // the failure lines, or nothing when every item went.
  virtual std::optional<std::wstring> removeItems();

 private:
  std::optional<std::wstring> failures_;
  bool failed_ = false;
};

class UninstallerApp {
 public:
  UninstallerApp(int argc, char** argv);
  // The exit status: 0, 1 or -1 (see above).
  int run();
  int batch() const { return batch_; }

  // Runs the worker to its end and reports: the failure lines as a warning
  // (status 1), status 1 after a failed worker, otherwise message 748
  // (status 0).
  int removeAndReport(RollbackerThread& worker, const std::wstring& product);

  static int parseBatch(int argc, char** argv);

 private:
  int uninstall();
  // Changes to the directory that holds the program; answers it.
  std::wstring enterProgramDirectory();

  int batch_ = 0;
  TUI ui_;
};

void sleepMilliseconds(long milliseconds);

}  // namespace uninstaller::uninstaller
