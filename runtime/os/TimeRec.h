// Named, nested periods of work and a table of their times. A period's pure
// time is its own time without that of its measured sub-periods; the report
// lists every measured period with its pure time and its share of the root's
// total. An unmeasured period only groups its sub-periods: it does not read
// the clock, is not listed, and passes its sub-periods' time to its parent.
//
// All times are microseconds of the wall clock; sums saturate instead of
// wrapping. A clock that runs backwards never fails a measurement: each
// negative interval and each share above 100 percent counts one backward step,
// is taken as 0 (or 100), and the report's last line shows the count.
//
// Starting a period whose parent is not the current period, or ending one that
// is not current, is a fatal error.
#pragma once

#include <cstdint>

namespace qkrn::util {

class BStringBuffer;

struct TimeRec {
  struct Period {
    uint8_t initialised;
    const char* name;
    uint8_t active;
    int64_t pure;       // own time, without measured sub-periods
    int64_t childTime;  // time of sub-periods during the current run
    int64_t total;      // accumulated duration
    int64_t last;       // duration of the latest run
    int64_t start;      // clock reading at the latest start
    uint8_t measured;
    Period* nextSibling;
    Period* parent;
    Period* firstChild;
    Period* lastChild;
  };

  // The clock that periods read, in microseconds.
  using Clock = int64_t (*)() noexcept;

  Period* root;
  Period* current;  // null when no period is active
  int32_t reportFd;

  static void initPeriod(Period* period, const char* name, bool measured) noexcept;
  // Also appends the period as the last child of parent.
  static void initPeriod(Period* period, const char* name, bool measured, Period* parent) noexcept;
  static void initTable(TimeRec* table, Period* root) noexcept;
  static void initTable(TimeRec* table, Period* root, int32_t reportFd) noexcept;

  static void start(TimeRec* table, Period* period) noexcept;
  static void end(TimeRec* table, Period* period) noexcept;
  // Ends from and starts its sibling to without a gap: one clock reading.
  static void switchTo(TimeRec* table, Period* from, Period* to) noexcept;
  // Ends every active period with one clock reading.
  static void endAll(TimeRec* table) noexcept;
  // Appends the report table to the buffer; ends active periods first.
  static void report(TimeRec* table, BStringBuffer* out) noexcept;
  // Writes the report to the table's report descriptor.
  static void printReport(TimeRec* table) noexcept;

  // The process-wide backward-step counter ("crazy time warnings").
  static uint32_t backwardSteps() noexcept;
  static void countBackwardStep() noexcept;
  static void resetBackwardSteps() noexcept;

  // Share of part in total, in percent (integer, capped at 100).
  static int32_t share(int64_t part, int64_t total) noexcept;

  // Replaces the clock (tests inject one); answers the previous clock.
  static Clock setClock(Clock clock) noexcept;
};

}  // namespace qkrn::util
