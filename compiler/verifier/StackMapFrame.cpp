/*
 * Tracks types through a method by applying each instruction's pushes, pops and local reads and
 * writes to one frame, with bounds and assignability checked before the frame changes. The arrays
 * keep their full length while localsSize_ and stackSize_ mark the part in use, and popped slots
 * go back to Top. A two-slot value lies in adjacent slots, first half at the lower index, and the
 * two-slot methods handle both halves together. Frames may hold the same locals array, so a write
 * through one of them shows in the others.
 */
#include "compiler/verifier/StackMapFrame.h"

#include <algorithm>

#include "compiler/base/CompilerError.h"

namespace qjit::verifier {

namespace {
constexpr const char* kModule = "src/fe_jbc/verifier/StackMapFrame";
const VerificationTypeInfo* top() {
  return VerificationType::topType;
}
}  // namespace

std::unique_ptr<StackMapFrame> StackMapFrame::create(int32_t offset, int32_t flags,
                                                     int32_t localsSize, int32_t stackSize,
                                                     SlotArray stack, SlotArray locals,
                                                     int32_t maxStack, int32_t maxLocals) {
  std::unique_ptr<StackMapFrame> f(new StackMapFrame());
  f->offset_ = offset;
  f->flags_ = flags;
  f->localsSize_ = localsSize;
  f->stackSize_ = stackSize;
  f->stack_ = std::move(stack);
  f->locals_ = std::move(locals);
  f->maxStack_ = maxStack;
  f->maxLocals_ = maxLocals;
  return f;
}

// Negative limits become 0 first, since the cast to size_t would turn -1 into a huge length. The
// new arrays hold null pointers, which clear replaces with Top.
std::unique_ptr<StackMapFrame> StackMapFrame::newEmpty(int32_t maxLocals, int32_t maxStack) {
  maxLocals = std::max(maxLocals, 0);
  maxStack = std::max(maxStack, 0);
  auto f = create(0, 0, 0, 0, std::make_shared<Slots>(static_cast<size_t>(maxStack)),
                  std::make_shared<Slots>(static_cast<size_t>(maxLocals)), maxStack, maxLocals);
  f->clear();
  return f;
}

void StackMapFrame::checkSlots(const Slots* actual, const Slots* expected, int32_t n,
                               int32_t offset, VerifyArgs args, std::string_view format) {
  // With nothing to compare, missing arrays are accepted too.
  if (n <= 0) return;
  size_t count = static_cast<size_t>(n);
  if (actual == nullptr || expected == nullptr || actual->size() < count ||
      expected->size() < count) {
    VerifyError::reportAtOffset(offset, format, args);
  }
  for (size_t i = 0; i < count; ++i) {
    const VerificationTypeInfo* want = (*expected)[i];
    if (want == nullptr) VerifyError::reportAtOffset(offset, format, args);
    want->checkAssignableFrom((*actual)[i], offset, format, args);
  }
}

void StackMapFrame::fail(std::string_view message) const {
  VerifyError::reportAtOffset(offset_, message, {});
}

// Null is tested first, so neither half is dereferenced when it is missing. The order matters: the
// first half and then the second, whichever way round the caller's own parameters are.
void StackMapFrame::assertTwoSlot(const VerificationTypeInfo* first,
                                  const VerificationTypeInfo* second, int line) {
  u::Assert::check(
      first != nullptr && second != nullptr && first->isTwoSlotFirst() && second->isSecondSlot(),
      kModule, line);
}

int32_t StackMapFrame::localsCapacity() const {
  int32_t n = locals_ ? static_cast<int32_t>(locals_->size()) : 0;
  return std::min(n, maxLocals_);
}

// The smaller of array length and declared limit bounds every push and pop. A handler frame with a
// one-slot array and maxStack_ 4 has capacity 1; without an array it is 0, so push fails before
// touching stack_.
int32_t StackMapFrame::stackCapacity() const {
  int32_t n = stack_ ? static_cast<int32_t>(stack_->size()) : 0;
  return std::min(n, maxStack_);
}

// A null slot also reads as Top, so callers can call methods on the result without a null test.
const VerificationTypeInfo* StackMapFrame::localAt(int32_t i) const {
  if (!locals_ || i < 0 || static_cast<size_t>(i) >= locals_->size()) return top();
  const VerificationTypeInfo* t = (*locals_)[static_cast<size_t>(i)];
  return t != nullptr ? t : top();
}

const VerificationTypeInfo* StackMapFrame::stackAt(int32_t i) const {
  if (!stack_ || i < 0 || static_cast<size_t>(i) >= stack_->size()) return top();
  const VerificationTypeInfo* t = (*stack_)[static_cast<size_t>(i)];
  return t != nullptr ? t : top();
}

// An index outside the array is ignored, which lets setLocal and setLocal2 clear a neighbour
// without checking that it exists.
void StackMapFrame::setLocalSlot(int32_t i, const VerificationTypeInfo* type) {
  if (locals_ && i >= 0 && static_cast<size_t>(i) < locals_->size()) {
    (*locals_)[static_cast<size_t>(i)] = type;
  }
}

void StackMapFrame::clear() {
  if (locals_) std::fill(locals_->begin(), locals_->end(), top());
  if (stack_) std::fill(stack_->begin(), stack_->end(), top());
}

void StackMapFrame::push(const VerificationTypeInfo* type) {
  if (stackSize_ < 0 || stackSize_ >= stackCapacity()) fail(kOperandStackOverflow);
  (*stack_)[static_cast<size_t>(stackSize_++)] = type;
}

void StackMapFrame::push2(const VerificationTypeInfo* first, const VerificationTypeInfo* second) {
  assertTwoSlot(first, second, 62);
  // Room for both halves is needed before either is written: with capacity 4, size 2 passes and
  // fills slots 2 and 3, while size 3 fails.
  if (stackSize_ < 0 || stackSize_ >= stackCapacity() - 1) fail(kOperandStackOverflow);
  (*stack_)[static_cast<size_t>(stackSize_++)] = first;
  (*stack_)[static_cast<size_t>(stackSize_++)] = second;
}

const VerificationTypeInfo* StackMapFrame::pop() {
  if (stackSize_ <= 0 || stackSize_ > stackCapacity()) fail(kOperandStackUnderflow);
  size_t at = static_cast<size_t>(--stackSize_);
  const VerificationTypeInfo* t = (*stack_)[at];
  (*stack_)[at] = top();
  return t != nullptr ? t : top();
}

const VerificationTypeInfo* StackMapFrame::popExpected(const VerificationTypeInfo* expected) {
  if (stackSize_ <= 0 || stackSize_ > stackCapacity()) fail(kOperandStackUnderflow);
  size_t at = static_cast<size_t>(stackSize_ - 1);
  const VerificationTypeInfo* actual = (*stack_)[at];
  // The check comes before the pop, so the slot and stackSize_ are still unchanged when a bad type
  // is reported.
  expected->checkAssignableFrom(actual, offset_, kBadTypeOnOperandStack, {});
  --stackSize_;
  (*stack_)[at] = top();
  return actual;
}

void StackMapFrame::pop2Expected(const VerificationTypeInfo* expectedSecond,
                                 const VerificationTypeInfo* expectedFirst) {
  assertTwoSlot(expectedFirst, expectedSecond, 101);
  if (stackSize_ < 2 || stackSize_ > stackCapacity()) fail(kOperandStackUnderflow);
  // The second half was pushed last and lies on top. With stackSize_ 4, slot 3 is checked against
  // expectedSecond and slot 2 against expectedFirst.
  size_t upper = static_cast<size_t>(stackSize_ - 1);
  size_t lower = upper - 1;
  expectedSecond->checkAssignableFrom((*stack_)[upper], offset_, kBadTypeOnOperandStack, {});
  expectedFirst->checkAssignableFrom((*stack_)[lower], offset_, kBadTypeOnOperandStack, {});
  stackSize_ -= 2;
  (*stack_)[upper] = top();
  (*stack_)[lower] = top();
}

const VerificationTypeInfo* StackMapFrame::getLocal(int32_t index,
                                                    const VerificationTypeInfo* expected) {
  if (index < 0 || index >= maxLocals_ || index >= localsCapacity()) fail(kLocalTableOverflow);
  const VerificationTypeInfo* actual = localAt(index);
  expected->checkAssignableFrom(actual, offset_, kBadLocalType, {});
  // A read may go past the part in use as long as expected accepts what is there. The part in use
  // then grows to cover it: reading slot 4 with localsSize_ 2 makes it 5.
  if (index >= localsSize_) localsSize_ = index + 1;
  return actual;
}

void StackMapFrame::getLocal2(int32_t index, const VerificationTypeInfo* expectedFirst,
                              const VerificationTypeInfo* expectedSecond) {
  assertTwoSlot(expectedFirst, expectedSecond, 133);
  // Unlike getLocal, both halves must already lie in the part in use. With localsSize_ 3, index 1
  // passes and index 2 fails.
  if (index < 0 || index >= localsSize_ - 1 || index + 1 >= localsCapacity()) {
    fail(kLongDoubleOverflowsLocals);
  }
  expectedFirst->checkAssignableFrom(localAt(index), offset_, kBadLocalType, {});
  expectedSecond->checkAssignableFrom(localAt(index + 1), offset_, kBadLocalType, {});
}

void StackMapFrame::setLocal(int32_t index, const VerificationTypeInfo* type) {
  if (index < 0 || index >= maxLocals_ || index >= localsCapacity()) fail(kLocalTableOverflow);
  const VerificationTypeInfo* old = localAt(index);
  // Overwriting one half of a pair leaves the other meaningless, so it becomes Top. If slots 3 and
  // 4 hold a pair, storing to 3 clears 4 and storing to 4 clears 3.
  if (old->isTwoSlotFirst()) setLocalSlot(index + 1, top());
  if (old->isSecondSlot()) setLocalSlot(index - 1, top());
  setLocalSlot(index, type);
  if (index >= localsSize_) localsSize_ = index + 1;
}

void StackMapFrame::setLocal2(int32_t index, const VerificationTypeInfo* first,
                              const VerificationTypeInfo* second) {
  assertTwoSlot(first, second, 176);
  if (index < 0 || index >= maxLocals_ - 1 || index + 1 >= localsCapacity()) {
    fail(kLocalTableOverflow);
  }
  // Only pairs that stick out of the two written slots need clearing. With pairs in 1-2 and 3-4,
  // storing at index 2 overwrites 2 and 3 and turns 1 and 4 into Top. This must precede the
  // writes, which would hide the old types.
  if (localAt(index + 1)->isTwoSlotFirst()) setLocalSlot(index + 2, top());
  if (localAt(index)->isSecondSlot()) setLocalSlot(index - 1, top());
  setLocalSlot(index, first);
  setLocalSlot(index + 1, second);
  if (index >= localsSize_ - 1) localsSize_ = index + 2;
}

// Slots are matched with equals, so every in-use copy of the type changes at once, but the flags
// are cleared only when from is the uninitializedThisType object itself. Slots beyond the sizes in
// use are left alone.
void StackMapFrame::replaceAll(const VerificationTypeInfo* from, const VerificationTypeInfo* to) {
  int32_t nl = std::min(localsSize_, locals_ ? static_cast<int32_t>(locals_->size()) : 0);
  for (int32_t i = 0; i < nl; ++i) {
    if (localAt(i)->equals(from)) setLocalSlot(i, to);
  }
  int32_t ns = std::min(stackSize_, stack_ ? static_cast<int32_t>(stack_->size()) : 0);
  for (int32_t i = 0; i < ns; ++i) {
    if (stackAt(i)->equals(from)) (*stack_)[static_cast<size_t>(i)] = to;
  }
  if (from == VerificationType::uninitializedThisType) flags_ = 0;
}

// Sizes stay as they are, and locals of this frame beyond the copied range keep their types.
void StackMapFrame::copyLocals(const StackMapFrame& source) {
  if (!locals_ || !source.locals_) return;
  int32_t n = std::min(localsSize_, source.localsSize_);
  n = std::min(
      {n, static_cast<int32_t>(locals_->size()), static_cast<int32_t>(source.locals_->size())});
  for (int32_t i = 0; i < n; ++i) {
    (*locals_)[static_cast<size_t>(i)] = (*source.locals_)[static_cast<size_t>(i)];
  }
}

// Only the locals are shared; the stack array stays this frame's own and is reset to Top. Later
// writes to locals through either frame are seen by both.
void StackMapFrame::shareLocalsOf(const StackMapFrame& frame, int32_t flags) {
  offset_ = frame.offset_;
  locals_ = frame.locals_;
  localsSize_ = frame.localsSize_;
  maxLocals_ = frame.maxLocals_;
  maxStack_ = frame.maxStack_;
  if (stack_) std::fill(stack_->begin(), stack_->end(), top());
  stackSize_ = 0;
  flags_ = flags;
}

void StackMapFrame::copyFrom(const StackMapFrame& recorded) {
  // Leftover types above the recorded sizes must go, because getLocal can read past localsSize_.
  // Going from 5 locals to 2 without this would leave slots 2 to 4 readable with their old types.
  if (localsSize_ > recorded.localsSize_ || stackSize_ > recorded.stackSize_) clear();
  // Counts are cut to this frame's own capacity, so the copy never writes outside its arrays.
  int32_t nl = std::min(recorded.localsSize_, localsCapacity());
  for (int32_t i = 0; i < nl; ++i) setLocalSlot(i, recorded.localAt(i));
  localsSize_ = std::max(nl, 0);
  int32_t ns = std::min(recorded.stackSize_, stackCapacity());
  for (int32_t i = 0; i < ns; ++i) (*stack_)[static_cast<size_t>(i)] = recorded.stackAt(i);
  stackSize_ = std::max(ns, 0);
  flags_ = recorded.flags_;
}

}  // namespace qjit::verifier
