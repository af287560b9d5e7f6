// The allocation entries through a trampoline in compiled code's convention
// that checks every register the convention preserves: headers, bodies,
// size boundaries between the engines, the dispatchers, strings,
// multi-dimensional arrays and array expansion.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/testing/ArrayChecks.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::memory;
using jalloc::Allocator;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;
using qkrn::typedesc::builtin::PrimTypeCode;
using namespace qvm::testing;
using qvm::testing::ThreadRecord;

// The setup sits in a constructor so that the function-local static in env() runs it once per
// process, however many tests ask for it.
struct Env {
  Env() {
    qvm::testing::ensureHeap();
    fixture::CoreKernel::get();
    // Every class the fixture made counts as initialised.
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
    // Bit 0 of objTypeInfo is the bit the initialisation test below finds set once a class has
    // been initialised. With it set, Object and String can be allocated without running an
    // initialiser.
    fixture::CoreKernel::get().object->objTypeInfo |= 1;
  }
};

// Each test that allocates calls this first. The two tests at the end only look at dispatch tables
// and disassembly, so they do without it.
void env() {
  static Env e;
}

using Klass = qvm::testing::TestClass;

// Allocates enough objects through each sized entry to fill two blocks and begin a third, checking
// position, header and zeroed body for each object. A fresh ThreadRecord per entry keeps one
// entry's partly filled block from shifting the next entry's count.
TEST(AllocationEntries, FixedSizeInstancesFillBlocksUpToTheirBounds) {
  env();
  // cell is the distance between neighbouring objects. bound is the exclusive limit for a header's
  // offset inside its 16 KiB block.
  struct Case {
    void (*entry)() noexcept;
    uint32_t cell;
    uint32_t bound;
  };
  // Each bound is 0x88 + cell * (16240 / cell), with the division rounded down. For 64-byte cells,
  // 16240 / 64 gives 253, and 136 + 253 * 64 = 16328 = 0x3fc8. A 16-byte instance still takes a
  // 24-byte cell, so the first two rows agree.
  const Case cases[] = {{VR_NEW16, 24, 0x3fe8}, {VR_NEW24, 24, 0x3fe8}, {VR_NEW32, 32, 0x3fe8},
                        {VR_NEW40, 40, 0x3ff8}, {VR_NEW48, 48, 0x3fe8}, {VR_NEW56, 56, 0x3ff8},
                        {VR_NEW64, 64, 0x3fc8}, {VR_NEW72, 72, 0x3fd0}, {VR_NEW80, 80, 0x3ff8},
                        {VR_NEW88, 88, 0x3fc8}, {VR_NEW96, 96, 0x3fe8}};
  for (const Case& c : cases) {
    ThreadRecord t;
    // Only the VR_NEW16 row has an instance size that differs from its cell: the header must
    // report 16 although the cell is 24 bytes.
    const uint32_t size = c.cell == 24 && c.entry == VR_NEW16 ? 16 : c.cell;
    // The object's TSWord is compared below with 0x80000000 | size alone, so 0x10000 and the low
    // bits 0x5 belong to the class template and must not reach the object.
    Klass k(0x80000000u | 0x10000u | 0x5 | size);
    std::set<uint64_t> seen;
    std::set<uint64_t> blocks;
    // 16240 is the 16384-byte block less the 0x88 bytes before the first cell and 8 more. The
    // integer division drops a cell that would not fit whole.
    const uint32_t perBlock = 16240 / c.cell;
    // Two full blocks plus three objects force two block changes, which is why exactly three block
    // addresses are expected after the loop.
    for (uint32_t i = 0; i < 2 * perBlock + 3; ++i) {
      uint64_t clobbered = 0;
      const uint64_t ref = callEntry(reinterpret_cast<const void*>(c.entry), t.ee(),
                                     reinterpret_cast<uint64_t>(k.td()), 0, 0, 0, &clobbered);
      ASSERT_EQ(clobbered, 0u) << c.cell;
      // A reference is an 8-aligned address with 1 added, so its low three bits must read 1.
      ASSERT_EQ(ref & 7, 1u);
      ASSERT_TRUE(seen.insert(ref).second);
      // Blocks are aligned to 0x4000, so the low 14 bits of the header address give the offset in
      // the block and the remaining bits, used below, name the block.
      const uint64_t offset = header(ref) & 0x3fff;
      ASSERT_GE(offset, 0x88u);
      ASSERT_LT(offset, c.bound) << c.cell;
      ASSERT_EQ((offset - 0x88) % c.cell, 0u);
      blocks.insert(header(ref) & ~uint64_t{0x3fff});
      ASSERT_EQ(tsWord(ref), 0x80000000u | size);
      ASSERT_EQ(word(ref, 8), reinterpret_cast<uint64_t>(k.td()));
      ASSERT_TRUE(bodyIsZero(ref, 0x10, c.cell)) << c.cell;
      // Dirties the body only after it was checked. If a later cell overlapped this one, its own
      // zero check would meet the 0xab bytes. The fill starts at 0x14 to leave the class pointer
      // and TSWord intact.
      std::memset(reinterpret_cast<void*>(header(ref) + 0x14), 0xab, c.cell - 0x14);
    }
    EXPECT_EQ(blocks.size(), 3u) << c.cell;
    EXPECT_EQ(t.pending(), 0u);
  }
}

// Initialisation runs once, through the class-loading road, before the
// first object of the class.
int initCalls = 0;
// Given to makePreparedClass as the class's initialiser. The counter is global because the
// callback takes no arguments, so the test resets it for each entry.
void countingInit() noexcept {
  ++initCalls;
}

// Runs the sized and the generic entry on a class whose initialised bit is clear. The first call
// has to initialise the class before it returns an object, and the next two must find that already
// done.
TEST(AllocationEntries, UninitialisedClassIsInitialisedOnceThenAllocated) {
  env();
  threadtest::ThreadRecord self;
  classloadtest::startProcess(self.get());
  const void* entries[] = {reinterpret_cast<const void*>(VR_NEW64),
                           reinterpret_cast<const void*>(VR_NEW)};
  int n = 0;
  for (const void* entry : entries) {
    initCalls = 0;
    // The counter in the name gives each entry a class of its own; otherwise the second entry
    // would meet a class the first had already initialised.
    ClassTypeDesc* td = classloadtest::makePreparedClass(
        ("t.EntryInit" + std::to_string(n++)).c_str(), nullptr, {}, &countingInit);
    // Bit 0 is left clear, which marks the class as uninitialised to the entries.
    td->objTypeInfo = 64;
    // The size field leaves out the 16 header bytes: 48 here for an instance of 64.
    td->size = 64 - 16;
    td->initialized = 0;
    for (int i = 0; i < 3; ++i) {
      const uint64_t ref = callEntry(entry, self.get(), reinterpret_cast<uint64_t>(td));
      ASSERT_NE(ref, 0u);
      // Exactly 64: the initialised bit that the first call sets in the class must not be copied
      // into the object's header.
      EXPECT_EQ(tsWord(ref), 64u);
    }
    EXPECT_EQ(initCalls, 1);
    EXPECT_EQ(td->objTypeInfo & 1, 1u);
    EXPECT_EQ(qkrn::excepts::StandardExceptions::pending(self.get()), 0u);
  }
}

// Makes one finalizable object through each of three roads, the sized entry, the generic entry and
// a clone, and expects all three on the same per-thread list. Bit 0x2 in the template is what asks
// for this.
TEST(AllocationEntries, FinalizableInstancesAreOnTheThreadsList) {
  env();
  ThreadRecord t;
  Klass k(0x3 | 64);
  const uint64_t a = callEntry(reinterpret_cast<const void*>(VR_NEW64), t.ee(),
                               reinterpret_cast<uint64_t>(k.td()));
  const uint64_t b =
      callEntry(reinterpret_cast<const void*>(VR_NEW), t.ee(), reinterpret_cast<uint64_t>(k.td()));
  const uint64_t c = Allocator::cloneObject(t.ee(), a);
  // The list is read in place: FinalizableList is laid over the thread's fields starting at
  // finalizableHead. Its entries are untagged addresses, hence the - 1 on each reference.
  auto* list = reinterpret_cast<gc::FinalizableList*>(&t.mm()->finalizableHead);
  EXPECT_EQ(list->head, c - 1);
  EXPECT_EQ(list->tail, a - 1);
  // The chain runs newest first through the link word 8 bytes before the end.
  EXPECT_EQ(*gc::Finalization::linkOf(c - 1), b - 1);
  EXPECT_EQ(*gc::Finalization::linkOf(b - 1), a - 1);
  EXPECT_EQ(*gc::Finalization::linkOf(a - 1), 0u);
  // For a 64-byte object the link is the last word, at 64 - 8 = 56 from the header.
  EXPECT_EQ(header(a) + 56, reinterpret_cast<uint64_t>(gc::Finalization::linkOf(a - 1)));
  // At thread exit the list moves to the allocated finalizables.
  gc::Finalization::resetForTests();
  t.mm()->release();
  EXPECT_EQ(gc::Finalization::allocatedHead(), c - 1);
  // The thread must give up its list when it hands it over; otherwise the same objects would be
  // reachable from both lists.
  EXPECT_EQ(list->head, 0u);
}

TEST(AllocationEntries, GenericInstanceChoosesTheEngineBySize) {
  env();
  struct Case {
    uint32_t size;
    uint64_t objectBytes;  // as the header reports it
    bool large;
  };
  // Up to 256 bytes the header reports the instance size, with 24 as the smallest cell. Above that
  // one granule of 8 is added: 264 becomes 272 and 8120 becomes 8128.
  const Case cases[] = {{16, 24, false},        {24, 24, false},     {256, 256, false},
                        {264, 272, false},      {8120, 8128, false}, {4000 | 0, 4008, false},
                        {8120 | 0, 8128, false}};
  for (const Case& c : cases) {
    ThreadRecord t;
    Klass k(0x80000001u | c.size);
    uint64_t clobbered = 0;
    const uint64_t ref = callEntry(reinterpret_cast<const void*>(VR_NEW), t.ee(),
                                   reinterpret_cast<uint64_t>(k.td()), 0, 0, 0, &clobbered);
    ASSERT_NE(ref, 0u) << c.size;
    EXPECT_EQ(clobbered, 0u);
    EXPECT_EQ(objectSize(ref), c.objectBytes) << c.size;
    // The mask removes the size bits, 3 to 13, so that one expected value serves all the sizes.
    // What remains must be the template's high bit without its initialised bit.
    EXPECT_EQ(tsWord(ref) & ~0x3ff8u, 0x80000000u) << c.size;
    EXPECT_TRUE(bodyIsZero(ref, 0x10, c.objectBytes)) << c.size;
    // The first word of the 16 KiB block differs between the two engines, so it shows which one
    // served the request. The switch comes just above 256 bytes.
    const uint32_t kind = *reinterpret_cast<uint32_t*>(header(ref) & ~uint64_t{0x3fff});
    EXPECT_EQ(kind, c.size <= 256 ? 0x37a1b10cu : 0x7081b10cu) << c.size;
  }
  // A template with the LARGE tag: a chunk of its own, size kept beside it.
  ThreadRecord t;
  // The 64 in the template does not describe this object. With the LARGE tag the size comes from
  // the size field, so the header has to report 20000 + 16 + 8 = 20024 bytes.
  Klass k(0x1 | kLarge | 64);
  k.td()->size = 20000;
  const uint64_t ref =
      callEntry(reinterpret_cast<const void*>(VR_NEW), t.ee(), reinterpret_cast<uint64_t>(k.td()));
  ASSERT_NE(ref, 0u);
  EXPECT_EQ(tsWord(ref) & kLarge, kLarge);
  EXPECT_EQ(objectSize(ref), 20000u + 16 + 8);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(header(ref) - 96), 0x15b160b9u);
  EXPECT_TRUE(bodyIsZero(ref, 0x10, objectSize(ref)));
}

// Shared by the primitive and reference array tests. shift is the base-2 logarithm of the element
// size, so an element takes 1 << shift bytes.
struct ArrayCase {
  uint32_t shift;
  int32_t length;
  uint32_t tags;   // expected TSWord without the size bits
  uint64_t bytes;  // object size as the header reports it
};

TEST(AllocationEntries, PrimitiveArraysThroughTheDispatcher) {
  env();
  // (element shift, length) -> tags and size; the element type is the one
  // the shift names.
  const uint32_t codeOfShift[4] = {qkrn::typedesc::ETC_BYTE, qkrn::typedesc::ETC_CHAR,
                                   qkrn::typedesc::ETC_INT, qkrn::typedesc::ETC_LONG};
  // The size is 48 header bytes plus the elements, rounded up to 8, and 8 more once that exceeds
  // 256. For 105 chars, 48 + 210 = 258 rounds to 264 and becomes 272, while 104 chars give exactly
  // 256. 2018 ints are the last to avoid the LARGE tag: 48 + 8072 + 8 = 8128.
  const ArrayCase cases[] = {
      {0, 0, kPrimTags, 48},
      {0, 1, kPrimTags, 56},
      {0, 64, kPrimTags, 112},
      {0, 65, kPrimTags, 120},
      {3, 8, kPrimTags, 112},
      {3, 9, kPrimTags, 120},
      {1, 104, kPrimTags, 256},
      {1, 105, kPrimTags, 272},
      {2, 2018, kPrimTags, 8128},
      {2, 2019, kPrimTags | kLarge, 8136},
      {0, 100000, kPrimTags | kLarge, 100056},
  };
  for (const ArrayCase& c : cases) {
    ThreadRecord t;
    const TypeDesc* elem = prim(codeOfShift[c.shift]);
    uint64_t clobbered = 0;
    // The length is cast to 32 bits before it widens, so the register's upper half is zero.
    const uint64_t ref =
        callEntry(reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), t.ee(), c.shift,
                  reinterpret_cast<uint64_t>(elem), static_cast<uint32_t>(c.length), 0, &clobbered);
    EXPECT_EQ(clobbered, 0u);
    checkArray(ref, elem, c.length, c.tags, c.bytes);
    EXPECT_EQ(t.pending(), 0u);
  }
}

// An empty reference array holds no references, so it carries the same tags as a primitive array.
// From length 1 on the reference tags are required. The general dispatcher and the Object[] entry
// must agree on every case.
TEST(AllocationEntries, ReferenceArraysAndTheirLeafRule) {
  env();
  const TypeDesc* object = reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().object);
  // 1009 references take 8072 element bytes, the same limit as for ints; one more reference makes
  // the array LARGE.
  const ArrayCase cases[] = {{3, 0, kPrimTags, 48},     {3, 1, kRefTags, 56},
                             {3, 8, kRefTags, 112},     {3, 9, kRefTags, 120},
                             {3, 1009, kRefTags, 8128}, {3, 1010, kRefTags | kLarge, 8136}};
  for (const ArrayCase& c : cases) {
    ThreadRecord t;
    const uint64_t viaDispatcher =
        callEntry(reinterpret_cast<const void*>(VR_NEW_REFARRAY), t.ee(), 0,
                  reinterpret_cast<uint64_t>(object), static_cast<uint32_t>(c.length));
    checkArray(viaDispatcher, object, c.length, c.tags, c.bytes);
    const uint64_t viaObjectArray = callEntry(reinterpret_cast<const void*>(VR_NEW_OBJECT_ARRAY),
                                              t.ee(), static_cast<uint32_t>(c.length));
    checkArray(viaObjectArray, object, c.length, c.tags, c.bytes);
  }
}

TEST(AllocationEntries, NegativeLengthsRaiseWithoutTheHeapLock) {
  env();
  // The preallocated NegativeArraySizeException: raising it allocates nothing.
  qvm::testing::ExceptionObjects::get();
  const TypeDesc* object = reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().object);
  const TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  // The reversed entry takes the innermost length first, so here the outermost length is the
  // negative one.
  int64_t slots[2] = {5, -2};
  // The negative length sits in the middle, behind a valid outer one. The entry has to look at all
  // lengths before it allocates the first level, or the used count below would change.
  int32_t lengths[3] = {2, -1, 3};
  struct Case {
    const char* what;
    const void* entry;
    uint64_t a1, a2, a3, a4;
  };
  // Lengths arrive as 32-bit patterns with a zero upper half: 0xffffffff is -1 and 0x80000000 is
  // the smallest int. Read as 64-bit numbers they would look like huge positive lengths.
  const Case cases[] = {
      {"prim", reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), 2, uint64_t(intTD), 0xffffffffu, 0},
      {"ref", reinterpret_cast<const void*>(VR_NEW_REFARRAY), 0, uint64_t(object), 0x80000000u, 0},
      {"object", reinterpret_cast<const void*>(VR_NEW_OBJECT_ARRAY), 0xfffffff0u, 0, 0, 0},
      {"char", reinterpret_cast<const void*>(VR_NEW_CHAR_ARRAY), 0xffffffffu, 0, 0, 0},
      {"1spec", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_1SPEC), uint64_t(intTD), 2,
       0xffffffffu, 0},
      {"2d", reinterpret_cast<const void*>(VR_NEW_ARRAY_2D), uint64_t(intTD), 3, 0xffffffffu, 0},
      {"md", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD), uint64_t(intTD), 3, 3,
       reinterpret_cast<uint64_t>(lengths)},
      {"md reverse", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_REVERSE), uint64_t(intTD), 2, 2,
       reinterpret_cast<uint64_t>(slots)},
      {"string", reinterpret_cast<const void*>(Allocator_newStringGeneric), 0, 0xffffffffu, 0, 0},
  };
  for (const Case& c : cases) {
    ThreadRecord t;
    const uint64_t before = MemoryManager::used();
    const uint32_t lockBefore = HeapLock::count;
    HeapLock::count = 7;  // a held lock: taking it would hang
    const uint64_t ref = callEntry(c.entry, t.ee(), c.a1, c.a2, c.a3, c.a4);
    // The lock word is put back before any check, so that no later allocation waits for a lock
    // nobody holds.
    HeapLock::count = lockBefore;
    EXPECT_EQ(ref, 0u) << c.what;
    EXPECT_NE(t.pending(), 0u) << c.what;
    EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastClassName,
                 "java.lang.NegativeArraySizeException")
        << c.what;
    EXPECT_EQ(MemoryManager::used(), before) << c.what;
  }
}

// A string and its char array share one cell as long as both fit in 256 bytes. With 84 characters
// that is 40 + 48 + 168 = 256. With 85 the array rounds up to 224 and the pair would need 264, so
// the two are allocated apart.
TEST(AllocationEntries, StringPairsShareOneKeyCellUpTo84Characters) {
  env();
  ClassTypeDesc* string = fixture::CoreKernel::get().string;
  struct Case {
    int32_t count;
    bool key;
  };
  const Case cases[] = {{0, true},  {1, true},  {27, true},  {28, true},
                        {29, true}, {84, true}, {85, false}, {500, false}};
  for (const Case& c : cases) {
    ThreadRecord t;
    for (int round = 0; round < 2; ++round) {  // the second after the first filled the heaplet
      uint64_t clobbered = 0;
      const uint64_t ref = callEntry(reinterpret_cast<const void*>(VR_NEW_STRING), t.ee(), 0,
                                     static_cast<uint32_t>(c.count), 0, 0, &clobbered);
      ASSERT_NE(ref, 0u) << c.count;
      EXPECT_EQ(clobbered, 0u);
      EXPECT_EQ(word(ref, 8), reinterpret_cast<uint64_t>(string));
      const uint64_t value = word(ref, 0x18);
      EXPECT_EQ(*reinterpret_cast<int32_t*>(header(ref) + 0x14), 0);  // offset
      EXPECT_EQ(*reinterpret_cast<int32_t*>(header(ref) + 0x20), c.count);
      EXPECT_EQ(*reinterpret_cast<int32_t*>(header(ref) + 0x24), 0);  // hash
      // The array's size without any extra granule: 29 characters take 58 bytes, rounded to 64,
      // which gives 112.
      const uint64_t arrayBytes = 48 + ((2 * static_cast<uint64_t>(c.count) + 7) & ~7ull);
      if (c.key) {
        // 0x28 is the string's own 40 bytes, without the array behind it, and 0x4000 marks the
        // shared cell.
        EXPECT_EQ(tsWord(ref), 0x4028u) << c.count;
        // The array begins right after the 40-byte string, so the two references differ by exactly
        // that much.
        EXPECT_EQ(value, ref + 0x28);
        const uint32_t kind = *reinterpret_cast<uint32_t*>(header(ref) & ~uint64_t{0x3fff});
        EXPECT_EQ(kind, 0xce70b10cu);
      } else {
        EXPECT_EQ(tsWord(ref) & 0x4000u, 0u);
      }
      // Inside a shared cell the array never carries the extra granule. Allocated apart it follows
      // the ordinary rule: 224 bytes for 85 characters, but 1048 + 8 = 1056 for 500.
      checkArray(value, prim(qkrn::typedesc::ETC_CHAR), c.count, kPrimTags,
                 c.key || arrayBytes <= 256 ? arrayBytes : arrayBytes + 8);
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(value - 0x11 + 0x18), 0x1030006u);
    }
  }
}

TEST(AllocationEntries, MultiDimensionalArraysHaveEveryLevel) {
  env();
  const TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  // The same 2 by 3 by 4 shape is given in both orders, so the forward and the reversed entry must
  // build identical trees.
  int32_t lengths[3] = {2, 3, 4};
  int64_t slots[3] = {4, 3, 2};  // innermost first
  // levels counts the dimensions that were given a length and so have arrays. It can be smaller
  // than the number of dimensions.
  struct Case {
    const char* what;
    const void* entry;
    uint64_t a1, a2, a3, a4;
    bool allButRax;
    uint32_t levels;
  };
  const Case cases[] = {
      {"2d", reinterpret_cast<const void*>(VR_NEW_ARRAY_2D), uint64_t(intTD), 2, 3, 0, false, 2},
      {"md", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD), uint64_t(intTD), 3, 3,
       reinterpret_cast<uint64_t>(lengths), true, 3},
      {"md reverse", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_REVERSE), uint64_t(intTD), 3, 3,
       reinterpret_cast<uint64_t>(slots), true, 3},
      {"md partial", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD), uint64_t(intTD), 3, 1,
       reinterpret_cast<uint64_t>(lengths), true, 1},
      {"1spec", reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_1SPEC), uint64_t(intTD), 3, 2, 0,
       false, 1},
  };
  for (const Case& c : cases) {
    ThreadRecord t;
    uint64_t clobbered = 0;
    const uint64_t ref =
        callEntry(c.entry, t.ee(), c.a1, c.a2, c.a3, c.a4, &clobbered, c.allButRax);
    ASSERT_NE(ref, 0u) << c.what;
    EXPECT_EQ(clobbered, 0u) << c.what;
    // The dimension count comes from the type, not from the lengths supplied: the partial and
    // 1spec cases fill one level but still report 3.
    const uint32_t dims = c.what == std::string("2d") ? 2 : 3;
    auto* outer = reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
    EXPECT_EQ(outer->dimensions, dims) << c.what;
    EXPECT_EQ(outer->length, 2u) << c.what;
    EXPECT_EQ(tsWord(ref) & ~0x3ff8u, kRefTags);
    auto* subs = reinterpret_cast<uint64_t*>(outer->elements);
    for (uint32_t i = 0; i < 2; ++i) {
      // Without a length for the next level, the outer array's elements stay null.
      if (c.levels == 1) {
        EXPECT_EQ(subs[i], 0u) << c.what;
        continue;
      }
      auto* mid = reinterpret_cast<qkrn::jobject::JavaArray*>(subs[i] - 1);
      EXPECT_EQ(mid->dimensions, dims - 1);
      EXPECT_EQ(mid->length, 3u);
      if (c.levels == 3) {
        auto* inner = reinterpret_cast<uint64_t*>(mid->elements);
        for (uint32_t j = 0; j < 3; ++j) {
          // The innermost arrays hold four ints: 48 + 16 = 64 bytes.
          checkArray(inner[j], intTD, 4, kPrimTags, 64);
        }
      } else {
        // In the two-dimensional case the second level already holds the ints, so it must carry
        // primitive tags.
        EXPECT_EQ(tsWord(subs[i]) & ~0x3ff8u, kPrimTags);
      }
    }
  }
}

TEST(AllocationEntries, ExpandArrayKeepsNoMoreThanBothArraysHold) {
  env();
  const TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  struct Case {
    int32_t oldLength, newLength, keep;
    int32_t kept;  // elements that must equal the old ones
  };
  // kept is the smallest of keep, the old length and the new length, and 0 when keep is negative.
  // For 10 to 5 with keep 50 that gives 5. The 4000-int case moves a small array's contents into a
  // LARGE one.
  const Case cases[] = {{10, 20, 10, 10}, {10, 20, 4, 4},  {10, 5, 10, 5}, {10, 20, 50, 10},
                        {10, 5, 50, 5},   {10, 20, -3, 0}, {10, 20, 0, 0}, {10, 4000, 10, 10}};
  for (const Case& c : cases) {
    ThreadRecord t;
    const uint64_t old = Allocator::newArray(t.ee(), intTD, c.oldLength);
    // A neighbour full of a pattern right after the old array.
    const uint64_t neighbour = Allocator::newArray(t.ee(), intTD, c.oldLength);
    // The array starts 0x11 below its reference, and its elements begin 48 bytes further on.
    auto* elements = reinterpret_cast<int32_t*>(old - 0x11 + 48);
    // Values from 1000 up cannot be mistaken for the zeroes expected beyond the kept elements.
    for (int32_t i = 0; i < c.oldLength; ++i) elements[i] = 1000 + i;
    // This overwrites the neighbour's header too, so it is no longer a valid array. A copy that
    // ran past the old array's end would bring these bytes into the new one, where zeroes are
    // expected.
    std::memset(reinterpret_cast<void*>(neighbour - 0x11), 0x5a, 48 + 4 * c.oldLength);
    uint64_t clobbered = 0;
    const uint64_t ref =
        callEntry(reinterpret_cast<const void*>(VR_EXPAND_ARRAY), t.ee(), old,
                  static_cast<uint32_t>(c.newLength), static_cast<uint32_t>(c.keep), 0, &clobbered);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(clobbered, 0u);
    auto* a = reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
    ASSERT_EQ(a->length, static_cast<uint32_t>(c.newLength));
    auto* now = reinterpret_cast<int32_t*>(a->elements);
    for (int32_t i = 0; i < c.newLength; ++i) {
      ASSERT_EQ(now[i], i < c.kept ? 1000 + i : 0)
          << c.oldLength << "->" << c.newLength << " k " << c.keep << " at " << i;
    }
  }
  // A negative new length raises.
  ThreadRecord t;
  const uint64_t old = Allocator::newArray(t.ee(), intTD, 3);
  EXPECT_EQ(
      callEntry(reinterpret_cast<const void*>(VR_EXPAND_ARRAY), t.ee(), old, 0xffffffffu, 1, 0),
      0u);
  EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastClassName,
               "java.lang.NegativeArraySizeException");
}

// Slot i of the array table serves arrays of 8 * i bytes: slot 6 is 48 and slot 14 is 112. The
// string table is indexed by the same array size, but its entries are named for the whole pair, 40
// bytes more: slot 6 is 88 and slot 13 is 144.
TEST(AllocationEntries, DispatchTablesHoldTheSizedEntries) {
  uint64_t arrays[15];
  uint64_t strings[14];
  // 0x77 is a marker that shows which slots fillSizeClassTables leaves untouched.
  for (auto& e : arrays) e = 0x77;
  for (auto& e : strings) e = 0x77;
  Allocator::fillSizeClassTables(arrays, strings);
  EXPECT_EQ(arrays[0], reinterpret_cast<uint64_t>(Allocator_newArrayGeneric));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(arrays[i], 0x77u) << i;  // left as the component has them
  EXPECT_EQ(arrays[6], reinterpret_cast<uint64_t>(VR_NEW_ARRAY48));
  EXPECT_EQ(arrays[14], reinterpret_cast<uint64_t>(VR_NEW_ARRAY112));
  EXPECT_EQ(strings[0], reinterpret_cast<uint64_t>(Allocator_newStringGeneric));
  EXPECT_EQ(strings[6], reinterpret_cast<uint64_t>(VR_NEW_STRING88));
  EXPECT_EQ(strings[13], reinterpret_cast<uint64_t>(VR_NEW_STRING144));
  // With key objects disabled the sized string slots must all fall back to the generic routine.
  // The flag is shared by the whole process, so it is reset right after the fill.
  Allocator::disableKeyObjects = true;
  Allocator::fillSizeClassTables(arrays, strings);
  Allocator::disableKeyObjects = false;
  for (int i = 6; i <= 13; ++i)
    EXPECT_EQ(strings[i], reinterpret_cast<uint64_t>(Allocator_newStringGeneric)) << i;
  // The kernel's own tables have the same contents.
  for (int i = 6; i < 15; ++i) EXPECT_EQ(QKRN_ArrayDispatchTable[i], arrays[i]);
}

// The fixed-size entries' fast paths make no call: objdump of this binary
// shows no call before the first return.
TEST(AllocationEntries, FixedSizeFastPathsMakeNoCall) {
  const char* names[] = {"VR_NEW16", "VR_NEW32",       "VR_NEW64",       "VR_NEW96",
                         "VR_NEW",   "VR_NEW_ARRAY64", "VR_NEW_STRING88"};
  for (const char* name : names) {
    // The path names this process by number because /proc/self would mean objdump itself.
    // Disassembling the running binary checks the very code the other tests call.
    const std::string command = std::string("objdump -d --no-show-raw-insn --disassemble=") + name +
                                " /proc/" + std::to_string(getpid()) + "/exe";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) text += line;
    pclose(pipe);
    // Everything before the first return, in address order, is taken as the fast path. The leading
    // tab makes the search match an instruction and not part of a symbol name.
    const size_t ret = text.find("\tret");
    // If objdump is absent or the symbol is not found, there is no return in the text, and the
    // test fails here instead of passing on empty output.
    ASSERT_NE(ret, std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.substr(0, ret).find("\tcall"), std::string::npos) << name << "\n" << text;
    EXPECT_NE(text.find("\tcall"), std::string::npos) << name;  // the slow path does call
  }
}

}  // namespace
