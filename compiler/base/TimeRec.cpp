/*
 * Measures how long the phases of a request take and prints them as a table. `start` resets the
 * figures and puts Other at the bottom of the stack; `enter` and `leave` hand the running time
 * from one phase to the next through `sample`; `report` closes Other, derives the tick rate and
 * writes the table. The clock and the recorder each keep their state in a function-local static.
 * Times stay in raw ticks until `report` has compared them with the wall clock, so `ticksToMs`
 * works only after that.
 */
#include "compiler/base/TimeRec.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"

namespace qjit::u {

namespace {

constexpr const char* kModule = "src/u/TimeRec";
constexpr int64_t kMsPerDay = 86'400'000;

class SystemClock final : public ClockSource {
 public:
  int64_t ticks() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
  }
  int64_t wallMs() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
  }
};

struct ClockState {
  ClockSource* source = nullptr;
  bool initialised = false;
  bool phaseClockInitialised = false;
};

ClockState& clockState() {
  static ClockState s;
  return s;
}

ClockSource& source() {
  static SystemClock system;
  ClockSource* installed = clockState().source;
  return installed != nullptr ? *installed : system;
}

// Indexed by phase number, so the order must match the Phase values: 8 is the obj-file entry, 48
// is Other. The padding keeps the report's columns aligned.
constexpr const char* kPhaseNames[TimeRec::kPhaseCount] = {
    "INVALID STATE            ", "ReadProject              ", "CompileProject           ",
    "Parsing Stage            ", "CompilableModuleCheck    ", "qcMain_check_mains       ",
    "CHA                      ", "Codegen Stage            ", "Writing obj-file         ",
    "Linking                  ", "StartupOptimization      ", "EnvLoading               ",
    "EnvWriting               ", "EnvUpdating              ", "EnvSaving                ",
    "EnvComparison            ", "ModulesComparison        ", "GlobalContextComparison  ",
    "ModuleContextComparison  ", "EnvCollection            ", "ModuleCollection         ",
    "GlobalContextCollection  ", "ModuleContextCollection  ", "InitPrimTDs              ",
    "JBCFrontMakeObjects      ", "JBCFrontMakeObjects0     ", "JBCFrontMakeObjects3     ",
    "pcOfind                  ", "SymCacheDrop             ", "Completer                ",
    "Bytecode Parsing         ", "Optimizations            ", "Inline                   ",
    "Lowering                 ", "Serialization            ", "Deserialization          ",
    "GCM                      ", "DCE                      ", "CFG Layout               ",
    "Backend                  ", "huge baselined methods   ", "new-compiler other       ",
    "JITCompile               ", "JITMakeObjects           ", "JITMakeObjectsFind       ",
    "TDObjectsLoader          ", "JITMakeobj_onil          ", "JITMakeobj_onotnil       ",
    "Other                    ",
};

struct TimeRecState {
  uint8_t stack[TimeRec::kStackSize] = {};
  int32_t depth = -1;
  // Enters beyond the stack's capacity, answered by as many leaves.
  int32_t excess = 0;
  TimingPair statistics[TimeRec::kPhaseCount] = {};
  bool enabled = false;
  // Cleared on a stack mismatch. The report file is open only during the report, so this flag
  // carries the problem there.
  bool balanced = true;
  int32_t startOfDay = 0;
  int64_t ticks = 0;
  int64_t ticksPerMs = 0;
  std::optional<OutputFile> file;
  bool initialised = false;
};

TimeRecState& tr() {
  static TimeRecState s;
  return s;
}

// Every text of the module goes through here: formatted as C's printf does
// and written to the report file while one is open, else dropped.
[[gnu::format(printf, 1, 2)]] void write(const char* format, ...) {
  TimeRecState& s = tr();
  if (!s.file) return;
  va_list args;
  va_start(args, format);
  char buffer[256];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf answers the untruncated length, so a longer text is cut to the 255 characters the
  // buffer holds.
  int32_t length = n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1;
  s.file->write({reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(length)}, 0, length);
}

// Stops one phase and starts another at a single reading, adding t to the first and subtracting it
// from the second, so no start times need storing. Suppose A is entered at 100, B inside it at
// 130, B is left at 150 and A at 180: A gets pure -100 + 130 - 150 + 180 = 60 and dirty 180 - 100
// = 80, and B gets 20 for both.
int64_t sample(uint8_t stop, uint8_t start, int mode) {
  TimeRecState& s = tr();
  int64_t t = Clock::nowMs();
  s.statistics[stop].pure += t;
  s.statistics[start].pure -= t;
  // A phase directly inside itself leaves its dirty time alone, as the outer entry already covers
  // that span.
  if (stop != start) {
    if (mode == 0) {
      s.statistics[start].dirty -= t;
    } else {
      s.statistics[stop].dirty += t;
    }
  }
  return t;
}

int64_t ticksToMs(int64_t ticks) {
  TimeRecState& s = tr();
  Assert::check(s.ticksPerMs != 0, kModule, 358);
  int64_t ms = ticks / s.ticksPerMs;
  if (ms > INT32_MAX) {
    write("\nTimeRec Error - Crazy clock\n");
    return 0;
  }
  return ms;
}

// total must not be zero; `report` raises it to 1. A time of 1234 ms in a total of 5000 has the
// share 2468, printed as 24.68%.
void printTime(int64_t ms, int64_t total, bool seconds) {
  if (seconds) {
    write("%" PRId64, ms);
  } else {
    write("%5" PRId64 ".%03" PRId64, ms / 1000, ms % 1000);
  }
  // The share in hundredths of a percent; a wild time must not overflow.
  __int128 share = static_cast<__int128>(ms) * 10000 / total;
  int64_t q = share > INT64_MAX   ? INT64_MAX
              : share < INT64_MIN ? INT64_MIN
                                  : static_cast<int64_t>(share);
  write(" (%3" PRId64 ".%02" PRId64 "%%)", q / 100, q % 100);
}

}  // namespace

void Clock::init() {
  if (clockState().initialised) return;
  clockState().initialised = true;
  CompilerEnv::init();
}

void Clock::install(ClockSource* source) noexcept {
  clockState().source = source;
}

// Answers the raw ticks of the source, which are microseconds with the system clock, not
// milliseconds.
int64_t Clock::nowMs() {
  return source().ticks();
}

int32_t Clock::msOfDay() {
  int64_t ms = source().wallMs() % kMsPerDay;
  // The remainder keeps the sign, so a time before the epoch is moved into range: -1 becomes
  // 86,399,999.
  return static_cast<int32_t>(ms < 0 ? ms + kMsPerDay : ms);
}

uint32_t Clock::nowSecMs() {
  return static_cast<uint32_t>(source().wallMs() / 1000);
}

void PhaseClock::init() {
  if (clockState().phaseClockInitialised) return;
  clockState().phaseClockInitialised = true;
  Clock::init();
}

uint32_t PhaseClock::now() {
  return Clock::nowSecMs();
}

std::string_view TimeRec::phaseName(uint8_t phase) {
  if (phase >= kPhaseCount) Traps::indexOutOfBounds(phase, kPhaseCount);
  return kPhaseNames[phase];
}

void TimeRec::init() {
  TimeRecState& s = tr();
  if (s.initialised) return;
  s.initialised = true;
  Clock::init();
  NumUtil::init();
  fe::NameTable::init();
  CompilerEnv::init();
  s.ticksPerMs = 0;
  s.enabled = false;
  s.file.reset();
}

void TimeRec::start() {
  TimeRecState& s = tr();
  s.balanced = true;
  s.excess = 0;
  s.enabled = CompilerEnv::option("timing");
  if (s.enabled) {
    for (TimingPair& pair : s.statistics) pair = TimingPair{};
    s.depth = 0;
    s.stack[0] = kOther;
    // Phase 0 takes the other half of this sample and of the closing one in `report`; the table
    // leaves it out.
    sample(kInvalidState, kOther, 0);
  }
  s.startOfDay = Clock::msOfDay();
  // Holds minus the start reading, to which `report` adds the end reading. It is taken with timing
  // off too, since the tick rate is computed either way.
  s.ticks = 0 - Clock::nowMs();
}

void TimeRec::enter(uint8_t phase) {
  TimeRecState& s = tr();
  if (!s.enabled) return;
  if (phase >= kPhaseCount) Traps::indexOutOfBounds(phase, kPhaseCount);
  if (s.depth < 0) {
    write("\nTimeRec Error - Empty Stack\n");
    s.balanced = false;
    return;
  }
  if (s.depth == kStackSize - 1) {
    // No room: the phase is counted, not stored, so that its leave balances.
    ++s.excess;
    s.balanced = false;
    return;
  }
  uint8_t outer = s.stack[s.depth];
  s.stack[++s.depth] = phase;
  sample(outer, phase, 0);
}

void TimeRec::leave(uint8_t phase) {
  TimeRecState& s = tr();
  if (!s.enabled) return;
  if (phase >= kPhaseCount) Traps::indexOutOfBounds(phase, kPhaseCount);
  // Phases beyond the capacity are the innermost, so their leaves come first and just count down:
  // two extra enters take two such leaves.
  if (s.excess > 0) {
    --s.excess;
    return;
  }
  if (s.depth < 0) {
    write("\nTimeRec Error - Empty Stack\n");
    s.balanced = false;
    return;
  }
  if (s.stack[s.depth] != phase) {
    write("TimeRec Error - expecting %s, found %s\n", kPhaseNames[s.stack[s.depth]],
          kPhaseNames[phase]);
    // The stack is cut back to the named phase: with A, B and C open, leaving A drops C and B
    // without a closing sample. When the phase is not open at all, the stack ends up empty.
    s.balanced = false;
    while (s.depth >= 0 && s.stack[s.depth] != phase) --s.depth;
    if (s.depth < 0) return;
  }
  --s.depth;
  // The outermost phase's counterpart is phase 0.
  sample(phase, s.depth >= 0 ? s.stack[s.depth] : static_cast<uint8_t>(kInvalidState), 1);
}

void TimeRec::report() {
  TimeRecState& s = tr();
  int64_t total = Clock::msOfDay() - static_cast<int64_t>(s.startOfDay);
  // The run crossed midnight: from 86,399,000 to 1,000 is -86,398,000, and a day more gives 2,000
  // ms.
  if (total < 0) total += kMsPerDay;
  // Both the tick rate below and the shares in `printTime` divide by total.
  if (total == 0) total = 1;
  s.ticks += Clock::nowMs();
  s.ticksPerMs = s.ticks / total;
  if (!s.enabled) return;
  // Only Other may be left on the stack, so each phase entered must have been left by now.
  Assert::check(s.depth == 0, kModule, 835);
  sample(kOther, kInvalidState, 1);
  fe::Name fileName = CompilerEnv::equation("timingfile");
  if (!fileName.isNone()) s.file = OutputFiles::open(fileName);
  // The file is closed however the report ends.
  struct CloseFile {
    TimeRecState& s;
    ~CloseFile() {
      if (!s.file) return;
      // Moving from an optional leaves it engaged, so the reset is needed for later writes to find
      // no file.
      std::optional<OutputFile> file = std::move(s.file);
      s.file.reset();
      file->close();
    }
  } closeFile{s};
  bool seconds = CompilerEnv::option("timerecsecs");
  write("\n");
  write("----------------------------+ Time Consumed -----+--------------------+\n");
  write("Stage                       |  Pure Time Spent   |  Dirty Time Spent  |\n");
  write("                            |       (ms)         |        (ms)        |\n");
  write("----------------------------+--------------------+--------------------+\n");
  for (int32_t phase = 1; phase < kPhaseCount; ++phase) {
    write("%s   |", kPhaseNames[phase]);
    printTime(ticksToMs(s.statistics[phase].pure), total, seconds);
    write(" |");
    printTime(ticksToMs(s.statistics[phase].dirty), total, seconds);
    write(" |\n");
  }
  write("----------------------------+--------------------+--------------------+\n");
  write("\nSpent in GC: ");
  printTime(0, total, seconds);
  write("\n\nTotal: ");
  printTime(total, total, seconds);
  write("\n");
  if (!s.balanced) write("TimeRec stack balance is broken, so results may be incorrect\n");
}

bool TimeRec::enabled() noexcept {
  return tr().enabled;
}
bool TimeRec::balanced() noexcept {
  return tr().balanced;
}
int32_t TimeRec::depth() noexcept {
  return tr().depth;
}
int32_t TimeRec::excess() noexcept {
  return tr().excess;
}
TimingPair TimeRec::statistics(uint8_t phase) noexcept {
  return phase < kPhaseCount ? tr().statistics[phase] : TimingPair{};
}
int64_t TimeRec::ticksPerMs() noexcept {
  return tr().ticksPerMs;
}

}  // namespace qjit::u
