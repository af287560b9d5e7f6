// TEMPORARY SEAM until the JNI layer lands: appending to and deleting from a
// thread's pool of local references, the two operations that object pinning
// needs. The pool is the record's `localRefsPool`: an array of 8-byte
// entries from the checked native allocator, grown by doubling (64 entries
// at first); entries hold references, 0 (deleted) or 1 (a frame marker).
// The full JNI layer replaces this header; the operations keep their names
// (the deletion is `LocalReference.delete` there).
#pragma once

#include <cstdint>

namespace qkrn::jni {

struct LocalReference {
  static constexpr uint32_t INITIAL_CAPACITY = 64;

  // Appends the object; answers its reference, or 0 for a null reference or
  // when the pool cannot grow (the pool is then unchanged).
  static uint64_t add(void* ee, uint64_t ref) noexcept;
  // Removes the newest entry holding the reference: the newest entry shrinks
  // the pool to just above the newest non-empty entry below it, an older one
  // becomes 0. No match changes nothing.
  static void deleteReference(uint64_t ref, void* ee) noexcept;
};

}  // namespace qkrn::jni
