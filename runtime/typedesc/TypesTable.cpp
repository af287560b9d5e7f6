// Types tables: preparation, entry reads, lookup by name or identifier.
#include "runtime/typedesc/TypesTable.h"

#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"

namespace qkrn::typedesc {

namespace {

// Turns the type indexes used by a component into descriptors. Preparation runs once per table: it
// swaps emitted array descriptors for registered ones and loads imported entries through the cells
// they point to. Index reads then go straight to the table, while an entry holding ABSENT_MARK
// goes through the class-loading hook, whose answer is written back. Lookups by name or class ID
// follow the component's chain of tables and search the sorted hashes of the exported range, which
// is also the range the iterator walks.
template <bool kGcAware>
void prepareTable(uint64_t* table, bincomps::ComponentDescriptor* cd) noexcept {
  TypesTableHeader* h = TypesTable::header(table);
  if (h->initialized != 0) return;
  for (uint32_t i = h->arraysBase; i < h->arraysBase + h->arraysNum; ++i) {
    auto* emitted = reinterpret_cast<ArrayTypeDesc*>(table[i]);
    // The element reference is bound first, so the registry receives a descriptor whose element
    // type is already resolved. Its answer then replaces the emitted descriptor in the table.
    bincomps::ComponentDescriptor::resolveImportedReference(cd, &emitted->elemType);
    ArrayTypeDesc* registered = kGcAware
                                    ? ArrayTypeRegistry::registerArrayTypeDesc_gc_aware(emitted)
                                    : ArrayTypeRegistry::registerArrayTypeDesc(emitted);
    table[i] = reinterpret_cast<uint64_t>(registered);
  }
  for (uint32_t i = h->importedBase; i < h->importedBase + h->importedNum; ++i) {
    // An imported entry starts as the address of a cell and ends as that cell's content. A second
    // pass would dereference the descriptor itself, which is why the initialized flag guards the
    // whole function.
    table[i] = *reinterpret_cast<const uint64_t*>(table[i]);
  }
  h->initialized = 1;
}

bool passes(uint64_t entry, const TDMatchKey* key) noexcept {
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(entry);
  if (td == nullptr || !td->asTypeDesc()->isClassOrInterface()) return false;
  switch (key->kind) {
    case 0:
      // The loader ID is compared first, so the text is compared only within the right loader; the
      // same name under another loader ID does not match.
      return td->classloaderID == key->classloaderID && std::strcmp(td->nameText(), key->name) == 0;
    case 1:
      return td->classID == key->classID;
    default:
      QKRN_RUNTIME_ERROR("Unknown match kind %d", static_cast<int>(key->kind));
  }
}

}  // namespace

void TypesTable::prepare(uint64_t* table, bincomps::ComponentDescriptor* cd) noexcept {
  prepareTable<false>(table, cd);
}

void TypesTable::prepare_gc_aware(uint64_t* table, bincomps::ComponentDescriptor* cd) noexcept {
  prepareTable<true>(table, cd);
}

AbsentTypeDesc* TypesTable::entry(uint64_t* table, uint16_t index) noexcept {
  const TypesTableHeader* h = header(table);
  // Absent descriptors sit in an array of their own, counted from absentBase: with absentBase 40,
  // index 42 reads slot 2. The index must lie in the absent range, as no check is made here.
  return reinterpret_cast<AbsentTypeDesc**>(h->absentTypesTable)[index - h->absentBase];
}

TypeDesc* TypesTable::resolveType(uint64_t* table, uint16_t index) noexcept {
  AbsentTypeDesc* absent = entry(table, index);
  ClassLoadingServices* services = ClassLoadingServices::current;
  TypeDesc* td = (services != nullptr && services->resolveAbsent != nullptr)
                     ? services->resolveAbsent(absent)
                     : nullptr;
  // On failure the entry keeps its ABSENT_MARK, so a later typeAt asks the hook again.
  if (td != nullptr) table[index] = reinterpret_cast<uint64_t>(td);
  return td;
}

TypeDesc* TypesTable::typeAt(uint64_t* table, uint16_t index) noexcept {
  if (table[index] == ABSENT_MARK) return resolveType(table, index);
  return reinterpret_cast<TypeDesc*>(table[index]);
}

TypeDesc* TypesTable::typeAtNoResolve(uint64_t* table, uint16_t index) noexcept {
  // The result may be an AbsentTypeDesc, so the caller has to test the kind before it reads class
  // fields.
  if (table[index] == ABSENT_MARK) return reinterpret_cast<TypeDesc*>(entry(table, index));
  return reinterpret_cast<TypeDesc*>(table[index]);
}

uint64_t* TypesTable::tableOf(bincomps::ComponentDescriptor* cd, uint32_t index32) noexcept {
  for (auto* t = reinterpret_cast<uint64_t*>(cd->typesTable); t != nullptr; t = next(t)) {
    // With tableBase 100 and totalTDs 50 a table holds indexes 100 to 149, and index 120 becomes
    // local index 20.
    if (contains(t, index32)) return t;
  }
  return nullptr;
}

TypeDesc* TypesTable::resolveCatchType(bincomps::ComponentDescriptor* cd,
                                       uint32_t index32) noexcept {
  uint64_t* table = tableOf(cd, index32);
  if (table == nullptr) {
    QKRN_RUNTIME_ERROR("Invalid TDIndex32 %d: unable to find its types table",
                       static_cast<int>(index32));
  }
  return typeAt(table, localIndex(table, index32));
}

ClassOrInterfTypeDesc* TypesTable::match(uint64_t* table, int32_t nameHash,
                                         const TDMatchKey* key) noexcept {
  const TypesTableHeader* h = header(table);
  const auto* hashes = reinterpret_cast<const int32_t*>(h->hashIndex);
  int64_t lo = 0;
  // Signed bounds let an empty exported range work: hi starts at -1 and the loop does not run.
  int64_t hi = static_cast<int64_t>(h->exportedNum) - 1;
  int64_t found = -1;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (hashes[mid] < nameHash) {
      lo = mid + 1;
    } else if (hashes[mid] > nameHash) {
      hi = mid - 1;
    } else {
      // The search may land anywhere in a run of equal hashes, so both sides are scanned
      // afterwards. For hashes 3, 7, 7, 7, 9 and nameHash 7 the slots are tried in the order 2, 1,
      // 3.
      found = mid;
      break;
    }
  }
  if (found < 0) return nullptr;
  auto at = [&](int64_t i) { return table[h->exportedBase + i]; };
  if (passes(at(found), key)) return reinterpret_cast<ClassOrInterfTypeDesc*>(at(found));
  for (int64_t i = found - 1; i >= 0 && hashes[i] == nameHash; --i) {
    if (passes(at(i), key)) return reinterpret_cast<ClassOrInterfTypeDesc*>(at(i));
  }
  for (int64_t i = found + 1; i < h->exportedNum && hashes[i] == nameHash; ++i) {
    if (passes(at(i), key)) return reinterpret_cast<ClassOrInterfTypeDesc*>(at(i));
  }
  return nullptr;
}

ClassOrInterfTypeDesc* TypesTable::lookup(bincomps::ComponentDescriptor* cd, int32_t nameHash,
                                          const TDMatchKey* key) noexcept {
  for (auto* t = reinterpret_cast<uint64_t*>(cd->typesTable); t != nullptr; t = next(t)) {
    if (ClassOrInterfTypeDesc* td = match(t, nameHash, key)) return td;
  }
  return nullptr;
}

TypeDesc* importedTypeOf(const AbsentTypeDesc* absent) noexcept {
  // The using class's own table gives fromClass its meaning; the entry is returned as stored, with
  // no attempt to resolve it.
  const auto* owner = reinterpret_cast<const ClassOrInterfTypeDesc*>(absent->currentClass);
  return reinterpret_cast<TypeDesc*>(
      reinterpret_cast<uint64_t*>(owner->typesTable)[absent->fromClass]);
}

TypeDescIterator::TypeDescIterator(bincomps::ComponentDescriptor* cd) noexcept
    : table_(reinterpret_cast<uint64_t*>(cd->typesTable)), position_(0) {
  // Establishes the rule that next and hasNext rely on: either table_ is null or position_ stands
  // on a class or interface.
  skipToValid();
}

void TypeDescIterator::skipToValid() noexcept {
  while (table_ != nullptr) {
    const TypesTableHeader* h = TypesTable::header(table_);
    while (position_ < h->exportedNum) {
      auto* td = reinterpret_cast<TypeDesc*>(table_[h->exportedBase + position_]);
      if (td != nullptr && td->isClassOrInterface()) return;
      ++position_;
    }
    table_ = TypesTable::next(table_);
    position_ = 0;
  }
}

ClassOrInterfTypeDesc* TypeDescIterator::next() noexcept {
  if (table_ == nullptr) return nullptr;
  const TypesTableHeader* h = TypesTable::header(table_);
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(table_[h->exportedBase + position_]);
  ++position_;
  skipToValid();
  return td;
}

}  // namespace qkrn::typedesc
