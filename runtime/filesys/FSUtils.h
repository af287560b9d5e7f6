// The runtime's toolbox for real files and directories. This part holds
// reading a text file whole and forming the canonical path of an existing
// file; every failure is an answer (false), never an exception.
#pragma once

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::filesys {

class FSUtils {
 public:
  // True with the canonical path in out only when the whole path exists;
  // otherwise false and out untouched.
  static bool canonicalize(const char* path, util::BStringBuffer& out) noexcept;
  static bool canonicalize_gc_aware(const char* path, util::BStringBuffer& out) noexcept;
  // Clears out and reads the file's whole text into it, NUL-terminated; false
  // when the file cannot be opened or read.
  static bool readTextFile(const char* path, util::BStringBuffer& out) noexcept;
  static bool readTextFile_gc_aware(const char* path, util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::filesys
