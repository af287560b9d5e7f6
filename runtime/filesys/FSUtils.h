// The runtime's toolbox for real files and directories: reading a file whole,
// making and removing directory trees, finding a file along a search path,
// making unique temporary names, trimming path buffers. Everything works on
// real paths through the OS layer; every failure is an answer (false, null,
// an empty buffer), never an exception.
//
// Operations come as a plain form and a GC-aware twin (_gc_aware) for callers
// in managed state.
#pragma once

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}
namespace qkrn::os {
struct OSErrorInfo;
}

namespace qkrn::filesys {

// A file's bytes on the runtime allocator's checked table; the holder frees
// them with release().
struct FileBytes {
  uint8_t* data = nullptr;
  int32_t length = 0;
  void release() noexcept;
};

class FSUtils {
 public:
  // True with the canonical path in out only when the whole path exists;
  // otherwise false and out untouched.
  static bool canonicalize(const char* path, util::BStringBuffer& out) noexcept;
  static bool canonicalize_gc_aware(const char* path, util::BStringBuffer& out) noexcept;
  // Deletes the directory's contents (symbolic links themselves, never their
  // targets) by the descriptor-relative walk of os::OSFileTree; the path
  // itself must not be a link. True when everything went.
  static bool clearDirectory(const char* path) noexcept;
  static bool clearDirectory_gc_aware(const char* path) noexcept;
  // Removes the directory and everything in it, by the same walk; a link
  // (or a file) at the path is removed as itself. True when the path is
  // absent afterwards.
  static bool removeDirectory(const char* path) noexcept;
  static bool removeDirectory_gc_aware(const char* path) noexcept;
  // Makes the directory and its missing ancestors. With mustCreate, true
  // only when this call made the last directory (an existing one answers
  // false, as java.io.File.mkdirs does).
  static bool createDirectories(const char* path, bool mustCreate) noexcept;
  static bool createDirectories_gc_aware(const char* path, bool mustCreate) noexcept;
  static bool createDirectoriesFor(const char* path) noexcept;
  // True when exactly count bytes were read.
  static bool readFully(int32_t fd, void* address, int32_t count, os::OSErrorInfo* info) noexcept;
  static bool readFully_gc_aware(int32_t fd, void* address, int32_t count,
                                 os::OSErrorInfo* info) noexcept;
  // Clears out and reads the file's whole text into it, NUL-terminated; false
  // when the file cannot be opened or read.
  static bool readTextFile(const char* path, util::BStringBuffer& out) noexcept;
  static bool readTextFile_gc_aware(const char* path, util::BStringBuffer& out) noexcept;
  // The whole file; false (nothing held) when it cannot be opened, is longer
  // than 2^31-1 bytes, or reads short.
  static bool readFileBytes_gc_aware(const char* path, FileBytes& out) noexcept;
  // The first element of the ':'-separated list under which name exists,
  // as element + '/' + name in out; false with out empty.
  static bool searchPath(const char* list, const char* name, util::BStringBuffer& out) noexcept;
  static bool searchPath_gc_aware(const char* list, const char* name,
                                  util::BStringBuffer& out) noexcept;
  // Creates dir/prefix[N]suffix (no number first, then 1, 2, ...): a
  // directory or an empty file; true with its path in out.
  static bool makeUniqueName_gc_aware(const char* dir, const char* prefix, const char* suffix,
                                      bool directory, util::BStringBuffer& out) noexcept;
  // A fresh directory /tmp/vex<pid>.tmp[N] that only this user may enter.
  static bool makeTempFileName_gc_aware(util::BStringBuffer& out) noexcept;
  // "/tmp/" + login name (or "unknown") + "-" + the executable's file name.
  static bool makeUserTempPath(util::BStringBuffer& out) noexcept;
  static bool makeUserTempPath_gc_aware(util::BStringBuffer& out) noexcept;

  // Buffer trimming.
  static void removeLastComponent(util::BStringBuffer& buffer) noexcept;
  static void stripDirectory(util::BStringBuffer& buffer) noexcept;
  static void removeExtension(util::BStringBuffer& buffer) noexcept;
  static void baseNameWithoutExtension(util::BStringBuffer& buffer) noexcept;

  // The java.io.FileSystem flags of an attribute set: 0 without EXISTS,
  // else 1 (5 for a directory), plus 2 when regular and 8 when hidden.
  static int32_t toJavaIoFlags(uint32_t attributes) noexcept;
  // The mode holds no bit besides read and close-on-exec.
  static bool isReadOnlyMode(uint32_t mode) noexcept { return (mode & 0x81u) == mode; }
};

}  // namespace qkrn::filesys
