// The state of the one crash report a process may write, and its sections.
//
// This is the minimal report: the banner on standard error, which also
// serves as the report file ("<stderr>"); the steps after the banner write
// nothing yet. What is complete already: one reporting thread chosen by
// compare-and-swap (other failing threads sleep until the process ends),
// the skip line of a step abandoned by a nested fatal error, the saved fault
// context, and the out-of-memory line.
#pragma once

#include <signal.h>

#include <cstdarg>
#include <cstdint>

#include "runtime/errorhandling/report/FatalErrorKind.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::errorhandling::report {

struct CrashReport {
  static constexpr std::uint32_t kStepCount = 15;  // steps 0..14; 15 = finished

  static void ensureInitialized() noexcept;

  // Returns when the caller is (or has become) the reporting thread; any
  // other thread sleeps here until the reporting thread ends the process.
  static void becomeReportingThread() noexcept;
  static bool isReportingThread() noexcept;

  // Runs the report's steps for one fatal error (not out of memory).
  static void write(FatalErrorKind kind, const char* path, int line, const char* format,
                    va_list args) noexcept;

  // The banner; with reportFileName it is the console copy, which names the
  // report file.
  static void buildBanner(util::BStringBuffer* text, FatalErrorKind kind, const char* path,
                          int line, const char* format, va_list args,
                          const char* reportFileName) noexcept;

  // "Fatal error: out of memory" with location and message, on standard
  // error as one line. Built in a static buffer that cannot grow, so it
  // allocates nothing.
  static void outOfMemoryLine(const char* path, int line, const char* format,
                              va_list args) noexcept;

  // The name of a step as the skip line prints it.
  static const char* stepName(std::uint32_t step) noexcept;

  // The fault recorded by FatalErrors::saveSignalContext: the faulting
  // instruction's address, the signal and its information.
  static bool claimSignalRecord() noexcept;
  static std::uint64_t savedIp;
  static int savedSignal;
  static siginfo_t savedSigInfo;

  static const char* reportFileName() noexcept;
};

}  // namespace qkrn::errorhandling::report
