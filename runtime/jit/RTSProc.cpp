/*
 * Expands the catalogue twice at compile time, into names indexed by number and a gapless list of
 * constants. A lookup by name walks the list and reads each candidate's text from the name table,
 * while a lookup by number indexes the names directly.
 */
#include "runtime/jit/RTSProc.h"

#include <algorithm>

#include "runtime/jit/CompilerInterface.h"
#include "runtime/util/Export.h"

namespace qkrn {

namespace {

#define QVM_RTS_PROC_LIST
#define QVM_RTS_INVALID(number) "INVALID_PROC",
// The null keeps later names at their own index and makes name(18) answer null.
#define QVM_RTS_RESERVED(number) nullptr,
#define QVM_RTS_PROC(number, name, ...) #name,
constexpr const char* kNames[] = {
#include "runtime/jit/RuntimeCatalogue.inc"
};
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
static_assert(std::size(kNames) == RTSProcs::COUNT, "one name per catalogue number");

#define QVM_RTS_INVALID(number) RTSProc::INVALID_PROC,
// Expands to nothing, so a position in kValues is not a number: position 18 holds number 20.
#define QVM_RTS_RESERVED(number)
#define QVM_RTS_PROC(number, name, ...) RTSProc::name,
constexpr RTSProc kValues[] = {
#include "runtime/jit/RuntimeCatalogue.inc"
};
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST
static_assert(std::size(kValues) == RTSProcs::COUNT - RTSProcs::RESERVED.size());

}  // namespace

std::span<const RTSProc> RTSProcs::values() noexcept {
  return kValues;
}

std::optional<RTSProc> RTSProcs::valueOf(std::string_view name) noexcept {
  for (RTSProc p : kValues) {
    // No null text reaches this comparison, since kValues leaves out the reserved numbers.
    if (name == kNames[static_cast<int32_t>(p)]) return p;
  }
  return std::nullopt;
}

const char* RTSProcs::name(int32_t number) noexcept {
  if (number < 0 || number >= COUNT) return nullptr;
  return kNames[number];
}

bool RTSProcs::isReserved(int32_t number) noexcept {
  return std::find(RESERVED.begin(), RESERVED.end(), number) != RESERVED.end();
}

}  // namespace qkrn

extern "C" QKRN_EXPORT const char* qkrn_rtsProcName(int32_t n) {
  return qkrn::RTSProcs::name(n);
}
