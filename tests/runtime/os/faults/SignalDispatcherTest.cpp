// The signal dispatcher's states, its one-slot hand-off to a taking thread
// (no number lost or overwritten with several raisers), the refusals, the
// switch that turns Java signals off, and the default action (status 3).
#include "runtime/os/SignalDispatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::signals::SignalDispatcher;
using qkrn::signals::SignalSettings;
using qkrn::signals::SignalTermination;
using qkrn::signals::SignalThreads;

struct DispatcherScope {
  DispatcherScope() { EXPECT_TRUE(SignalDispatcher::init()); }
  ~DispatcherScope() {
    SignalSettings::javaSignals = true;
    SignalDispatcher::resetForTesting();
  }
};

TEST(SignalDispatcher, SupportedNumbersAndStates) {
  for (int32_t number = -1; number <= 23; ++number) {
    const bool known = number == 1 || number == 2 || number == 15 || number == 21;
    EXPECT_EQ(SignalDispatcher::isSupported(number), known) << number;
  }
  for (int32_t state = -1; state <= 3; ++state) {
    EXPECT_EQ(SignalDispatcher::isValidState(state), state >= 0 && state <= 2) << state;
  }
}

TEST(SignalDispatcher, SetStateAnswersThePreviousState) {
  DispatcherScope scope;
  EXPECT_EQ(SignalDispatcher::setState(2, SignalDispatcher::kJavaHandler), 0);
  EXPECT_EQ(SignalDispatcher::setState(2, SignalDispatcher::kJavaHandler), 2);
  EXPECT_EQ(SignalDispatcher::getState(2), 2);
  EXPECT_EQ(SignalDispatcher::setState(15, SignalDispatcher::kIgnore), 0);
  EXPECT_EQ(SignalDispatcher::getState(15), 1);
  EXPECT_EQ(SignalDispatcher::getState(1), 0);
  EXPECT_EQ(SignalDispatcher::setState(22, 1), -1);
  EXPECT_EQ(SignalDispatcher::getState(-1), -1);
  // An ignored signal returns at once; with Java signals off nothing is
  // handed over either (no thread takes it here: a hand-off would block).
  SignalDispatcher::raiseSignal(15);
  SignalSettings::javaSignals = false;
  SignalDispatcher::raiseSignal(2);
  SignalDispatcher::raiseSignal(1);
}

TEST(SignalDispatcher, EveryRaisedSignalReachesTheTakerOnce) {
  DispatcherScope scope;
  SignalDispatcher::setState(1, SignalDispatcher::kJavaHandler);
  SignalDispatcher::setState(2, SignalDispatcher::kJavaHandler);
  SignalDispatcher::setState(15, SignalDispatcher::kJavaHandler);
  constexpr int kRaisers = 3;
  constexpr int kEach = 200;
  const int32_t numbers[kRaisers] = {1, 2, 15};
  std::atomic<int> taken[16] = {};
  std::thread taker([&] {
    for (int i = 0; i < kRaisers * kEach; ++i) taken[SignalDispatcher::takeSignal()]++;
  });
  std::vector<std::thread> raisers;
  for (int r = 0; r < kRaisers; ++r) {
    raisers.emplace_back([&, r] {
      for (int i = 0; i < kEach; ++i) SignalDispatcher::raiseSignal(numbers[r]);
    });
  }
  for (auto& t : raisers) t.join();
  taker.join();
  EXPECT_EQ(taken[1].load(), kEach);
  EXPECT_EQ(taken[2].load(), kEach);
  EXPECT_EQ(taken[15].load(), kEach);
}

TEST(SignalDispatcher, TheDefaultActionEndsTheProcessWithStatusThree) {
  struct Case {
    const char* name;
    bool initialise;
    int32_t number;
  };
  const Case cases[] = {{"state 0", true, 15}, {"before init", false, 2}, {"unsupported", true, 5}};
  for (const Case& c : cases) {
    auto result = qvm::testing::runInChild([&] {
      if (c.initialise) SignalDispatcher::init();
      SignalDispatcher::raiseSignal(c.number);
      std::_Exit(0);
    });
    EXPECT_EQ(result.exitCode(), SignalDispatcher::kDefaultActionExitStatus) << c.name;
  }
}

}  // namespace

namespace {

// A signal ends the process through the termination start-up installs (here
// a stand-in that ends with 40 + the status it was given); with none
// installed, at once with the same status.
TEST(SignalDispatcher, TheDefaultActionEndsThroughTheInstalledTermination) {
  struct Case {
    const char* name;
    bool installed;
    int expected;
  };
  const Case cases[] = {{"installed", true, 43}, {"none installed", false, 3}};
  for (const Case& c : cases) {
    auto result = qvm::testing::runInChild([&] {
      SignalDispatcher::init();
      if (c.installed) SignalTermination::exit = [](int status) noexcept { ::_exit(40 + status); };
      SignalDispatcher::raiseSignal(15);
      std::_Exit(0);
    });
    EXPECT_EQ(result.exitCode(), c.expected) << c.name;
  }
}

// The signal-file watcher halts with status 1 while the terminator file
// exists, through the installed halt when there is one; without the file it
// does nothing.
TEST(SignalThreads, TheTerminatorFileHaltsThroughTheInstalledHalt) {
  char path[] = "/tmp/qvm-terminatorXXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string missing = std::string(path) + ".absent";
  struct Case {
    const char* name;
    const char* file;
    bool installed;
    int expected;
  };
  const Case cases[] = {{"installed", path, true, 41},
                        {"none installed", path, false, 1},
                        {"no file", missing.c_str(), true, 0}};
  for (const Case& c : cases) {
    auto result = qvm::testing::runInChild([&] {
      SignalSettings::terminatorFile = const_cast<char*>(c.file);
      if (c.installed) {
        SignalTermination::halt = [](qkrn::thread::ExecEnv*, int status) noexcept {
          ::_exit(40 + status);
        };
      }
      SignalThreads::watchOnce(nullptr);
      std::_Exit(0);
    });
    EXPECT_EQ(result.exitCode(), c.expected) << c.name;
  }
  ::unlink(path);
}

}  // namespace
