// The code generator's vocabulary of calls: how a method is entered
// (`CallingConvention`, with its managed and GC-aware flags), the
// signature-polymorphic call kinds of method handles (`MethodHandleKind`)
// and how a symbol is reached (`CallTargetKind`).
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::be386 {

enum class CallingConvention : int8_t { C, STDCALL, VMCALL, UNMANAGED, MANAGED, RTCALL, GCAWARE };

inline constexpr EnumNames<CallingConvention, 7> kCallingConventionNames{
    {"C", "STDCALL", "VMCALL", "UNMANAGED", "MANAGED", "RTCALL", "GCAWARE"}};

constexpr std::string_view nameOf(CallingConvention c) {
  return kCallingConventionNames.name(c);
}
// Managed code raises Java exceptions through runtime calls.
constexpr bool isManaged(CallingConvention c) {
  return c == CallingConvention::MANAGED || c == CallingConvention::RTCALL;
}
// GC-aware code polls for garbage collection.
constexpr bool isGcAware(CallingConvention c) {
  return isManaged(c) || c == CallingConvention::GCAWARE;
}

enum class MethodHandleKind : int8_t {
  NONE,
  INVOKE,
  INVOKE_EXACT,
  INVOKE_BASIC,
  LINK_TO_VIRTUAL,
  LINK_TO_STATIC,
  LINK_TO_SPECIAL,
  LINK_TO_INTERFACE
};

inline constexpr EnumNames<MethodHandleKind, 8> kMethodHandleKindNames{
    {"NONE", "INVOKE", "INVOKE_EXACT", "INVOKE_BASIC", "LINK_TO_VIRTUAL", "LINK_TO_STATIC",
     "LINK_TO_SPECIAL", "LINK_TO_INTERFACE"}};

constexpr std::string_view nameOf(MethodHandleKind k) {
  return kMethodHandleKindNames.name(k);
}
constexpr bool isInvoke(MethodHandleKind k) {
  return k == MethodHandleKind::INVOKE || k == MethodHandleKind::INVOKE_EXACT;
}
constexpr bool isLinkTo(MethodHandleKind k) {
  return k >= MethodHandleKind::LINK_TO_VIRTUAL;
}

// DIRECT: reached by a RIP-relative displacement; INDIRECT: a slot holding
// the address; FAR: beyond a 32-bit displacement, by a 64-bit immediate.
enum class CallTargetKind : int8_t { DIRECT, INDIRECT, FAR };

inline constexpr EnumNames<CallTargetKind, 3> kCallTargetKindNames{{"DIRECT", "INDIRECT", "FAR"}};

constexpr std::string_view nameOf(CallTargetKind k) {
  return kCallTargetKindNames.name(k);
}

}  // namespace qjit::be386
