/*
 * Checked access to the constant arguments of an intrinsic call. `intArg` and `stringArg` both go
 * through `arg`, which refuses a bad index or an argument without a value, and then check the kind
 * themselves before reading it.
 */
#include "compiler/be_386/components/BytecodeRecords.h"

#include <string>

#include "compiler/base/ErrorUtil.h"

namespace qjit::be386 {

const IntrinsicArgument& PatchedIntrinsicCall::arg(int32_t i) const {
  // Tested before the cast to `size_t`, which would turn a negative index into a huge one. With
  // three arguments, index 3 is reported as outside 0..2; with none, every index fails.
  if (i < 0 || i >= argCount()) {
    u::ErrorUtil::shouldNotReachHereInfo("intrinsic argument index " + std::to_string(i) +
                                         " outside 0.." + std::to_string(argCount() - 1));
  }
  const IntrinsicArgument& a = args_[static_cast<size_t>(i)];
  if (std::holds_alternative<std::monostate>(a)) {
    u::ErrorUtil::shouldNotReachHereInfo("intrinsic argument " + std::to_string(i) +
                                         " is not a constant");
  }
  return a;
}

int32_t PatchedIntrinsicCall::intArg(int32_t i) const {
  const IntrinsicArgument& a = arg(i);
  if (!std::holds_alternative<int32_t>(a)) {
    u::ErrorUtil::shouldNotReachHereInfo("intrinsic argument " + std::to_string(i) +
                                         " is not an int constant");
  }
  return std::get<int32_t>(a);
}

int32_t PatchedIntrinsicCall::stringArg(int32_t i) const {
  const IntrinsicArgument& a = arg(i);
  if (!std::holds_alternative<StringConstantRef>(a)) {
    u::ErrorUtil::shouldNotReachHereInfo("intrinsic argument " + std::to_string(i) +
                                         " is not a String constant");
  }
  return std::get<StringConstantRef>(a).index();
}

}  // namespace qjit::be386

namespace qjit::be386 {

// The default for references without a descriptor symbol; a subclass that has one must override
// it.
qkrn::assembler::Symbol* ConstantPoolReference::classDescriptor() const {
  u::ErrorUtil::shouldNotReachHere();
}

}  // namespace qjit::be386
