/*
 * Writes the collector's log lines, each collection's first one preceded by a time-stamped header.
 * The collection start takes the local time and raises a shared count; each log remembers the
 * count of its last header, and both the formatted print and the descriptor fetch compare the two
 * before handing out the file. The block-dump functions share one such log, made under a lock on
 * first use, and do nothing when no descriptor can be had.
 */
#include "runtime/memory/gc/GCLog.h"

#include <cstdarg>
#include <new>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/LogFile.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSTime.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gc {

namespace {

using jalloc::HeapBlock;

// Writes the header when this collection has none yet; false when a write
// failed.
bool writeHeader(GCLog* log) noexcept {
  // A new log holds -1 and the count starts at 0, so a header is due even before the first
  // collection. After the third start a log that last wrote at 2 writes again and then holds 3.
  if (log->lastCollection >= GCLog::collectionCount) return true;
  // Recorded before the writes, so a header that fails is not tried again during the same
  // collection.
  log->lastCollection = GCLog::collectionCount;
  const int32_t fd = util::LogFile::getFd(log->file);
  const os::TimeFields& t = GCLog::stamp;
  return os::OSConsole::fprintf(fd, "\n") &&
         os::OSConsole::fprintf(fd, "[%02d:%02d:%02d.%03d] ", t.hour, t.minute, t.second,
                                t.millisecond) &&
         os::OSConsole::fprintf(fd, "GC starts\n");
}

constinit os::CriticalSection blockDumpLock{};
constinit GCLog blockDump{nullptr, -1};

}  // namespace

bool GCLog::create(GCLog* log, const char* baseName) noexcept {
  const rtalloc::RuntimeAllocator* plain = rtalloc::RuntimeAllocator::plainMallocTable();
  void* memory = plain->allocate(sizeof(util::LogFile));
  // Set ahead of the memory check, so a failed log is still fully initialized; its null file makes
  // later calls answer false or -1.
  log->lastCollection = -1;
  if (memory == nullptr) {
    log->file = nullptr;
    return false;
  }
  log->file = new (memory) util::LogFile();
  util::LogFile::init(log->file, baseName, false, plain);
  return true;
}

bool GCLog::printf(GCLog* log, const char* format, ...) noexcept {
  if (log->file == nullptr || !writeHeader(log)) return false;
  va_list args;
  va_start(args, format);
  const bool ok = os::OSConsole::vfprintf(util::LogFile::getFd(log->file), format, args);
  va_end(args);
  return ok;
}

int32_t GCLog::fileDescriptor(GCLog* log) noexcept {
  if (log->file == nullptr || !writeHeader(log)) return -1;
  return util::LogFile::getFd(log->file);
}

int32_t GCLog::fileDescriptor_gc_aware(GCLog* log) noexcept {
  return sections::runGCSafe([&] { return fileDescriptor(log); });
}

void GCLog::onCollectionStart() noexcept {
  // Taken once per collection: a header written late in the cycle still shows the time of the
  // start.
  os::OSTime::localTime(&stamp);
  ++collectionCount;
}

// ---- The block-dump log ----

GCLog* BlockDumpLog::log() noexcept {
  os::CriticalSectionGuard guard(blockDumpLock);
  // A failed creation leaves the file null, so the next call tries again.
  if (blockDump.file == nullptr && !GCLog::create(&blockDump, "block.dump.log")) return nullptr;
  return &blockDump;
}

void BlockDumpLog::print(const char* text) noexcept {
  GCLog* l = log();
  const int32_t fd = l == nullptr ? -1 : GCLog::fileDescriptor(l);
  // Passed through "%s", so a percent sign in the text is not read as a format.
  if (fd >= 0) os::OSConsole::fprintf(fd, "%s", text);
}

void BlockDumpLog::newline() noexcept {
  print("\n");
}

void BlockDumpLog::dumpObject(uint64_t header) noexcept {
  GCLog* l = log();
  const int32_t fd = l == nullptr ? -1 : GCLog::fileDescriptor(l);
  if (fd >= 0) jobject::HeapObj::dump(reinterpret_cast<jobject::HeapObj*>(header), fd);
}

void BlockDumpLog::dumpBlock(uint64_t block) noexcept {
  GCLog* l = log();
  const int32_t fd = l == nullptr ? -1 : GCLog::fileDescriptor(l);
  if (fd >= 0) HeapBlock::dump(reinterpret_cast<HeapBlock*>(block), fd);
}

bool BlockDumpLog::isInBlock(uint64_t header) noexcept {
  using rtalloc::PageTable;
  const uint64_t page = header & ~(HeapBlock::PAGE - 1);
  // 0 outside the region; 0x41 and 0x61 tag the header pages of LARGE
  // objects.
  const uint16_t low = PageTable::entryLow(PageTable::pageIndexOf(page));
  // Must come before the read of the block's kind: an address outside the region may have no
  // memory behind its page.
  if (low == 0 || low == 0x41 || low == 0x61) return false;
  const uint32_t kind = reinterpret_cast<const HeapBlock*>(page)->kind;
  return kind == HeapBlock::SMALL || kind == HeapBlock::KEY || kind == HeapBlock::NORMAL;
}

void BlockDumpLog::dumpBlockOfObject(uint64_t header) noexcept {
  if (isInBlock(header)) dumpBlock(header & ~(HeapBlock::PAGE - 1));
}

}  // namespace qkrn::memory::gc
