/*
 * Keeps a log whose name is fixed by init but whose file is opened only on first use. The printing
 * calls all lead to vprintf, which opens the log when needed, formats the line into a temporary
 * buffer and writes it out. init must come before any other call on a log, and free comes last.
 */
#include "runtime/os/LogFile.h"

#include "runtime/os/OSConsole.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSTime.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::util {

namespace {

using memory::rtalloc::RuntimeAllocator;

void writeText(LogFile* log, const char* text, uint64_t length) noexcept {
  os::OSFile::write(log->fd, text, static_cast<uint32_t>(length), nullptr);
}

}  // namespace

void LogFile::formatName(BStringBuffer* out, const char* baseName,
                         const TimeFields& time) noexcept {
  // With base "gc" and 5 March 2024, 07:08:09 and 4 ms, this gives "gc.2024-03-05.07-08-09.004".
  out->appendFormat("%s.%d-%02d-%02d.%02d-%02d-%02d.%03d", baseName, time.year, time.month,
                    time.day, time.hour, time.minute, time.second, time.millisecond);
}

void LogFile::init(LogFile* log, const char* baseName, bool writeCommandLine,
                   const RuntimeAllocator* allocator) noexcept {
  log->fileName.init();
  log->commandLineText.init();
  TimeFields now;
  os::OSTime::localTime(&now);
  formatName(&log->fileName, baseName, now);
  log->commandLine = nullptr;
  log->opened = 0;
  log->fd = 1;
  log->writeCommandLine = writeCommandLine ? 1 : 0;
  log->allocator = allocator;
  if (writeCommandLine && os::OSEnvironment::getCommandLine(&log->commandLineText)) {
    // Points into commandLineText, so it is valid only until that buffer is freed or changed.
    log->commandLine = log->commandLineText.chars();
  }
}

void LogFile::init(LogFile* log, const char* baseName, bool writeCommandLine) noexcept {
  init(log, baseName, writeCommandLine, RuntimeAllocator::checkedMallocTable());
}

void LogFile::create(LogFile* log, const char* baseName) noexcept {
  init(log, baseName, true);
}

void LogFile::open(LogFile* log) noexcept {
  int32_t fd = os::OSFile::openOutputFile(log->fileName.chars(), nullptr);
  log->fd = fd >= 0 ? fd : 1;
  // Set even when the file could not be opened, so later lines go to standard output without
  // another attempt. The header below is written directly, not through vprintf.
  log->opened = 1;
  if (log->writeCommandLine && log->commandLine != nullptr) {
    static constexpr char kHeader[] = "Command line:\n";
    writeText(log, kHeader, sizeof kHeader - 1);
    writeText(log, log->commandLine, log->commandLineText.getLen());
    writeText(log, "\n\n", 2);
  }
}

void LogFile::open_gc_aware(LogFile* log) noexcept {
  util::runGCSafe([&] { open(log); });
}

void LogFile::vprintf(LogFile* log, const char* format, va_list args) noexcept {
  if (!log->opened) open(log);
  // Formatting into a buffer first lets the whole line go out in one write.
  BStringBuffer line(log->allocator);
  line.appendFormatV(format, args);
  writeText(log, line.chars(), line.getLen());
  line.free();
}

void LogFile::printf(LogFile* log, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  vprintf(log, format, args);
  va_end(args);
}

void LogFile::format(LogFile* log, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  vprintf(log, format, args);
  va_end(args);
}

void LogFile::printTimestamp(LogFile* log) noexcept {
  TimeFields now;
  os::OSTime::localTime(&now);
  printTimestamp(log, now);
}

void LogFile::printTimestamp(LogFile* log, const TimeFields& time) noexcept {
  printf(log, "[%02d:%02d:%02d.%03d] ", time.hour, time.minute, time.second, time.millisecond);
}

int32_t LogFile::getFd(LogFile* log) noexcept {
  // A first call here also writes the header, so it precedes anything the caller writes to the
  // descriptor.
  if (!log->opened) open(log);
  return log->fd;
}

void LogFile::free(LogFile* log) noexcept {
  log->fileName.free();
  log->commandLineText.free();
  // Cleared because the text it pointed to has just been freed.
  log->commandLine = nullptr;
}

}  // namespace qkrn::util
