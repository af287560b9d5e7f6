// Java stack traces. A capture walks the current thread's Java frames and
// records two words per reported frame (the class's type descriptor, and the
// call site or 1 for a method inlined into the next physical frame) in a
// long[], the throwable's backtrace; elements are made from it only on
// demand (Backtrace).
//
// With stack traces off the capture answers the unknown-trace marker, a
// plain object made once, which reads as four "Unknown" frames.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::jobject {
struct CodeSegment;
}

namespace qkrn::excepts::stacktrace {

struct StackTrace {
  // The current thread's backtrace, starting at the first frame that is not
  // runtime code (`unfiltered`: every frame, and traces even when the option
  // is off); the unknown-trace marker when traces are off; 0 with an
  // exception pending when memory runs out.
  static uint64_t capture(thread::ExecEnv* ee, bool unfiltered) noexcept;
  // The same for `throwable` filling in its trace, which also starts past
  // the frames that made it, as on java: the leading fillInStackTrace frames
  // of Throwable classes, then the leading constructor frames of classes the
  // throwable is an instance of. A factory method that makes the throwable
  // (`MyEx.of`) or the constructor of another class (`Wrapper.<init>`) stays.
  static uint64_t capture(thread::ExecEnv* ee, bool unfiltered, uint64_t throwable) noexcept;
  // The calling thread's frames as a StackTraceElement[]: null for another
  // thread's record, for a maximum of 0 and for an empty trace; the first
  // min(maximum, depth) elements for a positive maximum, all for a negative.
  static uint64_t ofThread(thread::ExecEnv* ee, thread::ExecEnv* thread, int32_t maximum) noexcept;
  // The element of one recorded frame (inlineIndex -1 for a physical frame,
  // else the position within its run of inlined entries).
  static uint64_t resolveCallSite(thread::ExecEnv* ee, int32_t traceIndex, typedesc::TypeDesc* type,
                                  uint64_t callSite, int32_t inlineIndex) noexcept;
  // The element the component's line tables give for a physical frame's call
  // site (the byte before a call's return address, a faulting instruction's
  // own address) in segment (its class's component): method name, source
  // file and line from the method's MethodInfo; line -1 for an offset before
  // the first site or a method without sites. 0 with nothing pending when the tables do
  // not cover the site (or for an inlined frame, whose contexts no tier of
  // ours makes); 0 with an exception pending when memory runs out.
  static uint64_t fromStackTraceTable(thread::ExecEnv* ee, const jobject::CodeSegment* segment,
                                      uint64_t callSite, int32_t inlineIndex,
                                      typedesc::TypeDesc* type, bool* failed) noexcept;
  // The marker, made on first use (0 with the allocation's exception
  // pending).
  static uint64_t unknownTraceMarker(thread::ExecEnv* ee) noexcept;
  static bool isUnknownTraceMarker(uint64_t backtrace) noexcept;
  // A new StackTraceElement (0 with an exception pending). Null texts stay
  // null.
  static uint64_t newElement(thread::ExecEnv* ee, const char* className, uint64_t methodName,
                             uint64_t fileName, int32_t line) noexcept;
};

// The options a capture reads.
struct StackTraceSettings {
  // "vex.show.runtime.frames.in.stack.traces" (false by default).
  static constinit inline bool showRuntimeFrames = false;
  // "vex.max.stack.trace.depth" (1024 by default): entries examined,
  // skipped leading ones included.
  static constinit inline int64_t maxDepth = 1024;
};

}  // namespace qkrn::excepts::stacktrace
