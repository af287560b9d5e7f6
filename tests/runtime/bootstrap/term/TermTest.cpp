// Termination in child processes: every way out runs the exit actions once,
// in order, and ends with its status; a crash inside an exit action, two
// terminating threads, the run's temporary directory, the placeholder
// entries.
#include "runtime/bootstrap/Term.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "runtime/errorhandling/Assert.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bootstrap::Term;
using qkrn::vmopts::VMOptions;
using qvm::testing::runInChild;

// Writes at once: termination ends the process without flushing stdio.
void say(const char* text) noexcept {
  std::string line = std::string(text) + "\n";
  if (write(STDOUT_FILENO, line.data(), line.size()) < 0) _exit(2);
}

void sayEveryExitAction() {
  auto& t = Term::services;
  t.saveStartupMap = []() noexcept { say("startup map"); };
  t.printVcfStatistics = []() noexcept { say("vcf statistics"); };
  t.writeComponentList = []() noexcept { say("component list"); };
  t.finishWorkingSetReport = []() noexcept { say("working set"); };
}

// The hooked exit actions; the built ones after them (the collector's
// reports, the libraries) run directly (launcher.qrun checks their output).
constexpr const char* kEveryExitAction =
    "startup map\nvcf statistics\ncomponent list\nworking set\n";

TEST(Termination, EveryWayOutRunsTheExitActionsOnceAndEndsWithItsStatus) {
  struct Row {
    const char* name;
    std::function<void()> end;
    int status;
  };
  const Row rows[] = {
      {"exit with the default status", [] { Term::exit(); }, 0},
      {"exit with a stored status",
       [] {
         Term::setExitStatus(1);
         Term::exit();
       },
       1},
      {"exitOnError", [] { Term::exitOnError(); }, 9},
      {"exitOnSignal", [] { Term::exitOnSignal(); }, 3},
      {"terminate", [] { Term::terminate(5); }, 5},
      {"a fatal error", [] { QKRN_RUNTIME_ERROR("%s", "broken"); }, 9},
  };
  for (const Row& row : rows) {
    auto result = runInChild([&] {
      sayEveryExitAction();
      row.end();
    });
    EXPECT_EQ(result.exitCode(), row.status) << row.name << result.err;
    EXPECT_EQ(result.out, kEveryExitAction) << row.name;
    EXPECT_EQ(result.err.find("Crash during termination"), std::string::npos) << row.name;
  }
}

// A fatal error inside an exit action comes back to the termination on the
// same thread: it says so and ends at once with 9, without running the exit
// actions again.
TEST(Termination, AFatalErrorInsideAnExitActionEndsAtOnce) {
  auto result = runInChild([] {
    sayEveryExitAction();
    Term::services.finishWorkingSetReport = []() noexcept {
      say("working set");
      QKRN_RUNTIME_ERROR("%s", "broken report");
    };
    Term::terminate(0);
  });
  EXPECT_EQ(result.exitCode(), 9) << result.err;
  EXPECT_EQ(result.out, "startup map\nvcf statistics\ncomponent list\nworking set\n");
  EXPECT_NE(result.err.find("broken report"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Fatal Error: Crash during termination.\n"), std::string::npos)
      << result.err;
}

// Two threads terminating together: one status wins, the exit actions run
// once, and the other thread never returns.
TEST(Termination, TwoTerminatingThreadsRunTheExitActionsOnce) {
  auto result = runInChild([] {
    static std::atomic<bool> inActions{false};
    Term::services.saveStartupMap = []() noexcept {
      say("exit actions");
      inActions = true;
      usleep(50000);  // the other thread arrives meanwhile
    };
    std::thread other([] {
      while (!inActions) sched_yield();
      Term::terminate(7);
      say("returned");
    });
    Term::terminate(6);
  });
  EXPECT_TRUE(result.exitCode() == 6 || result.exitCode() == 7) << result.exitCode();
  EXPECT_EQ(result.out, "exit actions\n");
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

bool removeTree(const char* path) noexcept {
  return nftw(path, removeEntry, 8, FTW_DEPTH | FTW_PHYS) == 0;
}

// The process ends by removing the run's temporary directory with what it
// holds; a link planted in its place is left alone with the warning, and a
// directory already gone is no error.
TEST(Termination, TheTemporaryDirectoryGoesWithTheProcess) {
  char templ[] = "/tmp/qvm-term-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string root = templ;
  const std::string victim = root + "/victim";
  ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
  struct Row {
    const char* what;
    void (*meanwhile)(const std::string& directory, const std::string& victim);
    bool kept;  // something is left at the directory's path
    bool warned;
  };
  const Row rows[] = {
      {"filled",
       [](const std::string& d, const std::string&) {
         if (mkdir((d + "/links").c_str(), 0700) != 0) _exit(2);
         if (FILE* f = std::fopen((d + "/links/file").c_str(), "w")) std::fclose(f);
       },
       false, false},
      {"replaced by a link",
       [](const std::string& d, const std::string& v) {
         if (rmdir(d.c_str()) != 0 || symlink(v.c_str(), d.c_str()) != 0) _exit(2);
       },
       true, true},
      {"already gone",
       [](const std::string& d, const std::string&) {
         if (rmdir(d.c_str()) != 0) _exit(2);
       },
       false, false},
  };
  for (const Row& row : rows) {
    std::string directory;
    auto result = runInChild([&] {
      VMOptions::setTempRootForTesting(root.c_str());
      if (!VMOptions::initTempDirectory(&VMOptions::properties())) _exit(2);
      const std::string made = VMOptions::tempDirectory();
      say(made.c_str());
      row.meanwhile(made, victim);
      Term::terminate(4);
    });
    EXPECT_EQ(result.exitCode(), 4) << row.what << ": the status stays " << result.err;
    directory = result.out.substr(0, result.out.find('\n'));
    ASSERT_FALSE(directory.empty()) << row.what;
    EXPECT_EQ(result.err,
              row.warned ? "Cannot remove the temporary directory " + directory + "\n\n" : "")
        << row.what;
    struct stat st {};
    EXPECT_EQ(lstat(directory.c_str(), &st) == 0, row.kept) << row.what;
    if (row.kept) unlink(directory.c_str());
    EXPECT_EQ(access(victim.c_str(), F_OK), 0) << row.what << ": the link's target stays";
  }
  removeTree(root.c_str());
}

TEST(Termination, EntriesThisBuildLacksArePlaceholders) {
  struct Row {
    void (*entry)();
    const char* out;
  };
  const Row rows[] = {
      {[] { Term::atExit1(); }, "atExit1\r\n"},
      {[] { Term::atExit80(); }, "atExit80\r\n"},
  };
  for (const Row& row : rows) {
    auto result = runInChild([&] {
      sayEveryExitAction();
      row.entry();
    });
    EXPECT_EQ(result.exitCode(), 42);
    EXPECT_EQ(result.out, row.out);
  }
}

}  // namespace
