/*
 * Maps calling conventions to their IA-32 form and reads call signatures. A parsed descriptor
 * becomes a flat list of parameter kinds plus a result kind; the native signature stores no list
 * and computes each kind from the method it wraps, which must outlive it.
 */
#include "compiler/be_386/components/Vocabulary.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::be386 {

X86CallingConvention x86ConventionOf(CallingConvention c) {
  auto ordinal = static_cast<int32_t>(c);
  // The cast below relies on both enumerations listing their conventions in the same order;
  // ordinals 0 to 6 pass.
  if (ordinal < 0 || ordinal > static_cast<int32_t>(X86CallingConvention::GCAWARE)) {
    u::ErrorUtil::shouldNotReachHere();
  }
  return static_cast<X86CallingConvention>(ordinal);
}

TypeKind SignatureParser::kindOf(char c) {
  std::optional<TypeKind> k = kindOfDescriptorChar(c);
  if (!k) throw u::InternalError("Unexpected signature char '" + std::string(1, c) + "'");
  return *k;
}

// Brackets belong to the element type behind them: in "[LA;I" from 0, 'L' is at 1 and ';' at 3, so
// the answer is 4, the position of 'I'.
size_t SignatureParser::skipType(std::string_view descriptor, size_t position) {
  while (position < descriptor.size() && descriptor[position] == '[') ++position;
  u::Assert::checkBare(position < descriptor.size());
  if (descriptor[position] == 'L') {
    size_t end = descriptor.find(';', position);
    u::Assert::checkBare(end != std::string_view::npos);
    return end + 1;
  }
  return position + 1;
}

// For an instance method, "(J[I)V" gives CLASS, LONG, ARRAY and the result VOID; an array counts
// as one parameter whatever its element type.
SignatureParser::SignatureParser(CallingConvention convention, bool isStatic,
                                 std::string_view descriptor)
    : convention_(convention) {
  if (!isStatic) kinds_.push_back(TypeKind::CLASS);
  u::Assert::checkBare(!descriptor.empty() && descriptor[0] == '(');
  size_t p = 1;
  while (true) {
    u::Assert::checkBare(p < descriptor.size());
    if (descriptor[p] == ')') break;
    kinds_.push_back(kindOf(descriptor[p]));
    p = skipType(descriptor, p);
  }
  u::Assert::checkBare(p + 1 < descriptor.size());
  result_ = kindOf(descriptor[p + 1]);
}

TypeKind SignatureParser::parameterKind(int32_t index) const {
  if (index < 0 || index >= parameterCount()) u::Traps::indexOutOfBounds(index, parameterCount());
  return kinds_[static_cast<size_t>(index)];
}

void SignatureParser::removeLastParameter() {
  if (kinds_.empty()) u::Traps::indexOutOfBounds(-1, 0);
  kinds_.pop_back();
}

TypeKind NativeSignature::parameterKind(int32_t index) const {
  if (index < 0 || index >= parameterCount()) u::Traps::indexOutOfBounds(index, parameterCount());
  if (index == 0) return wordKind(cpu_);
  // Shifts past the leading arguments: index 2 of a static method is its own parameter 0, while
  // for an instance method index 1 is already parameter 0, the receiver.
  if (isStatic_) {
    if (index == 1) return TypeKind::CLASS;
    return method_.parameterKind(index - 2);
  }
  return method_.parameterKind(index - 1);
}

}  // namespace qjit::be386
