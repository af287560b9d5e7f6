/*
 * Turns a catalogue number into a kernel address in two steps: a constant row gives the
 * entry-table slot, and the entry table gives the address. The resolver adds a permission check in
 * front of that path and raises a Java error when it fails.
 */
#include "runtime/jit/RTSymbolResolver.h"

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::compilerinterface {

namespace {

struct Row {
  int32_t slot;
  bool resolvable;
  const char* refusal;  // the InternalError's message
};

#define QVM_RTS_PROC_LIST
#define QVM_RTS_INVALID(number) {-1, false, "Invalid RT symbol: INVALID_PROC"},
// Reserved numbers still take a row, so that kRows can be indexed by catalogue number.
#define QVM_RTS_RESERVED(number) {-1, false, "Invalid RT symbol: "},
#define QVM_RTS_PROC(number, name, convention, f17, f19, f18, signature, descriptor, kind, slot, \
                     resolvable)                                                                 \
  {slot, resolvable != 0, "Invalid RT symbol: " #name},
constexpr Row kRows[] = {
#include "runtime/jit/RuntimeCatalogue.inc"
};
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST
static_assert(std::size(kRows) == RTSProcs::COUNT);

}  // namespace

int32_t CompilerInterfaceTable::slot(int32_t n) noexcept {
  if (n < 0 || n >= RTSProcs::COUNT) return -1;
  return kRows[n].slot;
}

uint64_t CompilerInterfaceTable::address(int32_t n) noexcept {
  int32_t s = slot(n);
  // Slot -1 must be caught here, before it indexes the entry table.
  return s < 0 ? 0 : VR_KernelEntryTable.entries[s];
}

bool CompilerInterfaceTable::resolvable(int32_t n) noexcept {
  return n >= 0 && n < RTSProcs::COUNT && kRows[n].resolvable;
}

uint64_t RTSymbolResolver::resolve(thread::ExecEnv* ee, RTSProc proc) noexcept {
  int32_t n = static_cast<int32_t>(proc);
  // The flag decides, not the address: an entry may have a slot and still be refused to compiled
  // code.
  if (CompilerInterfaceTable::resolvable(n)) return CompilerInterfaceTable::address(n);
  // A number outside the catalogue has no row to read, so its message carries no name.
  const char* message = n >= 0 && n < RTSProcs::COUNT ? kRows[n].refusal : "Invalid RT symbol: ";
  excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::InternalError, message);
  return 0;
}

}  // namespace qkrn::compilerinterface
