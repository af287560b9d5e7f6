// Processes running a file, commands through the shell, and the checks that
// select offending paths and tell the user interface.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/kernel/InstallInfo.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/uninstaller/unix/TUI.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/InstallCheck.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"
#include "uninstaller/util/unix/Exec.h"

namespace uninstaller::util {
namespace {

using ::uninstaller::testing::readFile;
using ::uninstaller::testing::runShell;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

// Starts `path` as a child that sleeps until killed; waits until it runs.
pid_t startSleeper(const std::string& path) {
  // The program path also becomes argv[0], and "60" is the argument that keeps the copy of sleep
  // alive. Control reaches _exit only when execl fails; it ends the child without running the exit
  // handlers or flushing the buffers inherited from the test process.
  pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  // fork returns before the child has called execl, so for a moment /proc/<pid>/exe still leads to
  // the test program. Once the inode behind that link equals the inode of `path`, the child has
  // become the sleeper and can be counted. The loop waits at most 1000 times 5 ms, about 5
  // seconds, and the pid is returned either way.
  std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  struct stat target, running;
  stat(path.c_str(), &target);
  for (int i = 0; i < 1000; ++i) {
    if (stat(exe.c_str(), &running) == 0 && running.st_ino == target.st_ino) break;
    usleep(5000);
  }
  return pid;
}

// SIGKILL cannot be caught or ignored, and waitpid then reaps the child, so a count taken after
// this call no longer meets the process, not even as a zombie.
void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Three of the four sleepers count: a and c run prog itself, and b runs a hard link that shares
// its inode. The copy run by d has the same content but its own inode, so it is left out.
TEST(Processes, CountedByFileIdentity) {
  TempDir temp;
  std::string program = temp / "prog";
  runShell("cp /bin/sleep " + program + " && ln " + program + " " + (temp / "hardlink") +
           " && cp /bin/sleep " + (temp / "copy"));
  std::wstring path = fromNativePath(program);
  EXPECT_EQ(countProcessesRunning(path), 0);
  pid_t a = startSleeper(program);
  pid_t b = startSleeper(temp / "hardlink");
  pid_t c = startSleeper(program);
  pid_t d = startSleeper(temp / "copy");
  EXPECT_EQ(countProcessesRunning(path), 3);
  ProcessSnapshot snapshot;
  struct stat status;
  ASSERT_EQ(stat(program.c_str(), &status), 0);
  // Asked directly by device and inode, the snapshot has to agree with the count by path.
  EXPECT_EQ(snapshot.count(status.st_dev, status.st_ino), 3);
  // Children running the file do not matter here: the question concerns the executable of the
  // calling process, which is the test program.
  EXPECT_EQ(isRunByThisProcess(path), 0);
  for (pid_t pid : {a, b, c, d}) stop(pid);
  EXPECT_EQ(countProcessesRunning(path), 0);
  char self[4096];
  // readlink writes no terminator, so one byte of the buffer is held back for the '\0' stored
  // below.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  EXPECT_EQ(isRunByThisProcess(fromNativePath(self)), 1);
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    selectLanguage(kLanguageEnglish);
    // The temporary directory acts as the installation directory, against which the tests'
    // relative program names are resolved.
    info.setInstallDir(fromNativePath(temp.path()).c_str());
    kernel::setCurrentInstallInfo(&info);
  }
  // The global pointer refers to a member of this fixture, so it has to be cleared before the
  // fixture is destroyed.
  void TearDown() override { kernel::setCurrentInstallInfo(nullptr); }
  TempDir temp;
  kernel::InstallInfo info;
};

// Each name holds characters that a shell would interpret: quotes, a variable, a command
// substitution. The script writes its first argument into the file named by its second, so "arg\n"
// in out.txt shows that the right program ran and received both arguments.
TEST_F(Commands, ProgramPathsAreQuotedForTheShell) {
  const char* names[] = {"it's", "say \"hi\"", "cost $HOME", "back`tick`"};
  for (const char* name : names) {
    std::string program = temp / name;
    writeFile(program, "#!/bin/sh\necho \"$1\" > \"$2\"\n", 0755);
    std::wstring out = fromNativePath(temp / "out.txt");
    // The argument text, unlike the program path, is left to the shell: the single quotes written
    // here group the output path into $2 and do not become part of it.
    Command command(fromNativePath(name).c_str(), (L"arg '" + out + L"'").c_str());
    EXPECT_EQ(command.programPath(), fromNativePath(program));
    CommandRunner(command).execute();
    EXPECT_EQ(readFile(temp / "out.txt"), "arg\n") << name;
  }
  // In the arguments $(Root) is replaced by the installation directory. The absolute program path
  // is kept and only gains quotes.
  Command root(L"/bin/echo", L"$(Root)/x");
  EXPECT_EQ(root.commandLine(), L"'/bin/echo' " + fromNativePath(temp.path()) + L"/x");
}

TEST_F(Commands, FailuresAndSignalsAreReported) {
  writeFile(temp / "fail", "#!/bin/sh\nexit 3\n", 0755);
  writeFile(temp / "killed", "#!/bin/sh\nkill -9 $$\n", 0755);
  // A shell reports death by signal as 128 plus the signal number, so kill -9 shows up as 128 + 9
  // = 137, while an ordinary exit status of 3 is passed on unchanged.
  const std::pair<const char*, const wchar_t*> rows[] = {
      {"fail", L"failed - exit code 3"},
      {"killed", L"failed - exit code 137"},
  };
  for (const auto& [name, expected] : rows) {
    Command command(fromNativePath(name).c_str(), L"");
    try {
      CommandRunner(command).execute();
      ADD_FAILURE() << name << " succeeded";
    } catch (const FatalError& error) {
      EXPECT_NE(error.message().find(expected), std::wstring::npos) << name;
      EXPECT_EQ(error.message().rfind(L"Execution '", 0), 0u);
    }
  }
  EXPECT_THROW(Command(nullptr, L""), AssertionFailedError);
}

TEST(CommandsWithoutPackage, NeedTheCurrentPackageInformation) {
  kernel::setCurrentInstallInfo(nullptr);
  // Constructing a command with a relative name works without package information; only resolving
  // its path needs the installation directory and raises.
  Command command(L"x", L"");
  EXPECT_THROW(command.programPath(), AssertionFailedError);
  EXPECT_THROW(HookLibrary(L"/nonexistent.so").callPreInstall(), AssertionFailedError);
  EXPECT_THROW(createTemporaryDirectory(), AssertionFailedError);
}

// A user interface whose running notification answers from a script.
class ScriptedUI : public uninstaller::TUI {
 public:
  explicit ScriptedUI(std::vector<int> answers) : TUI(1), answers_(std::move(answers)) {}
  // Call n gets answer n, because the list is stored before the index is taken from its size. The
  // script therefore has to hold at least as many answers as there will be calls.
  int notifyRunning(const std::wstring& list, const std::wstring&) override {
    lists.push_back(list);
    // The hook runs before the answer is returned, so a test can change which processes run
    // between the notification and the next check.
    if (onNotify) onNotify();
    return answers_[lists.size() - 1];
  }
  std::vector<std::wstring> lists;
  std::function<void()> onNotify;

 private:
  std::vector<int> answers_;
};

// The program runs throughout, so answer 1 leads to a second check with the same finding, and
// answer 2 ends the loop with result 0. That gives two identical lists; the logged path that does
// not exist appears in neither.
TEST(InstallChecks, RetryChecksAgainAndGivingUpStops) {
  TempDir temp;
  std::string program = temp / "prog";
  runShell("cp /bin/sleep " + program);
  kernel::Logger logger(L"Product", nullptr);
  logger.addEntry(kernel::kLogFile, fromNativePath(temp / "missing"), false);
  logger.addEntry(kernel::kLogFile, fromNativePath(program), false);
  pid_t running = startSleeper(program);
  ScriptedUI ui({1, 2});
  LogChecker checker(logger, ui);
  EXPECT_EQ(checker.checkRunning(), 0);
  // The sleeper may be stopped only after checkRunning has returned, since otherwise the second
  // check would find nothing.
  stop(running);
  EXPECT_EQ(ui.lists, (std::vector<std::wstring>(2, fromNativePath(program) + L"\n")));
}

TEST(InstallChecks, RetryEndsWhenTheUserClosedThePrograms) {
  TempDir temp;
  std::string first = temp / "first";
  std::string second = temp / "second";
  runShell("cp /bin/sleep " + first + " && cp /bin/sleep " + second);
  kernel::Logger logger(L"Product", nullptr);
  // Logging `second` before `first`, against both the start order and the alphabet, shows that the
  // notified list follows the log.
  logger.addEntry(kernel::kLogFile, fromNativePath(second), false);
  logger.addEntry(kernel::kLogFile, fromNativePath(first), false);
  pid_t a = startSleeper(first);
  pid_t b = startSleeper(second);
  ScriptedUI ui({1, 2});
  // Both programs end during the first notification, so the retry finds nothing and checkRunning
  // returns 1. The scripted answer 2 is not used.
  ui.onNotify = [&] {
    stop(a);
    stop(b);
  };
  LogChecker checker(logger, ui);
  EXPECT_EQ(checker.checkRunning(), 1);
  // Both paths, each on its own line, oldest logged first.
  EXPECT_EQ(ui.lists, std::vector<std::wstring>{fromNativePath(second) + L"\n" +
                                                fromNativePath(first) + L"\n"});
  // Nothing offending: the interface is not called at all.
  ScriptedUI quiet({});
  EXPECT_EQ(LogChecker(logger, quiet).checkRunning(), 1);
  EXPECT_EQ(LogChecker(logger, quiet).checkUndeletable(), 1);
  EXPECT_TRUE(quiet.lists.empty());
}

TEST(InstallChecks, RunningFilterSkipsDirectoriesScriptsAndItself) {
  TempDir temp;
  std::string program = temp / "prog";
  runShell("cp /bin/sleep " + program);
  writeFile(temp / "script.sh", "#!/bin/sh\nsleep 60\n", 0755);
  std::vector<std::wstring> list = {fromNativePath(temp.path()), fromNativePath(program),
                                    fromNativePath(temp / "script.sh")};
  // With nothing started yet the list selects nothing. Later only prog is chosen: the process
  // interpreting script.sh has the shell as its executable, not the script, and a directory cannot
  // be executed.
  RunningFilter filter;
  EXPECT_TRUE(filter.select(list).empty());
  pid_t running = startSleeper(program);
  pid_t script = fork();
  if (script == 0) {
    // The child becomes leader of its own process group, numbered like its pid, so the negative
    // pid given to kill below reaches both the shell and the sleep it started.
    setpgid(0, 0);  // its sleep goes with it
    execl("/bin/sh", "sh", (temp / "script.sh").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // startSleeper cannot be used for the script, because the executable of that process never has
  // the script's inode; a fixed pause gives the shell time to start instead.
  usleep(100000);
  EXPECT_EQ(filter.select(list), std::vector<std::wstring>{fromNativePath(program)});
  stop(running);
  kill(-script, SIGKILL);
  waitpid(script, nullptr, 0);
}

TEST(TextInterface, RefusesInstallationDialogsAndNotifiesOnce) {
  uninstaller::TUI ui(0);
  EXPECT_THROW(ui.showWelcome(), AssertionFailedError);
  EXPECT_THROW(ui.overwritePolicy(), AssertionFailedError);
  EXPECT_THROW(ui.showSplash(), AssertionFailedError);
  EXPECT_EQ(ui.confirmDefault(), 1);
  EXPECT_EQ(ui.flag(), 0);
  ui.setFlag();
  EXPECT_EQ(ui.flag(), 1);
  selectLanguage(kLanguageEnglish);
  ::uninstaller::testing::StdoutCapture capture;
  // Built with 0, the interface prints the list under the severe error caption and answers give up
  // without asking a question.
  EXPECT_EQ(ui.notifyRunning(L"/a\n/b\n", L"P"), uninstaller::kNotifyGiveUp);
  EXPECT_EQ(capture.finish(),
            "Severe error: The following executables are still running:\n\n/a\n/b\n\n"
            "Please, exit the respective applications and try again.\n");
}

}  // namespace
}  // namespace uninstaller::util
