// The kernel's accessors of java.lang.Thread objects. The thread layer
// reads a Thread object through natives::JavaThreadObjects (field offsets
// and routines); `bindThreadClass` fills that binding from our compiled
// java.lang.Thread (its fields found by name in its reflection records) and
// `bindExceptions` gives it the kernel's raises, so that the layer works on
// the class library's threads. The accessors below are the ones the Thread
// natives and the thread layer use.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassTypeDesc;
}

namespace qkrn::natives::lang {

struct ThreadObjects {
  // The offsets of eetop, priority, name, daemon, stillborn,
  // throwableFromStop, tid, threadStatus and inheritedAccessControlContext
  // of the class; false, changing nothing, when one is missing (`missing`
  // then names it).
  static bool bindThreadClass(const typedesc::ClassTypeDesc* threadClass,
                              const char** missing = nullptr) noexcept;
  // InterruptedException, ThreadDeath, OutOfMemoryError and
  // ArrayIndexOutOfBoundsException raised as the kernel's exceptions;
  // Strings made from modified UTF-8; a thread's name read from its char
  // array (into a buffer of the calling thread, at most 255 bytes).
  static void bindExceptions() noexcept;
  static const char* nameOf(uint64_t thread) noexcept;

  static uint64_t getEETop(uint64_t thread) noexcept;
  static void setEETop(uint64_t thread, uint64_t record) noexcept;
  static int32_t getThreadStatus(uint64_t thread) noexcept;
  // threadStatus := 5 (TERMINATED), then a full fence on a multiprocessor.
  static void setTerminated(uint64_t thread) noexcept;
  static void setNormPriority(uint64_t thread) noexcept;
  static bool isDaemon(uint64_t thread) noexcept;
  static void setDaemon(uint64_t thread, bool daemon) noexcept;
  static bool isStillborn(uint64_t thread) noexcept;
  static void setStillborn(uint64_t thread) noexcept;
  static uint64_t getThrowableFromStop(uint64_t thread) noexcept;
  static void setThrowableFromStop(uint64_t thread, uint64_t throwable) noexcept;
  // Null when the class has no such field bound.
  static uint64_t getInheritedAccessControlContext(uint64_t thread) noexcept;
  static int64_t getTid(uint64_t thread) noexcept;
  // The address of the name's char array (the array reference), 0 for none.
  static uint64_t getNameChars(uint64_t thread) noexcept;

  static constexpr int32_t TERMINATED = 5;
  static constexpr int32_t NORM_PRIORITY = 5;
  // inheritedAccessControlContext's offset, -1 until bound.
  static constinit inline int32_t inheritedContextOffset = -1;
};

}  // namespace qkrn::natives::lang
