// Runs in a process where the real-time library cannot be found: the clock
// layer binds nothing, nano time is wall-clock time, and events wait with
// deadlines on the wall clock.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/time.h>

#include <cstring>
#include <thread>

#include "runtime/os/Event.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/PosixClock.h"

namespace {

using qkrn::os::Event;
using qkrn::os::OSTime;
using qkrn::os::PosixClock;

// Reads the wall clock directly, not through OSTime, so the deadline and wait tests have an
// independent reference.
int64_t wallMicros() {
  timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1'000'000LL + now.tv_usec;
}

// Walks the objects loaded in this process and matches on the path, so a copy brought in by
// another dependency counts too.
bool realTimeLibraryLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/librt.so") != nullptr) {
          *static_cast<bool*>(data) = true;
        }
        // Zero continues the walk; a nonzero result would end it at the first object.
        return 0;
      },
      &found);
  return found;
}

TEST(EventWithoutRealTimeLibrary, NoMonotonicClockIsBound) {
  EXPECT_FALSE(PosixClock::isMonotonicAvailable());
  EXPECT_FALSE(realTimeLibraryLoaded());
}

TEST(EventWithoutRealTimeLibrary, NanoTimeIsWallClockMicrosTimesThousand) {
  for (int i = 0; i < 1000; ++i) {
    // Bracketing the reading by two others allows for time passing between calls, but a clock
    // stepped backwards can fail the test.
    int64_t before = OSTime::currentTimeMicros();
    int64_t nanos = OSTime::nanoTime();
    int64_t after = OSTime::currentTimeMicros();
    ASSERT_EQ(nanos % 1000, 0);
    ASSERT_LE(before * 1000, nanos);
    ASSERT_LE(nanos, after * 1000);
  }
}

TEST(EventWithoutRealTimeLibrary, DeadlinesComeFromTheWallClock) {
  int64_t before = wallMicros();
  timespec deadline;
  Event::deadline(&deadline);
  int64_t after = wallMicros();
  int64_t micros = deadline.tv_sec * 1'000'000LL + deadline.tv_nsec / 1000;
  // A deadline built from whole microseconds leaves no remainder, so the division above loses
  // nothing.
  EXPECT_EQ(deadline.tv_nsec % 1000, 0);
  EXPECT_LE(before, micros);
  EXPECT_LE(micros, after);
}

TEST(EventWithoutRealTimeLibrary, TimedWaitsTimeOutAndSetsStillWake) {
  Event event;
  Event::init(&event, false);
  for (int64_t timeout : {0, 5, 40}) {
    int64_t before = wallMicros();
    EXPECT_EQ(Event::timedWait(&event, timeout), Event::kTimedOut);
    // One millisecond of slack: a 40 ms wait must last at least 39'000 microseconds, while for 0
    // the bound is -1000.
    EXPECT_GE(wallMicros() - before, timeout * 1000 - 1000) << timeout;
  }
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Event::set(&event);
  });
  EXPECT_EQ(Event::timedWait(&event, 10'000), Event::kSignalled);
  // The join comes before destroy so that the setter has finished with the event.
  setter.join();
  Event::destroy(&event);
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kAbsent[] = {"libqvm-absent-realtime.so.1"};
  // Must precede the tests, which expect no clock to be bound.
  PosixClock::setLibraryNamesForTesting(kAbsent, 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
