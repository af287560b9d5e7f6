// Cells that are not known to be zero hold whatever the last objects left
// there: VR_NEW and VR_NEW16 to VR_NEW96
// must clear every byte after the header of every instance size from 16 to
// 256 bytes, write the header, and keep every register compiled code expects
// to survive; so must the sized array entries VR_NEW_ARRAY48 to
// VR_NEW_ARRAY112, called directly and through the primitive-array
// dispatcher, for the elements of every array size they serve.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace {

using namespace qkrn::memory;

struct Klass {
  alignas(16) unsigned char bytes[0x130] = {};
  explicit Klass(uint32_t size) {
    auto* td = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(bytes);
    td->tag = qkrn::typedesc::TAG_CLASS;
    td->magic = qkrn::typedesc::TD_MAGIC;
    td->objTypeInfo = 0x80000001u | size;
    td->initialized = 1;
  }
};

const void* entryFor(uint32_t size) {
  static const void* const fixed[] = {
      reinterpret_cast<const void*>(VR_NEW16), reinterpret_cast<const void*>(VR_NEW24),
      reinterpret_cast<const void*>(VR_NEW32), reinterpret_cast<const void*>(VR_NEW40),
      reinterpret_cast<const void*>(VR_NEW48), reinterpret_cast<const void*>(VR_NEW56),
      reinterpret_cast<const void*>(VR_NEW64), reinterpret_cast<const void*>(VR_NEW72),
      reinterpret_cast<const void*>(VR_NEW80), reinterpret_cast<const void*>(VR_NEW88),
      reinterpret_cast<const void*>(VR_NEW96)};
  return fixed[size / 8 - 2];
}

// Makes the rest of the heaplet's block dirty and drops the heaplet's
// known-zero flag, as if the cells had been used and swept before.
void dirty(qvm::testing::ThreadRecord& t, uint32_t cellBytes) {
  jalloc::Heaplet* h = t.mm()->heaplets.smallOf(cellBytes / 8);
  ASSERT_FALSE(h->isExhausted());
  const uint64_t from = h->cursor & ~uint64_t{7};
  const uint64_t end = (from & ~uint64_t{0x3fff}) + h->high;
  std::memset(reinterpret_cast<void*>(from), 0xa5, end - from);
  h->cursor &= ~uint64_t{2};
}

TEST(EntryClearing, ReusedCellsOfEverySizeAreClearedAfterTheHeader) {
  qvm::testing::ensureHeap();
  // Private heaplets from the first refill.
  qvm::testing::testEngineSettings().allocationThreshold = 0;
  qvm::testing::ThreadRecord t;
  for (const bool generic : {false, true}) {
    for (uint32_t size = 16; size <= 256; size += 8) {
      if (!generic && size > 96) break;
      Klass k(size);
      const void* entry = generic ? reinterpret_cast<const void*>(VR_NEW) : entryFor(size);
      const uint64_t cell = size < 24 ? 24 : size;
      // The first call installs a heaplet for the size.
      ASSERT_NE(qvm::testing::callEntry(entry, t.ee(), reinterpret_cast<uint64_t>(k.bytes)), 0u);
      dirty(t, static_cast<uint32_t>(cell));
      for (int i = 0; i < 40; ++i) {
        uint64_t clobbered = 0;
        const uint64_t ref = qvm::testing::callEntry(
            entry, t.ee(), reinterpret_cast<uint64_t>(k.bytes), 0, 0, 0, &clobbered);
        ASSERT_NE(ref, 0u) << size;
        ASSERT_EQ(clobbered, 0u) << size;
        const auto* bytes = reinterpret_cast<const unsigned char*>(ref - 0x11);
        // VR_NEW16 writes the template's size over its 24-byte cell.
        ASSERT_EQ(*reinterpret_cast<const uint32_t*>(bytes) & 0x3ff8u, generic ? cell : size)
            << size;
        ASSERT_EQ(*reinterpret_cast<const uint64_t*>(bytes + 8),
                  reinterpret_cast<uint64_t>(k.bytes));
        for (uint64_t at = 0x10; at < cell; ++at) {
          ASSERT_EQ(bytes[at], 0) << "size " << size << (generic ? " VR_NEW" : "") << " byte "
                                  << at;
        }
        // The next cell still holds the old pattern: nothing past the end
        // was written.
        if ((reinterpret_cast<uint64_t>(bytes) & 0x3fff) + 2 * cell <= 0x88 + 16240) {
          ASSERT_EQ(bytes[cell + 0x18], 0xa5) << size;
        }
      }
    }
  }
}

const void* arrayEntryFor(uint32_t cell) {
  static const void* const sized[] = {
      reinterpret_cast<const void*>(VR_NEW_ARRAY48), reinterpret_cast<const void*>(VR_NEW_ARRAY56),
      reinterpret_cast<const void*>(VR_NEW_ARRAY64), reinterpret_cast<const void*>(VR_NEW_ARRAY72),
      reinterpret_cast<const void*>(VR_NEW_ARRAY80), reinterpret_cast<const void*>(VR_NEW_ARRAY88),
      reinterpret_cast<const void*>(VR_NEW_ARRAY96), reinterpret_cast<const void*>(VR_NEW_ARRAY104),
      reinterpret_cast<const void*>(VR_NEW_ARRAY112)};
  return sized[cell / 8 - 6];
}

TEST(EntryClearing, ReusedCellsOfEverySizedArrayAreClearedAfterTheHeader) {
  qvm::testing::ensureHeap();
  qvm::testing::testEngineSettings().allocationThreshold = 0;
  qvm::testing::ThreadRecord t;
  const auto* byteTD = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_BYTE));
  for (const bool dispatcher : {false, true}) {
    for (uint32_t cell = 48; cell <= 112; cell += 8) {
      // A byte[] whose size is the cell: 0x30 header bytes, the rest elements.
      const uint32_t length = cell - 0x30;
      const void* entry =
          dispatcher ? reinterpret_cast<const void*>(VR_NEW_PRIMARRAY) : arrayEntryFor(cell);
      const uint64_t first = dispatcher ? 0 : (0xc0400000u | cell);
      const auto call = [&](uint64_t* clobbered) {
        return qvm::testing::callEntry(entry, t.ee(), first, reinterpret_cast<uint64_t>(byteTD),
                                       length, 0, clobbered);
      };
      ASSERT_NE(call(nullptr), 0u);
      dirty(t, cell);
      for (int i = 0; i < 40; ++i) {
        uint64_t clobbered = 0;
        const uint64_t ref = call(&clobbered);
        ASSERT_NE(ref, 0u) << cell;
        ASSERT_EQ(clobbered, 0u) << cell;
        const auto* bytes = reinterpret_cast<const unsigned char*>(ref - 0x11);
        const auto* a = reinterpret_cast<const qkrn::jobject::JavaArray*>(ref - 1);
        ASSERT_EQ(*reinterpret_cast<const uint32_t*>(bytes), 0xc0400000u | cell);
        ASSERT_EQ(a->length, length);
        ASSERT_EQ(a->dimensions, 1u);
        ASSERT_EQ(a->elemType, reinterpret_cast<uint64_t>(byteTD));
        for (uint64_t at = 0x30; at < cell; ++at) {
          ASSERT_EQ(bytes[at], 0) << "cell " << cell << (dispatcher ? " dispatcher" : "")
                                  << " byte " << at;
        }
        if ((reinterpret_cast<uint64_t>(bytes) & 0x3fff) + 2 * cell <= 0x88 + 16240) {
          ASSERT_EQ(bytes[cell + 0x18], 0xa5) << cell;
        }
      }
    }
  }
}

}  // namespace
