// Direct global references: registered slots are roots in every form, stay
// in place as the list grows, and are corrected after a move keeping their
// form.
#include "runtime/jobject/strings/DirectGlobalReferences.h"

#include <gtest/gtest.h>

#include "tests/runtime/memory/gc/MarkerFixture.h"

namespace {

using namespace gctest;
using qkrn::jobject::strings::DirectGlobalReferenceManager;

// Registrations last for the process: the slots are statics.
uint64_t rootSlots[40];
uint64_t elementArea[8];
uint64_t moveSlots[5];

TEST_F(MarkerTest, RegisteredSlotsAreRootsInEachForm) {
  ASSERT_TRUE(DirectGlobalReferenceManager::init());
  const int32_t before = DirectGlobalReferenceManager::count();
  MarkablePages pages;
  const uint64_t plain = newObject(refClass(1, 0), &pages);
  const uint64_t viaEop = newObject(refClass(0, 8), &pages);
  const uint64_t child = newObject(refClass(0, 8), &pages);
  const uint64_t unregistered = newObject(refClass(0, 8), &pages);
  slot(plain, 16) = refOf(child);
  // Registered while still 0; filled afterwards.
  for (uint64_t& s : rootSlots) ASSERT_TRUE(DirectGlobalReferenceManager::add_gc_aware(&s));
  rootSlots[3] = refOf(plain);
  rootSlots[21] = interiorOf(viaEop, 0x2a);
  // addElement takes its index unsigned: base + 8 * index.
  DirectGlobalReferenceManager::addElement(reinterpret_cast<uint64_t>(elementArea), 5);
  EXPECT_EQ(DirectGlobalReferenceManager::count(), before + 41);
  // The list grew past its first chunks; every slot stayed registered.
  for (uint64_t& s : rootSlots) EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&s));
  EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&elementArea[5]));
  EXPECT_FALSE(DirectGlobalReferenceManager::isRegistered(&elementArea[4]));
  elementArea[5] = refOf(unregistered);
  DirectGlobalReferenceManager::markRoots();
  GCMarker::closure();
  for (uint64_t h : {plain, viaEop, child, unregistered}) EXPECT_TRUE((tsWord(h) & kMarked) != 0);
  elementArea[5] = 0;
  pages.restore();
  pages.add(unregistered);
  DirectGlobalReferenceManager::markRoots();
  GCMarker::closure();
  EXPECT_EQ(tsWord(unregistered) & kMarked, 0u);
  for (uint64_t& s : rootSlots) s = 0;
}

TEST_F(MarkerTest, SlotsOfMovedObjectsAreCorrectedKeepingTheirForm) {
  MarkablePages pages;
  const uint64_t moved = newObject(refClass(0, 8));
  const uint64_t stays = newObject(refClass(0, 8));
  // Two pages down: the new place is on a page that was not evacuated.
  const int64_t distance = -0x8000;
  struct Case {
    const char* name;
    uint64_t value;
    uint64_t expected;
  };
  const Case cases[] = {
      {"plain slot gets the distance", refOf(moved), refOf(moved) + distance},
      {"Eop slot keeps its table distance", interiorOf(moved, 0x36),
       interiorOf(moved, 0x36) + (static_cast<uint64_t>(distance) << 16)},
      {"null slot is skipped", 0, 0},
      {"object that did not move", refOf(stays), refOf(stays)},
      {"object outside the heap", 0x1011, 0x1011},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(DirectGlobalReferenceManager::add(&moveSlots[i]));
    moveSlots[i] = cases[i].value;
  }
  // A slot registered twice is still corrected once: its new value names a
  // page that was not evacuated.
  ASSERT_TRUE(DirectGlobalReferenceManager::add(&moveSlots[0]));
  // The moved object's page was evacuated and its header forwards; the
  // other object shares the page but has no MOVED.
  pages.setLow(moved, pages.low(moved) | qkrn::memory::rtalloc::PageTable::TAG_EVACUATED);
  const uint32_t savedTs = tsWord(moved);
  const uint64_t savedTd = tdWord(moved);
  tsWord(moved) |= tags::MOVED;
  tdWord(moved) = static_cast<uint64_t>(distance);
  const int32_t walked = DirectGlobalReferenceManager::adjustAfterMove();
  tsWord(moved) = savedTs;
  tdWord(moved) = savedTd;
  EXPECT_EQ(walked, DirectGlobalReferenceManager::count());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(moveSlots[i], cases[i].expected);
    moveSlots[i] = 0;
  }
}

}  // namespace
