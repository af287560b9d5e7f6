// Where the code generator's enumerations meet the compiler core's codes and
// the kernel's runtime-procedure catalogue. The process-wide instance is
// built once, thread-safely, on first use; a build that fails fails every
// later use alike. It holds the translation tables from core codes to
// enumeration constants and pairs every RuntimeEntry with the kernel's
// catalogue number of the same name (an entry the kernel lacks stays
// unbound and fails only when resolved). It keeps the compiler's one target
// platform, which the driver's back-end factory and every code-generation
// context read.
//
// The enumerations that both sides number are checked at compile time below
// the tables (RTSConstants.cpp); `checkOrdinal` states the same check for
// values known only at run time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/CallVocabulary.h"
#include "compiler/be_386/components/Intrinsic.h"
#include "compiler/be_386/components/RuntimeEntry.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/CoreKindIds.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/rts/VarArgLayout.h"

namespace qjit::fe {
class IRObject;
class JMethod;
class JType;
}  // namespace qjit::fe

namespace qjit::fe_jbc {
class BaselineRunner;
}

namespace qjit::be386 {
class CompilerTargetPlatform;
}

namespace qjit::u {
class TargetPlatform;
}

namespace qjit::rts {

class RTSConstants {
 public:
  using CallingConvention = be386::CallingConvention;
  using CallKind = be386::CallKind;
  using CallTargetKind = be386::CallTargetKind;
  using Intrinsic = be386::Intrinsic;
  using MethodHandleKind = be386::MethodHandleKind;
  using RuntimeEntry = be386::RuntimeEntry;
  using TypeKind = be386::TypeKind;
  using ConstantPoolTag = fe_jbc::ConstantPoolTag;

  // The kernel's name of catalogue number n, null for a reserved number.
  using KernelNames = const char* (*)(int32_t n);

  // The process-wide instance, paired with the loaded kernel's names
  // (qkrn_rtsProcName) over the catalogue's numbers.
  static const RTSConstants& instance();
  // An instance paired with the given names over procCount numbers.
  static std::unique_ptr<RTSConstants> create(KernelNames kernelNames, int32_t procCount);

  // Tables indexed by the core's codes.
  static const std::array<CallingConvention, 7> callingConventions;
  static const std::array<TypeKind, 12> typeKinds;
  static const std::array<ConstantPoolTag, 19> constantPoolTags;
  static const std::array<CallTargetKind, 3> callTargetKinds;
  static const std::array<MethodHandleKind, 8> methodHandleKinds;
  // Index = the core's call-kind code; codes 1 and 2 hold none.
  static const std::array<std::optional<CallKind>, CoreKindIds::callKindLast + 1> callKindsByCode;
  // Index = XSiteKind ordinal; value = the core's exception-site code.
  static const std::array<int8_t, 3> xsiteCodes;
  static const std::array<Intrinsic, CoreEnumIds::methodCodeCount>& intrinsicsByMethodCode;
  static const std::array<std::optional<Intrinsic>, CoreEnumIds::intrinsicCodeCount>&
      intrinsicsByIntrinsicCode;

  ~RTSConstants();

  const VarArgLayout& varArgLayout() const { return varArgLayout_; }
  // The compiler's target platform (`CompilerTargetPlatform`): made on
  // first use, inside a request, since it chooses the target from the
  // request's equations "target_platform_os" and "target_platform_cpu", and
  // kept for the instance's life. A target it does not know is the
  // platform's internal error ("unknown target platform CPU (...)").
  u::TargetPlatform& platform() const;

  // The runtime entry of catalogue number n. A number outside the kernel's
  // procedures is an index failure; a procedure that no entry names is
  // "inconsistent RTSProc enum, trying to get baseline presentation for
  // procedure #<n>".
  RuntimeEntry procDescriptor(int32_t n) const;
  // The catalogue number bound to an entry; an unbound entry is
  // "inconsistent RTSProc enum, trying to get unknown procedure <entry> for
  // this arch".
  int32_t procOf(RuntimeEntry entry) const;
  // The bound number, or none for an unbound entry.
  std::optional<int32_t> boundProc(RuntimeEntry entry) const;
  // The reference of the compiler's method of the entry's runtime
  // procedure (prepared for runtime calls once per compilation), in the
  // installed reference cache.
  MethodRef* runtimeEntryMethod(RuntimeEntry entry) const;
  // The entries that no kernel procedure bears, in ordinal order.
  std::vector<RuntimeEntry> unboundEntries() const;
  int32_t procCount() const { return static_cast<int32_t>(entriesByProc_.size()); }

  // The reference cache of the class being compiled: installed (a new map)
  // when a class starts and cleared (null) when it ends; answers the value.
  static ReferenceCache* setCurrent(ReferenceCache* cache) noexcept;
  static ReferenceCache* current() noexcept;
  // The process's one baseline runner, which installs and clears the cache
  // for every class the built-in tier compiles.
  static fe_jbc::BaselineRunner& baselineRunner();
  // The object's reference in the installed cache, made on first use.
  static SymbolRef* symbolRefOf(fe::IRObject* object);
  // Reference and pointer types share the reference of the type they
  // designate.
  static TypeRef* typeRefOf(fe::JType* type);
  static MethodRef* methodRefOf(fe::JMethod* method);
  static FieldRef* fieldRefOf(fe::JVarMember* field);
  // The reference of the standard type of a primitive kind; CLASS,
  // INTERFACE and ARRAY fail with "Unexpected primitive type kind: <kind>".
  static TypeRef* primitiveTypeRef(TypeKind kind);
  // The driver's entry: the same as methodRefOf.
  static MethodRef* lookupProc(fe::JMethod* method) { return methodRefOf(method); }

  // Fails with "inconsistency, class <enumName>.<constant>.ordinal() should
  // be equal to <code>" when ordinal differs from code; does nothing while a
  // test has turned the assertion-only checks off (ModelChecks).
  static void checkOrdinal(std::string_view enumName, std::string_view constant, int32_t ordinal,
                           int32_t code);

 private:
  RTSConstants() = default;

  VarArgLayout varArgLayout_;
  mutable std::once_flag platformOnce_;
  mutable std::unique_ptr<be386::CompilerTargetPlatform> platform_;
  // Index = RuntimeEntry ordinal; value = catalogue number or -1.
  std::array<int32_t, be386::RuntimeEntries::ORDINAL_LIMIT> procsByEntry_{};
  // Index = catalogue number; value = RuntimeEntry ordinal or -1.
  std::vector<int32_t> entriesByProc_;
};

}  // namespace qjit::rts
