/*
 * Walks a thread's stack from callee to caller, across compiled frames and the runtime-call
 * records that link them. start builds a position on the thread's embedded record and lets next
 * take the first step; next finds the return address and frame base, and at turns them into a
 * position.
 */
#include "runtime/excepts/FrameWalk.h"

namespace qkrn::excepts {

namespace {

using StackFrame_PrimaryFrameInfo = StackFrame::PrimaryFrameInfo;
QVM_DECL_ASSERT_LAYOUT(FrameHeader)
QVM_DECL_ASSERT_LAYOUT(RTCallList)
QVM_DECL_ASSERT_LAYOUT(StackFrame)
QVM_DECL_ASSERT_LAYOUT(StackFrame_PrimaryFrameInfo)

// The first record from `record` on that is in use (frameAddr not 0).
RTCallList* inUse(RTCallList* record) noexcept {
  while (record != nullptr && record->frameAddr == 0) {
    record = reinterpret_cast<RTCallList*>(record->next);
  }
  return record;
}

}  // namespace

// With a header, the record is kept in nextRTCall for when the frames run out; without one, the
// walk stands on the record itself and queues its successor.
StackFrame* FrameWalk::at(StackFrame* out, uint64_t callSite, FrameHeader* header,
                          RTCallList* rtCallList) noexcept {
  out->callSite = callSite;
  out->frameHeader = header;
  if (header != nullptr) {
    auto* segment = reinterpret_cast<CodeSegment*>(header->codeSegment);
    out->codeSegment = segment;
    out->type = segment == nullptr ? nullptr : reinterpret_cast<typedesc::TypeDesc*>(segment->type);
    out->rtCall = nullptr;
    out->nextRTCall = rtCallList;
  } else {
    out->codeSegment = nullptr;
    out->type = nullptr;
    out->rtCall = rtCallList;
    out->nextRTCall =
        rtCallList == nullptr ? nullptr : reinterpret_cast<RTCallList*>(rtCallList->next);
  }
  return out;
}

// Everything needed from `position` is read before `out` is written, so both may be the same
// object.
StackFrame* FrameWalk::next(StackFrame* out, const StackFrame* position) noexcept {
  uint64_t returnAddress;
  FrameHeader* header;
  RTCallList* nextRecord = position->nextRTCall;
  // Neither a frame nor a record: the chain ended without its bottom record
  // (a thread that entered a native through the kernel's bridge before any
  // Java code ran).
  if (position->rtCall == nullptr && position->frameHeader == nullptr) return nullptr;
  if (position->rtCall == nullptr) {
    returnAddress = position->frameHeader->returnAddress;
    header = reinterpret_cast<FrameHeader*>(position->frameHeader->callerFrameBase);
  } else {
    RTCallList* record = inUse(position->rtCall);
    // This test must come before frameAddr is dereferenced, as the bottom marker is no address.
    if (record == nullptr || record->frameAddr == BOTTOM_OF_STACK) return nullptr;
    // After skipping, the queued successor is out of date. With A unused and followed by B,
    // position->nextRTCall is B, and keeping it would visit B twice.
    if (record != position->rtCall) nextRecord = reinterpret_cast<RTCallList*>(record->next);
    returnAddress = *reinterpret_cast<const uint64_t*>(record->frameAddr);
    header = reinterpret_cast<FrameHeader*>(record->frameBase);
  }
  return at(out, returnAddress - 1, header, nextRecord);
}

// The local position has no frame header, so next treats it as a record and reads the thread's
// latest transition from it.
StackFrame* FrameWalk::start(jobject::ExecEnvLayout* ee, StackFrame* out) noexcept {
  StackFrame here{};
  here.rtCall = &ee->rtCallList;
  here.nextRTCall = reinterpret_cast<RTCallList*>(ee->rtCallList.next);
  return next(out, &here);
}

}  // namespace qkrn::excepts
