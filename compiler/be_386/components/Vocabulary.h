// The back end's small shared vocabulary: method-handle call kinds, optional
// target features, architecture word sizes, the IA-32 unsigned-division
// selector and argument conventions, and the call signatures read from a
// method descriptor (`SignatureParser`) or built for a native method
// (`NativeSignature`).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/CallingConvention.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

// Target features a component may be asked for; one it does not implement
// fails with "not implemented feature " and the flag's name.
enum class TargetFlags : int8_t { AMD64_UNIX_VARARGS, AMD64_LONGINTERFACES };
inline constexpr EnumNames<TargetFlags, 2> kTargetFlagsNames{
    {"AMD64_UNIX_VARARGS", "AMD64_LONGINTERFACES"}};

inline constexpr EnumNames<u::Architecture, 2> kArchitectureNames{{"X86", "AMD64"}};

// Selector of the IA-32 unsigned-division intrinsic: the quotient (EAX) or
// the remainder (EDX).
struct DivisionResult {
  static constexpr int32_t QUOTIENT = 1, REMAINDER = 2;
  static std::vector<int32_t> values() { return {QUOTIENT, REMAINDER}; }
};

// One immutable 32-bit integer.
class IntValue {
 public:
  explicit constexpr IntValue(int32_t value) noexcept : value_(value) {}
  constexpr int32_t value() const noexcept { return value_; }

 private:
  int32_t value_;
};

// The IA-32 argument layout of a calling convention: managed (arguments in
// Java order, the first highest), C order (the caller removes the arguments)
// and VM call (the callee preserves all registers).
enum class X86CallingConvention : int8_t {
  C,
  STDCALL,
  VMCALL,
  UNMANAGED,
  MANAGED,
  RTCALL,
  GCAWARE
};
inline constexpr EnumNames<X86CallingConvention, 7> kX86CallingConventionNames{
    kCallingConventionNames.names};
constexpr bool isManaged(X86CallingConvention c) {
  return c >= X86CallingConvention::UNMANAGED;
}
constexpr bool isCOrder(X86CallingConvention c) {
  return c == X86CallingConvention::C;
}
constexpr bool isVmCall(X86CallingConvention c) {
  return c == X86CallingConvention::VMCALL || c == X86CallingConvention::RTCALL;
}
// The IA-32 convention of a calling convention, by ordinal; a value outside
// the seven is "should not reach here".
X86CallingConvention x86ConventionOf(CallingConvention c);

// What a call reaches, as far as the argument layout reads it.
class CallSignature {
 public:
  virtual ~CallSignature() = default;
  virtual CallingConvention callingConvention() const = 0;
  virtual TypeKind parameterKind(int32_t index) const = 0;
  virtual int32_t parameterCount() const = 0;
  // The kind of the result (VOID when there is none).
  virtual TypeKind resultKind() const = 0;
};

// A call signature read from a Java method descriptor.
class SignatureParser : public CallSignature {
 public:
  explicit SignatureParser(CallingConvention convention) : convention_(convention) {}
  // Parses "(params)result"; an instance method gets CLASS (the receiver)
  // first.
  SignatureParser(CallingConvention convention, bool isStatic, std::string_view descriptor);

  CallingConvention callingConvention() const override { return convention_; }
  TypeKind parameterKind(int32_t index) const override;
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds_.size()); }
  TypeKind resultKind() const override { return result_; }
  void addParameter(TypeKind kind) { kinds_.push_back(kind); }
  void removeLastParameter();

  // The kind of a descriptor character; another character is the internal
  // error "Unexpected signature char 'c'".
  static TypeKind kindOf(char c);
  // The position behind the type that starts at `position`.
  static size_t skipType(std::string_view descriptor, size_t position);

 private:
  CallingConvention convention_;
  std::vector<TypeKind> kinds_;
  TypeKind result_ = TypeKind::VOID;
};

// The call signature of the native function behind a native method: the C
// convention, the JNI environment (a machine word), the class of a static
// method, then the method's own parameters (receiver first).
class NativeSignature : public CallSignature {
 public:
  NativeSignature(const CallSignature& method, bool isStatic, u::Architecture cpu)
      : method_(method), isStatic_(isStatic), cpu_(cpu) {}
  CallingConvention callingConvention() const override { return CallingConvention::C; }
  TypeKind parameterKind(int32_t index) const override;
  int32_t parameterCount() const override {
    return method_.parameterCount() + 1 + (isStatic_ ? 1 : 0);
  }
  TypeKind resultKind() const override { return method_.resultKind(); }

 private:
  const CallSignature& method_;
  bool isStatic_;
  u::Architecture cpu_;
};

}  // namespace qjit::be386
