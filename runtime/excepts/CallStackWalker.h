// The Java-level walk: physical frames with the methods inlined at each call
// site expanded (innermost first), optionally without reflective frames or
// frames of runtime classes, with the thread's privileged-action records
// handed to the frames that asked for them.
#pragma once

#include <cstdint>

#include "runtime/excepts/FrameWalk.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::excepts {

using jobject::PrivilegedFrame;

struct CallStackEntry {
  typedesc::TypeDesc* type;
  uint64_t callSite;  // 1 for an inlined method
  PrivilegedFrame* privilegedFrame;
  bool reflective;

  bool isReflective() const noexcept;
  bool isRuntime() const noexcept;
};

struct CallStackWalker;

// One physical frame and the methods inlined at its call site.
struct FrameView {
  CallStackWalker* owner;
  typedesc::TypeDesc* type;
  uint64_t callSite;
  uint64_t codeStart;
  const uint16_t* inlineList;
  typedesc::TypeDesc* inlineType;
  uint32_t inlineIndex;  // 0xffffffff: none
  uint8_t exhausted;
  // A record pushed by kernel code that this frame called (a native's own
  // record, not an invoker's): handed to the frame's physical entry.
  PrivilegedFrame* calledRecord;

  void reset() noexcept;
  void load(CallStackWalker* walker, const StackFrame* position) noexcept;
  CallStackEntry nextEntry() noexcept;

 private:
  typedesc::TypeDesc* inlineTypeAt(uint32_t index) const noexcept;
};

struct CallStackWalker {
  static constexpr int32_t SKIP_REFLECTIVE =
      jobject::ExportedDeclarations::CallStackOptions::SKIP_REFLECTIVE_VAL;
  static constexpr int32_t SKIP_RUNTIME =
      jobject::ExportedDeclarations::CallStackOptions::SKIP_RUNTIME_VAL;

  int32_t options;
  PrivilegedFrame* privilegedCursor;
  FrameView view;
  StackFrame position;
  StackFrame* current;
  // The stack address above which a record pushed by the code between the
  // last frame passed and the next one lies (the walk's own stack address
  // at the start).
  uint64_t recordFloor;

  // Starts a walk of thread `ee` at its last compiled frame. The walk starts
  // in C++ code, which keeps no frame of its own in it, so no entry is
  // consumed.
  static void init(jobject::ExecEnvLayout* ee, int32_t options, CallStackWalker* walker) noexcept;
  // The next entry that the options let through (a runtime-class entry that
  // is dropped hands its privileged record on), or false at the end.
  bool next(CallStackEntry* out) noexcept;
  // The next entry, unfiltered, or false at the end.
  bool nextRaw(CallStackEntry* out) noexcept;
  PrivilegedFrame* popPrivilegedFrame() noexcept;

 private:
  void skipToJavaFrame() noexcept;
  // Whether the next record lies on the stack between the last frame passed
  // and `header`, so that code this frame called (a native running the
  // action) pushed it.
  bool recordBelow(const FrameHeader* header) const noexcept;
};

// What the walker recognises by address: the code of the reflective
// invocation methods (java.lang.reflect.Method.invoke,
// Constructor.newInstance), whose physical frames are reported reflective,
// which start-up records once the class library's reflection classes are
// compiled; and a privileged-action invoker class, whose frames (physical
// or inlined) take the privileged records at the cursor. No class of this
// runtime is one: the doPrivileged natives push their own records, which
// the walk hands to the native's caller, so only kernel tests set it.
struct CallStackWalkerSettings {
  struct CodeRange {
    uint64_t start;
    uint64_t end;  // one past the last byte
  };
  static constexpr int kReflectiveRanges = 4;
  static constinit inline CodeRange reflectiveCode[kReflectiveRanges] = {};
  static constinit inline typedesc::TypeDesc* privilegedInvoker = nullptr;

  // Records [start, start + length) as reflective invocation code; false
  // when the table is full or the range is empty.
  static bool addReflectiveCode(uint64_t start, uint64_t length) noexcept;
  static void clearReflectiveCode() noexcept;
  // Whether a call site lies in recorded reflective invocation code.
  static bool isReflectiveCode(uint64_t address) noexcept;
};

}  // namespace qkrn::excepts
