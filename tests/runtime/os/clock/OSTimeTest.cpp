/*
 * Compares wall-clock, monotonic, local-time, CPU-time and load-average readings with values the
 * tests obtain themselves from system calls, procfs and getconf. Since time moves on between two
 * reads, a tested reading is typically placed between an independent one taken before and another
 * taken after, both cut to the coarser unit. The CPU-time tests first burn a known amount of
 * processor time, so that whole clock ticks have accumulated. Local-time tests set the
 * process-wide TZ through a scope object that puts the old value back.
 */
#include "runtime/os/OSTime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/PosixClock.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::LocalTimeFields;
using qkrn::os::OSTime;

// Sets the process's time zone for the life of the object.
class ZoneScope {
 public:
  // The old value is copied into a string, because setenv may invalidate the pointer getenv gave.
  // tzset makes the C library take up the changed variable.
  explicit ZoneScope(const char* zone) {
    const char* old = getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // An unset TZ means the system's default zone while an empty one means UTC, so a variable
      // that was absent is removed again.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadOld_;
  std::string old_;
};

// The independent wall clock, in microseconds since the epoch; the LL constant keeps the product
// in 64 bits.
int64_t gettimeofdayMicros() {
  timeval now;
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1'000'000LL + now.tv_usec;
}

// The output keeps its trailing newline, which std::stol ignores after the digits.
std::string commandOutput(const char* command) {
  FILE* pipe = popen(command, "r");
  std::string out;
  char buffer[128];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

TEST(OSTime, LastMillisecondOfTheYearInTwoZones) {
  struct Case {
    const char* zone;
    int64_t utcOffsetSeconds;  // east of Greenwich
  };
  // POSIX zone strings need no zone database: UTC and a zone 5:30 east.
  for (const Case& c : {Case{"UTC0", 0}, Case{"<+0530>-5:30", 19'800}}) {
    ZoneScope zone(c.zone);
    tm civil = {};
    civil.tm_year = 2023 - 1900;
    civil.tm_mon = 11;
    civil.tm_mday = 31;
    civil.tm_hour = 23;
    civil.tm_min = 59;
    civil.tm_sec = 59;
    // timegm reads the fields as UTC, so the offset is taken off to get the instant when the
    // zone's own clocks show them. For 19,800 seconds east, local 23:59:59 is 18:29:59 UTC.
    timeval reading = {timegm(&civil) - c.utcOffsetSeconds, 999'999};
    LocalTimeFields fields;
    OSTime::localTimeAt(reading, &fields);
    EXPECT_EQ(fields.year, 2023) << c.zone;
    EXPECT_EQ(fields.month, 12) << c.zone;
    EXPECT_EQ(fields.day, 31) << c.zone;
    EXPECT_EQ(fields.hour, 23) << c.zone;
    EXPECT_EQ(fields.minute, 59) << c.zone;
    EXPECT_EQ(fields.second, 59) << c.zone;
    EXPECT_EQ(fields.millisecond, 999) << c.zone;

    reading.tv_sec += 1;  // one second later it is New Year
    reading.tv_usec = 0;
    OSTime::localTimeAt(reading, &fields);
    EXPECT_EQ(fields.year, 2024) << c.zone;
    EXPECT_EQ(fields.month, 1) << c.zone;
    EXPECT_EQ(fields.day, 1) << c.zone;
    EXPECT_EQ(fields.hour, 0) << c.zone;
    EXPECT_EQ(fields.millisecond, 0) << c.zone;
  }
}

// The local time is bracketed by gettimeofday readings taken just before and
// after it, around second boundaries: a second and a millisecond taken from
// two separate clock reads would fall a whole second outside the bracket.
TEST(OSTime, LocalTimeIsOneReadingBracketedAcrossSecondBoundaries) {
  ZoneScope zone("UTC0");
  int boundaries = 0;
  while (boundaries < 2) {
    // Sleep to a few milliseconds before the next second, then read densely.
    int64_t now = gettimeofdayMicros();
    // With now at 5,200,000 the sleep ends near 5,997,000 and reading goes on until 6,003,000, 3
    // ms past the boundary. If now is already within the last 3 ms, wake is not later than now and
    // the sleep is skipped.
    int64_t wake = (now / 1'000'000 + 1) * 1'000'000 - 3'000;
    if (wake > now) std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
    // Computed from a fresh reading, since a sleep may overrun into the next second; the loop then
    // runs to the boundary after that one.
    int64_t stop = (gettimeofdayMicros() / 1'000'000 + 1) * 1'000'000 + 3'000;
    int64_t before;
    do {
      before = gettimeofdayMicros();
      LocalTimeFields fields;
      OSTime::localTime(&fields);
      int64_t after = gettimeofdayMicros();
      // The fields are turned back into epoch milliseconds with timegm, which fits because the
      // zone is UTC0.
      tm civil = {};
      civil.tm_year = fields.year - 1900;
      civil.tm_mon = fields.month - 1;
      civil.tm_mday = fields.day;
      civil.tm_hour = fields.hour;
      civil.tm_min = fields.minute;
      civil.tm_sec = fields.second;
      int64_t millis = timegm(&civil) * 1'000LL + fields.millisecond;
      ASSERT_LE(before / 1'000, millis);
      ASSERT_LE(millis, after / 1'000);
    } while (before < stop);
    ++boundaries;
  }
}

TEST(OSTime, WallClockReadingsAreBracketedByGettimeofday) {
  for (int i = 0; i < 1'000; ++i) {
    int64_t before = gettimeofdayMicros();
    int64_t micros = OSTime::currentTimeMicros();
    int64_t millis = OSTime::currentTimeMillis();
    int64_t after = gettimeofdayMicros();
    ASSERT_LE(before, micros);
    ASSERT_LE(micros, after);
    // Both sides are cut to whole milliseconds; comparing uncut microseconds would reject a
    // millisecond reading that dropped its fraction.
    ASSERT_LE(before / 1'000, millis);
    ASSERT_LE(millis, after / 1'000);
  }
}

TEST(OSTime, NanoTimeIsTheMonotonicClock) {
  ASSERT_TRUE(qkrn::os::PosixClock::isMonotonicAvailable());
  auto monotonic = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  };
  int64_t previous = 0;
  for (int i = 0; i < 1'000; ++i) {
    int64_t before = monotonic();
    int64_t nanos = OSTime::nanoTime();
    int64_t after = monotonic();
    ASSERT_LE(before, nanos);
    ASSERT_LE(nanos, after);
    // Equal neighbours are allowed, as two reads may fall on the same nanosecond value.
    ASSERT_LE(previous, nanos);
    previous = nanos;
  }
}

TEST(OSTime, TickLengthFollowsGetconfClockTicks) {
  long ticks = std::stol(commandOutput("getconf CLK_TCK"));
  ASSERT_GT(ticks, 0);
  // At 100 ticks a second one tick is 10,000,000 ns.
  int64_t tick = 1'000'000'000 / ticks;
  EXPECT_EQ(OSTime::tickNanos(), tick);
  // A stat text with 250 ticks of user and 30 of system time.
  std::string stat = "77 (worker) S";
  // The text before the loop ends with field 3, the state, so n is the field number: 14 holds user
  // time and 15 system time. The remaining fields are 1, so reading a neighbouring field would
  // give a visibly wrong sum.
  for (int n = 4; n <= 20; ++n) stat += " " + std::to_string(n == 14 ? 250 : n == 15 ? 30 : 1);
  EXPECT_EQ(OSTime::cpuTimeFromStat(stat.c_str(), false), 250 * tick);
  EXPECT_EQ(OSTime::cpuTimeFromStat(stat.c_str(), true), 280 * tick);
  if (ticks == 100) {
    EXPECT_EQ(OSTime::cpuTimeFromStat(stat.c_str(), false), 2'500'000'000);
  }
  // A text that ends before the time fields gives -1, not 0.
  EXPECT_EQ(OSTime::cpuTimeFromStat("77 (worker) S 1 2", false), -1);
}

TEST(OSTime, LoadAverageMatchesProcLoadavg) {
  double samples[3];
  ASSERT_EQ(OSTime::loadAverage(samples, 3), 3);
  std::ifstream file("/proc/loadavg");
  double expected[3];
  file >> expected[0] >> expected[1] >> expected[2];
  // The kernel may update the averages between the two reads, hence the wide tolerance.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(samples[i], expected[i], 1.0) << i;
  EXPECT_EQ(OSTime::loadAverage(samples, 1), 1);
}

// User time of a kernel thread in clock ticks, read independently.
int64_t userTicks(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself contain spaces or ')', so the split is at the last
  // ')'. Skipping ") " makes field 3 the first one read, and the loop stops with field 14, user
  // time, in the string.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int n = 3; n <= 14; ++n) rest >> field;
  return std::stoll(field);
}

// Spends the given CPU time (not wall time) in the calling thread.
void burnCpu(int milliseconds) {
  auto cpuNanos = [] {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  };
  int64_t until = cpuNanos() + milliseconds * 1'000'000LL;
  // volatile keeps the compiler from dropping the additions.
  volatile uint64_t sink = 0;
  // Reading a thread CPU clock is a system call: read it rarely, so that
  // the time is spent in user mode.
  while (cpuNanos() < until) {
    for (int i = 0; i < 200'000; ++i) sink = sink + 1;
  }
}

TEST(OSTime, UserTimeAloneComesFromTheStatisticsFile) {
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  // 60 ms spans several ticks at 100 Hz, so the user time read below is above zero.
  burnCpu(60);
  int64_t tick = OSTime::tickNanos();
  int64_t before = userTicks(tid);
  int64_t user = OSTime::currentThreadCpuTime(false);
  int64_t after = userTicks(tid);
  // The statistics file counts whole ticks, so a remainder would show that the value came from a
  // finer clock.
  EXPECT_EQ(user % tick, 0);
  EXPECT_LE(before * tick, user);
  EXPECT_LE(user, after * tick);
  EXPECT_GT(user, 0);
}

TEST(OSTime, TotalTimeComesFromTheThreadCpuClock) {
  timespec before, after;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  int64_t total = OSTime::currentThreadCpuTime(true);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  EXPECT_LE(before.tv_sec * 1'000'000'000LL + before.tv_nsec, total);
  EXPECT_LE(total, after.tv_sec * 1'000'000'000LL + after.tv_nsec);
}

TEST(OSTime, AnotherThreadsCpuTimeAndMinusOneOnceItHasEnded) {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> burned{false};
  std::atomic<bool> stop{false};
  // The worker burns its CPU time, reports it and then stays alive until told to stop, so that its
  // clock can be read while it runs.
  std::thread worker([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    burnCpu(50);
    burned = true;
    while (!stop.load()) std::this_thread::yield();
  });
  while (!burned.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pthread_t handle = worker.native_handle();
  clockid_t clock;
  ASSERT_EQ(pthread_getcpuclockid(handle, &clock), 0);
  int64_t total = OSTime::threadCpuTime(handle, tid.load(), true);
  timespec after;
  clock_gettime(clock, &after);
  // The bound lies well under the 50 ms burned, and far above what a thread that had only just
  // started would show.
  EXPECT_GT(total, 30'000'000);
  EXPECT_LE(total, after.tv_sec * 1'000'000'000LL + after.tv_nsec);
  int64_t user = OSTime::threadCpuTime(handle, tid.load(), false);
  EXPECT_EQ(user % OSTime::tickNanos(), 0);
  EXPECT_GT(user, 0);

  stop = true;
  // Wait until the kernel thread has gone, but keep the handle unjoined.
  std::string task = "/proc/self/task/" + std::to_string(tid.load());
  while (access(task.c_str(), F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(OSTime::threadCpuTime(handle, tid.load(), true), -1);
  EXPECT_EQ(OSTime::threadCpuTime(handle, tid.load(), false), -1);
  worker.join();
}

TEST(OSTime, GCAwareTwinsBehaveAsPlainInsideBalancedRegions) {
  // Counts region entries from here on: the six OSTime calls and PosixClock's init below make the
  // seven expected.
  GCSafeCounter counter;
  int64_t before = gettimeofdayMicros();
  int64_t micros = OSTime::currentTimeMicros_gc_aware();
  int64_t millis = OSTime::currentTimeMillis_gc_aware();
  int64_t nanos = OSTime::nanoTime_gc_aware();
  LocalTimeFields fields;
  OSTime::localTime_gc_aware(&fields);
  int64_t cpu = OSTime::currentThreadCpuTime_gc_aware(true);
  int64_t other = OSTime::threadCpuTime_gc_aware(pthread_self(),
                                                 static_cast<pid_t>(syscall(SYS_gettid)), false);
  qkrn::os::PosixClock::init_gc_aware();
  int64_t after = gettimeofdayMicros();
  EXPECT_LE(before, micros);
  EXPECT_LE(micros, after);
  EXPECT_LE(millis, after / 1000);
  EXPECT_GT(nanos, 0);
  EXPECT_GE(fields.year, 2024);
  EXPECT_GT(cpu, 0);
  // This is user time in whole ticks, so 0 is a valid answer; failure would be -1.
  EXPECT_GE(other, 0);
  EXPECT_EQ(counter.enters(), 7);
  EXPECT_TRUE(counter.balanced());
}

}  // namespace
