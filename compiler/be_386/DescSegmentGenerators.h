// Small descriptor segments written from the descriptor writer's member list
// (the class's methods or instance fields, in order): the methods' result
// types, their thrown-list lengths and thrown classes, the instance fields'
// offsets, a value per member, the classes whose methods need activation
// stubs and the writer's entry table of types. Each writes into the current
// segment; `SegmentBuilder::build` makes and interns the segment around it.
#pragma once

#include <cstdint>
#include <span>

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

}  // namespace qjit::be
