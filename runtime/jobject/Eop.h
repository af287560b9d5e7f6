// Enriched object pointers: the 64-bit value of an interface type.
//
// A plain `Eop` is a reference (odd) or null. An encoded one is the reference
// shifted left by 16 plus the even distance (at most 0xfff8) by which the
// object's method table for the interface lies below its type descriptor.
#pragma once

#include <cstdint>

#include "runtime/common/AtomicOps.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::jobject {

struct Eop {
  static constexpr uint64_t MAX_DISTANCE = decl::Eop_Plain::MAX_DISTANCE_VAL;

  static bool isPlain(uint64_t v) noexcept { return (v & 1) != 0 || v == 0; }
  // The reference an Eop designates.
  static uint64_t reference(uint64_t v) noexcept { return (v & 1) ? v : v >> 16; }
  static HeapObj* header(uint64_t v) noexcept { return JavaObj::headerOfReference(reference(v)); }
  // Encodes (reference, d); null or a distance above 0xfff8 stays plain.
  static uint64_t encode(uint64_t ref, uint64_t d) noexcept {
    if (ref == 0 || d > MAX_DISTANCE) return ref;
    return (ref << 16) + d;
  }
  // The interface method table of an encoded value: the object's descriptor
  // less the distance.
  static uint64_t* interfaceTable(uint64_t v) noexcept {
    return reinterpret_cast<uint64_t*>(header(v)->typeDesc - (v & 0xffff));
  }

  // Replaces the slot's value by `value` when the slot designates the object
  // of `expected`, in whichever encoding it holds it.
  static bool casSlot(uint64_t* slot, uint64_t expected, uint64_t value) noexcept {
    const uint64_t object = reference(expected);
    uint64_t seen = expected;
    for (;;) {
      if (common::AtomicOps::cas64(slot, seen, value)) return true;
      seen = __atomic_load_n(slot, __ATOMIC_SEQ_CST);
      if (reference(seen) != object) return false;
    }
  }
};

// A block of 8-byte slots with a 32-byte header; the count is the u32 at 16.
struct SlotBlock {
  static uint64_t* slot(void* block, uint32_t i) noexcept {
    return reinterpret_cast<uint64_t*>(static_cast<char*>(block) + 32) + i;
  }
  static uint32_t count(const void* block) noexcept {
    return *reinterpret_cast<const uint32_t*>(static_cast<const char*>(block) + 16);
  }
  // Index of an address among the slots, -1 outside them or not 8-aligned.
  static int64_t indexOf(const void* block, const void* address) noexcept {
    const auto first = reinterpret_cast<uintptr_t>(block) + 32;
    const auto a = reinterpret_cast<uintptr_t>(address);
    if (a < first || ((a - first) & 7) != 0) return -1;
    const uint64_t i = (a - first) / 8;
    return i < count(block) ? static_cast<int64_t>(i) : -1;
  }
};

// Walks the slots of a SlotBlock: from block + 32, count slots.
struct SlotCursor {
  uint64_t* position;
  uint32_t remaining;

  static SlotCursor over(void* block) noexcept {
    return SlotCursor{SlotBlock::slot(block, 0), SlotBlock::count(block)};
  }
  bool exhausted() const noexcept { return remaining == 0; }
  void advance() noexcept {
    ++position;
    --remaining;
  }
};

// 8-byte slots that hold objects: written with an object address they store
// its reference; read back they are decoded like an Eop (null stays null).
struct ObjectSlots {
  static void write(uint64_t* slot, const void* object) noexcept {
    *slot = JavaObj::toReference(object);
  }
  static void* read(const uint64_t* slot) noexcept {
    const uint64_t v = *slot;
    return v == 0 ? nullptr : JavaObj::fromReference(Eop::reference(v));
  }
};

}  // namespace qkrn::jobject
