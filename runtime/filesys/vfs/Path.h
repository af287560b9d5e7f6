// Paths of the file-system layer: a Path is a NUL-terminated 8-bit string in
// the platform encoding, '/'-separated, owned by whoever built it. The
// splitter (PathComponents) cuts a mutable string into components in place,
// writing a NUL over each separator and restoring it as it moves on; the
// walker (PathWalker) yields the components of the canonical form of the part
// that exists on disk and then, in place, the components of the rest.
#pragma once

#include <cstdint>

#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSErrorInfo.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::filesys::vfs {

struct Path {
  static bool isEmpty(const char* p) noexcept { return p == nullptr || p[0] == '\0'; }
  static bool isAbsolute(const char* p) noexcept { return p != nullptr && p[0] == '/'; }
  static bool isDot(const char* p) noexcept { return p[0] == '.' && p[1] == '\0'; }
  static bool isDotDot(const char* p) noexcept {
    return p[0] == '.' && p[1] == '.' && p[2] == '\0';
  }
  static bool equals(const char* a, const char* b) noexcept;
  // The 31-multiplier hash of the bytes, each taken unsigned, from 0.
  static int32_t hash(const char* p) noexcept;
  // Index of the last '/', or -1.
  static int32_t lastSeparator(const char* p) noexcept;
  // A copy on the runtime allocator's checked table, or null.
  static char* copy(const char* p) noexcept;
  static void freeCopy(char* p) noexcept;
};

struct PathComponents {
  char* current;  // the unread rest, or null after the last component
  char* start;    // the whole string
  char* cut;      // the separator the last next() replaced by NUL, or null
  uint8_t started;

  static void init(PathComponents* pc, char* string, bool started) noexcept;
  // The next component, NUL-terminated in place.
  static char* next(PathComponents* pc) noexcept;
  static bool hasNext(const PathComponents* pc) noexcept;
  static void restoreSeparator(PathComponents* pc) noexcept;
};

struct PathWalker {
  const char* path;
  uint8_t canonicalizing;
  uint8_t canonicalizerLive;
  uint8_t canonicalizerStarted;
  uint8_t componentsLive;
  os::OSCanonicalizer canonicalizer;
  PathComponents components;
  // The error of a failed canonicalizer step (next() answered null).
  os::OSErrorInfo error;
  // A private copy of the path for the plain walk without canonicalizing.
  char* plainCopy;

  // With canonicalize false the path is split as written (a private copy,
  // so the caller's string is never written); with true the OS
  // canonicalizer drives the walk.
  static void init(PathWalker* w, const char* path, bool canonicalize) noexcept;
  static bool hasNext(const PathWalker* w) noexcept;
  // The next component, or null when the canonicalizer failed (the error
  // number in error).
  static const char* next(PathWalker* w) noexcept;
  static void close(PathWalker* w) noexcept;
};

}  // namespace qkrn::filesys::vfs
