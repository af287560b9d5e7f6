/*
 * Drives the period timer with a fake microsecond clock, so that totals, pure times and whole
 * reports can be compared exactly. Periods form a tree below a root, and a table holds the one
 * that is current: a period starts under its current parent and must be the current one to end.
 * Each test builds such a tree, moves the clock between calls and then checks the periods' fields
 * or the report text. The clock and the count of backward steps are static, so the fixture sets
 * both up before each test.
 */
#include "runtime/os/TimeRec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::util::BStringBuffer;
using qkrn::util::TimeRec;
using Period = TimeRec::Period;

// The injected clock: tests set the reading before each call.
int64_t fakeNow = 0;
int64_t fakeClock() noexcept {
  return fakeNow;
}

class TimeRecTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = TimeRec::setClock(&fakeClock);
    TimeRec::resetBackwardSteps();
  }
  // The clock outlives the test, so the one found in SetUp is put back.
  void TearDown() override { TimeRec::setClock(previous_); }

  // Reporting is not read-only: periods still active are ended by it, which changes their times
  // and flags. The text is copied out before free() gives up the buffer.
  std::string report(TimeRec* table) {
    BStringBuffer out;
    TimeRec::report(table, &out);
    std::string text = out.chars();
    out.free();
    return text;
  }

  // Pads the indented name to column 60, where the figures begin: "Phase A" at depth 1 takes 2 + 7
  // columns and gets 51 spaces. Name and indent together must not exceed 60, since the unsigned
  // subtraction would wrap to a huge length.
  static std::string line(int depth, const std::string& name, const std::string& field) {
    return std::string(2 * depth, ' ') + name + std::string(60 - name.size() - 2 * depth, ' ') +
           field + "\n";
  }

  static std::string header() {
    return "Name" + std::string(56, ' ') + "   Pure        % of total\n\n";
  }

 private:
  TimeRec::Clock previous_;
};

TEST_F(TimeRecTest, ReportListsPureTimesAndSharesByteForByte) {
  Period root, phaseA, group, mark, sweep;
  // The flag says whether the period is measured itself; the last argument is its parent, left out
  // for the root.
  TimeRec::initPeriod(&root, "Total work", true);
  TimeRec::initPeriod(&phaseA, "Phase A", true, &root);
  TimeRec::initPeriod(&group, "Collection", false, &root);
  TimeRec::initPeriod(&mark, "Mark", true, &group);
  TimeRec::initPeriod(&sweep, "Sweep", true, &group);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  EXPECT_EQ(table.reportFd, -1);

  fakeNow = 0;
  TimeRec::start(&table, &root);
  fakeNow = 100;
  TimeRec::start(&table, &phaseA);
  fakeNow = 1'234'667;
  TimeRec::end(&table, &phaseA);
  TimeRec::start(&table, &group);
  fakeNow = 1'300'000;
  TimeRec::start(&table, &mark);
  fakeNow = 1'500'000;
  // One call ends Mark and starts Sweep at the same reading: Mark gets 1,500,000 - 1,300,000 =
  // 200,000 and Sweep counts from 1,500,000.
  TimeRec::switchTo(&table, &mark, &sweep);
  fakeNow = 2'000'000;
  TimeRec::end(&table, &sweep);
  TimeRec::end(&table, &group);
  fakeNow = 2'469'134;
  TimeRec::end(&table, &root);

  EXPECT_EQ(phaseA.pure, 1'234'567);
  EXPECT_EQ(mark.pure, 200'000);
  EXPECT_EQ(sweep.pure, 500'000);
  // An unmeasured period keeps no time of its own. The 700,000 of its two children is taken off
  // the root instead, leaving 534,567 there.
  EXPECT_EQ(group.pure, 0);
  EXPECT_EQ(root.total, 2'469'134);
  EXPECT_EQ(root.pure, 2'469'134 - 1'234'567 - 700'000);
  EXPECT_EQ(table.current, nullptr);

  // The unmeasured group is not listed; its children stand at its depth.
  const std::string expected =
      header() + line(0, "Total work", "    0.534567   21%") +
      line(1, "Phase A", "    1.234567   50%") + line(1, "Mark", "    0.200000    8%") +
      line(1, "Sweep", "    0.500000   20%") + "\nTotal:     2.469134  100%\n\n";
  EXPECT_EQ(report(&table), expected);
}

TEST_F(TimeRecTest, RepeatedRunsAccumulate) {
  Period root, work;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec::initPeriod(&work, "work", true, &root);
  TimeRec table;
  TimeRec::initTable(&table, &root, 5);
  EXPECT_EQ(table.reportFd, 5);
  fakeNow = 0;
  TimeRec::start(&table, &root);
  // Each run adds 10 outside work and 1,000 inside it. With the 10 after the loop the root keeps 4
  // * 10 = 40 as pure time, while last holds just the latest run.
  for (int run = 0; run < 3; ++run) {
    fakeNow += 10;
    TimeRec::start(&table, &work);
    fakeNow += 1'000;
    TimeRec::end(&table, &work);
    EXPECT_EQ(work.last, 1'000);
  }
  fakeNow += 10;
  TimeRec::end(&table, &root);
  EXPECT_EQ(work.total, 3'000);
  EXPECT_EQ(work.pure, 3'000);
  EXPECT_EQ(root.pure, 40);
  EXPECT_EQ(root.total, 3'040);
}

TEST_F(TimeRecTest, ZeroRootTotalReportsTotalZero) {
  Period root;
  TimeRec::initPeriod(&root, "root", false);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  // With a total of zero there is nothing to take a share of, so header and period lines are left
  // out.
  EXPECT_EQ(report(&table), "Total: 0\n\n");
}

TEST_F(TimeRecTest, ActivePeriodsAreWarnedAboutAndEndedAtOneReading) {
  Period root, inner;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec::initPeriod(&inner, "inner", true, &root);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  fakeNow = 1'000;
  TimeRec::start(&table, &root);
  fakeNow = 1'000'000;
  TimeRec::start(&table, &inner);
  fakeNow = 3'000'000;
  // Ending both at 3,000,000 gives inner 2,000,000 and root 2,999,000 in total, of which 999,000
  // is pure. Shares are cut, not rounded: 66.6% prints as 66%.
  const std::string expected =
      "WARNING: there are some active periods at the end of measurements, the current one is "
      "inner\n\n" +
      header() + line(0, "root", "    0.999000   33%") + line(1, "inner", "    2.000000   66%") +
      "\nTotal:     2.999000  100%\n\n";
  EXPECT_EQ(report(&table), expected);
  EXPECT_FALSE(root.active);
  EXPECT_FALSE(inner.active);
}

TEST_F(TimeRecTest, BackwardClockCountsAndReadsAsZero) {
  Period root, step;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec::initPeriod(&step, "step", true, &root);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  fakeNow = 5'000'000;
  TimeRec::start(&table, &root);
  TimeRec::start(&table, &step);
  fakeNow = 4'000'000;  // the clock went back a second
  TimeRec::end(&table, &step);
  // The difference of -1,000,000 is stored as 0 and counted once. The root, read at 5,000,000 and
  // 6,000,000, is not affected and keeps its full second as pure time.
  EXPECT_EQ(step.last, 0);
  EXPECT_EQ(TimeRec::backwardSteps(), 1u);
  fakeNow = 6'000'000;
  TimeRec::end(&table, &root);
  EXPECT_EQ(root.total, 1'000'000);
  EXPECT_EQ(report(&table), header() + line(0, "root", "    1.000000  100%") +
                                line(1, "step", "    0.000000    0%") +
                                "\nTotal:     1.000000  100%\n\nCrazy time warnings: 1\n");
}

TEST_F(TimeRecTest, SumsSaturateAndSecondsAreCapped) {
  Period root;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  // The first run already fills the sums to INT64_MAX, so the second must leave them there instead
  // of wrapping to a negative value.
  for (int run = 0; run < 2; ++run) {
    fakeNow = 0;
    TimeRec::start(&table, &root);
    fakeNow = INT64_MAX;
    TimeRec::end(&table, &root);
  }
  EXPECT_EQ(root.total, INT64_MAX);
  EXPECT_EQ(root.pure, INT64_MAX);
  // INT64_MAX microseconds: 9,223,372,036,854 s capped to 2,147,483,647;
  // then milliseconds 775 and microseconds 807.
  EXPECT_EQ(report(&table), header() + line(0, "root", "2147483647.775807  100%") +
                                "\nTotal: 2147483647.775807  100%\n\n");
}

TEST_F(TimeRecTest, SharesAreIntegerPercentagesCappedAtHundred) {
  struct Case {
    int64_t part, total;
    int32_t share;
    uint32_t steps;
  };
  // A part above its total, as 11 of 10, is capped and counts as a backward step.
  // 92,233,720,368,547,758 is the largest part that can be multiplied by 100 within 64 bits; the
  // larger ones are expected rounded, so two thirds gives 67 there but 66 for 2 of 3.
  const Case cases[] = {
      {0, 10, 0, 0},
      {1, 3, 33, 0},
      {2, 3, 66, 0},
      {10, 10, 100, 0},
      {11, 10, 100, 1},
      {92'233'720'368'547'758, 92'233'720'368'547'758, 100, 0},
      {INT64_MAX / 2, INT64_MAX, 50, 0},
      {INT64_MAX - 1, INT64_MAX, 100, 0},  // 99.99... rounds to 100
      {INT64_MAX / 3 * 2, INT64_MAX, 67, 0},
  };
  for (const Case& c : cases) {
    // The count is static and would otherwise carry the step of the 11 of 10 case into the cases
    // after it.
    TimeRec::resetBackwardSteps();
    EXPECT_EQ(TimeRec::share(c.part, c.total), c.share) << c.part << "/" << c.total;
    EXPECT_EQ(TimeRec::backwardSteps(), c.steps) << c.part << "/" << c.total;
  }
}

TEST_F(TimeRecTest, SwitchingBetweenUnmeasuredPeriodsReadsNoClock) {
  Period root, first, second, leaf;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec::initPeriod(&first, "first", false, &root);
  TimeRec::initPeriod(&second, "second", false, &root);
  TimeRec::initPeriod(&leaf, "leaf", true, &first);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  fakeNow = 0;
  TimeRec::start(&table, &root);
  TimeRec::start(&table, &first);
  fakeNow = 10;
  TimeRec::start(&table, &leaf);
  fakeNow = 30;
  TimeRec::end(&table, &leaf);
  TimeRec::switchTo(&table, &first, &second);
  EXPECT_EQ(table.current, &second);
  // The leaf ran from 10 to 30 below an unmeasured parent, so its 20 went up to the nearest
  // measured ancestor. The root therefore ends with 50 - 20 = 30.
  EXPECT_EQ(root.childTime, 20);
  TimeRec::end(&table, &second);
  fakeNow = 50;
  TimeRec::end(&table, &root);
  EXPECT_EQ(root.pure, 30);
}

TEST_F(TimeRecTest, PrintReportWritesTheReportToItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Period root;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec table;
  TimeRec::initTable(&table, &root, fds[1]);
  fakeNow = 0;
  TimeRec::start(&table, &root);
  fakeNow = 2'000'000;
  TimeRec::end(&table, &root);
  TimeRec::printReport(&table);
  // The read loop stops at end of file, which a pipe reports once its write end is closed; with it
  // open the last read would block. The report is written before anyone reads, so it has to fit in
  // the pipe's buffer.
  close(fds[1]);
  std::string written;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, n);
  close(fds[0]);
  EXPECT_EQ(written, report(&table));
}

using TimeRecDeathTest = TimeRecTest;

// EXPECT_EXIT runs its statement in a child process, so the fatal calls leave the table here
// unchanged and the sequence can go on after each one.
TEST_F(TimeRecDeathTest, OutOfOrderStartAndEndAreFatal) {
  Period root, inner, other;
  TimeRec::initPeriod(&root, "root", true);
  TimeRec::initPeriod(&inner, "Inner", true, &root);
  TimeRec::initPeriod(&other, "Other", true, &root);
  TimeRec table;
  TimeRec::initTable(&table, &root);
  // The root has not been started, so Inner's parent is not the current period.
  EXPECT_EXIT(TimeRec::start(&table, &inner), testing::ExitedWithCode(9),
              "TimeRec: start\\(Inner\\) is called from incorrect place");
  TimeRec::start(&table, &root);
  TimeRec::start(&table, &inner);
  EXPECT_EXIT(TimeRec::start(&table, &inner), testing::ExitedWithCode(9),
              "TimeRec: start\\(Inner\\) is called from incorrect place");
  EXPECT_EXIT(TimeRec::end(&table, &other), testing::ExitedWithCode(9),
              "TimeRec: end\\(Other\\) is called from incorrect place");
  // The root is active, but Inner is current and would have to end first.
  EXPECT_EXIT(TimeRec::end(&table, &root), testing::ExitedWithCode(9),
              "TimeRec: end\\(root\\) is called from incorrect place");
  // The message names end(Other) because the switch checks the period it leaves before the one it
  // enters.
  EXPECT_EXIT(TimeRec::switchTo(&table, &other, &inner), testing::ExitedWithCode(9),
              "TimeRec: end\\(Other\\) is called from incorrect place");
}

}  // namespace
