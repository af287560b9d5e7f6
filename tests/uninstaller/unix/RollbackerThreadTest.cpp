// The removal worker's failure paths: whatever its removal throws stays on the
// worker thread, an Exception's message is shown as a severe error, and the
// main flow then reports items left (status 1) instead of success (748).
#include <gtest/gtest.h>
#include <pthread.h>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/uninstaller/unix/UninstallerApp.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"

namespace {

using namespace uninstaller::util;  // NOLINT
using uninstaller::testing::StdoutCapture;
using uninstaller::uninstaller::RollbackerThread;
using uninstaller::uninstaller::UninstallerApp;

// A worker whose removal is the given function; it notes the thread that ran it.
class ScriptedWorker : public RollbackerThread {
 public:
  explicit ScriptedWorker(std::function<std::optional<std::wstring>()> removal)
      : removal_(std::move(removal)) {}
  pthread_t ranOn() const { return ranOn_; }

 protected:
  std::optional<std::wstring> removeItems() override {
    ranOn_ = pthread_self();
    return removal_();
  }

 private:
  std::function<std::optional<std::wstring>()> removal_;
  pthread_t ranOn_{};
};

class RollbackerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    clearLanguageSelection();
    ASSERT_EQ(selectLanguage(2), 0);  // English
  }
  void TearDown() override {
    unsetenv("LC_ALL");
    clearLanguageSelection();
    std::setlocale(LC_CTYPE, "C");
  }
};

TEST_F(RollbackerThreadTest, WorkerOutcomesAndTheirReports) {
  const std::string complete =
      "All components of Product were successfully removed from your computer.\n";
  // The English assertion text (message 52) is ASCII.
  const std::wstring assertion = AssertionFailedError("Logger", 7).message();
  const std::string assertionShown =
      "Severe error: " + std::string(assertion.begin(), assertion.end()) + "\n";
  struct Row {
    const char* name;
    std::function<std::optional<std::wstring>()> removal;
    bool failed;
    int status;
    std::string output;
  };
  const Row rows[] = {
      {"everything removed", [] { return std::optional<std::wstring>(); }, false, 0, complete},
      {"items left", [] { return std::optional<std::wstring>(L"Unable to delete file /a\r\n"); },
       false, 1, "Warning: Unable to delete file /a\n"},
      {"FatalError on the worker",
       []() -> std::optional<std::wstring> {
         throw FatalError(kMsgCannotReadFile, L"/gone/install.log");
       },
       true, 1, "Severe error: Unable to read file /gone/install.log\n"},
      {"AssertionFailedError on the worker",
       []() -> std::optional<std::wstring> { throw AssertionFailedError("Logger", 7); }, true, 1,
       assertionShown},
      {"std::bad_alloc on the worker",
       []() -> std::optional<std::wstring> { throw std::bad_alloc(); }, true, 1, ""},
      {"a plain value thrown on the worker", []() -> std::optional<std::wstring> { throw 42; },
       true, 1, ""},
  };
  char program[] = "uninstall";
  char batch[] = "-batch";
  char* argv[] = {program, batch, nullptr};
  for (const Row& row : rows) {
    UninstallerApp app(2, argv);
    ScriptedWorker worker(row.removal);
    StdoutCapture capture;
    const int status = app.removeAndReport(worker, L"Product");
    const std::string shown = capture.finish();
    EXPECT_EQ(status, row.status) << row.name;
    EXPECT_EQ(worker.failed(), row.failed) << row.name;
    EXPECT_FALSE(pthread_equal(worker.ranOn(), pthread_self())) << row.name;
    // Success is announced only when the worker removed everything.
    EXPECT_EQ(shown.find("successfully removed") != std::string::npos, row.status == 0)
        << row.name << ": " << shown;
    EXPECT_EQ(shown, row.output) << row.name;
  }
}

}  // namespace
