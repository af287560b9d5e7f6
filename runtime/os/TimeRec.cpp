/*
 * Measures nested periods of work and formats their times as a table. Periods are linked into a
 * tree by initPeriod and hung under a table by initTable; start, end and switchTo then move the
 * table's current pointer down and up that tree. Ending a period adds its time to its parent's
 * childTime, so pure time is found without walking the tree. The report closes what is still open
 * and prints from the root. The clock and the backward-step counter are atomics shared by the
 * process, but table and period fields are plain, so threads must not use one table at the same
 * time.
 */
#include "runtime/os/TimeRec.h"

#include <atomic>
#include <cstring>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSTime.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/TimeUnits.h"

namespace qkrn::util {

namespace {

using errorhandling::report::FatalErrors;
using Period = TimeRec::Period;

// Must agree with the %-60s of the heading in report, or the columns no longer line up.
constexpr int kNameColumn = 60;
// Parts up to this size are multiplied by 100 in 64-bit integers.
constexpr int64_t kLargestExactPart = 92'233'720'368'547'758;

int64_t wallClockMicros() noexcept {
  return os::OSTime::currentTimeMicros();
}

constinit std::atomic<TimeRec::Clock> clock{&wallClockMicros};
constinit std::atomic<uint32_t> backwardStepCount{0};

int64_t now() noexcept {
  return clock.load(std::memory_order_relaxed)();
}

// A non-negative interval: a negative one counts a backward step and is 0.
int64_t nonNegative(int64_t interval) noexcept {
  // Callers go on with 0, so a clock set back between two readings costs the interval but never
  // makes a sum shrink.
  if (interval >= 0) return interval;
  TimeRec::countBackwardStep();
  return 0;
}

void enter(TimeRec* table, Period* period) noexcept {
  // A root has a null parent, so it can be entered only while no period is current. The active
  // test rejects entering a period a second time before it has ended.
  if (period->active || table->current != period->parent) {
    FatalErrors::runtimeError(QKRN_MODULE_PATH, __LINE__,
                              "TimeRec: start(%s) is called from incorrect place\n", period->name);
  }
  table->current = period;
  period->active = 1;
}

// Takes the measured duration from a clock reading.
void stopClock(Period* period, int64_t reading) noexcept {
  // Sets last as well as total, because exitAndAccount works from last; it therefore has to run
  // first for a measured period.
  period->last = nonNegative(reading - period->start);
  period->total = TimeUnits::saturatingAdd(period->total, period->last);
}

// Leaves the period and hands its time to its parent.
void exitAndAccount(TimeRec* table, Period* period) noexcept {
  if (!period->active || table->current != period) {
    FatalErrors::runtimeError(QKRN_MODULE_PATH, __LINE__,
                              "TimeRec: end(%s) is called from incorrect place\n", period->name);
  }
  table->current = period->parent;
  period->active = 0;
  int64_t contribution;
  if (period->measured) {
    // For a run of 100 with 30 spent in sub-periods, pure grows by 70 and the parent is handed the
    // full 100. An unmeasured period with the same sub-periods hands on just the 30.
    int64_t own = nonNegative(period->last - period->childTime);
    period->pure = TimeUnits::saturatingAdd(period->pure, own);
    contribution = period->last;
  } else {
    contribution = period->childTime;
  }
  if (period->parent != nullptr) {
    period->parent->childTime = TimeUnits::saturatingAdd(period->parent->childTime, contribution);
  }
}

void endAt(TimeRec* table, Period* period, int64_t reading) noexcept {
  if (period->measured) stopClock(period, reading);
  exitAndAccount(table, period);
}

void appendTimeField(BStringBuffer* out, int64_t pure, int64_t rootTotal) noexcept {
  int64_t seconds = TimeUnits::microsToSeconds(pure);
  // Capped before the cast so that the value fits the 32-bit %5d field.
  if (seconds > INT32_MAX) seconds = INT32_MAX;
  // A pure time of 12,345,006 microseconds prints as 12.345006: 12 seconds, then 345 milliseconds
  // and 6 microseconds, each padded to three digits.
  out->appendFormat("%5d.%03d%03d  %3d%%", static_cast<int32_t>(seconds),
                    static_cast<int32_t>(TimeUnits::microsToMillis(pure) % 1'000),
                    static_cast<int32_t>(pure % 1'000), TimeRec::share(pure, rootTotal));
}

// Prints in pre-order. An unmeasured period adds no line and no indentation, so its children
// appear at the depth it would have had.
void appendLines(BStringBuffer* out, const Period* period, int depth, int64_t rootTotal) noexcept {
  int childDepth = depth;
  if (period->measured) {
    for (int i = 0; i < 2 * depth; ++i) out->append(' ');
    out->append(period->name);
    // At depth 2 a ten-character name gets 60 - 10 - 4 = 46 blanks. A name too long for the column
    // makes this negative, and the loop then adds none.
    int padding = kNameColumn - static_cast<int>(std::strlen(period->name)) - 2 * depth;
    for (int i = 0; i < padding; ++i) out->append(' ');
    appendTimeField(out, period->pure, rootTotal);
    out->append('\n');
    childDepth = depth + 1;
  }
  for (const Period* child = period->firstChild; child != nullptr; child = child->nextSibling) {
    appendLines(out, child, childDepth, rootTotal);
  }
}

}  // namespace

void TimeRec::initPeriod(Period* period, const char* name, bool measured) noexcept {
  *period = Period{};
  period->initialised = 1;
  period->name = name;
  period->measured = measured ? 1 : 0;
}

// The parent must be initialised before its children, because initialising a period wipes its
// child links.
void TimeRec::initPeriod(Period* period, const char* name, bool measured, Period* parent) noexcept {
  initPeriod(period, name, measured);
  period->parent = parent;
  if (parent->lastChild != nullptr) {
    parent->lastChild->nextSibling = period;
  } else {
    parent->firstChild = period;
  }
  parent->lastChild = period;
}

void TimeRec::initTable(TimeRec* table, Period* root) noexcept {
  initTable(table, root, -1);
}

void TimeRec::initTable(TimeRec* table, Period* root, int32_t reportFd) noexcept {
  table->root = root;
  table->current = nullptr;
  table->reportFd = reportFd;
}

void TimeRec::start(TimeRec* table, Period* period) noexcept {
  // The clock is read before the bookkeeping, so the cost of enter falls inside the period.
  if (period->measured) period->start = now();
  enter(table, period);
  // Reset for each run, since exitAndAccount subtracts childTime from the latest run alone and not
  // from the total.
  period->childTime = 0;
}

void TimeRec::end(TimeRec* table, Period* period) noexcept {
  if (period->measured) stopClock(period, now());
  exitAndAccount(table, period);
}

void TimeRec::switchTo(TimeRec* table, Period* from, Period* to) noexcept {
  // With neither side measured no time is needed, so the clock is not read at all.
  if (!from->measured && !to->measured) {
    exitAndAccount(table, from);
    enter(table, to);
    to->childTime = 0;
    return;
  }
  int64_t reading = now();
  // Ending comes first because it makes the shared parent current, which enter demands for the
  // next period. If the reading is 500, one period ends at 500 and the other starts at 500.
  endAt(table, from, reading);
  enter(table, to);
  to->childTime = 0;
  if (to->measured) to->start = reading;
}

void TimeRec::endAll(TimeRec* table) noexcept {
  // Each endAt moves current to the parent, so the loop climbs from the innermost period to the
  // root, and every child's time is in childTime before its parent is closed.
  int64_t reading = now();
  while (table->current != nullptr) endAt(table, table->current, reading);
}

void TimeRec::report(TimeRec* table, BStringBuffer* out) noexcept {
  if (table->current != nullptr) {
    out->appendFormat(
        "WARNING: there are some active periods at the end of measurements, the current one is "
        "%s\n\n",
        table->current->name);
    endAll(table);
  }
  // Read after endAll, which may still add the root's last run. An unmeasured root keeps a total
  // of 0 and gets the short form without a table.
  int64_t rootTotal = table->root->total;
  if (rootTotal == 0) {
    out->append("Total: 0");
  } else {
    out->appendFormat("%-60s   %-9s   %s\n\n", "Name", "Pure", "% of total");
    appendLines(out, table->root, 0, rootTotal);
    out->append("\nTotal: ");
    appendTimeField(out, rootTotal, rootTotal);
  }
  out->append("\n\n");
  // Read after the table is written, because share can count further steps while the lines are
  // being formatted.
  uint32_t steps = backwardSteps();
  if (steps != 0) out->appendFormat("Crazy time warnings: %d\n", static_cast<int32_t>(steps));
}

void TimeRec::printReport(TimeRec* table) noexcept {
  BStringBuffer text;
  report(table, &text);
  // The text goes in as an argument, not as the format, so its percent signs are printed as they
  // are.
  os::OSConsole::fprintf(table->reportFd, "%s", text.chars());
  os::OSFile::sync(table->reportFd, true, nullptr);
  text.free();
}

uint32_t TimeRec::backwardSteps() noexcept {
  return backwardStepCount.load(std::memory_order_relaxed);
}

void TimeRec::countBackwardStep() noexcept {
  backwardStepCount.fetch_add(1, std::memory_order_relaxed);
}

void TimeRec::resetBackwardSteps() noexcept {
  backwardStepCount.store(0, std::memory_order_relaxed);
}

int32_t TimeRec::share(int64_t part, int64_t total) noexcept {
  // Tested before the zero check, so share(5, 0) is 100 and counts a step, while share(0, 0) is 0.
  if (part > total) {
    countBackwardStep();
    return 100;
  }
  if (total <= 0) return 0;
  // The largest exact part times 100 is 9,223,372,036,854,775,800, just within 64 bits. This path
  // truncates, so 2 of 3 gives 66; the floating-point path below rounds to nearest instead.
  if (part <= kLargestExactPart) return static_cast<int32_t>(part * 100 / total);
  double percent = static_cast<double>(part) * 100.0 / static_cast<double>(total) + 0.5;
  return percent >= 100.0 ? 100 : static_cast<int32_t>(percent);
}

// Answers the old clock so that a caller can put it back. The replacement must not be null, as now
// calls it unchecked.
TimeRec::Clock TimeRec::setClock(Clock replacement) noexcept {
  return clock.exchange(replacement, std::memory_order_relaxed);
}

}  // namespace qkrn::util
