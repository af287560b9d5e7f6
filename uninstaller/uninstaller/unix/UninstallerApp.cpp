/*
 * Carries an uninstallation from the command line to an exit status. run() calls uninstall(),
 * which loads install.log from the executable's own directory, confirms, checks the logged files
 * and leaves the removal to a worker thread. The worker reaches the loaded Logger through one
 * file-wide pointer, which is set before it starts and cleared once the run is over. Exceptions of
 * the util hierarchy that reach run() end in kExitFailure.
 */
#include "uninstaller/uninstaller/unix/UninstallerApp.h"

#include <unistd.h>
#include <cstdio>
#include <memory>

#include "uninstaller/kernel/Logger.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/InstallCheck.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"
#include "uninstaller/util/unix/Exec.h"

namespace uninstaller::uninstaller {

using namespace util;

namespace {
kernel::Logger* gCurrentLogger = nullptr;

// Console text of a failure report: the locale's encoding, or UTF-8 for the
// paths it cannot encode.
std::string consoleText(const std::wstring& text) {
  return toNativePath(text);
}

// Turns "a\r\nb\r\n" into "a\nb": every carriage return goes, but only one final newline, so blank
// lines before it stay.
std::wstring withoutCarriageReturns(const std::wstring& text) {
  std::wstring result;
  result.reserve(text.size());
  for (wchar_t c : text)
    if (c != L'\r') result.push_back(c);
  if (!result.empty() && result.back() == L'\n') result.pop_back();
  return result;
}
}  // namespace

kernel::Logger* currentLogger() {
  return gCurrentLogger;
}

Thread::Thread() = default;

// Owners call join() before the object dies, as removeAndReport does: a derived class's members
// are destroyed before this body runs.
Thread::~Thread() {
  if (started_) pthread_join(handle_, nullptr);
}

void* Thread::threadEntry(void* self) {
  static_cast<Thread*>(self)->run();
  return nullptr;
}

void Thread::start() {
  int error = pthread_create(&handle_, nullptr, &Thread::threadEntry, this);
  // pthread_create returns its error number instead of setting errno. The throw leaves started_
  // false, so no join is tried on a handle that names no thread.
  if (error != 0) throw FatalError(kMsgThreadCreation, 1, error);
  started_ = true;
}

void Thread::join() {
  if (!started_) return;
  pthread_join(handle_, nullptr);
  // Joining the same thread twice is undefined, so a second join() and the destructor must find
  // the flag cleared.
  started_ = false;
}

std::optional<std::wstring> RollbackerThread::removeItems() {
  return currentLogger()->rollback(nullptr);
}

void RollbackerThread::run() {
  try {
    try {
      failures_ = removeItems();
    } catch (const Exception& exception) {
      // Set before the message is built, because consoleText may throw too; the outer handler then
      // keeps that from ending the process.
      failed_ = true;
      consolePrint(kPrintSevereError, consoleText(exception.message()));
    }
  } catch (...) {
    // Nothing may leave the thread; the main flow reports the failure.
    failed_ = true;
  }
}

int UninstallerApp::parseBatch(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && argv[i][0] == '-' && std::string(argv[i] + 1) == "batch") return 1;
  return 0;
}

UninstallerApp::UninstallerApp(int argc, char** argv)
    : batch_(parseBatch(argc, argv)), ui_(batch_) {}

int UninstallerApp::run() {
  try {
    return uninstall();
  } catch (const OperationAbortedException&) {
    // No answer came (end of input): nothing was removed.
    std::printf("\n");
    std::fflush(stdout);
  } catch (const Exception& exception) {
    ui_.showMessage(kPrintSevereError, consoleText(exception.message()));
  }
  gCurrentLogger = nullptr;
  return kExitFailure;
}

std::wstring UninstallerApp::enterProgramDirectory() {
  std::optional<File> program = executableFile();
  if (!program) throw FatalError(kMsgCannotReadFile, L"/proc/self/exe");
  std::optional<Directory> directory = program->parent();
  if (!directory) throw FatalError(kMsgCannotReadFile, L"/proc/self/exe");
  (void)changeDirectory(*directory);
  return directory->path();
}

int UninstallerApp::uninstall() {
  std::wstring programDirectory = enterProgramDirectory();
  Directory programFolder(programDirectory);
  File logFile(programFolder, std::wstring(L"install.log"));
  auto logger = std::make_unique<kernel::Logger>(nullptr, nullptr);
  gCurrentLogger = logger.get();
  logger->load(logFile);
  // Items below the program's directory are reached from it, never through
  // a link.
  logger->setBaseDirectory(programFolder.nativePath());
  if (selectLanguage(logger->language()) != 0)
    throw FatalError(kMsgLanguageNotSupported, languageName(logger->language()).c_str());

  const std::wstring& product = logger->productName();
  if (batch_ == 0) {
    std::string question = getMessageNarrow(kMsgConfirmRemoval, product.c_str());
    if (ui_.askQuestion(kPrintQuestion, question) != kAnswerYes) {
      gCurrentLogger = nullptr;
      return kExitSuccess;
    }
  }

  {
    LogChecker checker(*logger, ui_);
    // A check answers 0 when the user gives up on what it listed, and then the second is skipped.
    // Otherwise the second reuses the examination that the first ended with.
    if (checker.checkRunning() == 0 || checker.checkUndeletable() == 0) {
      gCurrentLogger = nullptr;
      return kExitFailure;
    }
  }

  if (logger->hookLibrary()) {
    HookLibrary hook(*logger->hookLibrary());
    hook.callPreUninstall();
    // The working directory belongs to the whole process and the hook may have changed it, so it
    // is set again before the removal.
    enterProgramDirectory();
  }

  RollbackerThread worker;
  int status = removeAndReport(worker, product);
  gCurrentLogger = nullptr;
  return status;
}

int UninstallerApp::removeAndReport(RollbackerThread& worker, const std::wstring& product) {
  // The closing text is made before anything is removed: a failure to make it
  // ends the run while its status can still say that nothing was removed.
  std::string completion = getMessageNarrow(kMsgRemovalComplete, product.c_str());
  worker.start();
  // Waiting here also makes the worker's results visible to this thread, so failed() and
  // failures() need no lock.
  worker.join();
  int status = kExitSuccess;
  if (worker.failed()) {
    status = kExitItemsLeft;
  } else if (worker.failures()) {
    ui_.showMessage(kPrintWarning, consoleText(withoutCarriageReturns(*worker.failures())));
    status = kExitItemsLeft;
  } else {
    ui_.showMessage(kPrintPlain, completion);
  }
  return status;
}

void sleepMilliseconds(long milliseconds) {
  // 2500 becomes sleep(2) and usleep(500000); POSIX lets usleep refuse a million microseconds or
  // more.
  if (milliseconds >= 1000) sleep(static_cast<unsigned>(milliseconds / 1000));
  usleep(static_cast<useconds_t>((milliseconds % 1000) * 1000));
}

}  // namespace uninstaller::uninstaller
