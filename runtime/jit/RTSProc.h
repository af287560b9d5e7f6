// The kernel's side of the runtime-procedure catalogue: the enumeration
// RTSProc, whose ordinal is the catalogue number (0 is INVALID_PROC; 18, 19,
// 29 and 44 are reserved and name nothing), made from RuntimeEntries.def like
// the compiler's RTSProcTable, so both list the same names at the same
// numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/jit/RuntimeCatalogue.inc"

namespace qkrn {

enum class RTSProc : int32_t {
#define QVM_RTS_PROC_LIST
#define QVM_RTS_INVALID(number) INVALID_PROC = number,
#define QVM_RTS_RESERVED(number)
#define QVM_RTS_PROC(number, name, ...) name = number,
#include "runtime/jit/RuntimeCatalogue.inc"
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST
};

struct RTSProcs {
  static constexpr int32_t VERSION = QVM_RTS_PROC_VERSION;
  // Numbers 0 to COUNT - 1; the reserved ones have no constant.
  static constexpr int32_t COUNT = QVM_RTS_PROC_COUNT;
  static constexpr std::array<int32_t, 4> RESERVED = {18, 19, 29, 44};

  // Every constant in ordinal order (INVALID_PROC first).
  static std::span<const RTSProc> values() noexcept;
  // The constant of that name, or none for a name the catalogue lacks.
  static std::optional<RTSProc> valueOf(std::string_view name) noexcept;
  // The constant's name; null for a number that names no constant.
  static const char* name(int32_t number) noexcept;
  static const char* name(RTSProc p) noexcept { return name(static_cast<int32_t>(p)); }
  static bool isReserved(int32_t number) noexcept;
};

}  // namespace qkrn
