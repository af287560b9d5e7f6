// The canonical form of a path (absolute, symbolic links of its existing part
// resolved, "." and ".." removed) and a walk along it one component at a time
// that tells which prefixes exist.
#pragma once

#include <cstdint>

#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

struct OSErrorInfo;

struct OSCanonicalizer {
  util::BStringBuffer path;  // the canonical path being walked
  int32_t position;          // where the walked part of path ends (0 at the root)
  // The walked part: the first position bytes of path. (The fields of the
  // prefix and the last component carry a suffix so that the operations can
  // have the plain names.)
  util::BStringBuffer prefixBuffer;
  uint8_t stopped;             // the next component did not exist
  int32_t lastComponentStart;  // where the most recently added component begins in prefix

  // Longest path canonicalize accepts; longer ones fail with ENAMETOOLONG.
  static constexpr int32_t MAX_PATH_BYTES = 4096;

  static OSCanonicalizer* init(OSCanonicalizer* c) noexcept;
  static void free(OSCanonicalizer* c) noexcept;
  static void free_gc_aware(OSCanonicalizer* c) noexcept;
  // True with the canonical form of p in path and the walk at the root; false
  // with the error number in info when it cannot be formed.
  static bool canonicalize(OSCanonicalizer* c, const char* p, OSErrorInfo* info) noexcept;
  static bool canonicalize_gc_aware(OSCanonicalizer* c, const char* p, OSErrorInfo* info) noexcept;
  // Walks one component further. A component that does not exist sets
  // stopped and leaves the walk where it was; false only for a real error.
  static bool step(OSCanonicalizer* c, OSErrorInfo* info) noexcept;
  static bool step_gc_aware(OSCanonicalizer* c, OSErrorInfo* info) noexcept;
  static bool atEnd(const OSCanonicalizer* c) noexcept;
  static const char* remainder(const OSCanonicalizer* c) noexcept;
  static bool isStopped(const OSCanonicalizer* c) noexcept;
  static const char* prefix(const OSCanonicalizer* c) noexcept;
  static const char* lastComponent(const OSCanonicalizer* c) noexcept;
  [[noreturn]] static void startWithPrefix(OSCanonicalizer* c, const char* prefix) noexcept;

  // True for the error numbers that mean "does not exist or cannot be seen".
  static bool isNotFound(int error) noexcept;
};

}  // namespace qkrn::os

// Forwarders for compiled code and start-up code.
extern "C" {
bool OSCanonicalizer_canonicalize(qkrn::os::OSCanonicalizer* c, const char* p,
                                  qkrn::os::OSErrorInfo* info) noexcept;
bool OSCanonicalizer_canonicalize_gc_aware(qkrn::os::OSCanonicalizer* c, const char* p,
                                           qkrn::os::OSErrorInfo* info) noexcept;
}
