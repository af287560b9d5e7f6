// Interface-typed values: decoding, encoding, and the slot update that
// survives a concurrent change of encoding.
#include "runtime/jobject/Eop.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qkrn::jobject::Eop;
using qkrn::jobject::HeapObj;
using qkrn::jobject::JavaObj;
using qkrn::jobject::SlotBlock;

// Zeroed storage for two fake heap objects, 64 bytes apart. The body of object i starts at byte 32
// + 64 * i, so ref(0) is for byte 32 and ref(1) for byte 96, each with 16 header bytes in front.
// The references point into this struct, so it must outlive them.
struct TwoObjects {
  alignas(16) unsigned char bytes[256] = {};
  uint64_t ref(int i) { return JavaObj::toReference(bytes + 16 + 64 * i + 16); }
};

TEST(Eop, DecodesPlainAndEncodedValues) {
  TwoObjects o;
  const uint64_t r = o.ref(0);
  struct Case {
    uint64_t value;
    uint64_t reference;
    bool plain;
  };
  // The distances 0xfff8 and 0xfffa lie on either side of the limit: the first is still encoded,
  // the second gives back the plain reference.
  const Case cases[] = {
      {0, 0, true},
      {r, r, true},
      {Eop::encode(r, 0x10), r, false},
      {Eop::encode(r, 0xfff8), r, false},
      {Eop::encode(r, 0xfffa), r, true},  // distance too large: stays plain
      {Eop::encode(0, 0x10), 0, true},    // null stays null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Eop::reference(c.value), c.reference);
    EXPECT_EQ(Eop::isPlain(c.value), c.plain);
  }
  // The reference moves up 16 bits and the distance fills the low 16, which is why a distance has
  // to fit there.
  EXPECT_EQ(Eop::encode(r, 0x10), (r << 16) + 0x10);
  EXPECT_EQ(Eop::header(Eop::encode(r, 0x10)), JavaObj::headerOfReference(r));
}

TEST(Eop, InterfaceTableLiesBelowTheObjectsDescriptor) {
  TwoObjects o;
  alignas(16) uint64_t region[8] = {};
  const uint64_t r = o.ref(0);
  JavaObj::headerOfReference(r)->typeDesc = reinterpret_cast<uint64_t>(&region[6]);
  // The table is found by going down from the descriptor: region[6] is at byte 48, and 48 - 0x20
  // is byte 16, which is region[2].
  EXPECT_EQ(Eop::interfaceTable(Eop::encode(r, 0x20)), &region[2]);
}

// One thread flips the slot between the plain and the encoded form of the
// same object; the updater still replaces the object every time.
TEST(Eop, SlotUpdateRetriesAcrossAConcurrentReEncoding) {
  TwoObjects o;
  const uint64_t a = o.ref(0);
  const uint64_t b = o.ref(1);
  for (int round = 0; round < 200; ++round) {
    uint64_t slot = a;
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
      // Holds the value this thread last put in the slot, which decides the form to write next.
      uint64_t seen = a;
      while (!stop.load(std::memory_order_relaxed)) {
        const uint64_t next = Eop::isPlain(seen) ? Eop::encode(a, 0x18) : a;
        // This is the strong form of the exchange, so it fails only when the slot has really
        // changed. A spurious failure would end the flipping early.
        if (!__atomic_compare_exchange_n(&slot, &seen, next, false, __ATOMIC_SEQ_CST,
                                         __ATOMIC_SEQ_CST)) {
          break;  // the update won: the slot no longer holds a
        }
        seen = next;
      }
    });
    EXPECT_TRUE(Eop::casSlot(&slot, a, b));
    stop = true;
    // The thread uses slot and stop by reference, so it must end before they go out of scope.
    flipper.join();
    EXPECT_EQ(__atomic_load_n(&slot, __ATOMIC_SEQ_CST), b);
  }
  // A slot that designates another object is left alone.
  uint64_t slot = Eop::encode(b, 0x8);
  // The slot designates b, not the expected a, so the update reports false and even the encoded
  // form stays as it was.
  EXPECT_FALSE(Eop::casSlot(&slot, a, 0));
  EXPECT_EQ(slot, Eop::encode(b, 0x8));
}

TEST(SlotBlock, IndexOfAddressesInsideAndOutside) {
  // Slots start at byte 32, 8 bytes each, and the 32-bit count sits at byte 16.
  alignas(16) unsigned char block[32 + 8 * 4] = {};
  const uint32_t count = 4;
  std::memcpy(block + 16, &count, 4);
  EXPECT_EQ(SlotBlock::count(block), 4u);
  EXPECT_EQ(SlotBlock::indexOf(block, block + 32), 0);
  EXPECT_EQ(SlotBlock::indexOf(block, block + 32 + 24), 3);
  EXPECT_EQ(SlotBlock::indexOf(block, block + 32 + 32), -1);  // past the last slot
  EXPECT_EQ(SlotBlock::indexOf(block, block + 36), -1);       // not 8-aligned
  EXPECT_EQ(SlotBlock::indexOf(block, block + 8), -1);        // in the header
  EXPECT_EQ(SlotBlock::slot(block, 2), reinterpret_cast<uint64_t*>(block + 48));
}

TEST(SlotCursor, VisitsEachSlotOnceAndObjectSlotsDecodeEveryForm) {
  alignas(16) unsigned char block[32 + 8 * 3] = {};
  const uint32_t count = 3;
  std::memcpy(block + 16, &count, 4);
  alignas(16) unsigned char object[32] = {};
  void* body = object + 16;
  const uint64_t ref = qkrn::jobject::JavaObj::toReference(body);
  qkrn::jobject::ObjectSlots::write(SlotBlock::slot(block, 0), body);
  qkrn::jobject::ObjectSlots::write(SlotBlock::slot(block, 1), nullptr);
  *SlotBlock::slot(block, 2) = Eop::encode(ref, 0x28);
  EXPECT_EQ(*SlotBlock::slot(block, 0), ref);
  std::vector<void*> seen;
  for (auto c = qkrn::jobject::SlotCursor::over(block); !c.exhausted(); c.advance()) {
    // seen.size() is the number of slots visited so far, so positions must come as 0, 1, 2, with
    // none skipped or repeated.
    EXPECT_EQ(SlotBlock::indexOf(block, c.position), static_cast<int64_t>(seen.size()));
    seen.push_back(qkrn::jobject::ObjectSlots::read(c.position));
  }
  EXPECT_EQ(seen, (std::vector<void*>{body, nullptr, body}));
  const uint32_t none = 0;
  // The slots keep their values; the count alone makes the cursor start out exhausted.
  std::memcpy(block + 16, &none, 4);
  EXPECT_TRUE(qkrn::jobject::SlotCursor::over(block).exhausted());
}

}  // namespace
