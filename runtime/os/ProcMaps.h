// A walk over "/proc/self/maps": each line becomes a mapping record with its
// range, permission and kind bits and, on request, its path. The crash
// report's memory map, the main thread's stack discovery and the working-set
// reader use it.
//
// A walk ends with the end record (start, end and flags all ones) or, when a
// line cannot be parsed or the addresses go backwards (the file changed while
// it was read), with the error record (start = the last end returned, end and
// flags all ones, path = the path buffer). Lines are read whole, however long
// their path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct ProcMaps {
  // Flag bits of a mapping record.
  static constexpr uint32_t PARSED = 0x0002;
  static constexpr uint32_t PRIVATE = 0x0020;      // not shared
  static constexpr uint32_t FILE_BACKED = 0x0040;  // inode not 0
  static constexpr uint32_t READABLE = 0x0400;
  static constexpr uint32_t WRITABLE = 0x0800;
  static constexpr uint32_t EXECUTABLE = 0x1000;
  static constexpr uint32_t ALL_ONES_FLAGS = 0xFFFFFFFF;
  static constexpr uint64_t ALL_ONES = ~uint64_t{0};

  struct Mapping {
    uint64_t start;
    uint64_t end;  // exclusive
    uint32_t flags;
    util::BStringBuffer* path;  // the iterator's path buffer, or null

    // Whether this record ends the walk, and whether it ends it by an error.
    bool endsWalk() const noexcept { return flags == ALL_ONES_FLAGS; }
    bool isEnd() const noexcept { return endsWalk() && start == ALL_ONES && end == ALL_ONES; }
    bool isError() const noexcept { return endsWalk() && !isEnd(); }
  };

  uint64_t lastEnd;  // end of the last mapping returned; all ones once the walk has ended
  FILE* file;
  uint8_t withPaths;  // every mapping with its path, not only anonymous private ones
  util::BStringBuffer* pathBuffer;

  // Opens "/proc/self/maps" unless it has proven unavailable (EACCES or
  // ENOENT once); a walk without a file yields the end record at once.
  static ProcMaps* open(ProcMaps* it, bool withPaths, util::BStringBuffer* pathBuffer) noexcept;
  // Walks another stream in the same format; the iterator closes it.
  static ProcMaps* openStream(ProcMaps* it, FILE* stream, bool withPaths,
                              util::BStringBuffer* pathBuffer) noexcept;
  static Mapping* next(Mapping* out, ProcMaps* it) noexcept;
  static void close(ProcMaps* it) noexcept;

  // Bits READABLE, WRITABLE, EXECUTABLE and PRIVATE of "rwxp" characters.
  static uint32_t parsePermissions(const char* permissions) noexcept;
  // Whether next would return the record.
  static bool accepts(const ProcMaps* it, const Mapping* mapping) noexcept;
  // Parses the start of one line (at least up to its path). With withPaths
  // the rest of the text, line feeds removed, goes to the path buffer, which
  // is cleared first whenever it is given. False for a malformed line.
  static bool parseLine(Mapping* out, const char* line, bool withPaths,
                        util::BStringBuffer* pathBuffer) noexcept;

  // Whether opening the file has failed for good in this process.
  static bool unavailable() noexcept;
};

static_assert(std::is_standard_layout_v<ProcMaps> && sizeof(ProcMaps) == 32);
static_assert(std::is_standard_layout_v<ProcMaps::Mapping> && sizeof(ProcMaps::Mapping) == 32);

}  // namespace qkrn::os
