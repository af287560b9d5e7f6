// Whole-file and whole-path helpers built on the OS layer's files and
// canonicalizer alone, for the OS layer's own readers (/proc, /etc/os-release,
// the executable's path); runtime/filesys/FSUtils offers them to the layers
// above.
#pragma once

#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

struct OSFileText {
  // Clears out and reads the file's whole text into it, NUL-terminated; false
  // when the file cannot be opened or read.
  static bool readTextFile(const char* path, util::BStringBuffer& out) noexcept;
  // True with the canonical path in out only when the whole path exists;
  // otherwise false and out untouched.
  static bool canonicalize(const char* path, util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::os
