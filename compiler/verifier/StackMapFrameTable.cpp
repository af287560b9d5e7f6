/*
 * Compares the current frame with recorded frames, which are looked up by code offset for branches
 * or by index for callers that already know the position. Both ways end in check, which requires
 * the current state to be acceptable where the recorded one is expected. Only matchFrame can
 * change the current frame, and the recorded ones stay untouched.
 */
#include "compiler/verifier/StackMapFrameTable.h"

namespace qjit::verifier {

const StackMapFrame* StackMapFrameTable::frameAt(int32_t index) const {
  if (index < 0 || index >= frameCount()) return nullptr;
  return frames_[static_cast<size_t>(index)].get();
}

void StackMapFrameTable::checkBranchTarget(const StackMapFrame& current, int32_t target) const {
  const VerifyArg arg[] = {int64_t{target}};
  if (target < 0 || target >= codeLength_) {
    VerifyError::reportAtOffset(current.getOffset(), kInvalidBranchTarget, arg);
  }
  matchFrameAt(current, target, arg, kInconsistentFrames);
  // A backward branch has a further condition after the frames match: no in-use local or stack
  // slot may hold an uninitialised type.
  if (target < current.getOffset()) {
    for (int32_t k = 0; k < current.localsSize(); ++k) {
      if (current.localAt(k)->isUninitialized()) {
        VerifyError::reportAtOffset(current.getOffset(), kUninitializedOnBackwardBranch, arg);
      }
    }
    for (int32_t k = 0; k < current.stackSize(); ++k) {
      if (current.stackAt(k)->isUninitialized()) {
        VerifyError::reportAtOffset(current.getOffset(), kUninitializedOnBackwardBranch, arg);
      }
    }
  }
}

void StackMapFrameTable::matchFrameAt(const StackMapFrame& current, int32_t offset, VerifyArgs args,
                                      std::string_view format) const {
  int32_t index = 0;
  // When no frame has this offset, index ends equal to frameCount(), frameAt gives null and check
  // reports kExpectingFrame.
  while (index < frameCount() && frames_[static_cast<size_t>(index)]->getOffset() != offset) {
    ++index;
  }
  check(current, offset, index, args, format);
}

void StackMapFrameTable::check(const StackMapFrame& current, int32_t target, int32_t index,
                               VerifyArgs args, std::string_view format) const {
  const StackMapFrame* recorded = frameAt(index);
  if (recorded == nullptr) {
    const VerifyArg arg[] = {int64_t{target}};
    VerifyError::reportAtOffset(current.getOffset(), kExpectingFrame, arg);
  }
  int32_t at = current.getOffset();
  // Stack depths must be equal, but the locals in use may differ in number, since the comparison
  // below runs over the recorded count and ignores further current locals.
  if (current.maxLocals() != recorded->maxLocals() ||
      current.stackSize() != recorded->stackSize()) {
    VerifyError::reportAtOffset(at, format, args);
  }
  StackMapFrame::checkSlots(current.locals(), recorded->locals(), recorded->localsSize(), at, args,
                            format);
  StackMapFrame::checkSlots(current.stack(), recorded->stack(), recorded->stackSize(), at, args,
                            format);
  // The current frame may not carry a flag the recorded one lacks. Current 2 against recorded 0
  // leaves 2 and fails; current 0 against recorded 2 leaves 0 and passes.
  if ((current.flags() & ~recorded->flags()) != 0) {
    VerifyError::reportAtOffset(at, format, args);
  }
}

void StackMapFrameTable::matchFrame(StackMapFrame& current, int32_t target, int32_t index,
                                    VerifyArgs args, std::string_view format, bool copy,
                                    bool check) const {
  const StackMapFrame* recorded = frameAt(index);
  if (recorded == nullptr) {
    const VerifyArg arg[] = {int64_t{target}};
    VerifyError::reportAtOffset(current.getOffset(), kExpectingFrame, arg);
  }
  // The check must come before the copy, which overwrites the types to be checked. After the copy,
  // verification goes on from the recorded types. With both switches off, only the frame's
  // existence is tested.
  if (check) this->check(current, target, index, args, format);
  if (copy) current.copyFrom(*recorded);
}

}  // namespace qjit::verifier
