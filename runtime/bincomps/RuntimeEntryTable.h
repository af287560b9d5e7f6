// The runtime entry table through which compiled components reach the
// kernel: the kernel's full table (422 entries, every one non-null: an entry
// not built yet holds a placeholder that prints the entry's name and ends the
// process with status 42) and the shorter copy in every component, whose
// first 148 slots the loader fills from the kernel's table.
//
// The slots are defined once, in RuntimeEntries.def; the build checks that
// file and makes an X-macro list of it, from which come the constants below,
// the kernel's table and placeholders (RuntimeEntryTable.S) and every
// component's copy (RuntimeEntryCopy.inc).
#pragma once

#include <cstdint>

#include "runtime/bincomps/RuntimeEntries.inc"

namespace qkrn::bincomps {

inline constexpr uint32_t kRuntimeEntryCount = QVM_RUNTIME_ENTRY_COUNT;
inline constexpr uint32_t kRuntimeEntryMinimum = QVM_RUNTIME_ENTRY_MINIMUM;
inline constexpr uint32_t kRuntimeEntriesCopied = QVM_RUNTIME_ENTRIES_COPIED;

// RuntimeEntrySlot::VR_EntryPoint and so on: the slot of each named entry.
struct RuntimeEntrySlot {
#define QVM_RUNTIME_ENTRY_LIST
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) static constexpr uint32_t name = slot;
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address) \
  static constexpr uint32_t name = slot;
#define QVM_RUNTIME_RESERVED(slot)
#include "runtime/bincomps/RuntimeEntries.inc"
#undef QVM_RUNTIME_ENTRY
#undef QVM_RUNTIME_ENTRY_AT
#undef QVM_RUNTIME_RESERVED
#undef QVM_RUNTIME_ENTRY_LIST
};

// The header of the kernel's table and of every copy.
struct RuntimeEntryTableHeader {
  uint32_t entryCount;
  uint32_t minimumCount;
  uint32_t copiedCount;
  uint32_t reserved;
};
static_assert(sizeof(RuntimeEntryTableHeader) == 16);

struct KernelEntryTable {
  RuntimeEntryTableHeader header;
  uint64_t entries[kRuntimeEntryCount];
};
static_assert(sizeof(KernelEntryTable) == 16 + 8 * 422);

struct ComponentEntryTable {
  RuntimeEntryTableHeader header;
  uint64_t entries[kRuntimeEntriesCopied];
};
static_assert(sizeof(ComponentEntryTable) == 1200 && alignof(ComponentEntryTable) == 8);

}  // namespace qkrn::bincomps

// The kernel's table: read-only once relocated.
extern "C" __attribute__((visibility("hidden")))
const qkrn::bincomps::KernelEntryTable VR_KernelEntryTable;
// This component's own copy (in the kernel: the kernel's own copy, which its
// descriptor points at like any component's).
extern "C" __attribute__((visibility("hidden")))
qkrn::bincomps::ComponentEntryTable VR_RTMethodTable;
