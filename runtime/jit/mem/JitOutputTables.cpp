// The output tables of a run-time compilation and the final placement of
// its fixups.
#include "runtime/jit/mem/JitOutputTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JumpStub.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jit::mem {

namespace {

using errorhandling::report::FatalErrors;
using memory::rtalloc::RuntimeAllocator;

constexpr const char kFixupsModule[] = "runtime/jit/mem/FixupsTable";
constexpr const char kTypesModule[] = "runtime/jit/mem/TDTable";

void raiseOutOfMemory(const char* message) noexcept {
  if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
    excepts::StandardExceptions::raiseNamed(ee, "java.lang.OutOfMemoryError", message);
}

// Copying through memcpy allows any alignment, which patch addresses inside instructions need.
template <typename T>
T readAt(uint64_t address) noexcept {
  T value;
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
  return value;
}

template <typename T>
void writeAt(uint64_t address, T value) noexcept {
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}

// The range test for a signed 32-bit displacement, applied before a 64-bit distance is narrowed.
bool fitsInt32(int64_t v) noexcept {
  return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

// ---- NativeTable -----------------------------------------------------------

template <typename T>
NativeTable<T>::~NativeTable() {
  // The storage is released as raw memory without running element destructors, so T must be plain
  // data that may also be moved bytewise by reallocation.
  RuntimeAllocator::checkedInstance.release(items_);
}

// Storage is made on the first add and doubled when full, for example 256 entries, then 512.
// Growth may move the array, so a reference to an entry must not be held across another add.
template <typename T>
int32_t NativeTable<T>::add() noexcept {
  if (count_ == capacity_) {
    if (items_ == nullptr) {
      items_ =
          static_cast<T*>(RuntimeAllocator::checkedInstance.allocateArray(initial_, sizeof(T)));
      if (items_ == nullptr) {
        raiseOutOfMemory(allocateFailure_);
        return -1;
      }
      capacity_ = static_cast<int32_t>(initial_);
    } else {
      // Doubling happens in 64 bits, and a result above INT32_MAX counts as a failed expansion:
      // capacity 2^30 would need 2^31, which the int32_t fields cannot hold.
      const uint64_t grown = uint64_t{static_cast<uint32_t>(capacity_)} * 2;
      T* moved = grown > INT32_MAX
                     ? nullptr
                     : static_cast<T*>(RuntimeAllocator::checkedInstance.reallocateArray(
                           items_, grown, sizeof(T)));
      // The old array and its count are still intact here, so the table stays usable after a
      // failed expansion.
      if (moved == nullptr) {
        raiseOutOfMemory(expandFailure_);
        return -1;
      }
      items_ = moved;
      capacity_ = static_cast<int32_t>(grown);
    }
  }
  // Fresh or regrown storage has no defined content, so the entry is zeroed before its index is
  // handed out.
  std::memset(static_cast<void*>(&items_[count_]), 0, sizeof(T));
  return count_++;
}

// The member definitions are in this source file, so a table of another element type needs its own
// instantiation here.
template class NativeTable<JitSegment>;
template class NativeTable<TDEntry>;
template class NativeTable<FixupEntry>;

// ---- Segments ------------------------------------------------------------

JitSegmentTable::JitSegmentTable() noexcept
    : records_(256, "Not enough memory to allocate segments table for JIT compilation",
               "Not enough memory to expand segments table for JIT compilation") {}

// Returns the new segment's index, where 0 is a valid ID and -1 means failure. The memory is taken
// before the record, so if the record cannot be added the bytes stay taken: the pools have no way
// to give them back.
int32_t JitSegmentTable::add(JitMemoryPool& pool, int32_t size, int32_t alignment,
                             bool uninitialized) noexcept {
  const uint64_t base = pool.allocate(size, alignment);
  if (base == 0) return -1;
  const int32_t id = records_.add();
  if (id < 0) return -1;
  JitSegment& s = records_[id];
  s.base = base;
  s.size = static_cast<uint32_t>(size);
  s.used = 0;
  s.uninitialized = uninitialized ? 1 : 0;
  return id;
}

// ---- Symbols -------------------------------------------------------------

int32_t JitSymbolTable::add(uint8_t kind, uint64_t value) {
  if (kinds_.capacity() == 0) {
    kinds_.reserve(kInitialCapacity);
    values_.reserve(kInitialCapacity);
  }
  kinds_.push_back(kind);
  values_.push_back(value);
  return static_cast<int32_t>(kinds_.size() - 1);
}

// ---- Types ---------------------------------------------------------------

TDTable::TDTable() noexcept
    : entries_(256, "Not enough memory to allocate types table for JIT compilation",
               "Not enough memory to expand types table for JIT compilation") {}

// The counters must fall to zero with the entries, because buildLocalTypesTable sizes its blocks
// and computes its ranges from them.
void TDTable::clear() noexcept {
  entries_.clear();
  std::fill(std::begin(counters_), std::end(counters_), 0);
}

int32_t TDTable::add(uint32_t kind, uint64_t typeDesc, int32_t element,
                     uint32_t dimensions) noexcept {
  // Final indices are 16 bits wide and start at 1. The table accepts 65534 entries, so the highest
  // index is 65534 and 0xffff is not given out. One more entry ends the process.
  if (entries_.count() + 1 == 0xffff)
    FatalErrors::runtimeError(kTypesModule, __LINE__,
                              "Types table overflow during JIT compilation");
  const int32_t index = entries_.add();
  if (index < 0) return -1;
  TDEntry& e = entries_[index];
  e.typeDesc = typeDesc;
  e.kind = kind;
  e.element = element;
  e.dimensions = dimensions;
  e.finalIndex = 0;
  // This count must agree with the number of entries of the kind, or the ranges in the types table
  // header would not match its slots.
  ++counters_[kind];
  return index;
}

// Finds a generated or generated-absent entry whose descriptor has not been filled in. The result
// must be -1 before buildLocalTypesTable runs, since sorting reads the name hash through the
// descriptors of generated entries.
int32_t TDTable::firstUndefined() const noexcept {
  for (int32_t i = 0; i < entries_.count(); ++i) {
    const TDEntry& e = entries_[i];
    if ((e.kind == TDE_GENERATED || e.kind == TDE_GENERATED_ABSENT) && e.typeDesc == 0) return i;
  }
  return -1;
}

// The element must be a non-array entry. An array of arrays is expressed through dimensions, and
// an element entry that is itself an array ends in the fatal error.
int32_t TDTable::addArray(int32_t element, uint32_t dimensions) noexcept {
  const uint32_t kind = entries_[element].kind;
  // The descriptor stays 0 for now and is filled in by buildLocalTypesTable, when the element's
  // own descriptor is known.
  if (kind == TDE_EXISTING || kind == TDE_GENERATED) return add(TDE_ARRAY, 0, element, dimensions);
  if (kind == TDE_GENERATED_ABSENT) return add(TDE_ABSENT_ARRAY, 0, element, dimensions);
  FatalErrors::runtimeError(kTypesModule, __LINE__, "Unexpected kind %d of array element type",
                            static_cast<int>(kind));
}

// Sorts entry indices rather than entries, so the indices stored in symbols and array elements
// stay valid. The sorted position gives the final index and the slot. It must run before the
// fixups are applied, since they read final indices and array descriptors.
uint64_t TDTable::buildLocalTypesTable(JitSymbolTable& symbols, int32_t localTypesTableSymbol,
                                       JitMemoryPool& data) noexcept {
  // Every generated entry has its descriptor: finish refuses the output
  // first otherwise (firstUndefined).
  const int32_t n = entries_.count();
  // At least one element is requested, so a compilation without types does not ask for an empty
  // block.
  auto* order = static_cast<int32_t*>(
      RuntimeAllocator::checkedInstance.allocateInts(static_cast<uint64_t>(std::max(n, 1))));
  if (order == nullptr) {
    raiseOutOfMemory("Not enough memory to allocate TD index table for JIT compilation");
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  // Hashes compare as signed numbers, so 0x80000000 sorts before 1. A search of the hash index has
  // to use the same order.
  auto hashOf = [this](int32_t i) {
    return static_cast<int32_t>(
        reinterpret_cast<const typedesc::ElemTypeDesc*>(entries_[i].typeDesc)->nameHash);
  };
  std::stable_sort(order, order + n, [&](int32_t a, int32_t b) {
    const uint32_t ka = entries_[a].kind, kb = entries_[b].kind;
    // The header ranges below rely on the numeric order of the kinds: arrays, existing, generated,
    // then the two absent kinds. Renumbering them would put entries outside their ranges.
    if (ka != kb) return ka < kb;
    if (ka == TDE_GENERATED) return hashOf(a) < hashOf(b);
    return false;
  });
  // Entries 0 existing, 1 generated and 2 array sort to 2, 0, 1, so entry 2 gets index 1, entry 0
  // index 2 and entry 1 index 3. Adding 1 leaves slot 0 free.
  for (int32_t i = 0; i < n; ++i) entries_[order[i]].finalIndex = static_cast<uint16_t>(i + 1);

  const uint32_t arrays = counters_[TDE_ARRAY], existing = counters_[TDE_EXISTING],
                 generated = counters_[TDE_GENERATED],
                 absent = counters_[TDE_GENERATED_ABSENT] + counters_[TDE_ABSENT_ARRAY];
  using typedesc::TypesTableHeader;
  // The header and the slots share one block, with n + 1 slots because slot 0 is kept empty.
  const uint64_t block = data.allocate(
      static_cast<uint64_t>(sizeof(TypesTableHeader)) + 8 * (static_cast<uint64_t>(n) + 1), 8);
  // Each request depends on the one before it, so a failure carries through to the test below. A
  // request for zero bytes still yields a non-zero address from JitMemoryPoolImpl, which keeps 0
  // as the sign of failure.
  const uint64_t hashes = block == 0 ? 0 : data.allocate(4 * uint64_t{generated}, 4);
  const uint64_t absentTypes = hashes == 0 ? 0 : data.allocate(8 * uint64_t{absent}, 8);
  // Descriptors of arrays over absent classes live in the compilation's data,
  // as long as the code that names them.
  using typedesc::AbsentArrayTypeDesc;
  const uint32_t absentArrayNum = counters_[TDE_ABSENT_ARRAY];
  const uint64_t absentArrays =
      absentTypes == 0 || absentArrayNum == 0
          ? 0
          : data.allocate(sizeof(AbsentArrayTypeDesc) * uint64_t{absentArrayNum}, 16);
  // A zero absentArrays is an error only when there are such arrays to place. Pool blocks taken
  // before the failure stay taken.
  if (absentTypes == 0 || (absentArrayNum != 0 && absentArrays == 0)) {
    RuntimeAllocator::checkedInstance.release(order);
    return 0;
  }
  auto* header = reinterpret_cast<TypesTableHeader*>(block);
  auto* slots = reinterpret_cast<uint64_t*>(block + sizeof(TypesTableHeader));
  *header = TypesTableHeader{};
  header->totalTDs = static_cast<uint32_t>(n) + 1;
  header->initialized = 1;
  header->arraysBase = 1;
  header->arraysNum = arrays;
  // Each range starts where the previous one ends. With one array, one existing and one generated
  // type, the bases are 1 for arrays, 2 for imported, 3 for exported and 4 for absent.
  header->importedBase = arrays + 1;
  header->importedNum = existing;
  header->exportedBase = arrays + existing + 1;
  header->exportedNum = generated;
  header->hashIndex = hashes;
  header->absentBase = arrays + existing + generated + 1;
  header->absentNum = absent;
  header->absentTypesTable = absentTypes;
  header->magic = TypesTableHeader::MAGIC;
  slots[0] = 0;
  auto* hashIndex = reinterpret_cast<uint32_t*>(hashes);
  auto* absentTable = reinterpret_cast<uint64_t*>(absentTypes);
  auto* nextAbsentArray = reinterpret_cast<AbsentArrayTypeDesc*>(absentArrays);
  // Elements are non-array entries whose descriptors were set before this loop, so an array can be
  // resolved whatever position its element has.
  for (int32_t pos = 0; pos < n; ++pos) {
    TDEntry& e = entries_[order[pos]];
    const uint32_t slot = static_cast<uint32_t>(pos) + 1;
    switch (e.kind) {
      case TDE_ARRAY: {
        auto* elem = reinterpret_cast<typedesc::TypeDesc*>(entries_[e.element].typeDesc);
        // The descriptor is kept in the entry as well as in the slot, because address fixups read
        // it from the entry.
        e.typeDesc = reinterpret_cast<uint64_t>(
            typedesc::ArrayTypeRegistry::getArrayTypeDesc_gc_aware(elem, e.dimensions));
        slots[slot] = e.typeDesc;
        break;
      }
      case TDE_EXISTING:
        slots[slot] = e.typeDesc;
        break;
      case TDE_GENERATED:
        slots[slot] = e.typeDesc;
        // The hash index runs parallel to the exported range: with exportedBase 3, the type in
        // slot 3 has its hash at index 0. The sort above makes the hashes ascend.
        hashIndex[slot - header->exportedBase] = static_cast<uint32_t>(hashOf(order[pos]));
        break;
      case TDE_GENERATED_ABSENT:
      case TDE_ABSENT_ARRAY:
        if (e.kind == TDE_ABSENT_ARRAY) {
          auto* elem = reinterpret_cast<typedesc::TypeDesc*>(entries_[e.element].typeDesc);
          // Takes the next of the absentArrayNum descriptors allocated above. Their number matches
          // because add counted this kind.
          e.typeDesc =
              reinterpret_cast<uint64_t>(typedesc::ArrayTypeRegistry::initUnresolvedArrayTypeDesc(
                  nextAbsentArray++, elem, e.dimensions));
        }
        // The slot holds a mark instead of an address, and the descriptor goes to the side table
        // at the slot's distance from absentBase.
        slots[slot] = typedesc::TypesTable::ABSENT_MARK;
        absentTable[slot - header->absentBase] = e.typeDesc;
        break;
      default:
        FatalErrors::runtimeError(kTypesModule, __LINE__, "Unexpected TD table entry kind %d",
                                  static_cast<int>(e.kind));
    }
  }
  RuntimeAllocator::checkedInstance.release(order);
  const uint64_t table = reinterpret_cast<uint64_t>(slots);
  // The symbol stands for the address of slot 0, not of the header, which lies directly in front
  // of it. Fixups naming this symbol resolve correctly only after this line.
  symbols.setValue(localTypesTableSymbol, table);
  return table;
}

// ---- Byte strings and string literals --------------------------------------

int32_t JitByteStringTable::add(std::string_view text) {
  std::string key(text);
  if (auto it = index_.find(key); it != index_.end()) return records_[it->second].second;
  const int32_t symbol = symbols_.addByteString();
  // The index is taken before the record is appended, so the current size is the position the
  // record will get.
  index_.emplace(key, static_cast<int32_t>(records_.size()));
  records_.emplace_back(std::move(key), symbol);
  total_ += text.size();
  return symbol;
}

// Joins the texts without separators into one byte array and gives each symbol a 32-bit code for
// its offset and length. It must run before the fixups that write those codes.
bool JitByteStringTable::finish(JitMemoryPool& data, bincomps::ComponentDescriptor* cd) noexcept {
  using Array = jobject::ExportedDeclarations::JavaArray;
  constexpr uint64_t kHeader = 48;
  // The constant must cover everything in front of the characters: the 16 bytes before the body
  // and the array fields up to the array body offset.
  const uint64_t block = data.allocate(kHeader + total_, 8);
  if (block == 0) return false;
  // A byte array outside the collected heap: header word, descriptor word,
  // then the array fields from the body on.
  const uint64_t body = block + 16;
  writeAt<uint32_t>(block, 0xC2410000u);
  writeAt<uint64_t>(block + 8,
                    reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD()));
  writeAt<uint64_t>(body + Array::lockWord_OFFS, 0);
  writeAt<uint16_t>(body + Array::tag_OFFS, 6);
  writeAt<uint8_t>(body + Array::elemTypeCode_OFFS, 1);
  writeAt<uint8_t>(body + Array::dimensions_OFFS, 1);
  writeAt<int32_t>(body + Array::length_OFFS, static_cast<int32_t>(total_));
  writeAt<uint64_t>(
      body + Array::elemType_OFFS,
      reinterpret_cast<uint64_t>(typedesc::builtin::PrimTypeCode::typeDescForLetter('B')));
  const uint64_t chars = body + Array::ARRAY_BODY_OFFS_VAL;
  std::vector<std::pair<uint32_t, uint32_t>> longEntries;
  uint64_t offset = 0;
  for (const auto& [text, symbol] : records_) {
    std::memcpy(reinterpret_cast<void*>(chars + offset), text.data(), text.size());
    const uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t packed;
    // The packed short form is used when both numbers fit and the offset is at most 0xffffff.
    // Otherwise the top bit is set and the low bits number a long entry: the first is 0x80000000,
    // the second 0x80000001.
    if (fitsShort(static_cast<uint32_t>(offset), length) && offset <= 0xffffff) {
      packed = packShort(static_cast<uint32_t>(offset), length);
    } else {
      packed = 0x80000000u | static_cast<uint32_t>(longEntries.size());
      longEntries.emplace_back(static_cast<uint32_t>(offset), length);
    }
    symbols_.setValue(symbol, packed);
    // Offsets follow the order of records_: texts of 3 and 5 bytes start at 0 and 3, and the next
    // one starts at 8.
    offset += length;
  }
  cd->byteStringChars = chars;
  if (!longEntries.empty()) {
    // Long entries are pairs of 32-bit words, offset first and length second, so entry i lies at
    // table + 8 * i. Without long entries no table is allocated and the descriptor field is left
    // alone.
    const uint64_t table = data.allocate(8 * uint64_t{longEntries.size()}, 4);
    if (table == 0) return false;
    for (size_t i = 0; i < longEntries.size(); ++i) {
      writeAt<uint32_t>(table + 8 * i, longEntries[i].first);
      writeAt<uint32_t>(table + 8 * i + 4, longEntries[i].second);
    }
    cd->globalByteStringsInfo = table;
  }
  return true;
}

// The symbol's value is the position of the text in texts_. No String object is made here; that
// waits for the fixup of kind 6.
int32_t JitStringTable::add(std::string_view text) {
  std::string key(text);
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  const int32_t symbol = symbols_.addStringLiteral(static_cast<int32_t>(texts_.size()));
  // The key is copied here before the next line moves it into the index.
  texts_.push_back(key);
  index_.emplace(std::move(key), symbol);
  return symbol;
}

// ---- Reach and stubs -----------------------------------------------------

JitReachRange JitReachRange::of(uint64_t base, uint64_t size) noexcept {
  constexpr uint64_t kReach = uint64_t{1} << 31;
  JitReachRange r;
  r.low = base + size >= kReach ? base + size - kReach : 0;
  r.high = base <= UINT64_MAX - kReach ? base + kReach - 1 : UINT64_MAX;
  return r;
}

// The full 64-bit target goes into a data cell, and the stub in code memory jumps through that
// cell. Near code can then branch to the stub with 32 bits. Each call makes a new cell and stub,
// even for a target seen before.
uint64_t JitReachRange::makeFarStub(uint64_t target, JitMemoryPool& code,
                                    JitMemoryPool& data) noexcept {
  const uint64_t cell = data.allocate(uint64_t{8}, 8);
  if (cell == 0) return 0;
  writeAt<uint64_t>(cell, target);
  const uint64_t stub = code.allocate(uint64_t{common::jit::JumpStub::SIZE}, 1);
  if (stub == 0) return 0;
  common::jit::JumpStub::writeIndirectJump(reinterpret_cast<void*>(stub),
                                           reinterpret_cast<const void*>(cell));
  return stub;
}

// ---- Fixups --------------------------------------------------------------

FixupsTable::FixupsTable() noexcept
    : entries_(1024, "Not enough memory to allocate fixups table for JIT compilation",
               "Not enough memory to expand fixups table for JIT compilation") {}

// The widths must match what apply writes for the same kind. Zero marks an unknown kind, which
// apply would answer with a fatal error.
uint32_t FixupsTable::widthOf(int32_t kind) noexcept {
  switch (kind) {
    case 0:
    case 1:
    case 4:
    case 7:
      return 4;
    case 2:
    case 3:
    case 6:
      return 8;
    case 5:
      return 2;
    default:
      return 0;
  }
}

// The place is recorded as an absolute address, so the segment must stay where it is. The symbol
// is not resolved yet, which lets code refer to labels defined later. Offset, kind and symbol are
// not checked here.
bool FixupsTable::add(const JitSegment& segment, int32_t offset, int32_t kind,
                      int32_t symbol) noexcept {
  const int32_t i = entries_.add();
  if (i < 0) return false;
  FixupEntry& e = entries_[i];
  e.patchAddress = segment.base + static_cast<uint32_t>(offset);
  e.kind = static_cast<uint32_t>(kind);
  e.symbol = static_cast<uint32_t>(symbol);
  return true;
}

// For a type symbol the value is an index into the types table, not an address, so the descriptor
// is looked up there. Array entries have one only after buildLocalTypesTable.
uint64_t FixupsTable::symbolAddress(int32_t symbol, const JitSymbolTable& symbols,
                                    const TDTable& types) noexcept {
  if (JitSymbolKinds::isTypeKind(symbols.kindOf(symbol)))
    return types.typeDescOf(static_cast<int32_t>(symbols.valueAsInt(symbol)));
  return symbols.valueOf(symbol);
}

// A label with value 0 counts as undefined. The answer is the symbol ID, not the fixup's position,
// and labels that no fixup uses are not reported.
int32_t FixupsTable::firstUndefinedLabel(const JitSymbolTable& symbols) const noexcept {
  for (int32_t i = 0; i < entries_.count(); ++i) {
    const auto s = static_cast<int32_t>(entries_[i].symbol);
    if (symbols.kindOf(s) == SYM_LABEL && symbols.valueOf(s) == 0) return s;
  }
  return -1;
}

// Looks for branches to an absolute symbol whose address is 0, so they can be refused before apply
// turns them into jumps to address zero.
int32_t FixupsTable::firstBranchToZero(const JitSymbolTable& symbols) const noexcept {
  for (int32_t i = 0; i < entries_.count(); ++i) {
    if (entries_[i].kind != 1) continue;
    const auto s = static_cast<int32_t>(entries_[i].symbol);
    const uint8_t kind = symbols.kindOf(s);
    if ((kind == SYM_ABS_NEAR || kind == SYM_ABS_FAR) && symbols.valueOf(s) == 0) return s;
  }
  return -1;
}

namespace {

// A string literal waiting for java.lang.String.
struct DeferredString {
  // The eight-byte word in placed code or data that will receive the String reference.
  uint64_t address;
  // A copy owned by this record and released with it once the String has been placed.
  char* text;
  DeferredString* next;
};
// The list outlives a single compilation and has no lock of its own, so callers must not run
// deferString and applyDeferredStrings at the same time.
constinit DeferredString* deferredStrings = nullptr;
constinit int32_t deferredCount = 0;

// Keeps its own copy of the text, since the string table belongs to the compilation while the
// record may wait longer.
bool deferString(uint64_t address, const char* text) noexcept {
  auto* d = static_cast<DeferredString*>(
      RuntimeAllocator::checkedInstance.allocate(sizeof(DeferredString)));
  char* copy = d == nullptr ? nullptr : RuntimeAllocator::checkedInstance.duplicate(text);
  // One test covers both allocations: copy is also null when the record could not be made. A
  // record without its text is released again.
  if (copy == nullptr) {
    if (d != nullptr) RuntimeAllocator::checkedInstance.release(d);
    raiseOutOfMemory("Not enough memory to keep a string literal of JIT-compiled code");
    return false;
  }
  // The word reads as a null reference until applyDeferredStrings fills it.
  writeAt<uint64_t>(address, 0);
  *d = DeferredString{address, copy, deferredStrings};
  deferredStrings = d;
  ++deferredCount;
  return true;
}

// Makes the interned String of the text, patches the word and registers it
// as a direct global reference unless the String is permanent.
bool placeString(thread::ExecEnv* ee, uint64_t p, const char* text) noexcept {
  uint64_t ref = jobject::JavaString::newStringUTF(ee, text);
  if (ref == 0) return false;
  ref = jobject::strings::StringPool::intern(ee, ref);
  if (ref == 0) return false;
  // The word is written before it is registered, because the manager is given the word's address
  // and not the reference. If registering fails, the word already holds the reference.
  writeAt<uint64_t>(p, ref);
  // A permanent string never moves and is never collected.
  if (!jobject::JavaObj::isPermanent(jobject::JavaObj::fromReference(ref)) &&
      !jobject::strings::DirectGlobalReferenceManager::add_gc_aware(
          reinterpret_cast<uint64_t*>(p))) {
    raiseOutOfMemory("Not enough memory to register a string literal of JIT-compiled code");
    return false;
  }
  return true;
}

}  // namespace

// Works from the newest record to the oldest. A record is unlinked only after its String is
// placed, so after a failure it is still at the head and a later call resumes there.
bool FixupsTable::applyDeferredStrings(thread::ExecEnv* ee) noexcept {
  while (DeferredString* d = deferredStrings) {
    if (!placeString(ee, d->address, d->text)) return false;
    deferredStrings = d->next;
    --deferredCount;
    RuntimeAllocator::checkedInstance.release(d->text);
    RuntimeAllocator::checkedInstance.release(d);
  }
  return true;
}

int32_t FixupsTable::deferredStringCount() noexcept {
  return deferredCount;
}

// Patches the recorded places in the order they were added. Kinds 0 to 4 read an addend from the
// place they overwrite, so a second run would add it twice. A false return leaves earlier places
// patched. The types table and byte strings must be finished first.
bool FixupsTable::apply(const bincomps::ComponentDescriptor* cd, const JitSymbolTable& symbols,
                        TDTable& types, JitMemoryPool& data, JitMemoryPool& code,
                        const JitStringTable* strings) noexcept {
  const uint64_t base = cd->baseAddress;
  for (int32_t i = 0; i < entries_.count(); ++i) {
    const FixupEntry e = entries_[i];
    const uint64_t p = e.patchAddress;
    const int32_t s = static_cast<int32_t>(e.symbol);
    switch (e.kind) {
      case 0: {
        const uint64_t t = symbolAddress(s, symbols, types);
        if (symbols.isFar(s))
          FatalErrors::runtimeError(kFixupsModule, __LINE__,
                                    "JIT: OFFSET_32 fixup at %p to far symbol %p",
                                    reinterpret_cast<void*>(p), reinterpret_cast<void*>(t));
        // The unsigned difference wraps for a target below the place and becomes negative in the
        // cast. With p 0x1000, t 0x1100 and addend -4 the result is 0xFC, the distance from the
        // end of the four-byte field.
        const int64_t v = int64_t{readAt<int32_t>(p)} + static_cast<int64_t>(t - p);
        if (!fitsInt32(v))
          FatalErrors::runtimeError(
              kFixupsModule, __LINE__,
              "JIT: OFFSET_32 fixup at %p to unreachable symbol %p (offset %zd)",
              reinterpret_cast<void*>(p), reinterpret_cast<void*>(t), static_cast<ssize_t>(v));
        writeAt<int32_t>(p, static_cast<int32_t>(v));
        break;
      }
      case 1: {
        const uint8_t kind = symbols.kindOf(s);
        // These kinds stand for data or table indices, so a branch to one of them cannot be
        // meaningful.
        if (JitSymbolKinds::isTypeKind(kind) || kind == SYM_STRING || kind == SYM_BSTRING)
          FatalErrors::runtimeError(kFixupsModule, __LINE__,
                                    "JIT: BRANCH_32 fixup at %p to symbol kind %d",
                                    reinterpret_cast<void*>(p), static_cast<int>(kind));
        const uint64_t target = symbols.valueOf(s);
        const int64_t addend = readAt<int32_t>(p);
        int64_t v = addend + static_cast<int64_t>(target - p);
        // A target out of 32-bit range is reached through a stub. The addend is applied to the
        // stub's address in the same way, so the instruction itself needs no change.
        if (!fitsInt32(v)) {
          const uint64_t stub = JitReachRange::makeFarStub(target, code, data);
          if (stub == 0) return false;
          v = addend + static_cast<int64_t>(stub - p);
        }
        writeAt<int32_t>(p, static_cast<int32_t>(v));
        break;
      }
      case 2:
      case 3:
        // The full 64-bit address is stored on top of the addend, so far symbols are allowed and
        // no range test is needed.
        writeAt<uint64_t>(p, readAt<uint64_t>(p) + symbolAddress(s, symbols, types));
        break;
      case 4: {
        const uint64_t t0 = symbolAddress(s, symbols, types);
        if (symbols.isFar(s))
          FatalErrors::runtimeError(kFixupsModule, __LINE__,
                                    "JIT: RVA_32 fixup at %p to far symbol %p",
                                    reinterpret_cast<void*>(p), reinterpret_cast<void*>(t0));
        // The addend is widened with its sign and applied before the range tests, so it is the
        // final address that must lie in range. With base 0x10000, symbol 0x10200 and addend 8,
        // the stored value is 0x208.
        const uint64_t t = t0 + static_cast<uint64_t>(int64_t{readAt<int32_t>(p)});
        // An address equal to the base is refused too, so a stored offset is at least 1. The upper
        // limit is 0xffffffff because the field is unsigned.
        if (t <= base)
          FatalErrors::runtimeError(
              kFixupsModule, __LINE__,
              "JIT: RVA_32 fixup at %p to unreachable symbol %p (negative offset), baseAddr = %p",
              reinterpret_cast<void*>(p), reinterpret_cast<void*>(t),
              reinterpret_cast<void*>(base));
        if (t - base > 0xffffffffu)
          FatalErrors::runtimeError(kFixupsModule, __LINE__,
                                    "JIT: RVA_32 fixup at %p to unreachable symbol %p (offset %zu)",
                                    reinterpret_cast<void*>(p), reinterpret_cast<void*>(t),
                                    static_cast<size_t>(t - base));
        writeAt<uint32_t>(p, static_cast<uint32_t>(t - base));
        break;
      }
      case 5:
        // Overwrites two bytes with the type's slot number in the local types table, without an
        // addend. Before buildLocalTypesTable that number is still 0.
        writeAt<uint16_t>(p, types.finalIndexOf(static_cast<int32_t>(symbols.valueAsInt(s))));
        break;
      case 6: {
        const std::string& text = strings->text(static_cast<int32_t>(symbols.valueAsInt(s)));
        // Until java.lang.String has a descriptor no String can be made, so the literal is queued
        // and the loop goes on. strings must not be null when a fixup of this kind exists.
        if (typedesc::CoreTypeDescs::get(typedesc::CoreClass::String) == nullptr) {
          if (!deferString(p, text.c_str())) return false;
          break;
        }
        if (!placeString(os::ThreadLocalStorage::get(), p, text.c_str())) return false;
        break;
      }
      case 7:
        // Stores the symbol's value itself and ignores what the place held. For a byte string this
        // is the packed code set by JitByteStringTable::finish.
        writeAt<uint32_t>(p, symbols.valueAsInt(s));
        break;
      default:
        FatalErrors::runtimeError(kFixupsModule, __LINE__, "Unknown fixup kind %d",
                                  static_cast<int>(e.kind));
    }
  }
  return true;
}

}  // namespace qkrn::jit::mem
