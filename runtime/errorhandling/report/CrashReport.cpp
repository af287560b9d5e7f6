#include "runtime/errorhandling/report/CrashReport.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "runtime/errorhandling/report/FatalErrorHooks.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/StderrLine.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::errorhandling::report {

using memory::rtalloc::RuntimeAllocator;
using util::BStringBuffer;

namespace {

constexpr std::uint32_t kFinished = CrashReport::kStepCount;
constexpr std::uint32_t kOpenReportFile = 0;
constexpr std::uint32_t kPrintHeader = 1;

constinit std::atomic<bool> initialised{false};
constinit std::atomic<std::uint32_t> reportingThread{0};
constinit std::atomic<std::uint32_t> step{0};
constinit std::atomic<std::uint32_t> signalRecorder{0};

// The kernel thread id, asked of the system directly: the report runs below
// the OS layer and its thread records.
std::uint32_t currentTid() noexcept {
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

// The report's text buffer: the plain C heap, never the kernel's own
// allocator, which may be the failing part.
constinit BStringBuffer reportText{&RuntimeAllocator::plainInstance,
                                   BStringBuffer::ForStaticStorage{}};

// The out-of-memory line: bound to the prohibited allocator, so building it
// never allocates. One thread at a time may use it.
constinit BStringBuffer outOfMemoryText{&RuntimeAllocator::prohibitedInstance,
                                        BStringBuffer::ForStaticStorage{}};
constinit std::atomic<bool> outOfMemoryTextTaken{false};

constexpr const char* kStepNames[] = {
    "Opening error log file",
    "Printing header",
    "Printing system exception information",
    "Printing process/thread ID",
    "Printing registers",
    "Dumping stack",
    "???",
    "Printing version information",
    "Printing options",
    "Printing entry point",
    "Printing command line",
    "Printing OS version",
    "Printing components",
    "Printing VEX-compiled components",
    "Printing current Java stack trace",
    "Finishing error reporting",
};

[[noreturn]] void sleepForever() noexcept {
  for (;;) {
    timespec period{600, 0};  // 600,000 ms at a time
    ::nanosleep(&period, nullptr);
  }
}

// Writes all bytes to standard error, the report file of the minimal report.
void writeReport(const BStringBuffer& text) noexcept {
  const char* data = text.chars();
  auto remaining = static_cast<std::size_t>(text.getLen());
  while (remaining > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, remaining);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    remaining -= static_cast<std::size_t>(written);
  }
}

void appendContactLine(BStringBuffer* text) noexcept {
  const char* message = FatalErrorHooks::current().runtimeErrorMessage();
  if (message != nullptr) {
    text->append(message);
    text->append('\n');
  } else if (FatalErrorHooks::current().runtimeDirectoryGiven()) {
    text->append("Please, contact the vendor of the application.\n");
  } else {
    text->append("Please, report this error to the support service of the Java runtime.\n");
  }
}

void runStep(std::uint32_t number, FatalErrorKind kind, const char* path, int line,
             const char* format, va_list args) noexcept {
  switch (number) {
    case kOpenReportFile:
      // The minimal report has no file of its own: standard error serves.
      break;
    case kPrintHeader:
      reportText.reset();
      CrashReport::buildBanner(&reportText, kind, path, line, format, args,
                               CrashReport::reportFileName());
      util::writeStderrLine(reportText.chars(), static_cast<std::size_t>(reportText.getLen()));
      break;
    default:
      // The remaining sections arrive with the full report.
      break;
  }
}

}  // namespace

constinit std::uint64_t CrashReport::savedIp = 0;
constinit int CrashReport::savedSignal = 0;
constinit siginfo_t CrashReport::savedSigInfo{};

void CrashReport::ensureInitialized() noexcept {
  if (initialised.load()) return;
  // The buffers are bound to their allocators from the start; a claim that
  // was already made is never cleared.
  initialised.store(true);
}

bool CrashReport::isReportingThread() noexcept {
  return reportingThread.load() == currentTid();
}

void CrashReport::becomeReportingThread() noexcept {
  std::uint32_t self = currentTid();
  if (reportingThread.load() == self) return;
  ensureInitialized();
  std::uint32_t expected = 0;
  if (!reportingThread.compare_exchange_strong(expected, self)) sleepForever();
}

void CrashReport::write(FatalErrorKind kind, const char* path, int line, const char* format,
                        va_list args) noexcept {
  if (!isReportingThread()) {
    becomeReportingThread();
  } else {
    // A fatal error inside a step of this thread's own report: that step is
    // abandoned. The counter moves on before the skip line is written, so a
    // failure while writing it cannot repeat it.
    std::uint32_t current = step.load();
    if (current >= kFinished) return;
    step.store(current + 1);
    reportText.reset();
    reportText.appendFormat("\n%s is skipped due to fatal error: ", stepName(current));
    FatalErrors::appendErrorHeading(&reportText, kind, path, line, format, args);
    writeReport(reportText);
  }
  for (std::uint32_t current = step.load(); current < kFinished; current = step.load()) {
    runStep(current, kind, path, line, format, args);
    step.store(current + 1);
  }
}

void CrashReport::buildBanner(BStringBuffer* text, FatalErrorKind kind, const char* path, int line,
                              const char* format, va_list args,
                              const char* reportFileName) noexcept {
  text->append("\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: ");
  FatalErrors::appendErrorHeading(text, kind, path, line, format, args);
  appendContactLine(text);
  if (reportFileName != nullptr) {
    text->appendFormat("Extra information about error is saved in the \"%s\" file.\n",
                       reportFileName);
  }
}

void CrashReport::outOfMemoryLine(const char* path, int line, const char* format,
                                  va_list args) noexcept {
  if (outOfMemoryTextTaken.exchange(true)) sleepForever();
  outOfMemoryText.reset();
  outOfMemoryText.append("Fatal error: out of memory");
  if (path != nullptr) outOfMemoryText.appendFormat(" at %s:%d", path, line);
  outOfMemoryText.append('\n');
  if (format != nullptr) {
    va_list copy;
    va_copy(copy, args);
    outOfMemoryText.appendFormatV(format, copy);
    va_end(copy);
    outOfMemoryText.append('\n');
  }
  util::writeStderrLine(outOfMemoryText.chars(),
                        static_cast<std::size_t>(outOfMemoryText.getLen()));
}

const char* CrashReport::stepName(std::uint32_t number) noexcept {
  return number <= kFinished ? kStepNames[number] : "???";
}

bool CrashReport::claimSignalRecord() noexcept {
  std::uint32_t expected = 0;
  return signalRecorder.compare_exchange_strong(expected, currentTid());
}

const char* CrashReport::reportFileName() noexcept {
  return "<stderr>";
}

}  // namespace qkrn::errorhandling::report
