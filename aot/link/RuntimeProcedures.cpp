/*
 * Builds a constant table of runtime entries by defining the list's macros and then including the
 * list as array elements. Lookups by name go through a map filled on the first call.
 */
#include "aot/link/RuntimeProcedures.h"

#include <map>

#define QVM_RUNTIME_ENTRY_LIST
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) {slot, #name, kKind_##kind, nullptr},
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address) \
  {slot, #name, kKind_##kind, #address},
#define QVM_RUNTIME_RESERVED(slot)

namespace qvm::link {

namespace {

constexpr bool kKind_PROC = false;
constexpr bool kKind_DATA = true;

const RuntimeEntry kEntries[] = {
#include "runtime/bincomps/RuntimeEntries.inc"
};

}  // namespace

const RuntimeEntry* findRuntimeEntry(const std::string& name) {
  // The map's pointers stay valid because kEntries is static; emplace keeps the first entry if a
  // name occurs twice.
  static const std::map<std::string, const RuntimeEntry*> byName = [] {
    std::map<std::string, const RuntimeEntry*> m;
    for (const RuntimeEntry& e : kEntries) m.emplace(e.name, &e);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

int32_t copiedRuntimeEntries() {
  return QVM_RUNTIME_ENTRIES_COPIED;
}

}  // namespace qvm::link
