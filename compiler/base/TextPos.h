// Source positions: a line and the index of a file name. File names are
// interned for the process (copies from the process pool), so a file keeps
// its index across requests.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::u {

struct SourcePos {
  int32_t line = 0x7FFFFFFF;
  int32_t file = 0x7FFFFFFF;

  bool isNone() const noexcept { return line == 0x7FFFFFFF && file == 0x7FFFFFFF; }
  static bool equals(const SourcePos& a, const SourcePos& b) noexcept {
    return a.file == b.file && a.line == b.line;
  }
  // The file name of a position; none for the no-position value.
  static fe::Name fileEntry(const SourcePos& pos);
};

struct TextPos {
  static void init();
  static SourcePos make(const fe::Name& file, int32_t line);
  static SourcePos noPosition() noexcept { return SourcePos{}; }
  static int32_t fileCount();
  static int32_t fileListCapacity();
};

}  // namespace qjit::u
