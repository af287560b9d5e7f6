// Reading a backtrace (StackTrace::capture's long[]): two words per frame,
// innermost first; word 2i the class's type descriptor, word 2i+1 the call
// site, or 1 for a method inlined into the next entry whose word is not 1.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts::stacktrace {

struct Backtrace {
  // 0 for null, 4 for the unknown-trace marker, else half the array length;
  // -1 with ClassCastException pending for any other object.
  static int32_t depth(thread::ExecEnv* ee, uint64_t backtrace) noexcept;
  // The StackTraceElement of frame `index`; IndexOutOfBoundsException (no
  // message) outside 0 .. depth - 1. A backtrace may have been written by
  // anyone (reflection, JNI): a physical pair is read only when its call
  // site lies in a registered code segment of the class its type word
  // names, an inlined entry only before such a pair of its own class; any
  // other frame reads ("Unknown", "<unknown>", no file, -1).
  static uint64_t getElement(thread::ExecEnv* ee, uint64_t backtrace, int32_t index) noexcept;
  // Whether pair `index` is a physical frame that a capture could have
  // written: a call site in a registered segment whose class is the type
  // word.
  static bool isPhysicalPair(uint64_t backtrace, int32_t index) noexcept;
  // The element of a frame that names nothing (0 with the allocation's
  // exception pending).
  static uint64_t unknownElement(thread::ExecEnv* ee) noexcept;
  // A long[] for `frames` frames (0 with the allocation's exception pending).
  static uint64_t newBacktrace(thread::ExecEnv* ee, int32_t frames) noexcept;
  static void setFrame(uint64_t backtrace, int32_t index, uint64_t type, uint64_t second) noexcept;
  static uint64_t typeWord(uint64_t backtrace, int32_t index) noexcept;
  static uint64_t secondWord(uint64_t backtrace, int32_t index) noexcept;
  // Whether the object is a one-dimensional long[].
  static bool isLongArray(uint64_t object) noexcept;
};

}  // namespace qkrn::excepts::stacktrace
