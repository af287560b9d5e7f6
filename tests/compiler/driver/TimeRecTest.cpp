// Phase timing under an injected clock: reports checked against times worked
// out by hand, the stack's failures and its capacity, and timing switched off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/TimeRec.h"
#include "compiler/u/OptionStore.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::RequestScope;

// A clock that the test moves: wall milliseconds and ticks set explicitly.
class FakeClock final : public ClockSource {
 public:
  // Installing in the constructor puts the fake clock in place before the body of the fixture's
  // constructor calls TimeRec::init(), since members are built first.
  FakeClock() { Clock::install(this); }
  ~FakeClock() { Clock::install(nullptr); }
  int64_t ticks() override { return ticks_; }
  int64_t wallMs() override { return wall_; }
  // Advances both clocks, ticks at 1,000 per millisecond.
  void advance(int64_t ms) {
    wall_ += ms;
    ticks_ += ms * 1000;
  }
  // Moving one clock without the other breaks the fixed 1,000 ticks per millisecond, which the
  // test of a crazy clock needs.
  void setTicks(int64_t t) { ticks_ = t; }
  void setWall(int64_t ms) { wall_ = ms; }

 private:
  int64_t ticks_ = 5'000'000;
  int64_t wall_ = 1'700'000'000'000;  // some day, 22:13:20.000
};

class Timing : public ::testing::Test {
 protected:
  Timing() {
    TimeRec::init();
    // mkdtemp() writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/qvm-timerec-XXXXXX";
    dir_ = mkdtemp(dir);
    file_ = dir_ + "/timing.txt";
  }
  ~Timing() override {
    // rmdir() removes only an empty directory, so the file goes first. Where no report was
    // written, remove() just fails, and that is ignored.
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
  }

  // Runs one request: the option lines, TimeRec.start, the body, the report.
  void request(const std::vector<std::string>& lines, const std::function<void()>& body) {
    // The option lines must be applied before start(), or timing would still be off. The report is
    // made while the scope is open, because the file's name is an equation in this request's
    // store.
    RequestScope scope;
    OptionStore& store = *qmConfig::newStore();
    for (const std::string& line : lines) store.applyLine(line);
    TimeRec::start();
    body();
    TimeRec::report();
  }

  // A file that does not exist gives an empty text; reportExists() tells it from an empty report.
  std::string report() const {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool reportExists() const { return access(file_.c_str(), F_OK) == 0; }
  std::string timingOn() const { return "#timingfile=" + file_; }

  FakeClock clock;
  std::string dir_;
  std::string file_;
};

const char* const kHeader =
    "\n"
    "----------------------------+ Time Consumed -----+--------------------+\n"
    "Stage                       |  Pure Time Spent   |  Dirty Time Spent  |\n"
    "                            |       (ms)         |        (ms)        |\n"
    "----------------------------+--------------------+--------------------+\n";

// The expected report: rows not given are zero.
std::string expected(const std::vector<std::pair<int, std::string>>& rows, const std::string& tail,
                     const std::string& zeroRow = "    0.000 (  0.00%) |    0.000 (  0.00%) |\n") {
  std::string text = kHeader;
  // The report has rows for phases 1 to 48; phase 0 has a name but no row.
  for (int phase = 1; phase < 49; ++phase) {
    // A name of 25 characters and three blanks fill the 28 columns of the header's first field.
    text += std::string(TimeRec::phaseName(static_cast<uint8_t>(phase))) + "   |";
    std::string row = zeroRow;
    for (const auto& [p, r] : rows) {
      if (p == phase) row = r;
    }
    text += row;
  }
  text += "----------------------------+--------------------+--------------------+\n";
  return text + tail;
}

// Pure time leaves out nested phases, dirty time includes them. Phase 42 runs alone for 100 + 300
// = 400 ms and holds 43 for 400 ms, so its dirty time is 800. Phase 48 is open for the whole
// request: 100 ms before 42 and 100 after it are its own 200, and its dirty time is the full 1000.
TEST_F(Timing, NestedPhasesAccumulatePureAndDirtyTimes) {
  request({":timing+", timingOn()}, [&] {
    clock.advance(100);
    TimeRec::enter(42);
    clock.advance(100);
    TimeRec::enter(43);
    clock.advance(150);
    TimeRec::enter(44);
    clock.advance(50);
    TimeRec::leave(44);
    clock.advance(200);
    TimeRec::leave(43);
    clock.advance(300);
    TimeRec::leave(42);
    clock.advance(100);
  });
  EXPECT_EQ(TimeRec::ticksPerMs(), 1000);
  EXPECT_EQ(report(), expected({{42, "    0.400 ( 40.00%) |    0.800 ( 80.00%) |\n"},
                                {43, "    0.350 ( 35.00%) |    0.400 ( 40.00%) |\n"},
                                {44, "    0.050 (  5.00%) |    0.050 (  5.00%) |\n"},
                                {48, "    0.200 ( 20.00%) |    1.000 (100.00%) |\n"}},
                               "\nSpent in GC:     0.000 (  0.00%)\n\n"
                               "Total:     1.000 (100.00%)\n"));
}

// The inner entry of a phase into itself changes no time: its dirty time is
// the outer entry's.
TEST_F(Timing, APhaseNestedInItselfCountsItsDirtyTimeOnce) {
  request({":timing+", timingOn()}, [&] {
    TimeRec::enter(42);
    TimeRec::enter(43);
    clock.advance(10);
    TimeRec::enter(43);
    clock.advance(20);
    TimeRec::leave(43);
    clock.advance(30);
    TimeRec::leave(43);
    TimeRec::leave(42);
    clock.advance(40);
  });
  // Statistics are kept in ticks: 10 + 20 + 30 ms make 60,000. Adding the inner entry's 20 ms to
  // the dirty time again would give 80,000.
  EXPECT_EQ(TimeRec::statistics(43).pure, 60'000);
  EXPECT_EQ(TimeRec::statistics(43).dirty, 60'000);
  EXPECT_EQ(TimeRec::statistics(42).dirty, 60'000);
  EXPECT_TRUE(TimeRec::balanced());
}

TEST_F(Timing, ARequestAcrossMidnightInRawMilliseconds) {
  clock.setWall(1'700'006'399'500);  // 23:59:59.500
  // The millisecond of the day falls from 86,399,500 to 500 during this request, so a plain
  // difference would be negative. The total of 1000 shows that the change of day is allowed for.
  request({":timing+", ":timerecsecs+", timingOn()}, [&] {
    TimeRec::enter(43);
    clock.advance(750);
    TimeRec::leave(43);
    clock.advance(250);
  });
  EXPECT_EQ(report(), expected({{43, "750 ( 75.00%) |750 ( 75.00%) |\n"},
                                {48, "250 ( 25.00%) |1000 (100.00%) |\n"}},
                               "\nSpent in GC: 0 (  0.00%)\n\nTotal: 1000 (100.00%)\n",
                               "0 (  0.00%) |0 (  0.00%) |\n"));
}

TEST_F(Timing, ACrazyClockShowsZero) {
  request({":timing+", timingOn()}, [&] {
    clock.setTicks(0);  // backwards
    TimeRec::enter(42);
    // Phase 42 seems to last 10^15 ticks. The ticks are then set to 1,000 past the start and the
    // wall clock to 1 ms past it, so calibration still gives 1,000 per millisecond and only the
    // phase's time is absurd.
    clock.setTicks(1'000'000'000'000'000);
    TimeRec::leave(42);
    clock.setTicks(5'000'000 + 1000);
    clock.advance(0);
    clock.setWall(1'700'000'000'001);
  });
  EXPECT_EQ(TimeRec::ticksPerMs(), 1000);
  std::string text = report();
  EXPECT_NE(text.find("\nTimeRec Error - Crazy clock\n    0.000"), std::string::npos) << text;
  // A clock that did not move cannot be calibrated.
  EXPECT_EQ(failureOf([&] {
              request({":timing+", timingOn()}, [] {});
            }),
            "assert at src/u/TimeRec:358");
}

TEST_F(Timing, StackFailuresClearTheBalance) {
  struct Case {
    const char* what;
    std::function<void()> body;
    // At depth 0 just the outermost phase, 48, is open; -1 means an empty stack, on which the
    // later enter(42) pushes nothing. The report asserts unless the depth is 0.
    int32_t depth;
    // Balance and depth are separate: a phase left open keeps the balance but fails the report,
    // while unwinding loses the balance and still reports.
    bool balanced;
    const char* failure;  // of the report
  };
  const Case cases[] = {
      {"leave the outermost, then leave again",
       [] {
         TimeRec::leave(48);
         TimeRec::leave(48);
         TimeRec::enter(42);
       },
       -1, false, "assert at src/u/TimeRec:835"},
      {"leave a phase that is not open", [] { TimeRec::leave(42); }, -1, false,
       "assert at src/u/TimeRec:835"},
      {"a phase left open", [] { TimeRec::enter(42); }, 1, true, "assert at src/u/TimeRec:835"},
      {"unwinding to the named phase",
       [] {
         TimeRec::enter(42);
         TimeRec::enter(43);
         TimeRec::enter(44);
         TimeRec::leave(42);
       },
       0, false, "no failure"},
  };
  for (const Case& c : cases) {
    std::string failure = failureOf([&] {
      request({":timing+", timingOn()}, [&] {
        c.body();
        // Without this step no time would pass, and the report could fail on calibration instead
        // of on the stack.
        clock.advance(1);
        EXPECT_EQ(TimeRec::depth(), c.depth) << c.what;
      });
    });
    // The third case expects true right after two that ended false, so a new request must start
    // balanced again.
    EXPECT_EQ(TimeRec::balanced(), c.balanced) << c.what;
    EXPECT_EQ(failure, c.failure) << c.what;
  }
}

TEST_F(Timing, EntersBeyondTheStackAreCountedAndBalanced) {
  request({":timing+", timingOn()}, [&] {
    for (int i = 0; i < 1030; ++i) TimeRec::enter(static_cast<uint8_t>(1 + i % 40));
    EXPECT_EQ(TimeRec::depth(), 1023);
    // With phase 48 at index 0 there is room for 1,023 more entries; the remaining 7 of the 1,030
    // are merely counted.
    EXPECT_EQ(TimeRec::excess(), 7);
    EXPECT_FALSE(TimeRec::balanced());
    // Leaving in reverse order first counts the 7 excess entries down and then pops the real ones,
    // so every leave meets its own phase.
    for (int i = 1029; i >= 0; --i) TimeRec::leave(static_cast<uint8_t>(1 + i % 40));
    EXPECT_EQ(TimeRec::depth(), 0);
    EXPECT_EQ(TimeRec::excess(), 0);
    clock.advance(1);
  });
  std::string text = report();
  // Overflow costs the balance for good within the request, but with the depth back at 0 the
  // report is written and carries this notice.
  EXPECT_NE(text.find("TimeRec stack balance is broken"), std::string::npos);
  EXPECT_EQ(text.find("Error"), std::string::npos);
}

TEST_F(Timing, WithoutAFileNothingIsWrittenAndOffChangesNothing) {
  request({":timing+"}, [&] {
    TimeRec::enter(42);
    TimeRec::enter(43);
    clock.advance(5);
    TimeRec::leave(42);  // 43 on top: unwound
  });
  EXPECT_FALSE(TimeRec::balanced());
  EXPECT_FALSE(reportExists());
  TimingPair before = TimeRec::statistics(42);
  // The 5 ms passed inside phase 43, but 42 was open around it, so its dirty time is 5,000 ticks.
  EXPECT_EQ(before.dirty, 5000);
  // Off: nothing is counted, nothing written, the balance stays.
  request({timingOn()}, [&] {
    EXPECT_FALSE(TimeRec::enabled());
    TimeRec::enter(42);
    clock.advance(7);
    TimeRec::leave(43);
    TimeRec::leave(42);
  });
  // The first request ended unbalanced, so the second has reset the balance although timing was
  // off, and its mismatched leave(43) did not clear it.
  EXPECT_TRUE(TimeRec::balanced());
  EXPECT_EQ(TimeRec::statistics(42).dirty, before.dirty);
  EXPECT_EQ(TimeRec::statistics(42).pure, before.pure);
  EXPECT_FALSE(reportExists());
  // An unopenable file: the open failure is recorded, the report dropped.
  request({":timing+", "#timingfile=" + dir_ + "/no/such/dir"}, [&] { clock.advance(1); });
  EXPECT_EQ(OutputFiles::lastError().str(), "Unable to open file \"" + dir_ + "/no/such/dir\"");
}

TEST(PhaseNames, AreTwentyFiveCharactersEach) {
  for (int phase = 0; phase < TimeRec::kPhaseCount; ++phase) {
    EXPECT_EQ(TimeRec::phaseName(static_cast<uint8_t>(phase)).size(), 25u) << phase;
  }
  EXPECT_EQ(TimeRec::phaseName(27), "pcOfind                  ");
  EXPECT_EQ(TimeRec::phaseName(48), "Other                    ");
  // 49 is the first number past the table. The test asks for some failure and does not fix which.
  EXPECT_NE(failureOf([] { TimeRec::phaseName(49); }), "no failure");
}

TEST(ClockWords, DayAndSecondsFollowTheWallClock) {
  FakeClock clock;
  // Three days and 1.234 s: the days drop out of msOfDay(), leaving 1234, and nowSecMs() drops the
  // fraction, giving 259,201.
  clock.setWall(86'400'000LL * 3 + 1234);
  EXPECT_EQ(Clock::msOfDay(), 1234);
  EXPECT_EQ(Clock::nowSecMs(), 86'400u * 3 + 1);
  EXPECT_EQ(PhaseClock::now(), 86'400u * 3 + 1);
  Clock::install(nullptr);
  // The system's clocks: against time(2) and a monotonic counter.
  uint32_t before = static_cast<uint32_t>(time(nullptr));
  uint32_t now = Clock::nowSecMs();
  EXPECT_GE(now, before);
  // The two extra seconds allow for the second changing, or a short delay, between the two
  // readings.
  EXPECT_LE(now, before + 2);
  int64_t a = Clock::nowMs();
  usleep(2000);
  EXPECT_GE(Clock::nowMs() - a, 2);
}

}  // namespace
}  // namespace qjit::u
