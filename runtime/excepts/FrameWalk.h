// The frame layout that every compiled method keeps, the records that bridge
// calls into code without frame headers, and the physical walk over both.
//
// A compiled method's prologue pushes the caller's frame base and the address
// of its own `CodeSegment`, and points its frame base at that `FrameHeader`.
// A call from compiled code into the kernel, a native method or the C library
// notes the slot of its return address and the caller's frame base in the
// thread record's embedded `RTCallList`; a call from the kernel back into
// compiled code saves that record on its own stack, links it as `next` and
// enters with frame base 0, so the walk leaves the callee's frames for the
// saved record. The record {-3} ends the stack.
//
// In this kernel the walkers are C++: a walk starts at the thread record's
// embedded record (the last transition out of compiled code), and C++ frames
// never appear in it.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::excepts {

using jobject::CodeSegment;
using RTCallList = jobject::RTCallListLayout;

struct FrameHeader {
  uint64_t codeSegment;      // 0 in the frames of hand-written helpers
  uint64_t callerFrameBase;  // 0: the caller keeps no frame header
  uint64_t returnAddress;
};

// One position of a walk: a compiled frame (with its header) or a runtime-call
// record (without one).
struct StackFrame {
  struct PrimaryFrameInfo {
    uint64_t callSite;
    uint64_t frameBase;
  };

  uint64_t callSite;  // return address minus 1
  FrameHeader* frameHeader;
  CodeSegment* codeSegment;
  typedesc::TypeDesc* type;  // null: not a Java frame
  RTCallList* rtCall;
  RTCallList* nextRTCall;

  bool hasType() const noexcept { return type != nullptr; }
};

struct FrameWalk {
  static constexpr int64_t BOTTOM_OF_STACK =
      jobject::ExportedDeclarations::RTCallList::BOTTOM_OF_STACK_VAL;

  // The position at `callSite`: inside the frame of `header` when there is
  // one, else standing on the record `rtCallList`. A frame whose header holds
  // no code segment is not a Java frame.
  static StackFrame* at(StackFrame* out, uint64_t callSite, FrameHeader* header,
                        RTCallList* rtCallList) noexcept;
  // The position after `position` (its caller), written into `out`; null at
  // the bottom of the stack. Records not in use (frameAddr 0) are passed.
  static StackFrame* next(StackFrame* out, const StackFrame* position) noexcept;
  // The last compiled frame of the thread `ee` (the caller of its latest
  // transition out of compiled code), or null when there is none.
  static StackFrame* start(jobject::ExecEnvLayout* ee, StackFrame* out) noexcept;
};

}  // namespace qkrn::excepts

// Hand-written: the caller's own call site (return address minus 1) and its
// frame base register, for compiled code that locates itself.
extern "C" void FrameWalk_queryCurrentFrameInfo(
    qkrn::excepts::StackFrame::PrimaryFrameInfo* info) noexcept;
