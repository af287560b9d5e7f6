// Events on real threads, and the system requirement checks against the
// machine's own answers.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/util/unix/Sync.h"
#include "uninstaller/util/unix/SystemRequirements.h"

namespace uninstaller::util {
namespace {

using namespace std::chrono_literals;

// Waits until `count` reaches `expected` or a generous time passes.
bool reaches(const std::atomic<int>& count, int expected) {
  // Polling once a millisecond bounds the wait at about two seconds, longer on a busy machine. A
  // count above `expected` passes too, so callers that need an exact count check it again.
  for (int i = 0; i < 2000 && count.load() < expected; ++i) std::this_thread::sleep_for(1ms);
  return count.load() >= expected;
}

TEST(Events, ManualResetReleasesEveryWaiterAndStaysSet) {
  Event event(1, 0);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      event.wait();
      ++released;
    });
  // The pause gives the four threads time to block in wait, so a zero count means the unset event
  // is holding them, not that they have yet to start.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(released.load(), 0);
  event.set();
  EXPECT_TRUE(reaches(released, 4));
  for (auto& waiter : waiters) waiter.join();
  event.wait();  // stays set
  EXPECT_EQ(event.isSet(), 1);
  event.reset();
  EXPECT_EQ(event.isSet(), 0);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
  Event event(0, 0);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      event.wait();
      ++released;
    });
  std::this_thread::sleep_for(20ms);
  event.set();
  EXPECT_TRUE(reaches(released, 1));
  // A wrongly released second waiter would need a moment to show up, so the count is checked again
  // after a pause.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(released.load(), 1);
  EXPECT_EQ(event.isSet(), 0);
  event.pulse();  // releases nobody: the signal is not left set
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(released.load(), 1);
  // Two sets in a row can merge into one if no waiter has taken the first, so only a count of 2 is
  // certain here. The loop below keeps setting until the third thread is out; otherwise join could
  // block for good.
  event.set();
  event.set();
  EXPECT_TRUE(reaches(released, 2));
  while (released.load() < 3) {
    event.set();
    std::this_thread::sleep_for(1ms);
  }
  for (auto& waiter : waiters) waiter.join();
}

TEST(Events, CreatedSignalledReturnsAtOnce) {
  Event autoReset(0, 1);
  autoReset.wait();
  EXPECT_EQ(autoReset.isSet(), 0);
  Event manual(1, 1);
  manual.wait();
  manual.wait();
  EXPECT_EQ(manual.isSet(), 1);
  mutex guard;
  { ScopedLock held(guard); }
  ScopedLock again(guard);  // released by the scope above
}

TEST(SystemRequirements, ParsesReleasesVersionsAndMachines) {
  const std::pair<const char*, int> machines[] = {
      {"x86_64", 2}, {"i386", 1}, {"i686", 1}, {"i786", 0}, {"armv7l", 0}, {"aarch64", 0}, {"", 0},
  };
  for (const auto& [machine, kind] : machines) EXPECT_EQ(machineKindOf(machine), kind) << machine;
  // Parts compare as numbers, not text: 2.6.9 is older than 2.6.16 although "9" sorts after "1". A
  // lone "2" is refused.
  const std::pair<const char*, int> kernels[] = {
      {"2.6.16-smp", 1}, {"2.6.16", 1},         {"2.6.9", 0}, {"2.6.15", 0}, {"2.4.37", 0},
      {"3.0", 1},        {"6.1.0-18-amd64", 1}, {"2", 0},     {"", 0},
  };
  for (const auto& [release, supported] : kernels)
    EXPECT_EQ(kernelReleaseIsSupported(release), supported) << release;
  // The limit lies at 2.4, and 2.17 counts as newer than that because 17 is greater than 4.
  const std::pair<const char*, int> libraries[] = {
      {"2.3.6", 0}, {"2.4", 1}, {"2.17", 1}, {"3.0", 1}, {"2", 0}, {"x", 0},
  };
  for (const auto& [version, supported] : libraries)
    EXPECT_EQ(glibcVersionIsSupported(version), supported) << version;
}

TEST(SystemRequirements, AgreeWithTheMachine) {
  std::string machine = ::uninstaller::testing::runShell("uname -m");
  // Searching backwards from position 0 is a prefix test, so text after the machine name does not
  // matter.
  int expected = machine.rfind("x86_64", 0) == 0 ? 2 : isI386Family(machine.c_str());
  EXPECT_EQ(machineKind(), expected);
  std::string libc = ::uninstaller::testing::runShell("getconf GNU_LIBC_VERSION");
  ASSERT_EQ(libc.rfind("glibc ", 0), 0u) << libc;
  // The six characters of "glibc " are cut off, so "glibc 2.17" is passed on as "2.17".
  EXPECT_EQ(glibcIsSupported(), glibcVersionIsSupported(libc.substr(6).c_str()));
  EXPECT_EQ(glibcIsSupported(), 1);
  EXPECT_EQ(kernelIsSupported(), 1);
  EXPECT_EQ(systemIsSupported(), 1);
}

}  // namespace
}  // namespace uninstaller::util
