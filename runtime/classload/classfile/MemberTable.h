// Members of a parsed class and the records of the classes a class file
// names:
// - ParsedMemberKey: one field or method (name, descriptor, flags, the hash
//   of name XOR descriptor); ParsedField and ParsedMethod are the two uses.
// - MemberTable: methods by name and descriptor, chained through the members
//   themselves, with the duplicate check of parsing.
// - ClassFileParseState: one numbered ClassRefRecord per distinct class name,
//   later bound to the loaded class; ClassRefCollector fills it.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"
#include "shared/ClassFileFormat.h"

namespace qkrn::classload::classfile {

class ConstantPool;

struct ParsedMemberKey {
  ByteText name;
  ByteText descriptor;
  int32_t hash = 0;
  uint16_t flags = 0;
  // The next member of the same bucket of a MemberTable: its index in the
  // members' array + 1, 0 at the end of the chain (a class has at most
  // 65,535 members of a kind).
  uint16_t next = 0;

  static int32_t hashOf(ByteText name, ByteText descriptor) noexcept {
    return name.hash() ^ descriptor.hash();
  }
  void init(ByteText n, ByteText d, uint16_t f) noexcept {
    name = n;
    descriptor = d;
    flags = f;
    hash = hashOf(n, d);
    next = 0;
  }
  void markSynthetic() noexcept { flags |= ::qvm::classfile::access::ACC_SYNTHETIC; }
};
using ParsedField = ParsedMemberKey;
using ParsedMethod = ParsedMemberKey;

class MemberTable {
 public:
  // Thrown by build when a second member has the same name and descriptor.
  struct DuplicateMemberException {};

  MemberTable() = default;
  ~MemberTable();
  MemberTable(const MemberTable&) = delete;
  MemberTable& operator=(const MemberTable&) = delete;

  // Links the members into buckets in array order (each chain lists the last
  // inserted first). False when memory runs out. The table keeps `members`.
  bool build(ParsedMemberKey* members, uint32_t count, bool checkDuplicates);
  // The smallest power of two at or above (int)(float(count) / 0.75f).
  static uint32_t capacityFor(uint32_t count) noexcept;
  ParsedMemberKey* find(ByteText name, ByteText descriptor) const noexcept;
  uint32_t capacity() const noexcept { return capacity_; }
  // Links the members (already checked for duplicates) again into buckets
  // in `storage`, bucketBytes(count) bytes (2-aligned) that the caller owns.
  void rebuildInto(ParsedMemberKey* members, uint32_t count, uint16_t* storage) noexcept;
  static uint64_t bucketBytes(uint32_t count) noexcept {
    return uint64_t{capacityFor(count)} * sizeof(uint16_t);
  }

 private:
  void insert(uint32_t index, bool checkDuplicates);

  ParsedMemberKey* members_ = nullptr;
  // Per bucket, the index + 1 of the chain's first member, 0 for none.
  uint16_t* buckets_ = nullptr;
  uint32_t capacity_ = 0;
  bool ownsBuckets_ = true;
};

// A record's number is its place among the records (numberOf).
struct ClassRefRecord {
  ByteText name;  // internal name, no 'L', ';' or '['
  void* boundClass;
};

class ClassFileParseState {
 public:
  ClassFileParseState() = default;
  ~ClassFileParseState();
  ClassFileParseState(const ClassFileParseState&) = delete;
  ClassFileParseState& operator=(const ClassFileParseState&) = delete;

  // The record's number, registering the name when new; -1 when memory runs
  // out.
  int32_t findOrAdd(ByteText name) noexcept;
  ClassRefRecord* findByName(ByteText name) const noexcept;
  // The record of a number below size().
  ClassRefRecord* get(uint32_t number) const noexcept { return &records_[number]; }
  // The number of a record of this state.
  int32_t numberOf(const ClassRefRecord* r) const noexcept {
    return static_cast<int32_t>(r - records_);
  }
  uint32_t size() const noexcept { return size_; }
  // Room for at least n records at once; false when memory runs out.
  bool reserve(uint32_t n) noexcept { return n <= recordCapacity_ || grow(n); }
  // The bytes that compactInto needs: the records without spare room and
  // their slots.
  uint64_t compactBytes() const noexcept;
  // Moves the records and slots into `storage` (compactBytes() bytes,
  // 8-aligned, owned by the caller); a later growth moves them out again.
  void compactInto(uint8_t* storage) noexcept;

 private:
  bool grow(uint32_t atLeast) noexcept;
  static uint32_t slotsFor(uint32_t records) noexcept;
  void placeRecords(ClassRefRecord* records, uint32_t capacity, uint32_t* slots,
                    uint32_t slotCount) noexcept;

  ClassRefRecord* records_ = nullptr;
  // Open addressing over record numbers + 1 (0 = empty slot).
  uint32_t* slots_ = nullptr;
  uint32_t size_ = 0;
  uint32_t recordCapacity_ = 0;
  uint32_t slotCount_ = 0;
  bool ownsRecords_ = true;
};

// Registers the class names of the pool's Class entries and member
// references, and of descriptors, in a parse state.
class ClassRefCollector {
 public:
  ClassRefCollector(ConstantPool& pool, ClassFileParseState& state) noexcept
      : pool_(pool), state_(state) {}
  // False when memory runs out.
  bool run() noexcept;
  // The number of the last class name in the descriptor, or -1; -2 when
  // memory runs out.
  int32_t collectDescriptor(ByteText descriptor) noexcept;

 private:
  ConstantPool& pool_;
  ClassFileParseState& state_;
};

}  // namespace qkrn::classload::classfile
