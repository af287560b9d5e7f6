/*
 * Creates one log file at start-up and appends entries with the heap's current usage; until open
 * has succeeded, theLog is null and report writes nothing.
 */
#include "runtime/memory/OomLog.h"

#include <cstdarg>
#include <new>

#include "runtime/memory/MemoryManager.h"
#include "runtime/os/LogFile.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory {

namespace {
constinit util::LogFile* theLog = nullptr;
}

void OomLog::open() noexcept {
  // The first test makes a second call harmless: the existing log is kept.
  if (theLog != nullptr || OomLogSettings::current == nullptr || !OomLogSettings::current->verbose)
    return;
  const rtalloc::RuntimeAllocator* plain = rtalloc::RuntimeAllocator::plainMallocTable();
  void* memory = plain->allocate(sizeof(util::LogFile));
  if (memory == nullptr) return;
  auto* log = new (memory) util::LogFile();
  util::LogFile::init(log, "vex.gc.oom.log", false, plain);
  // Set last, so a failed allocation leaves the log off and the pointer never names a file before
  // its init.
  theLog = log;
}

util::LogFile* OomLog::log() noexcept {
  return theLog;
}

void OomLog::report(const char* format, ...) noexcept {
  if (theLog == nullptr) return;
  util::LogFile::printTimestamp(theLog);
  va_list args;
  va_start(args, format);
  util::LogFile::vprintf(theLog, format, args);
  va_end(args);
  util::LogFile::printf(theLog, "\n");
  // Both figures are rounded down to whole kilobytes, so 1,535 bytes print as 1K.
  util::LogFile::printf(theLog, "  used/busy: %zuK/%zuK\n",
                        static_cast<size_t>(MemoryManager::used() / 1024),
                        static_cast<size_t>(MemoryManager::busyBytes / 1024));
}

}  // namespace qkrn::memory
