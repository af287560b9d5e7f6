// A component's string literals as compiled code uses them: one char[] that
// holds the characters of every literal, one record (hash, offset, length)
// per literal, and one slot per literal that receives its String.
#pragma once

#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jobject::strings {

// One literal record of a component.
struct LiteralRecord {
  uint32_t hash;  // String hash of the characters; 0: not given
  uint32_t offset;
  uint32_t length;
};
static_assert(sizeof(LiteralRecord) ==
              ExportedDeclarations::GlobalStringPool::INFO_RECORD_SIZE_VAL);

struct ConstantStrings {
  // The TSWord written in front of a component's character array: CHA_BIT,
  // ARRAY, LARGE, LEAF and MARKED, so the collector neither sweeps nor
  // moves it.
  static constexpr uint32_t LITERAL_CHARS_TAGS = 0xc2410000u;

  // Called once per component before its code runs: writes the header of
  // the component's character array in front of it (the length is already
  // there) and makes the characters plain with the component's key.
  static void prepareLiteral(bincomps::GlobalStringPool* pool,
                             bincomps::ComponentDescriptor* cd) noexcept;
  // A new heap String over the component's characters for literal i (the
  // slot's String when it is resolved already); the slot is not written.
  // 0 with the exception pending when allocation fails.
  static uint64_t newLiteralString(thread::ExecEnv* ee, bincomps::GlobalStringPool* pool,
                                   uint32_t i) noexcept;
  // The String of literal i: the slot's when it is resolved; else the
  // string pool's (GC-aware), a heap String's slot registered as a root, and
  // the slot set. 0 with the exception pending when the pool fails.
  static uint64_t getLiteral(thread::ExecEnv* ee, bincomps::GlobalStringPool* pool,
                             uint32_t i) noexcept;
  // The same through the constant-literal table only (start-up); 0, the
  // slot left 0, when the entry cannot be allocated.
  static uint64_t findLiteral(bincomps::GlobalStringPool* pool, uint32_t i) noexcept;
  // The address of literal i's slot.
  static uint64_t* slot(const bincomps::GlobalStringPool* pool, uint32_t i) noexcept {
    return reinterpret_cast<uint64_t*>(pool->strings) + i;
  }
  static const LiteralRecord* record(const bincomps::GlobalStringPool* pool, uint32_t i) noexcept;
};

}  // namespace qkrn::jobject::strings
