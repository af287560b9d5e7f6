// TEMPORARY SEAM until the JNI layer lands: the few JNI services that the
// thread layer needs, in minimal forms with the same contracts.
//   - the process-wide function table, whose address starts every thread
//     record (so a record is also its thread's JNIEnv);
//   - a thread's pool of local references (initialised empty, freed at the
//     thread's end);
//   - weak global references, whose handle is the slot address + 2: the
//     monitors hold their objects through them, and reading a cleared one
//     answers null; the live ones are listed for the collector, which
//     clears those whose objects died;
//   - reading a JNI reference (the thread group of an attaching thread).
// The full JNI layer replaces this header; the operations keep their names.
#pragma once

#include <cstdint>

#include "runtime/jobject/ThreadLayout.h"

namespace qkrn::jni {

struct JNIThreadServices {
  static const void* functionTable() noexcept;

  static bool initLocalRefs(jobject::LocalRefsPoolLayout* pool) noexcept;
  static void freeLocalRefs(jobject::LocalRefsPoolLayout* pool) noexcept;

  // A weak reference to the object of `ref` (an odd reference); 0 when no
  // slot can be had.
  static uint64_t newWeakGlobalRef(uint64_t ref) noexcept;
  // The object reference, or 0 once the reference was cleared.
  static uint64_t readWeakGlobalRef(uint64_t handle) noexcept;
  static void clearWeakGlobalRef(uint64_t handle) noexcept;
  static void deleteWeakGlobalRef(uint64_t handle) noexcept;
  // With the world stopped, after marking and before the sweep: clears
  // every weak reference whose object marking did not reach; answers how
  // many. Live weak references are kept on a list for this walk.
  static uint32_t clearUnmarkedWeakGlobalRefs() noexcept;

  // The object that a JNI reference names: a local reference is the object
  // itself; a global or weak global handle (bit 1 set) reads its slot, so a
  // cleared weak reference answers null.
  static uint64_t resolveReference(uint64_t ref) noexcept {
    return (ref & 2) != 0 ? readWeakGlobalRef(ref) : ref;
  }
};

}  // namespace qkrn::jni
