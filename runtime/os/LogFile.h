// A named log whose file name carries the local time of its creation
// ("<base>.YYYY-MM-DD.hh-mm-ss.mmm"). The file is opened when the first line
// is written; when it cannot be opened the log writes to standard output. A
// log can begin with the process's command line. The run-time compiler log,
// the out-of-memory log, the collector's logs and the heap dump use it.
//
// A log belongs to one thread at a time; it takes no lock.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "runtime/os/TimeFields.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::util {

using os::TimeFields;

struct LogFile {
  BStringBuffer fileName;
  BStringBuffer commandLineText;
  const char* commandLine;  // the captured command line, or null
  uint8_t opened;
  int32_t fd;  // 1 (standard output) when the file could not be opened
  uint8_t writeCommandLine;
  const memory::rtalloc::RuntimeAllocator* allocator;  // for every formatted line

  // Names the log after the local time now; captures the command line when
  // the header is wanted (it stays null when that fails).
  static void init(LogFile* log, const char* baseName, bool writeCommandLine,
                   const memory::rtalloc::RuntimeAllocator* allocator) noexcept;
  // init with the runtime allocator and the given header choice.
  static void init(LogFile* log, const char* baseName, bool writeCommandLine) noexcept;
  // init with the runtime allocator and the header.
  static void create(LogFile* log, const char* baseName) noexcept;

  // Opens the file through OSFile::openOutputFile (standard output when that
  // refuses or fails) and writes the header.
  static void open(LogFile* log) noexcept;
  static void open_gc_aware(LogFile* log) noexcept;

  // Opens when needed, then writes the formatted line with one write.
  static void printf(LogFile* log, const char* format, ...) noexcept
      __attribute__((format(printf, 2, 3)));
  static void format(LogFile* log, const char* format, ...) noexcept
      __attribute__((format(printf, 2, 3)));
  static void vprintf(LogFile* log, const char* format, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));
  // "[hh:mm:ss.mmm] " of the local time now, or of the given time.
  static void printTimestamp(LogFile* log) noexcept;
  static void printTimestamp(LogFile* log, const TimeFields& time) noexcept;
  // Opens when needed; the descriptor written to.
  static int32_t getFd(LogFile* log) noexcept;
  // Gives back the buffers (the descriptor stays open).
  static void free(LogFile* log) noexcept;

  // The file name for a base name and a creation time.
  static void formatName(BStringBuffer* out, const char* baseName, const TimeFields& time) noexcept;
};

}  // namespace qkrn::util
