// A component's types table: the component names every type by an index into
// it. One table lists the component's own classes and interfaces (exported),
// the array types it uses, the types it imports and those that were absent
// when it was compiled; a component may chain several tables.
//
// A table is addressed by its first entry; its header lies just before.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::typedesc {

struct TypesTableHeader {
  static constexpr uint32_t MAGIC = decl::TypesTableHeader::MAGIC_VAL;

  uint32_t tableBase;
  uint32_t totalTDs;
  uint64_t nextTable;
  uint32_t initialized;
  uint32_t arraysBase;
  uint32_t arraysNum;
  uint32_t importedBase;
  uint32_t importedNum;
  uint32_t exportedBase;
  uint32_t exportedNum;
  uint32_t filler1;
  uint64_t hashIndex;
  uint32_t absentBase;
  uint32_t absentNum;
  uint64_t absentTypesTable;
  uint32_t filler2;
  uint32_t magic;
};
QVM_DECL_ASSERT_LAYOUT(TypesTableHeader)

// The key of a lookup: kind 0 by name and class-loader ID, kind 1 by class ID.
struct TDMatchKey {
  uint32_t kind;
  const char* name;
  uint32_t classloaderID;
  uint32_t classID;
};

struct TypesTable {
  static constexpr uint64_t ABSENT_MARK = decl::TypesTable::ABSENT_TYPE_MARK_VAL;

  static TypesTableHeader* header(uint64_t* table) noexcept {
    return reinterpret_cast<TypesTableHeader*>(table) - 1;
  }
  static uint64_t* next(uint64_t* table) noexcept {
    return reinterpret_cast<uint64_t*>(header(table)->nextTable);
  }

  // One-time preparation: arrays registered, imports bound.
  static void prepare(uint64_t* table, bincomps::ComponentDescriptor* cd) noexcept;
  static void prepare_gc_aware(uint64_t* table, bincomps::ComponentDescriptor* cd) noexcept;

  // The absent descriptor behind an absent entry.
  static AbsentTypeDesc* entry(uint64_t* table, uint16_t index) noexcept;
  // Resolves an absent entry and stores the result; null when resolution failed.
  static TypeDesc* resolveType(uint64_t* table, uint16_t index) noexcept;
  // The entry at a local index, resolving an absent one or answering its
  // absent descriptor.
  static TypeDesc* typeAt(uint64_t* table, uint16_t index) noexcept;
  static TypeDesc* typeAtNoResolve(uint64_t* table, uint16_t index) noexcept;

  // The table of the chain whose range holds a component-wide index, or null.
  static uint64_t* tableOf(bincomps::ComponentDescriptor* cd, uint32_t index32) noexcept;
  static uint16_t localIndex(uint64_t* table, uint32_t index32) noexcept {
    return static_cast<uint16_t>(index32 - header(table)->tableBase);
  }
  static bool contains(uint64_t* table, uint32_t index32) noexcept {
    const TypesTableHeader* h = header(table);
    return index32 >= h->tableBase && index32 - h->tableBase < h->totalTDs;
  }
  // The catch type of an exception-table entry; an index outside every table
  // is fatal.
  static TypeDesc* resolveCatchType(bincomps::ComponentDescriptor* cd, uint32_t index32) noexcept;

  // A class or interface of the component by name hash and key, or null.
  static ClassOrInterfTypeDesc* lookup(bincomps::ComponentDescriptor* cd, int32_t nameHash,
                                       const TDMatchKey* key) noexcept;
  // The matcher on one table.
  static ClassOrInterfTypeDesc* match(uint64_t* table, int32_t nameHash,
                                      const TDMatchKey* key) noexcept;
};

// The entry of the using class's types table that an absent descriptor stands for.
TypeDesc* importedTypeOf(const AbsentTypeDesc* absent) noexcept;

// The component's class and interface descriptors, table by table.
class TypeDescIterator {
 public:
  explicit TypeDescIterator(bincomps::ComponentDescriptor* cd) noexcept;
  // The current descriptor, then advances; null once exhausted.
  ClassOrInterfTypeDesc* next() noexcept;
  // Whether `next` has a descriptor to answer.
  bool hasNext() const noexcept { return table_ != nullptr; }

 private:
  void skipToValid() noexcept;
  uint64_t* table_;
  uint32_t position_;
};

}  // namespace qkrn::typedesc
