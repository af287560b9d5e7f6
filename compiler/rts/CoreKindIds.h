// The compiler core's codes of the kinds the code generator names by
// enumeration: exception sites (`XSiteKind`, code = ordinal + 1), built-in
// fields, call kinds, value types and calling conventions. The runtime
// constants check the enumerations against these codes and build the
// call-kind table from them.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/be_386/components/ValueKinds.h"

namespace qjit::rts {

enum class XSiteKind : int8_t { CALL, NULLCHECK, DIV };

inline constexpr be386::EnumNames<XSiteKind, 3> kXSiteKindNames{{"CALL", "NULLCHECK", "DIV"}};

constexpr std::string_view nameOf(XSiteKind k) {
  return kXSiteKindNames.name(k);
}

struct CoreKindIds {
  static constexpr int32_t builtInFieldMethodHandleForm = 0;
  static constexpr int32_t builtInFieldLambdaFormVmentry = 1;
  static constexpr int32_t builtInFieldMemberNameEntryPoint = 2;

  // Call kinds; no kind has the code 1 or 2.
  static constexpr int32_t callKindLast = 9;
  static constexpr int32_t callKindNormal = 0;
  static constexpr int32_t callKindIntrinsic = 3;
  static constexpr int32_t callKindIntrinsicWithBody = 4;
  static constexpr int32_t callKindIndirect = 5;
  static constexpr int32_t callKindIndirectToManaged = 6;
  static constexpr int32_t callKindToManaged = 7;
  static constexpr int32_t callKindUnchecked = 8;
  static constexpr int32_t callKindUncheckedNew = 9;

  static constexpr int32_t typeKindVoid = 0;
  static constexpr int32_t typeKindBoolean = 1;
  static constexpr int32_t typeKindByte = 2;
  static constexpr int32_t typeKindShort = 3;
  static constexpr int32_t typeKindChar = 4;
  static constexpr int32_t typeKindInt = 5;
  static constexpr int32_t typeKindLong = 6;
  static constexpr int32_t typeKindFloat = 7;
  static constexpr int32_t typeKindDouble = 8;
  static constexpr int32_t typeKindClass = 9;
  static constexpr int32_t typeKindInterface = 10;
  static constexpr int32_t typeKindArray = 11;

  // GCAWARE has no code here.
  static constexpr int32_t callConvC = 0;
  static constexpr int32_t callConvStdcall = 1;
  static constexpr int32_t callConvVmcall = 2;
  static constexpr int32_t callConvUnmanaged = 3;
  static constexpr int32_t callConvManaged = 4;
  static constexpr int32_t callConvRtcall = 5;

  // The core's code of an exception-site kind.
  static constexpr int8_t xsiteCode(XSiteKind k) {
    return static_cast<int8_t>(static_cast<int>(k) + 1);
  }

  // Once-only: sets the flag first (a re-entrant call returns at once), then
  // initialises MemUtilModule, CoreEnumIds, RTSProcTable and FormatIds in
  // this order.
  static void init();
  static bool initialised() noexcept;
};

}  // namespace qjit::rts
