// One frame of the stack-map verifier: the verification types of a method's
// locals and operand stack at one code offset.
//
// The same record is the verifier's working frame, changed in place from
// instruction to instruction, and a frame decoded from a StackMapTable, which
// is never changed and may share its locals array with the frame before it.
// Every failed check is a verify error at the frame's offset, which ends the
// verification; every index is checked against the arrays before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compiler/verifier/VerificationType.h"
#include "compiler/verifier/VerifyError.h"

namespace qjit::verifier {

using Slots = std::vector<const VerificationTypeInfo*>;
using SlotArray = std::shared_ptr<Slots>;

class StackMapFrame {
 public:
  // The flag of a frame whose `this` is not yet initialised.
  static constexpr int32_t kFlagThisUninit = 2;

  static constexpr std::string_view kOperandStackOverflow = "Operand stack overflow";
  static constexpr std::string_view kOperandStackUnderflow = "Operand stack underflow";
  static constexpr std::string_view kBadTypeOnOperandStack = "Bad type on operand stack";
  static constexpr std::string_view kLocalTableOverflow = "Local variable table overflow";
  static constexpr std::string_view kBadLocalType = "Bad local variable type";
  static constexpr std::string_view kLongDoubleOverflowsLocals = "get long/double overflows locals";

  // A frame holding exactly these values; the arrays (either may be none) are
  // taken by reference.
  static std::unique_ptr<StackMapFrame> create(int32_t offset, int32_t flags, int32_t localsSize,
                                               int32_t stackSize, SlotArray stack, SlotArray locals,
                                               int32_t maxStack, int32_t maxLocals);
  // A working frame: arrays of maxLocals and maxStack slots, all Top.
  static std::unique_ptr<StackMapFrame> newEmpty(int32_t maxLocals, int32_t maxStack);
  // For slot i below n: expected[i] accepts actual[i], else a verify error at
  // offset with the caller's format and arguments. Arrays shorter than n are
  // a mismatch reported the same way.
  static void checkSlots(const Slots* actual, const Slots* expected, int32_t n, int32_t offset,
                         VerifyArgs args, std::string_view format);

  int32_t getOffset() const { return offset_; }
  void setOffset(int32_t offset) { offset_ = offset; }
  int32_t flags() const { return flags_; }
  void setFlags(int32_t flags) { flags_ = flags; }
  int32_t localsSize() const { return localsSize_; }
  int32_t stackSize() const { return stackSize_; }
  int32_t maxLocals() const { return maxLocals_; }
  int32_t maxStack() const { return maxStack_; }
  // Slot i of the locals or the stack; Top when i is outside the array.
  const VerificationTypeInfo* localAt(int32_t i) const;
  const VerificationTypeInfo* stackAt(int32_t i) const;
  const Slots* locals() const { return locals_.get(); }
  const Slots* stack() const { return stack_.get(); }
  const SlotArray& localsArray() const { return locals_; }

  // Every local and stack slot becomes Top; sizes, offset and flags stay.
  void clear();
  void push(const VerificationTypeInfo* type);
  void push2(const VerificationTypeInfo* first, const VerificationTypeInfo* second);
  const VerificationTypeInfo* pop();
  const VerificationTypeInfo* popExpected(const VerificationTypeInfo* expected);
  void pop2Expected(const VerificationTypeInfo* expectedSecond,
                    const VerificationTypeInfo* expectedFirst);
  const VerificationTypeInfo* getLocal(int32_t index, const VerificationTypeInfo* expected);
  void getLocal2(int32_t index, const VerificationTypeInfo* expectedFirst,
                 const VerificationTypeInfo* expectedSecond);
  void setLocal(int32_t index, const VerificationTypeInfo* type);
  void setLocal2(int32_t index, const VerificationTypeInfo* first,
                 const VerificationTypeInfo* second);
  // Every in-use slot equal to from becomes to; replacing the shared
  // uninitialised `this` clears the flags.
  void replaceAll(const VerificationTypeInfo* from, const VerificationTypeInfo* to);
  // Copies locals 0 .. min(both localsSize) - 1 from source.
  void copyLocals(const StackMapFrame& source);
  // Makes this frame, made with one stack slot, the entry of an exception
  // handler of an instruction that left frame: frame's offset, capacities and
  // locals array itself (shared, not copied), an empty stack, these flags.
  void shareLocalsOf(const StackMapFrame& frame, int32_t flags);
  // Makes this frame's in-use contents, sizes and flags those of recorded
  // (offset, arrays and capacities stay); clears first when this frame uses
  // more slots than recorded.
  void copyFrom(const StackMapFrame& recorded);

 private:
  StackMapFrame() = default;
  [[noreturn]] void fail(std::string_view message) const;
  // Internal consistency of a caller's constant arguments.
  static void assertTwoSlot(const VerificationTypeInfo* first, const VerificationTypeInfo* second,
                            int line);
  int32_t localsCapacity() const;
  int32_t stackCapacity() const;
  void setLocalSlot(int32_t i, const VerificationTypeInfo* type);

  int32_t offset_ = 0;
  SlotArray locals_;
  SlotArray stack_;
  int32_t localsSize_ = 0;
  int32_t maxLocals_ = 0;
  int32_t stackSize_ = 0;
  int32_t maxStack_ = 0;
  int32_t flags_ = 0;
};

}  // namespace qjit::verifier
