// The collector's logs: a kernel log file named after its creation time and
// opened on first use, which puts a time-stamped "GC starts" header before
// the first line it receives during each collection ("\n", "[hh:mm:ss.mmm] ",
// "GC starts\n"); a failed header write suppresses the line. Also the block-
// dump log "block.dump.log", written only on demand (heap-check failures):
// texts, object headers, blocks and the block of an object.
#pragma once

#include <cstdint>

#include "runtime/os/TimeFields.h"

namespace qkrn::util {
struct LogFile;
}

namespace qkrn::memory::gc {

struct GCLog {
  util::LogFile* file;
  int32_t lastCollection;  // the collection whose header was written last

  // Makes the log object (nothing is opened); false when no memory.
  static bool create(GCLog* log, const char* baseName) noexcept;
  // The header if due, then the text; false when nothing could be written.
  static bool printf(GCLog* log, const char* format, ...) noexcept
      __attribute__((format(printf, 2, 3)));
  // The header if due, then the open descriptor; -1 when the header could
  // not be written or there is no log.
  static int32_t fileDescriptor(GCLog* log) noexcept;
  static int32_t fileDescriptor_gc_aware(GCLog* log) noexcept;
  // The driver, at the start of every collection: the local time of the
  // headers and the collection count.
  static void onCollectionStart() noexcept;

  static constinit inline int32_t collectionCount = 0;
  static constinit inline os::TimeFields stamp = {};
};

// "block.dump.log": created on first use.
struct BlockDumpLog {
  static void print(const char* text) noexcept;
  static void newline() noexcept;
  // The header dump line of the object at `header`.
  static void dumpObject(uint64_t header) noexcept;
  static void dumpBlock(uint64_t block) noexcept;
  // The dump of the block that holds the object at `header`, when it lies in
  // a block page; nothing otherwise.
  static void dumpBlockOfObject(uint64_t header) noexcept;
  // Whether the object at `header` lies in a SMALL, KEY or NORMAL block.
  static bool isInBlock(uint64_t header) noexcept;
  // The log itself (null when it cannot be made).
  static GCLog* log() noexcept;
};

}  // namespace qkrn::memory::gc
