// Generators of the class-descriptor writer: each writes the content of one
// data segment through the writer's emit operations. A generator that needs an
// argument holds it in a field that the writer sets before building.
//
// DescEmitter is the part of the writer that generators use; the writer
// implements it over its current segment (little-endian, as every segment).
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::fe {
class IRType;
class JClass;
class JMethod;
}  // namespace qjit::fe

namespace qjit::u {

class DescEmitter {
 public:
  // A 16-bit types-table index of the type's class; none writes 0.
  virtual void emitTypeRef(fe::IRType* type) = 0;
  // A 32-bit byte-string reference; none or an empty text writes 0.
  virtual void emitByteStringRef(const fe::Name& text) = 0;
  virtual void emitInt32(int32_t value) = 0;
  virtual void emitByte(uint8_t value) = 0;
  // The referenced members of an absent class, counted from 0, and the tag of
  // member i (its use by the code and the interface-member bit 0x80).
  virtual int32_t absentMemberCount(fe::JClass* cls) = 0;
  virtual uint8_t absentMemberTag(fe::JClass* cls, int32_t i) = 0;
  // The running total of absent members over the module.
  virtual void addAbsentMembers(int32_t count) = 0;

 protected:
  ~DescEmitter() = default;
};

class DescGenerator {
 public:
  // Writes the segment's content; the base has none to write
  // ("assert at src/be_386/JavaDesc:275").
  virtual void generate(DescEmitter& out);

 protected:
  ~DescGenerator() = default;
};

// The base of the generators that write one method's part.
class MethodDescGenerator : public DescGenerator {
 public:
  fe::JMethod* method = nullptr;

 protected:
  ~MethodDescGenerator() = default;
};

}  // namespace qjit::u
