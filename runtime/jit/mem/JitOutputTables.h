// The tables that collect the output of one run-time compilation until it
// is placed: segments, symbols, types, byte strings, string literals and
// fixups, and the reach range of the run-time code and data reservation
// with its far-jump stubs. One compilation runs at a time (the driver's
// lock), so the tables need no locks of their own.
//
// Operations that can fail answer false (or -1) with the Java exception
// pending on the calling thread; contract breaches that would corrupt placed
// code are fatal where the compiler's output cannot be trusted any more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/jit/mem/JitMemory.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::jit::mem {

// An array of records in the kernel's native heap that grows by doubling;
// the two texts are its out-of-memory messages.
template <typename T>
class NativeTable {
 public:
  NativeTable(uint32_t initialCapacity, const char* allocateFailure,
              const char* expandFailure) noexcept
      : initial_(initialCapacity),
        allocateFailure_(allocateFailure),
        expandFailure_(expandFailure) {}
  ~NativeTable();
  NativeTable(const NativeTable&) = delete;
  NativeTable& operator=(const NativeTable&) = delete;

  // The index of a new record (zeroed), or -1 with OutOfMemoryError pending.
  int32_t add() noexcept;
  T& operator[](int32_t i) noexcept { return items_[i]; }
  const T& operator[](int32_t i) const noexcept { return items_[i]; }
  int32_t count() const noexcept { return count_; }
  int32_t capacity() const noexcept { return capacity_; }
  bool contains(int32_t i) const noexcept { return i >= 0 && i < count_; }
  void clear() noexcept { count_ = 0; }

 private:
  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uint32_t initial_;
  const char* allocateFailure_;
  const char* expandFailure_;
};

struct JitSegment {
  uint64_t base;
  uint32_t size;
  uint32_t used;
  uint8_t uninitialized;
};

class JitSegmentTable {
 public:
  JitSegmentTable() noexcept;
  // A segment of size bytes (unsigned) from the pool; -1 with the error
  // pending.
  int32_t add(JitMemoryPool& pool, int32_t size, int32_t alignment, bool uninitialized) noexcept;
  bool contains(int32_t id) const noexcept { return records_.contains(id); }
  JitSegment& get(int32_t id) noexcept { return records_[id]; }
  int32_t count() const noexcept { return records_.count(); }
  void clear() noexcept { records_.clear(); }

 private:
  NativeTable<JitSegment> records_;
};

// Symbol kinds.
enum JitSymbolKind : uint8_t {
  SYM_ABS_NEAR = 0,
  SYM_ABS_FAR = 1,
  SYM_LABEL = 2,
  SYM_TYPE_NEAR = 3,
  SYM_TYPE_FAR = 4,
  SYM_STRING = 5,
  SYM_BSTRING = 6,
};

struct JitSymbolKinds {
  static bool isFarKind(uint8_t kind) noexcept {
    return kind == SYM_ABS_FAR || kind == SYM_TYPE_FAR;
  }
  static bool isTypeKind(uint8_t kind) noexcept {
    return kind == SYM_TYPE_NEAR || kind == SYM_TYPE_FAR;
  }
};

class JitSymbolTable {
 public:
  static constexpr int32_t kInitialCapacity = 1024;
  // The new symbol's ID (symbols are numbered from 0 per compilation).
  int32_t add(uint8_t kind, uint64_t value);
  int32_t addGenerated() { return add(SYM_LABEL, 0); }
  int32_t addAddress(uint64_t address, bool far) {
    return add(far ? SYM_ABS_FAR : SYM_ABS_NEAR, address);
  }
  int32_t addType(int32_t index, bool far) {
    return add(far ? SYM_TYPE_FAR : SYM_TYPE_NEAR, static_cast<uint32_t>(index));
  }
  int32_t addStringLiteral(int32_t position) {
    return add(SYM_STRING, static_cast<uint32_t>(position));
  }
  int32_t addByteString() { return add(SYM_BSTRING, 0xffffffffu); }

  bool contains(int32_t id) const noexcept {
    return id >= 0 && static_cast<size_t>(id) < kinds_.size();
  }
  uint8_t kindOf(int32_t id) const noexcept { return kinds_[id]; }
  uint64_t valueOf(int32_t id) const noexcept { return values_[id]; }
  uint32_t valueAsInt(int32_t id) const noexcept { return static_cast<uint32_t>(values_[id]); }
  void setValue(int32_t id, uint64_t value) noexcept { values_[id] = value; }
  bool isFar(int32_t id) const noexcept { return JitSymbolKinds::isFarKind(kinds_[id]); }
  int32_t count() const noexcept { return static_cast<int32_t>(kinds_.size()); }
  void clear() noexcept {
    kinds_.clear();
    values_.clear();
  }

 private:
  std::vector<uint8_t> kinds_;
  std::vector<uint64_t> values_;
};

// Types-table entry kinds, also the order of the local types table's sections.
enum TDEntryKind : uint32_t {
  TDE_ARRAY = 0,
  TDE_EXISTING = 1,
  TDE_GENERATED = 2,
  TDE_GENERATED_ABSENT = 3,
  TDE_ABSENT_ARRAY = 4,
};

struct TDEntry {
  uint64_t typeDesc;
  uint32_t kind;
  int32_t element;
  uint32_t dimensions;
  uint16_t finalIndex;
};

class TDTable {
 public:
  TDTable() noexcept;
  // Entry indexes, or -1 with OutOfMemoryError pending. More than 65,534
  // entries are fatal.
  int32_t add(uint32_t kind, uint64_t typeDesc, int32_t element, uint32_t dimensions) noexcept;
  int32_t addExisting(uint64_t typeDesc) noexcept { return add(TDE_EXISTING, typeDesc, -1, 0); }
  int32_t addGenerated() noexcept { return add(TDE_GENERATED, 0, -1, 0); }
  int32_t addGeneratedAbsent() noexcept { return add(TDE_GENERATED_ABSENT, 0, -1, 0); }
  // An array of the element entry; fatal for an element that is itself an
  // array entry.
  int32_t addArray(int32_t element, uint32_t dimensions) noexcept;

  bool contains(int32_t index) const noexcept { return entries_.contains(index); }
  TDEntry& entry(int32_t index) noexcept { return entries_[index]; }
  uint64_t typeDescOf(int32_t index) const noexcept { return entries_[index].typeDesc; }
  void setTypeDesc(int32_t index, uint64_t td) noexcept { entries_[index].typeDesc = td; }
  uint16_t finalIndexOf(int32_t index) const noexcept { return entries_[index].finalIndex; }
  int32_t count() const noexcept { return entries_.count(); }
  // The first descriptor of the compilation (generated or generated
  // absent) that no label defined, or -1.
  int32_t firstUndefined() const noexcept;
  int32_t countOf(uint32_t kind) const noexcept { return counters_[kind]; }
  void clear() noexcept;

  // Lays out the local types table in the data pool, sets the symbol's value
  // to its slot 0 and answers that address; 0 with the error pending.
  uint64_t buildLocalTypesTable(JitSymbolTable& symbols, int32_t localTypesTableSymbol,
                                JitMemoryPool& data) noexcept;

 private:
  NativeTable<TDEntry> entries_;
  int32_t counters_[5] = {};
};

// The 8-bit string constants of one compilation, placed at finish into one
// byte-array pool outside the collected heap.
class JitByteStringTable {
 public:
  explicit JitByteStringTable(JitSymbolTable& symbols) noexcept : symbols_(symbols) {}
  int32_t add(std::string_view text);
  // Places the pool and gives every symbol its packed reference; false with
  // the error pending.
  bool finish(JitMemoryPool& data, bincomps::ComponentDescriptor* cd) noexcept;
  uint64_t totalLength() const noexcept { return total_; }

  // The packed reference of a text at offset with length: the short form
  // when it fits, else the long form with the next long-entry index.
  static uint32_t packShort(uint32_t offset, uint32_t length) noexcept {
    return length << 24 | offset;
  }
  static bool fitsShort(uint32_t offset, uint32_t length) noexcept {
    return offset <= 0xffffff && length <= 127;
  }

 private:
  JitSymbolTable& symbols_;
  uint64_t total_ = 0;
  std::vector<std::pair<std::string, int32_t>> records_;
  std::unordered_map<std::string, int32_t> index_;
};

// The Java string literals of one compilation: equal texts share one symbol.
// The texts are kept; the String objects are made (and interned) only when
// the fixups are applied, so no table holds a Java reference while the
// compiler runs.
class JitStringTable {
 public:
  explicit JitStringTable(JitSymbolTable& symbols) noexcept : symbols_(symbols) {}
  int32_t add(std::string_view text);
  int32_t count() const noexcept { return static_cast<int32_t>(texts_.size()); }
  const std::string& text(int32_t position) const noexcept { return texts_[position]; }

 private:
  JitSymbolTable& symbols_;
  std::vector<std::string> texts_;
  std::unordered_map<std::string, int32_t> index_;
};

// The addresses every byte of the reservation reaches with a signed 32-bit
// displacement.
struct JitReachRange {
  uint64_t low;
  uint64_t high;

  static JitReachRange of(uint64_t base, uint64_t size) noexcept;
  bool isFar(uint64_t address) const noexcept { return address < low || address > high; }
  // A 6-byte indirect jump in the code pool through an 8-byte cell in the
  // data pool holding target; 0 with the error pending.
  static uint64_t makeFarStub(uint64_t target, JitMemoryPool& code, JitMemoryPool& data) noexcept;
};

struct FixupEntry {
  uint64_t patchAddress;
  uint32_t kind;
  uint32_t symbol;
};

class FixupsTable {
 public:
  FixupsTable() noexcept;
  // Records a fixup at segment base + offset; false with the error pending.
  bool add(const JitSegment& segment, int32_t offset, int32_t kind, int32_t symbol) noexcept;
  static uint64_t symbolAddress(int32_t symbol, const JitSymbolTable& symbols,
                                const TDTable& types) noexcept;
  // Patches every fixup in recording order. Violations are fatal (module
  // runtime/jit/mem/FixupsTable); a stub or string that cannot be made
  // answers false with the error pending.
  bool apply(const bincomps::ComponentDescriptor* cd, const JitSymbolTable& symbols, TDTable& types,
             JitMemoryPool& data, JitMemoryPool& code, const JitStringTable* strings) noexcept;
  int32_t count() const noexcept { return entries_.count(); }
  // The first label of the compilation that a fixup names but no
  // defineLabel placed, or -1.
  int32_t firstUndefinedLabel(const JitSymbolTable& symbols) const noexcept;
  // The first symbol with address 0 that a BRANCH_32 fixup calls or jumps
  // to (a member the kernel holds no code for), or -1.
  int32_t firstBranchToZero(const JitSymbolTable& symbols) const noexcept;
  const FixupEntry& get(int32_t i) const noexcept { return entries_[i]; }
  void clear() noexcept { entries_.clear(); }

  // The width in bytes that a kind patches (0 for an unknown kind).
  static uint32_t widthOf(int32_t kind) noexcept;

  // String literals of the classes placed before java.lang.String is
  // compiled (start-up compiles Object first): their words stay 0, and the
  // texts wait here until start-up has String and calls this, which makes
  // and interns each and patches its word. False with the error pending.
  static bool applyDeferredStrings(thread::ExecEnv* ee) noexcept;
  static int32_t deferredStringCount() noexcept;

 private:
  NativeTable<FixupEntry> entries_;
};

}  // namespace qkrn::jit::mem
