// The catalogue's address table and the run-time symbol resolver: the address
// of each catalogue entry is the one the kernel's runtime entry table holds
// for the entry of the same name, so a name has one address whichever table
// it is reached through.
#pragma once

#include <cstdint>

#include "runtime/jit/RTSProc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::compilerinterface {

struct CompilerInterfaceTable {
  // The address of catalogue entry n (a placeholder for an entry not built
  // yet); 0 for INVALID_PROC, a reserved number or one outside the catalogue.
  static uint64_t address(int32_t n) noexcept;
  // The entry-table slot of catalogue entry n, or -1 where address() is 0.
  static int32_t slot(int32_t n) noexcept;
  // Whether compiled code may link against entry n: false for INVALID_PROC,
  // the entries reached only through other entries, and the permanent
  // placeholders.
  static bool resolvable(int32_t n) noexcept;
};

struct RTSymbolResolver {
  // The address of the entry; for an entry that is not resolvable, an
  // InternalError "Invalid RT symbol: " followed by the constant's name is
  // left pending on the thread and the answer is 0.
  static uint64_t resolve(thread::ExecEnv* ee, RTSProc proc) noexcept;
};

}  // namespace qkrn::compilerinterface
