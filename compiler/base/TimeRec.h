// Phase timing of the compiler and the clock behind it.
//
// Code brackets a phase with `TimeRec::enter` and `TimeRec::leave` (or a
// `TimeRec::Scope`); phases nest on a stack of 1,024 entries, and each phase
// accumulates a pure time (while innermost) and a dirty time (entry to exit).
// Timing is on only when the request's option "timing" is set; the report
// goes to the file named by the equation "timingfile". The clock is a
// `ClockSource` that tests may replace.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "compiler/base/OutputFiles.h"

namespace qjit::u {

class ClockSource {
 public:
  // A counter that advances at least once per millisecond.
  virtual int64_t ticks() = 0;
  // The wall clock in milliseconds since the epoch.
  virtual int64_t wallMs() = 0;

 protected:
  ~ClockSource() = default;
};

struct Clock {
  static void init();
  // Replaces the clock (none: the system's clocks).
  static void install(ClockSource* source) noexcept;
  static int64_t nowMs();
  // Wall-clock milliseconds of the day, 0 to 86,399,999.
  static int32_t msOfDay();
  // Wall-clock whole seconds since the epoch.
  static uint32_t nowSecMs();
};

// A whole-second wall clock.
struct PhaseClock {
  static void init();
  static uint32_t now();
};

struct TimingPair {
  int64_t pure = 0;
  int64_t dirty = 0;
};

struct TimeRec {
  static constexpr int32_t kPhaseCount = 49;
  static constexpr int32_t kStackSize = 1024;
  enum Phase : uint8_t {
    kInvalidState = 0,
    kWritingObjFile = 8,
    kJbcFrontMakeObjects3 = 26,
    kPcOfind = 27,
    kJitCompile = 42,
    kJitMakeObjects = 43,
    kJitMakeObjectsFind = 44,
    kTdObjectsLoader = 45,
    kJitMakeobjOnil = 46,
    kJitMakeobjOnotnil = 47,
    kOther = 48,
  };

  static void init();
  static void start();
  static void enter(uint8_t phase);
  static void leave(uint8_t phase);
  static void report();
  // The two operations that take no action (called per compiled method).
  static void methodStart() noexcept {}
  static void methodEnd() noexcept {}

  // The 25-character name of a phase as the report prints it.
  static std::string_view phaseName(uint8_t phase);

  // Enters a phase and leaves it when the scope ends, failures included.
  class Scope {
   public:
    explicit Scope(uint8_t phase) : phase_(phase) { enter(phase); }
    ~Scope() { leave(phase_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    uint8_t phase_;
  };

  // Read-only views for tests and the driver.
  static bool enabled() noexcept;
  static bool balanced() noexcept;
  static int32_t depth() noexcept;
  static int32_t excess() noexcept;
  static TimingPair statistics(uint8_t phase) noexcept;
  static int64_t ticksPerMs() noexcept;
};

}  // namespace qjit::u
