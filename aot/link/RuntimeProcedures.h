// The kernel's runtime entries as qlink reaches them, made from the entry
// table's generated list (tools/runtime-entries over
// runtime/bincomps/RuntimeEntries.def): each entry's slot, whether it is a
// procedure or data, and the kernel's symbol for it (a thunk entry's thunk)
// when it is built.
#pragma once

#include <cstdint>
#include <string>

namespace qvm::link {

struct RuntimeEntry {
  int32_t slot;
  const char* name;
  bool data;
  const char* address;  // the kernel's symbol, and an offset; null when not built
};

// The entry of that name, or null.
const RuntimeEntry* findRuntimeEntry(const std::string& name);

// Slots 0 to copiedRuntimeEntries() - 1 are copied into every component's
// entry table (VR_RTMethodTable, after its 16-byte header).
int32_t copiedRuntimeEntries();
inline constexpr int32_t kEntryTableHeader = 16;

}  // namespace qvm::link
