/*
 * Translates between the core's numeric codes and the Intrinsic constants through two hand-ordered
 * tables in which a row's position is its code. Going from code to constant is a plain index; the
 * reverse scans one table and gives -1 when the constant is not in it. A separate flag array,
 * indexed by the second code space plus its none code, is combined with the object model's jit
 * mode to answer isFlagged. A process-wide atomic flag lets init start the object model once.
 */
#include "compiler/rts/CoreEnumIds.h"

#include <atomic>

#include "compiler/base/CompilerError.h"
#include "compiler/fe/pcO.h"

namespace qjit::rts {

namespace {

using I = be386::Intrinsic;
// An empty slot keeps the rows after it at their codes: without the two at 16 and 17,
// ArrayAccessHelper_getByte would move from 18 to 16.
constexpr std::optional<I> kNone = std::nullopt;

// One byte per intrinsic code 0 to 103: 0 for the unsigned comparisons
// (36, 37, 40, 41), the unassigned codes 42 and 47 to 50 and the none code.
constexpr std::array<int8_t, CoreEnumIds::intrinsicCodeCount + 1> kFlags = [] {
  // The extra element gives the none code 103 a slot of its own, so isFlagged can take it without
  // a special case.
  std::array<int8_t, CoreEnumIds::intrinsicCodeCount + 1> flags{};
  for (auto& f : flags) f = 1;
  // Codes 16 and 17 hold no intrinsic either but keep the flag 1, so these flags cannot be derived
  // from the empty slots of kByIntrinsicCode.
  for (int c : {36, 37, 40, 41, 42, 47, 48, 49, 50, CoreEnumIds::intrinsicCodeCount}) {
    flags[static_cast<size_t>(c)] = 0;
  }
  return flags;
}();

std::atomic<bool> gInitialised{false};

}  // namespace

// The row order is the contract: moving a row changes its code. A missing row still compiles,
// because std::array value-initialises the elements left over at the end, while every row after
// the gap shifts down by one.
const std::array<I, CoreEnumIds::methodCodeCount> CoreEnumIds::kByMethodCode{{
    I::BString_bstr,
    I::UString_ustr,
    I::StackAlloc_rawAlloc,
    I::Address_getBoolean,
    I::Address_getByte,
    I::Address_getShort,
    I::Address_getChar,
    I::Address_getInt,
    I::Address_getLong,
    I::Address_getFloat,
    I::Address_getDouble,
    I::Address_putBoolean,
    I::Address_putByte,
    I::Address_putShort,
    I::Address_putChar,
    I::Address_putInt,
    I::Address_putLong,
    I::Address_putFloat,
    I::Address_putDouble,
    I::Address_getAddr,
    I::Address_putAddr,
    I::PlainEop_asJavaObject,
    I::PlainEop_fromObject,
    I::VarArgs_getVarArgs,
    I::VarArgsBuilder_start,
    I::VarArgsBuilder_done,
    I::VarArgsBuilder_arg_B,
    I::VarArgsBuilder_arg_S,
    I::VarArgsBuilder_arg_I,
    I::VarArgsBuilder_arg_J,
    I::VarArgsBuilder_arg_C,
    I::VarArgsBuilder_arg_Z,
    I::VarArgsBuilder_arg_F,
    I::VarArgsBuilder_arg_D,
    I::VarArgsBuilder_arg_Object,
    I::CodeAddrIntrinsics_getMethodAddr,
    I::UInt32_div,
    I::UInt32_mod,
    I::ManagedExecEnv_getManagedExecEnv,
    I::FieldAccess_getBoolean,
    I::FieldAccess_getByte,
    I::FieldAccess_getShort,
    I::FieldAccess_getChar,
    I::FieldAccess_getInt,
    I::FieldAccess_getLong,
    I::FieldAccess_getFloat,
    I::FieldAccess_getDouble,
    I::FieldAccess_getObject,
    I::FieldAccess_setBoolean,
    I::FieldAccess_setByte,
    I::FieldAccess_setShort,
    I::FieldAccess_setChar,
    I::FieldAccess_setInt,
    I::FieldAccess_setLong,
    I::FieldAccess_setFloat,
    I::FieldAccess_setDouble,
    I::FieldAccess_setObject,
    I::FieldAccess_getLength,
    I::BuiltInClasses_getBuiltInTypeDesc,
    I::GCPoints_genTrapCheckOnAddress,
    I::GCSafe_enter,
    I::GCSafe_leave,
    I::GCSafetyValidatorIntrinsics_enterGCSafetyChecksFreeSection,
    I::GCSafetyValidatorIntrinsics_leaveGCSafetyChecksFreeSection,
}};

// The accessor families do not share one type order. The Address rows at 0 to 15 begin with
// Boolean, while the ArrayAccessHelper and FieldAccessHelper rows put Boolean between Long and
// Float, so a block copied from one family to the other would get wrong codes.
const std::array<std::optional<I>, CoreEnumIds::intrinsicCodeCount> CoreEnumIds::kByIntrinsicCode{{
    I::Address_getBooleanVolatile,
    I::Address_getByteVolatile,
    I::Address_getShortVolatile,
    I::Address_getCharVolatile,
    I::Address_getIntVolatile,
    I::Address_getLongVolatile,
    I::Address_getFloatVolatile,
    I::Address_getDoubleVolatile,
    I::Address_putBooleanVolatile,
    I::Address_putByteVolatile,
    I::Address_putShortVolatile,
    I::Address_putCharVolatile,
    I::Address_putIntVolatile,
    I::Address_putLongVolatile,
    I::Address_putFloatVolatile,
    I::Address_putDoubleVolatile,
    kNone,
    kNone,
    I::ArrayAccessHelper_getByte,
    I::ArrayAccessHelper_getShort,
    I::ArrayAccessHelper_getChar,
    I::ArrayAccessHelper_getInt,
    I::ArrayAccessHelper_getLong,
    I::ArrayAccessHelper_getBoolean,
    I::ArrayAccessHelper_getFloat,
    I::ArrayAccessHelper_getDouble,
    I::ArrayAccessHelper_setByte,
    I::ArrayAccessHelper_setShort,
    I::ArrayAccessHelper_setChar,
    I::ArrayAccessHelper_setInt,
    I::ArrayAccessHelper_setLong,
    I::ArrayAccessHelper_setBoolean,
    I::ArrayAccessHelper_setFloat,
    I::ArrayAccessHelper_setDouble,
    I::ArrayAccessHelper_setHeadless,
    I::ArrayAccessHelper_getFlat,
    I::UInt32_lss,
    I::UInt32_leq,
    I::UInt64_div,
    I::UInt64_mod,
    I::UInt64_lss,
    I::UInt64_leq,
    kNone,
    I::OrderAccess_storeLoad,
    I::OrderAccess_storeStore,
    I::OrderAccess_loadStore,
    I::OrderAccess_loadLoad,
    kNone,
    kNone,
    kNone,
    kNone,
    I::CompilerHint_coldCode,
    I::CompilerHint_hotCode,
    I::FieldAccessHelper_getFlat,
    I::FieldAccessHelper_getByte,
    I::FieldAccessHelper_getShort,
    I::FieldAccessHelper_getChar,
    I::FieldAccessHelper_getInt,
    I::FieldAccessHelper_getLong,
    I::FieldAccessHelper_getBoolean,
    I::FieldAccessHelper_getFloat,
    I::FieldAccessHelper_getDouble,
    I::FieldAccessHelper_setByte,
    I::FieldAccessHelper_setShort,
    I::FieldAccessHelper_setChar,
    I::FieldAccessHelper_setInt,
    I::FieldAccessHelper_setLong,
    I::FieldAccessHelper_setBoolean,
    I::FieldAccessHelper_setFloat,
    I::FieldAccessHelper_setDouble,
    I::FieldAccessHelper_getByteVolatile,
    I::FieldAccessHelper_getShortVolatile,
    I::FieldAccessHelper_getCharVolatile,
    I::FieldAccessHelper_getIntVolatile,
    I::FieldAccessHelper_getLongVolatile,
    I::FieldAccessHelper_getBooleanVolatile,
    I::FieldAccessHelper_getFloatVolatile,
    I::FieldAccessHelper_getDoubleVolatile,
    I::FieldAccessHelper_setByteVolatile,
    I::FieldAccessHelper_setShortVolatile,
    I::FieldAccessHelper_setCharVolatile,
    I::FieldAccessHelper_setIntVolatile,
    I::FieldAccessHelper_setLongVolatile,
    I::FieldAccessHelper_setBooleanVolatile,
    I::FieldAccessHelper_setFloatVolatile,
    I::FieldAccessHelper_setDoubleVolatile,
    I::Math_sin,
    I::Math_cos,
    I::Math_tan,
    I::Math_asin,
    I::Math_acos,
    I::Math_atan,
    I::Math_exp,
    I::Math_log,
    I::Math_sqrt,
    I::Math_ceil,
    I::Math_floor,
    I::Math_rint,
    I::Math_atan2,
    I::Math_pow,
    I::Math_rem1,
    I::Math_dabs,
    I::Math_fabs,
}};

// A linear scan in code order. UInt32_div gives 36, while Math_sin, which stands only in the other
// table, gives -1.
int32_t CoreEnumIds::methodCodeOf(Intrinsic i) noexcept {
  for (int32_t c = 0; c < methodCodeCount; ++c) {
    if (kByMethodCode[static_cast<size_t>(c)] == i) return c;
  }
  return -1;
}

// The same scan over the other space: Math_sin gives 86 and UInt32_div gives -1. That -1 is not
// the none code: isFlagged accepts 103 but fails on -1, so the result needs a test before it is
// passed on.
int32_t CoreEnumIds::intrinsicCodeOf(Intrinsic i) noexcept {
  for (int32_t c = 0; c < intrinsicCodeCount; ++c) {
    // An empty optional never equals a constant, so the unassigned codes need no test of their
    // own.
    if (kByIntrinsicCode[static_cast<size_t>(c)] == i) return c;
  }
  return -1;
}

void CoreEnumIds::init() {
  // The exchange lets one caller through even when several threads arrive together. The flag is
  // set before the work, so a nested call returns instead of recursing, and an initialisation that
  // throws is not tried again.
  if (gInitialised.exchange(true)) return;
  fe::pcO::init();
}

// Turns true as soon as the first init call begins, so a true answer does not show that pcO has
// finished.
bool CoreEnumIds::initialised() noexcept {
  return gInitialised.load();
}

bool CoreEnumIds::isFlagged(int32_t c) {
  // The bound is the array's size, 104, so 103 passes and 104 fails. The lookup below relies on
  // the trap not returning.
  if (c < 0 || c >= static_cast<int32_t>(kFlags.size())) {
    u::Traps::indexOutOfBounds(c, static_cast<int64_t>(kFlags.size()));
  }
  // A zero flag settles the answer before the jit mode is read: code 36 is false at any time, code
  // 0 only once the jit mode is on.
  if (kFlags[static_cast<size_t>(c)] == 0) return false;
  // The object model's jit mode is set when a request reads its options and
  // stays set for the process.
  return !fe::pcO::jitMode();
}

}  // namespace qjit::rts
