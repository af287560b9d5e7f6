// The out-of-memory log "vex.gc.oom.log": one entry per allocation that gave
// up, with a time stamp and the heap's usage. Written only when
// "vex.gc.verbose.out.of.memory" is on; the log is created at start-up.
#pragma once

#include <cstdint>

namespace qkrn::util {
struct LogFile;
}

namespace qkrn::memory {

struct OomLogSettings {
  // "vex.gc.verbose.out.of.memory".
  bool verbose = false;
  static constinit inline OomLogSettings* current = nullptr;
};

struct OomLog {
  // Start-up: creates the log when the option is on.
  static void open() noexcept;
  // "[hh:mm:ss.mmm] ", the message, "\n", then
  // "  used/busy: %zuK/%zuK\n"; nothing when the log is off.
  static void report(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  // The log, or null when it is off.
  static util::LogFile* log() noexcept;
};

}  // namespace qkrn::memory
