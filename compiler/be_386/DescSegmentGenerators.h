// Small descriptor segments written from the descriptor writer's member list
// (the class's methods or instance fields, in order): the methods' result
// types, their thrown-list lengths and thrown classes, the instance fields'
// offsets, a value per member, the classes whose methods need activation
// stubs and the writer's entry table of types. Each writes into the current
// segment; `SegmentBuilder::build` makes and interns the segment around it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"

namespace qjit::be {

using MemberList = std::span<fe::IRObject* const>;

struct DescSegmentGenerators {
  // One type reference per method: its result type after the standard
  // mapping, or void for a constructor. An empty list is refused.
  static void methods(MemberList members);
  // One 16-bit thrown-list length per method. An empty list is refused.
  static void methodRefs(MemberList members);
  // One type reference per class the method declares it throws.
  static void thrownTypes(fe::JMethod* method);
  // Per instance field its offset from the object header, then 1. An empty
  // list is refused.
  static void fieldNumbers(MemberList members);
  // One zero byte per class the class refers to (outside the superclass and
  // interface kinds) whose methods need activation stubs; the class must
  // need them itself.
  static void stubFlags(fe::JClass* cls);
  // One type reference for each of the first `count` types; none is refused.
  static void typeRefs(std::span<fe::IRType* const> entries, int32_t count);
};

// One entry of the member-list record DescSizeGen describes: a kind byte
// and a name.
struct DescSizeEntry {
  uint8_t kind = 0;
  fe::Name name;
};

// One 32-bit name reference per entry of the record (kind 8: a 0); the
// first running counter grows by 4 per entry, the second by the length of
// each name written.
class DescSizeGen {
 public:
  static constexpr uint8_t kUnnamed = 8;
  void fill(std::span<const DescSizeEntry> entries);
  int64_t entryBytes() const { return entryBytes_; }
  int64_t nameBytes() const { return nameBytes_; }

 private:
  int64_t entryBytes_ = 0;
  int64_t nameBytes_ = 0;
};

// The Signature texts of the class and then of each reflected member, one
// 32-bit text reference each (0 for none); the class must have signatures
// (state bit 21).
struct DescTextAttrGen {
  static void fill(fe::JClass* cls);
};

// The attribute lists of one kind (10 visible, 11 invisible annotations;
// 12 and 13 type annotations) of the class and of each reflected member:
// one record offset per item, each 0 or the offset of a block of a u32
// length and the list; none when no item has the kind.
struct DescAttrListGen {
  static fe::IRObject* start(fe::JClass* cls, int8_t kind);
};

// One value per member, 16 or 32 bits wide; values may not be negative.
class DescFlagGen {
 public:
  explicit DescFlagGen(bool wide) : wide_(wide) {}
  virtual ~DescFlagGen() = default;
  void fill(MemberList members);
  // The member's value; the base has none ("assert at src/be_386/JavaDesc:2099").
  virtual int32_t value(fe::IRObject* member);

 private:
  bool wide_;
};

// One slot of a virtual table: the method that owns the slot, the method the
// class uses for it, and how: 0 ordinary; 1 an interface method whose
// implementation is not public; 2 an abstract implementation; 3 an
// incompatible class change.
struct VTableEntry {
  int8_t kind = 0;
  fe::JVirtualMethod* declaredMethod = nullptr;
  fe::JMethod* implementation = nullptr;
};

// Collects a virtual table (the class's own, or one of an interface it
// implements) by slot and writes it: one code reference per slot, to the
// implementation or, for kinds 1 to 3, to the stub that raises the linkage
// error (procedures 155, 145 and 157; in memory the procedures themselves).
class VTableBuilder {
 public:
  static constexpr size_t kInitialCapacity = 40;

  void reset();
  // `type` is the class itself or one of its interfaces; `cls` the class
  // whose implementations fill the slots. An abstract or not-ordinary class
  // gets an empty table.
  void build(fe::JClass* type, fe::JClass* cls);
  void emitTable();
  int32_t count() const { return count_; }
  const std::vector<VTableEntry>& entries() const { return entries_; }
  size_t capacity() const { return entries_.size(); }
  // The entry of a method as the class resolves it.
  static VTableEntry makeEntry(fe::JVirtualMethod* method, fe::JClass* cls);

 private:
  std::vector<VTableEntry> entries_;
  std::vector<bool> filled_;
  int32_t count_ = 0;
};

}  // namespace qjit::be
