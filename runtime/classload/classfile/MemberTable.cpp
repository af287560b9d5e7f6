/*
 * Keeps two hash tables over views of class-file text. MemberTable chains members through the next
 * index inside their own array, and ClassFileParseState numbers each distinct class name by open
 * addressing. ClassRefCollector walks a constant pool that has been read, registers the names in
 * the parse state and writes the numbers back into Class entries. Both tables start in parser
 * memory and can later be laid out in the caller's storage; an ownership flag tells the destructor
 * whether to release. Records move when their table grows or is compacted, so the number, not the
 * pointer, is the lasting handle.
 */
#include "runtime/classload/classfile/MemberTable.h"

#include <cstring>

#include "runtime/classload/classfile/ConstantPool.h"
#include "runtime/classload/classfile/ParserMemory.h"

namespace qkrn::classload::classfile {

namespace {

// The slot of a class name in the parse state's own table: a hash taken
// eight bytes at a time (the names' Java hash goes byte by byte, and the
// slots are private to the table, so any well-mixed hash serves).
uint32_t slotHash(ByteText name) noexcept {
  constexpr uint64_t kMul = 0xff51afd7ed558ccdull;
  const uint8_t* p = name.data;
  uint32_t n = name.length;
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  if (n >= 8) {
    // Whole words, then the last eight bytes (overlapping the previous word).
    for (; n > 8; p += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      h = (h ^ w) * kMul;
      h ^= h >> 32;
    }
    uint64_t w;
    // For 20 bytes the loop takes bytes 0-15 and leaves n = 4, so this reads from p - 4, bytes
    // 12-19. With exactly 8 bytes the loop does not run and the read starts at p.
    std::memcpy(&w, p + n - 8, sizeof w);
    h = (h ^ w) * kMul;
  } else {
    uint64_t w = 0;
    for (uint32_t i = 0; i < n; ++i) w |= uint64_t{p[i]} << (8 * i);
    h = (h ^ w) * kMul;
  }
  // Callers mask off the low bits for the slot, so the high bits are folded down into them.
  h ^= h >> 29;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

}  // namespace

MemberTable::~MemberTable() {
  if (ownsBuckets_) parsermemory::release(buckets_);
}

uint32_t MemberTable::capacityFor(uint32_t count) noexcept {
  // A count of 10 gives 13 and so 16 buckets; 3 gives exactly 4. A count of 0 gives one bucket,
  // which keeps the mask capacity_ - 1 valid.
  const auto n = static_cast<int32_t>(static_cast<float>(count) / 0.75f);
  uint32_t capacity = 1;
  while (static_cast<int64_t>(n) > static_cast<int64_t>(capacity)) capacity <<= 1;
  return capacity;
}

bool MemberTable::build(ParsedMemberKey* members, uint32_t count, bool checkDuplicates) {
  members_ = members;
  capacity_ = capacityFor(count);
  buckets_ = static_cast<uint16_t*>(parsermemory::allocator().allocateArray(capacity_, 2));
  if (buckets_ == nullptr) return false;
  std::memset(buckets_, 0, uint64_t{capacity_} * sizeof(uint16_t));
  // If a duplicate makes insert throw, buckets_ is already set and the destructor releases it.
  for (uint32_t i = 0; i < count; ++i) insert(i, checkDuplicates);
  return true;
}

void MemberTable::rebuildInto(ParsedMemberKey* members, uint32_t count,
                              uint16_t* storage) noexcept {
  if (ownsBuckets_) parsermemory::release(buckets_);
  ownsBuckets_ = false;
  members_ = members;
  capacity_ = capacityFor(count);
  buckets_ = storage;
  std::memset(buckets_, 0, uint64_t{capacity_} * sizeof(uint16_t));
  // The members may be a moved copy: the stored hashes are used again and each old next is
  // overwritten. The order matches build, so the chains come out the same.
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t& head = buckets_[static_cast<uint32_t>(members[i].hash) & (capacity_ - 1)];
    members[i].next = head;
    head = static_cast<uint16_t>(i + 1);
  }
}

void MemberTable::insert(uint32_t index, bool checkDuplicates) {
  ParsedMemberKey* member = &members_[index];
  // The hash can be negative, hence the cast before masking. If members 0 and 5 share a bucket,
  // head ends as 6, member 5's next as 1 and member 0's as 0.
  uint16_t& head = buckets_[static_cast<uint32_t>(member->hash) & (capacity_ - 1)];
  if (checkDuplicates) {
    for (uint32_t m = head; m != 0; m = members_[m - 1].next) {
      const ParsedMemberKey& other = members_[m - 1];
      // The hash is only a quick filter: as an XOR of two hashes it can be equal for different
      // pairs, so the texts decide.
      if (other.hash == member->hash && other.name.equals(member->name) &&
          other.descriptor.equals(member->descriptor)) {
        throw DuplicateMemberException{};
      }
    }
  }
  member->next = head;
  head = static_cast<uint16_t>(index + 1);
}

ParsedMemberKey* MemberTable::find(ByteText name, ByteText descriptor) const noexcept {
  // Without buckets, before build or after it ran out of memory, no member is found.
  if (buckets_ == nullptr) return nullptr;
  const int32_t hash = ParsedMemberKey::hashOf(name, descriptor);
  for (uint32_t m = buckets_[static_cast<uint32_t>(hash) & (capacity_ - 1)]; m != 0;
       m = members_[m - 1].next) {
    ParsedMemberKey& member = members_[m - 1];
    if (member.hash == hash && member.name.equals(name) && member.descriptor.equals(descriptor)) {
      return &member;
    }
  }
  return nullptr;
}

ClassFileParseState::~ClassFileParseState() {
  // The slots share the records' block.
  if (ownsRecords_) parsermemory::release(records_);
}

uint32_t ClassFileParseState::slotsFor(uint32_t records) noexcept {
  // Slots stay at most half full; their count is a power of two.
  uint32_t slots = 8;
  while (slots < 2 * records) slots *= 2;
  return slots;
}

void ClassFileParseState::placeRecords(ClassRefRecord* records, uint32_t capacity, uint32_t* slots,
                                       uint32_t slotCount) noexcept {
  if (size_ != 0) std::memcpy(records, records_, size_ * sizeof(ClassRefRecord));
  std::memset(slots, 0, slotCount * sizeof(uint32_t));
  // Slots depend on slotCount, so they are worked out anew instead of copied. The names are
  // already distinct and need no comparison; records keep their order and thus their numbers.
  for (uint32_t r = 0; r < size_; ++r) {
    uint32_t s = slotHash(records[r].name) & (slotCount - 1);
    while (slots[s] != 0) s = (s + 1) & (slotCount - 1);
    slots[s] = r + 1;
  }
  // The old block is released only after the copy above has read it. The flag still describes that
  // old block here; callers set it for the new one afterwards.
  if (ownsRecords_) parsermemory::release(records_);
  records_ = records;
  recordCapacity_ = capacity;
  slots_ = slots;
  slotCount_ = slotCount;
}

bool ClassFileParseState::grow(uint32_t atLeast) noexcept {
  // A first reservation takes what was asked (the collector's estimate);
  // later growth doubles.
  uint32_t newCapacity = recordCapacity_ == 0 ? 4 : recordCapacity_ * 2;
  while (newCapacity < atLeast) newCapacity = recordCapacity_ == 0 ? atLeast : newCapacity * 2;
  const uint32_t newSlots = slotsFor(newCapacity);
  // Records and slots in one block: the records first, the slots after them.
  const uint64_t recordBytes = uint64_t{newCapacity} * sizeof(ClassRefRecord);
  auto* block = static_cast<uint8_t*>(
      parsermemory::allocator().allocate(recordBytes + uint64_t{newSlots} * sizeof(uint32_t)));
  // Nothing has changed yet at this point, so after a failure the state still holds its old
  // records.
  if (block == nullptr) return false;
  placeRecords(reinterpret_cast<ClassRefRecord*>(block), newCapacity,
               reinterpret_cast<uint32_t*>(block + recordBytes), newSlots);
  // Set after placeRecords, which would otherwise release storage that compactInto had taken from
  // the caller.
  ownsRecords_ = true;
  return true;
}

uint64_t ClassFileParseState::compactBytes() const noexcept {
  if (size_ == 0) return 0;
  // The size must stay the same between this call and compactInto, which computes the same layout
  // from size_.
  return uint64_t{size_} * sizeof(ClassRefRecord) + uint64_t{slotsFor(size_)} * sizeof(uint32_t);
}

void ClassFileParseState::compactInto(uint8_t* storage) noexcept {
  // With slotCount_ at 0 lookups do not touch the slots, and the next new name grows the state
  // from nothing.
  if (size_ == 0) {
    if (ownsRecords_) parsermemory::release(records_);
    records_ = nullptr;
    recordCapacity_ = 0;
    slots_ = nullptr;
    slotCount_ = 0;
    return;
  }
  placeRecords(reinterpret_cast<ClassRefRecord*>(storage), size_,
               reinterpret_cast<uint32_t*>(storage + uint64_t{size_} * sizeof(ClassRefRecord)),
               slotsFor(size_));
  ownsRecords_ = false;
}

// The pointer holds only until the next growth or compactInto.
ClassRefRecord* ClassFileParseState::findByName(ByteText name) const noexcept {
  if (slotCount_ == 0) return nullptr;
  for (uint32_t s = slotHash(name) & (slotCount_ - 1); slots_[s] != 0;
       s = (s + 1) & (slotCount_ - 1)) {
    ClassRefRecord* r = &records_[slots_[s] - 1];
    if (r->name.equals(name)) return r;
  }
  return nullptr;
}

int32_t ClassFileParseState::findOrAdd(ByteText name) noexcept {
  const uint32_t hash = slotHash(name);
  if (slotCount_ != 0) {
    for (uint32_t s = hash & (slotCount_ - 1); slots_[s] != 0; s = (s + 1) & (slotCount_ - 1)) {
      const ClassRefRecord* r = &records_[slots_[s] - 1];
      if (r->name.equals(name)) return numberOf(r);
    }
  }
  // Growth comes after the lookup, so a name already known never needs memory and cannot fail.
  if (size_ == recordCapacity_ && !grow(size_ + 1)) return -1;
  const uint32_t number = size_++;
  records_[number] = {name, nullptr};
  // The probe starts again from the hash, because grow may have replaced the slots and their
  // count.
  uint32_t s = hash & (slotCount_ - 1);
  while (slots_[s] != 0) s = (s + 1) & (slotCount_ - 1);
  slots_[s] = number + 1;
  return static_cast<int32_t>(number);
}

int32_t ClassRefCollector::collectDescriptor(ByteText d) noexcept {
  int32_t result = -1;
  uint32_t from = 0;
  for (;;) {
    uint32_t l = from;
    while (l < d.length && d.data[l] != 'L') ++l;
    if (l >= d.length) break;
    uint32_t semi = l + 1;
    while (semi < d.length && d.data[semi] != ';') ++semi;
    if (semi >= d.length) break;
    // For "(Ljava/lang/String;I)LFoo;" this registers java/lang/String, then Foo, and the result
    // is Foo's number. Scanning resumes after the ';', so an 'L' inside a name starts nothing.
    result = state_.findOrAdd({d.data + l + 1, semi - l - 1});
    // Running out of memory becomes -2, because -1 here means that the descriptor names no class,
    // as in "[I".
    if (result < 0) return -2;
    from = semi + 1;
  }
  return result;
}

bool ClassRefCollector::run() noexcept {
  // Every Class entry names at most one record, and descriptors mostly name
  // the same classes again: room for those at once saves regrowing.
  uint32_t classes = 0;
  // Index 0 of a constant pool holds no entry.
  for (uint32_t i = 1; i < pool_.length(); ++i) {
    classes += ConstantPool::tagOf(pool_.entryAt(i)) == tags::CLASS ? 1 : 0;
  }
  if (!state_.reserve(classes + classes / 4)) return false;
  for (uint32_t i = 1; i < pool_.length(); ++i) {
    const uint64_t word = pool_.entryAt(i);
    const int32_t tag = ConstantPool::tagOf(word);
    if (tag == tags::CLASS) {
      const ByteText name = pool_.classNameAt(i);
      if (name.empty()) continue;
      // An array class gets the record of its element class: "[[LFoo;" gets Foo's number.
      const int32_t number = name.at(0) == '[' ? collectDescriptor(name) : state_.findOrAdd(name);
      // A -1 means no memory only when it comes from findOrAdd. For an array of primitives it is a
      // normal answer, and the entry keeps its unset number.
      if (number == -2 || (name.at(0) != '[' && number < 0)) return false;
      if (number >= 0) pool_.setClassTypeIndex(i, ConstantPool::firstOf(word), number);
    } else if (tag == tags::FIELDREF || tag == tags::METHODREF ||
               tag == tags::INTERFACE_METHODREF) {
      const uint32_t nat = ConstantPool::secondOf(word);
      // tagAt gives 0 for an index outside the pool, so a bad reference is skipped here without
      // reading past the entries.
      if (pool_.tagAt(nat) != tags::NAME_AND_TYPE) continue;
      const uint32_t descriptor = ConstantPool::secondOf(pool_.entryAt(nat));
      if (pool_.tagAt(descriptor) != tags::UTF8) continue;
      // Only the registering matters here; the number is not stored in the member reference.
      if (collectDescriptor(pool_.utf8At(descriptor)) == -2) return false;
    }
  }
  return true;
}

}  // namespace qkrn::classload::classfile
