// The allocation routines called directly: instances fresh, with given tags
// and copied, byte for byte; arrays of every routine at the engine
// boundaries, with the specified exceptions for negative and huge lengths
// (a negative one never takes the heap lock); the copy modes; and
// multi-dimensional arrays, every level checked and the heap walked.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/routines/RoutinesFixture.h"
#include "tests/runtime/memory/testing/HeapWalker.h"

namespace {

using namespace routines;
using qkrn::memory::MemoryManager;
using qkrn::memory::jalloc::Allocator;
using qkrn::memory::jalloc::MultiArrayLengths;
using qkrn::memory::jalloc::engines::normal::FreeChunk;
using qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool;
using qvm::testing::ThreadRecord;
namespace ex = qkrn::excepts;

// ---- Instances -------------------------------------------------------------

TEST(AllocationRoutines, InstanceRoutinesChooseTheEngineAndWriteTheHeader) {
  env();
  struct Size {
    uint32_t size;
    Engine engine;
    uint64_t objectBytes;  // at least; NORMAL may keep up to 256 more
  };
  const Size sizes[] = {{16, Engine::Small, 24},      {24, Engine::Small, 24},
                        {256, Engine::Small, 256},    {264, Engine::Normal, 272},
                        {4000, Engine::Normal, 4008}, {8120, Engine::Normal, 8128}};
  // The flags of a header: bit 1 and bits 14 to 31 of the template, the
  // initialised (0), no-descriptor (2) and mark (16) bits cleared.
  const uint32_t tmplFlags = 0x80004000u | 0x10000u | 0x5;
  const uint32_t expectFlags = 0x80004000u;
  struct Routine {
    const char* name;
    std::function<uint64_t(ThreadRecord&, ClassTypeDesc*, uint32_t tmpl)> call;
  };
  const Routine routinesTable[] = {
      {"withTags", [](ThreadRecord& t, ClassTypeDesc* td,
                      uint32_t tmpl) { return Allocator::newInstanceWithTags(t.ee(), td, tmpl); }},
      {"orCopy",
       [](ThreadRecord& t, ClassTypeDesc* td, uint32_t) {
         return Allocator::newInstanceOrCopy(t.ee(), td, Allocator::MODE_CLEAR, 0);
       }},
      {"objectCopy",
       [](ThreadRecord& t, ClassTypeDesc* td, uint32_t) {
         return Allocator::newObjectCopy(t.ee(), td, Allocator::MODE_CLEAR, 0, 0);
       }},
      {"instance", [](ThreadRecord& t, ClassTypeDesc* td,
                      uint32_t) { return Allocator::newInstance(t.ee(), td); }},
  };
  for (const Routine& r : routinesTable) {
    for (const Size& s : sizes) {
      ThreadRecord t;
      // The class's own template differs from the one given to withTags.
      Klass k(0x1 | s.size);
      const uint32_t tmpl = tmplFlags | s.size;
      const bool given = std::string(r.name) == "withTags";
      if (!given) k.td()->objTypeInfo = tmpl;
      const uint64_t ref = r.call(t, k.td(), tmpl);
      ASSERT_NE(ref, 0u) << r.name << " " << s.size;
      EXPECT_EQ(ref & 7, 1u);
      EXPECT_EQ(tsWord(ref) & ~0x3ff8u, expectFlags) << r.name << " " << s.size;
      EXPECT_EQ(word(ref, 8), reinterpret_cast<uint64_t>(k.td()));
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(header(ref) + 0x10), 0u);
      EXPECT_EQ(engineOf(ref), s.engine) << r.name << " " << s.size;
      EXPECT_GE(objectSize(ref), s.objectBytes) << r.name << " " << s.size;
      EXPECT_LE(objectSize(ref), s.objectBytes + (s.engine == Engine::Normal ? 256 : 0));
      EXPECT_TRUE(zeroFrom(ref, 0x10, objectSize(ref))) << r.name << " " << s.size;
      EXPECT_EQ(t.pending(), 0u);
    }
  }
  // A LARGE template: its own chunk, the size beside it, flags kept.
  for (const Routine& r : routinesTable) {
    ThreadRecord t;
    Klass k(0x1 | kLarge | 64, 20000);
    const uint64_t ref = r.call(t, k.td(), 0x1 | kLarge | 64);
    ASSERT_NE(ref, 0u) << r.name;
    EXPECT_EQ(tsWord(ref), kLarge | 64) << r.name;
    EXPECT_EQ(objectSize(ref), 20000u + 16 + 8);
    EXPECT_TRUE(zeroFrom(ref, 0x10, objectSize(ref)));
  }
}

int initCalls = 0;
void countingInit() noexcept {
  ++initCalls;
}
// The initialiser's exception, made before the allocation is measured.
uint64_t initialiserError = 0;
void failingInit() noexcept {
  ++initCalls;
  ex::StandardExceptions::raise(qkrn::thread::ExecEnv::current(), initialiserError, nullptr);
}

// A prepared class of the class-loading road whose instances take `tmpl`,
// not yet initialised, with the given initialiser.
ClassTypeDesc* uninitialisedClass(const char* name, uint32_t tmpl, void (*init)() noexcept) {
  ClassTypeDesc* td = classloadtest::makePreparedClass(name, nullptr, {}, init);
  td->objTypeInfo = tmpl & ~1u;
  td->size = (tmpl & 0x3ff8) - 16;
  td->initialized = 0;
  return td;
}

// Only the routine that allocates for `new` runs the class initialiser (the
// class road's, once per class), and not when it copies; an initialiser's
// exception is left pending, and the class then stays unusable.
TEST(AllocationRoutines, InitialisationRunsOnlyForFreshInstances) {
  env();
  threadtest::ThreadRecord self;
  classloadtest::startProcess(self.get());
  qkrn::thread::ExecEnv* ee = self.get();
  struct Case {
    const char* name;
    std::function<uint64_t(qkrn::thread::ExecEnv*, ClassTypeDesc*, uint64_t source)> call;
    int calls;
  };
  const Case cases[] = {
      {"orCopy fresh",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t) {
         return Allocator::newInstanceOrCopy(ee, td, Allocator::MODE_CLEAR, 0);
       },
       1},
      {"orCopy clone",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newInstanceOrCopy(ee, td, Allocator::MODE_CLONE, s);
       },
       0},
      {"withTags",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t) {
         return Allocator::newInstanceWithTags(ee, td, 64);
       },
       0},
      {"objectCopy",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newObjectCopy(ee, td, Allocator::MODE_CLONE, s, 0);
       },
       0},
      {"largeObjectCopy",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newLargeObjectCopy(ee, td, Allocator::MODE_CLONE, s);
       },
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    Klass sourceClass(0x1 | 64);
    const uint64_t source = Allocator::newInstance(ee, sourceClass.td());
    ClassTypeDesc* k =
        uninitialisedClass(("t.Fresh" + std::to_string(n++)).c_str(), 64, &countingInit);
    initCalls = 0;
    for (int i = 0; i < 2; ++i) EXPECT_NE(c.call(ee, k, source), 0u) << c.name;
    EXPECT_EQ(initCalls, c.calls) << c.name;
    EXPECT_EQ(k->initialized, static_cast<uint32_t>(c.calls)) << c.name;
    EXPECT_EQ(ex::StandardExceptions::pending(ee), 0u) << c.name;
  }
  // An initialiser that raises an Error: nothing allocated, the error
  // pending; the next request finds the class failed without running it.
  ClassTypeDesc* k = uninitialisedClass("t.FailingInit", 64, &failingInit);
  initCalls = 0;
  initialiserError =
      qvm::testing::ExceptionObjects::get().make(ex::ExceptionCode::ExceptionInInitializerError);
  const uint64_t before = MemoryManager::used();
  EXPECT_EQ(Allocator::newInstanceOrCopy(ee, k, Allocator::MODE_CLEAR, 0), 0u);
  EXPECT_EQ(initCalls, 1);
  EXPECT_EQ(ex::StandardExceptions::pending(ee), initialiserError);
  EXPECT_EQ(MemoryManager::used(), before);
  ex::StandardExceptions::clearPending(ee);
  EXPECT_EQ(Allocator::newInstanceOrCopy(ee, k, Allocator::MODE_CLEAR, 0), 0u);
  EXPECT_EQ(initCalls, 1);
  EXPECT_EQ(qvm::testing::ExceptionObjects::className(ex::StandardExceptions::pending(ee)),
            "java.lang.NoClassDefFoundError");
  EXPECT_STREQ(ex::StandardExceptions::lastMessage, "t.FailingInit");
  ex::StandardExceptions::clearPending(ee);
}

// Every copying routine copies the body after the lock word byte for byte,
// in every engine, and registers finalizable copies.
TEST(AllocationRoutines, CopiesAreByteForByte) {
  env();
  struct Source {
    uint32_t tmpl;
    uint32_t largeSize;  // instance size of a LARGE template
  };
  const Source sources[] = {{0x1 | 24, 0},
                            {0x1 | 256, 0},
                            {0x1 | 264, 0},
                            {0x1 | 8120, 0},
                            {0x1 | kFinalizable | 64, 0},
                            {0x1 | kFinalizable | 1000, 0},
                            {0x1 | kLarge | 64, 20000},
                            {0x1 | kLarge | kFinalizable | 64, 9000}};
  struct Copier {
    const char* name;
    std::function<uint64_t(qkrn::thread::ExecEnv*, ClassTypeDesc*, uint64_t)> call;
    bool largeOnly;
  };
  const Copier copiers[] = {
      {"clone",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc*, uint64_t s) {
         return Allocator::cloneObject(ee, s);
       },
       false},
      {"orCopy",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newInstanceOrCopy(ee, td, Allocator::MODE_CLONE, s);
       },
       false},
      {"objectCopy",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newObjectCopy(ee, td, Allocator::MODE_CLONE, s, 0);
       },
       false},
      {"largeObjectCopy",
       [](qkrn::thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t s) {
         return Allocator::newLargeObjectCopy(ee, td, Allocator::MODE_CLONE, s);
       },
       true},
  };
  uint32_t seed = 0;
  for (const Source& src : sources) {
    ThreadRecord t;
    Klass k(src.tmpl, src.largeSize);
    const uint64_t source = Allocator::newInstance(t.ee(), k.td());
    ASSERT_NE(source, 0u);
    const bool finalizable = (src.tmpl & kFinalizable) != 0;
    // The fields: from the lock word's end to the object's end, without the
    // finalizable link.
    const uint64_t fieldsEnd = src.tmpl & kLarge ? (src.largeSize + 16 + 7) & ~7u
                                                 : (src.tmpl & 0x3ff8) - (finalizable ? 8 : 0);
    ++seed;
    for (uint64_t i = 0x14; i < fieldsEnd; ++i) bytes(source)[i] = pattern(i, seed);
    for (const Copier& c : copiers) {
      if (c.largeOnly && (src.tmpl & kLarge) == 0) continue;
      const uint64_t copy = c.call(t.ee(), k.td(), source);
      ASSERT_NE(copy, 0u) << c.name << " " << src.tmpl;
      EXPECT_NE(copy, source);
      EXPECT_EQ(tsWord(copy) & ~0x3ff8u, (src.tmpl & ~0x3ff8u & ~1u)) << c.name << " " << src.tmpl;
      EXPECT_EQ(word(copy, 8), reinterpret_cast<uint64_t>(k.td()));
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(header(copy) + 0x10), 0u);
      EXPECT_EQ(engineOf(copy), engineOf(source)) << c.name;
      EXPECT_EQ(std::memcmp(bytes(copy) + 0x14, bytes(source) + 0x14, fieldsEnd - 0x14), 0)
          << c.name << " " << src.tmpl;
      if (finalizable) {
        auto* list = reinterpret_cast<qkrn::memory::gc::FinalizableList*>(&t.mm()->finalizableHead);
        EXPECT_EQ(list->head, copy - 1) << c.name;
      }
    }
  }
}

// A chunk of the thread's own pool full of 0xee, the only free chunk of the
// pool when the routine runs: the collector's retire, push and restart.
uint64_t dirtyPoolChunk(ThreadRecord& t, uint32_t objectBytes) {
  Klass big(0x1 | objectBytes);
  const uint64_t ref = Allocator::newInstance(t.ee(), big.td());
  const uint64_t h = header(ref);
  const uint64_t size = objectSize(ref);
  std::memset(reinterpret_cast<void*>(h), 0xee, size);
  ThreadLocalFreeObjPool* pool = &t.mm()->pool;
  ThreadLocalFreeObjPool::retire(pool->index);
  FreeChunk* chunk = FreeChunk::format(h, size);
  ThreadLocalFreeObjPool::pushFree(pool->index, chunk, size);
  ThreadLocalFreeObjPool::restart(pool->index);
  return h;
}

// Modes 8 and 9 over dirty memory: `count` bytes copied or kept, the rest
// of the cell cleared; counts beyond the cell stop at its end.
TEST(AllocationRoutines, CopyModesCopyOrKeepCountBytes) {
  env();
  struct Case {
    uint32_t mode;
    uint64_t count;
  };
  const Case cases[] = {{8, 0}, {8, 40}, {8, 44}, {8, 100000}, {9, 0}, {9, 40}, {9, 100000}};
  uint8_t source[4096];
  for (uint64_t i = 0; i < sizeof source; ++i) source[i] = pattern(i, 3);
  for (const Case& c : cases) {
    ThreadRecord t;
    // The pool exists after the first NORMAL allocation.
    Klass warm(0x1 | 400);
    ASSERT_NE(Allocator::newInstance(t.ee(), warm.td()), 0u);
    const uint64_t dirty = dirtyPoolChunk(t, 1000);
    Klass k(0x1 | 1000);
    // For instances the source is an object: its body follows its lock word.
    const uint64_t from = reinterpret_cast<uint64_t>(source) - 0x14 + 0x11;
    const uint64_t ref = Allocator::newObjectCopy(t.ee(), k.td(), c.mode, from, c.count);
    ASSERT_EQ(header(ref), dirty) << c.mode << " " << c.count;
    const uint64_t end = objectSize(ref);
    const uint64_t n = std::min<uint64_t>(c.count, end - 0x14);
    // Kept bytes are the dirty ones, but for the free chunk's link word that
    // reached 4 bytes into the body.
    for (uint64_t i = 0; i < n; ++i) {
      if (c.mode == 9 && i < 4) continue;
      ASSERT_EQ(bytes(ref)[0x14 + i], c.mode == 8 ? source[i] : 0xee)
          << c.mode << " " << c.count << " at " << i;
    }
    EXPECT_TRUE(zeroFrom(ref, 0x14 + n, end)) << c.mode << " " << c.count;
    EXPECT_EQ(tsWord(ref) & ~0x3ff8u, 0u);
  }
}

// ---- Arrays ----------------------------------------------------------------

// One array routine over an element descriptor and a length.
struct ArrayRoutine {
  const char* name;
  std::function<uint64_t(qkrn::thread::ExecEnv* ee, const TypeDesc* elem, uint32_t log2,
                         int32_t length)>
      call;
};

const qkrn::typedesc::ArrayTypeDesc* oneDimensional() {
  static qkrn::typedesc::ArrayTypeDesc cls{0, 1, 0, 1, 0, 0, 0};
  return &cls;
}

std::vector<ArrayRoutine> arrayRoutines() {
  return {
      {"of", [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t,
                int32_t n) { return Allocator::newArrayOf(ee, e, n); }},
      {"shift", [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t log2,
                   int32_t n) { return Allocator::newArrayShift(ee, e, log2, n); }},
      {"dims", [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t,
                  int32_t n) { return Allocator::newArrayDims(ee, e, 1, n); }},
      {"cell",
       [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t, int32_t n) {
         return Allocator::newArrayCell(ee, oneDimensional(),
                                        reinterpret_cast<const uint8_t*>(e)[0x0a], n, e);
       }},
      {"copy",
       [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t, int32_t n) {
         return Allocator::newArrayCopy(ee, e, n, 1, Allocator::MODE_CLEAR, 0, 0);
       }},
      {"from",
       [](qkrn::thread::ExecEnv* ee, const TypeDesc* e, uint32_t, int32_t n) {
         return Allocator::newArrayFrom(ee, e, n, 1, Allocator::MODE_CLEAR, 0, 0);
       }},
  };
}

TEST(AllocationRoutines, ArraysAtTheEngineBoundaries) {
  env();
  using namespace qkrn::typedesc;
  struct Case {
    uint32_t code;
    uint32_t log2;
    int32_t length;
    Engine engine;
    uint64_t bytes;  // object bytes (NORMAL: at least, and at most 256 more)
    uint32_t tags;
  };
  const Case cases[] = {
      {ETC_CHAR, 1, 0, Engine::Small, 48, kPrimTags},
      {ETC_CHAR, 1, 104, Engine::Small, 256, kPrimTags},
      {ETC_CHAR, 1, 105, Engine::Normal, 272, kPrimTags},
      {ETC_BYTE, 0, 208, Engine::Small, 256, kPrimTags},
      {ETC_BYTE, 0, 209, Engine::Normal, 272, kPrimTags},
      {ETC_BYTE, 0, 8072, Engine::Normal, 8128, kPrimTags},
      {ETC_BYTE, 0, 8073, Engine::Large, 8136, kPrimTags | kLarge},
      {ETC_INT, 2, 2018, Engine::Normal, 8128, kPrimTags},
      {ETC_INT, 2, 2019, Engine::Large, 8136, kPrimTags | kLarge},
      {ETC_DOUBLE, 3, 1009, Engine::Normal, 8128, kPrimTags},
      {ETC_DOUBLE, 3, 1010, Engine::Large, 8136, kPrimTags | kLarge},
      {ETC_OTHER, 3, 0, Engine::Small, 48, kPrimTags},  // the leaf rule
      {ETC_OTHER, 3, 1, Engine::Small, 56, kRefTags},
      {ETC_OTHER, 3, 1009, Engine::Normal, 8128, kRefTags},
      {ETC_OTHER, 3, 1010, Engine::Large, 8136, kRefTags | kLarge},
  };
  for (const ArrayRoutine& r : arrayRoutines()) {
    for (const Case& c : cases) {
      ThreadRecord t;
      const TypeDesc* elem = c.code == ETC_OTHER ? objectTD() : prim(c.code);
      const uint64_t ref = r.call(t.ee(), elem, c.log2, c.length);
      ASSERT_NE(ref, 0u) << r.name << " " << c.code << "/" << c.length;
      EXPECT_EQ(engineOf(ref), c.engine) << r.name << " " << c.code << "/" << c.length;
      EXPECT_GE(objectSize(ref), c.bytes) << r.name << " " << c.length;
      EXPECT_LE(objectSize(ref), c.bytes + (c.engine == Engine::Normal ? 256 : 0));
      EXPECT_EQ(tsWord(ref) & ~0x3ff8u, c.tags) << r.name << " " << c.code << "/" << c.length;
      EXPECT_EQ(word(ref, 8),
                reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD()));
      auto* a = array(ref);
      EXPECT_EQ(a->lockWord, 0u);
      EXPECT_EQ(a->tag, 6);
      EXPECT_EQ(a->elemTypeCode, reinterpret_cast<const uint8_t*>(elem)[0x0a]);
      EXPECT_EQ(a->dimensions, 1);
      EXPECT_EQ(a->length, static_cast<uint32_t>(c.length));
      EXPECT_EQ(a->elemType, reinterpret_cast<uint64_t>(elem));
      EXPECT_TRUE(zeroFrom(ref, 0x30, objectSize(ref))) << r.name << " " << c.length;
    }
  }
}

// Negative lengths raise NegativeArraySizeException before any lock or
// engine; huge lengths fail in the LARGE engine under the heap limit with
// OutOfMemoryError, and requests beyond what the LARGE path accepts (64-bit
// lengths) before it. Never a crash, nothing counted as used.
TEST(AllocationRoutines, NegativeAndHugeLengthsRaiseTheirExceptions) {
  env();
  // The preallocated exceptions: raising them allocates nothing.
  qvm::testing::ExceptionObjects::get();
  using namespace qkrn::typedesc;
  struct Case {
    uint32_t code;
    uint32_t log2;
    int32_t length;
    const char* exception;
    bool lockFree;  // decided before the heap lock
  };
  const Case cases[] = {
      {ETC_INT, 2, -1, "java.lang.NegativeArraySizeException", true},
      {ETC_BYTE, 0, INT_MIN, "java.lang.NegativeArraySizeException", true},
      {ETC_OTHER, 3, -1009, "java.lang.NegativeArraySizeException", true},
      // long[INT_MAX] is exactly the largest LARGE request: the engine runs.
      {ETC_LONG, 3, INT_MAX, "java.lang.OutOfMemoryError", false},
      {ETC_LONG, 3, 0x7fffffc0, "java.lang.OutOfMemoryError", false},
      {ETC_INT, 2, INT_MAX, "java.lang.OutOfMemoryError", false},
      {ETC_BYTE, 0, INT_MAX, "java.lang.OutOfMemoryError", false},
  };
  const uint64_t limit = qkrn::memory::rtalloc::MemorySettings::getHeapLimit();
  qkrn::memory::rtalloc::MemorySettings::setHeapLimit(uint64_t{256} << 20, 1);
  for (const ArrayRoutine& r : arrayRoutines()) {
    for (const Case& c : cases) {
      ThreadRecord t;
      const TypeDesc* elem = c.code == ETC_OTHER ? objectTD() : prim(c.code);
      const uint64_t used = MemoryManager::used();
      uint64_t ref;
      if (c.lockFree) {
        LockHeldElsewhere held;
        ref = r.call(t.ee(), elem, c.log2, c.length);
      } else {
        ref = r.call(t.ee(), elem, c.log2, c.length);
        EXPECT_FALSE(qkrn::memory::HeapLock::isHeld());
      }
      EXPECT_EQ(ref, 0u) << r.name << " " << c.length;
      EXPECT_NE(t.pending(), 0u) << r.name << " " << c.length;
      EXPECT_STREQ(ex::StandardExceptions::lastClassName, c.exception)
          << r.name << " " << c.code << "/" << c.length;
      EXPECT_EQ(MemoryManager::used(), used) << r.name << " " << c.length;
    }
  }
  // The LARGE routines themselves, with 64-bit lengths beyond 32 bits.
  for (int64_t length : {int64_t{-1}, int64_t{1} << 32, int64_t{0x100000000} + 5}) {
    ThreadRecord t;
    LockHeldElsewhere held;
    EXPECT_EQ(Allocator::newLargeArray(t.ee(), prim(ETC_BYTE), 1, length, 0, 0, 0), 0u);
    EXPECT_EQ(Allocator::newLargeArrayFrom(t.ee(), prim(ETC_BYTE), 1, length, 8, 0, 0), 0u);
    EXPECT_STREQ(ex::StandardExceptions::lastClassName, length < 0
                                                            ? "java.lang.NegativeArraySizeException"
                                                            : "java.lang.OutOfMemoryError");
  }
  qkrn::memory::rtalloc::MemorySettings::setHeapLimit(limit, 1);
}

// The routines with a class, a given element code, a given element size or
// given tags write what they are given.
TEST(AllocationRoutines, ArraysWithGivenClassCodeShiftAndTags) {
  env();
  using namespace qkrn::typedesc;
  ThreadRecord t;
  static ArrayTypeDesc twoDims{0, 1, 0, 2, 0, 0, 0};
  // Two dimensions: references, whatever the innermost element.
  const uint64_t cell = Allocator::newArrayCell(t.ee(), &twoDims, ETC_INT, 3, prim(ETC_INT));
  ASSERT_NE(cell, 0u);
  EXPECT_EQ(array(cell)->dimensions, 2);
  EXPECT_EQ(array(cell)->elemTypeCode, ETC_INT);
  EXPECT_EQ(objectSize(cell), 48u + 24);
  EXPECT_EQ(tsWord(cell) & ~0x3ff8u, kRefTags);
  // The element code is written as given.
  const uint64_t coded =
      Allocator::newArrayCell(t.ee(), oneDimensional(), ETC_FLOAT, 3, prim(ETC_INT));
  EXPECT_EQ(array(coded)->elemTypeCode, ETC_FLOAT);
  // A given shift sizes the elements: 8-byte elements of an int descriptor.
  const uint64_t shifted = Allocator::newArrayShift(t.ee(), prim(ETC_INT), 3, 5);
  EXPECT_EQ(objectSize(shifted), 48u + 40);
  // Given tags: a zero-length reference array with the reference tags, as a
  // caller may pass them; the two argument orders agree.
  const uint64_t a = Allocator::newSmallArray(t.ee(), objectTD(), oneDimensional(), 0, kRefTags);
  const uint64_t b =
      Allocator::newSmallArrayOf(t.ee(), oneDimensional(), objectTD(), kRefTags | 0x3ff8, 0);
  for (uint64_t ref : {a, b}) {
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(tsWord(ref), kRefTags | 48);
    EXPECT_EQ(array(ref)->length, 0u);
    EXPECT_EQ(engineOf(ref), Engine::Small);
  }
  const uint64_t prims =
      Allocator::newSmallArray(t.ee(), prim(ETC_SHORT), oneDimensional(), 100, kPrimTags);
  EXPECT_EQ(tsWord(prims), kPrimTags | 248);
  EXPECT_EQ(array(prims)->length, 100u);
}

// Arrays filled from a source buffer by mode, in each engine: whole bodies
// (6, 7) and counts (8) copied byte for byte, kept counts (9) untouched, the
// rest zero; modes 8 and 9 send small arrays to the NORMAL engine.
TEST(AllocationRoutines, ArrayCopyModesByEngine) {
  env();
  using namespace qkrn::typedesc;
  static uint8_t source[40000];
  for (uint64_t i = 0; i < sizeof source; ++i) source[i] = pattern(i, 5);
  struct Case {
    int32_t length;  // of a short[]
    uint32_t mode;
    uint64_t count;
    Engine engine;
  };
  const Case cases[] = {
      {10, 6, 0, Engine::Small},         {10, 7, 0, Engine::Small},
      {10, 8, 6, Engine::Normal},        {10, 9, 6, Engine::Normal},
      {10, 8, 1000, Engine::Normal},     {1000, 7, 0, Engine::Normal},
      {1000, 8, 1001, Engine::Normal},   {1000, 9, 64, Engine::Normal},
      {4036, 8, 8072, Engine::Normal},   {4037, 7, 0, Engine::Large},
      {10000, 8, 12345, Engine::Large},  {10000, 9, 100, Engine::Large},
      {10000, 8, 999999, Engine::Large}, {0, 8, 16, Engine::Normal},
  };
  for (const Case& c : cases) {
    for (bool large : {false, true}) {
      if (large && c.engine != Engine::Large) continue;
      ThreadRecord t;
      const uint64_t ref =
          large ? Allocator::newLargeArrayFrom(t.ee(), prim(ETC_SHORT), 1, c.length, c.mode,
                                               reinterpret_cast<uint64_t>(source), c.count)
                : Allocator::newArrayFrom(t.ee(), prim(ETC_SHORT), c.length, 1, c.mode,
                                          reinterpret_cast<uint64_t>(source), c.count);
      ASSERT_NE(ref, 0u) << c.length << " mode " << c.mode;
      EXPECT_EQ(engineOf(ref), c.engine) << c.length << " mode " << c.mode;
      EXPECT_EQ(array(ref)->length, static_cast<uint32_t>(c.length));
      const uint64_t body = (2 * static_cast<uint64_t>(c.length) + 7) & ~7ull;
      const uint64_t room = objectSize(ref) - 48;
      const uint64_t copied =
          c.mode == 8 ? std::min(c.count, room) : (c.mode == 9 ? 0 : std::min(body, room));
      EXPECT_EQ(std::memcmp(bytes(ref) + 48, source, copied), 0) << c.length << " mode " << c.mode;
      const uint64_t kept = c.mode == 9 ? std::min(c.count, room) : copied;
      EXPECT_TRUE(zeroFrom(ref, 48 + kept, objectSize(ref))) << c.length << " mode " << c.mode;
    }
  }
  // Mode 1: a LARGE array's TSWord is left for the caller; the rest is
  // written.
  ThreadRecord t;
  const uint64_t raw = Allocator::newLargeArray(t.ee(), prim(ETC_SHORT), 1, 5000, 1, 0, 0);
  ASSERT_NE(raw, 0u);
  EXPECT_EQ(tsWord(raw), 0u);
  EXPECT_EQ(array(raw)->length, 5000u);
  *reinterpret_cast<uint32_t*>(header(raw)) = kPrimTags | kLarge;
  EXPECT_EQ(objectSize(raw), 48u + 10000 + 8);
  // Clones of arrays in each engine.
  for (int32_t n : {3, 500, 9000}) {
    const uint64_t a = Allocator::newArrayOf(t.ee(), prim(ETC_SHORT), n);
    std::memcpy(bytes(a) + 48, source, 2 * static_cast<uint64_t>(n));
    const uint64_t copy = Allocator::cloneArray(t.ee(), a);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(engineOf(copy), engineOf(a)) << n;
    EXPECT_EQ(std::memcmp(bytes(copy) + 24, bytes(a) + 24, 24 + 2 * static_cast<uint64_t>(n)), 0);
    EXPECT_EQ(tsWord(copy) & ~0x3ff8u, tsWord(a) & ~0x3ff8u);
  }
}

// ---- Multi-dimensional arrays ----------------------------------------------

// Checks an array level by level against the lengths (outermost first);
// levels without a length are null. Answers the number of arrays.
uint64_t checkLevels(uint64_t ref, const TypeDesc* elem, uint32_t dims,
                     const std::vector<int32_t>& lengths, uint32_t level) {
  auto* a = array(ref);
  EXPECT_EQ(a->dimensions, dims - level);
  EXPECT_EQ(a->length, static_cast<uint32_t>(lengths[level]));
  EXPECT_EQ(a->elemType, reinterpret_cast<uint64_t>(elem));
  const bool leaf = dims - level == 1 && elem->isPrimitive();
  EXPECT_EQ(tsWord(ref) & ~0x3ff8u & ~kLarge, leaf || lengths[level] == 0 ? kPrimTags : kRefTags);
  uint64_t count = 1;
  if (dims - level == 1) return count;
  auto* slots = reinterpret_cast<uint64_t*>(a->elements);
  for (int32_t i = 0; i < lengths[level]; ++i) {
    if (level + 1 >= lengths.size()) {
      EXPECT_EQ(slots[i], 0u);
    } else {
      EXPECT_NE(slots[i], 0u);
      if (slots[i] != 0) count += checkLevels(slots[i], elem, dims, lengths, level + 1);
    }
  }
  return count;
}

TEST(AllocationRoutines, MultiDimensionalArraysEveryLevelAndTheWalkerAgree) {
  env();
  using namespace qkrn::typedesc;
  // lengths2D keeps its lengths in the record.
  MultiArrayLengths two;
  EXPECT_EQ(Allocator::lengths2D(&two, 4, 7), &two);
  EXPECT_EQ(two.lengths, two.inlineLengths);
  EXPECT_EQ(two.count, 2u);
  EXPECT_EQ(two.outermostFirst, 1);
  EXPECT_EQ(two.at(0), 4);
  EXPECT_EQ(two.at(1), 7);
  struct Case {
    const TypeDesc* elem;
    uint32_t dims;
    std::vector<int32_t> lengths;  // outermost first
  };
  const Case cases[] = {
      {prim(ETC_INT), 2, {4, 7}},      {prim(ETC_BYTE), 3, {2, 3, 300}},
      {prim(ETC_LONG), 2, {3, 1009}},  {prim(ETC_LONG), 2, {2, 1010}},
      {objectTD(), 2, {5, 0}},         {prim(ETC_INT), 3, {0, 5, 5}},
      {prim(ETC_INT), 4, {2, 2}},      {prim(ETC_CHAR), 2, {3, 4, 99}},
      {prim(ETC_INT), 255, {1, 1, 1}}, {objectTD(), 1, {9}},
      {prim(ETC_SHORT), 2, {40, 40}},
  };
  ThreadRecord t;
  uint64_t arrays = 0;
  for (const Case& c : cases) {
    for (uint8_t order : {uint8_t{1}, uint8_t{0}}) {
      std::vector<int32_t> stored = c.lengths;
      if (order == 0) std::reverse(stored.begin(), stored.end());
      const MultiArrayLengths record{
          stored.data(), static_cast<uint32_t>(stored.size()), order, {}, {}};
      const uint64_t ref = Allocator::newMultiArray(t.ee(), c.elem, c.dims, &record);
      ASSERT_NE(ref, 0u) << c.dims << " order " << int(order);
      std::vector<int32_t> used = c.lengths;
      if (used.size() > c.dims) used.resize(c.dims);
      arrays += checkLevels(ref, c.elem, c.dims, used, 0);
    }
  }
  // The walker finds every array a well-formed object.
  qvm::testing::HeapWalkOptions walk;
  walk.threads = {t.mm()};
  // Threads of earlier cases left their pools' chunks to the next sweep.
  walk.orphanChunksAllowed = true;
  walk.largeAreas = false;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
  EXPECT_TRUE(report.ok()) << report.summary();
  EXPECT_GE(report.stats.objects, arrays - 2 * 2 - 2);  // the LARGE rows are outside blocks
}

TEST(AllocationRoutines, MultiDimensionalLengthsAreCheckedFirst) {
  env();
  using namespace qkrn::typedesc;
  struct Case {
    uint32_t dims;
    std::vector<int32_t> lengths;
    const char* exception;
  };
  const Case cases[] = {
      {2, {-1, 5}, "java.lang.NegativeArraySizeException"},
      {2, {5, -1}, "java.lang.NegativeArraySizeException"},
      {3, {1000, 1000, INT_MIN}, "java.lang.NegativeArraySizeException"},
      {0, {3}, "java.lang.IllegalArgumentException"},
      {256, {1, 1}, "java.lang.IllegalArgumentException"},
      {2, {}, "java.lang.IllegalArgumentException"},
  };
  qvm::testing::ExceptionObjects::get();
  for (const Case& c : cases) {
    ThreadRecord t;
    const MultiArrayLengths record{
        c.lengths.data(), static_cast<uint32_t>(c.lengths.size()), 1, {}, {}};
    const bool preallocated = std::strcmp(c.exception, "java.lang.NegativeArraySizeException") == 0;
    if (preallocated) {
      const uint64_t used = MemoryManager::used();
      const auto heapletsBefore = t.mm()->heaplets;
      LockHeldElsewhere held;
      EXPECT_EQ(Allocator::newMultiArray(t.ee(), prim(ETC_INT), c.dims, &record), 0u);
      EXPECT_EQ(MemoryManager::used(), used);
      // Nothing was allocated: the thread's heaplets never moved.
      EXPECT_EQ(std::memcmp(&heapletsBefore, &t.mm()->heaplets, sizeof heapletsBefore), 0);
    } else {
      // A new IllegalArgumentException is the one object made: its class's
      // heaplet moves by one instance, every other heaplet stays.
      const uint64_t warm =
          ex::StandardExceptions::create(t.ee(), ex::ExceptionCode::IllegalArgumentException);
      ASSERT_NE(warm, 0u);
      const auto heapletsBefore = t.mm()->heaplets;
      EXPECT_EQ(Allocator::newMultiArray(t.ee(), prim(ETC_INT), c.dims, &record), 0u);
      const uint64_t e = t.pending();
      ASSERT_NE(e, 0u) << c.dims;
      EXPECT_EQ(qvm::testing::ExceptionObjects::className(e), c.exception);
      EXPECT_EQ(e - warm, objectSize(warm)) << "the exception follows the warm-up instance";
      const auto& after = t.mm()->heaplets;
      const uint32_t own = static_cast<uint32_t>(objectSize(warm) / 8) -
                           qkrn::memory::jalloc::Heaplets::MIN_GRANULES;
      for (uint32_t i = 0; i < qkrn::memory::jalloc::Heaplets::CLASSES; ++i) {
        if (i != own) {
          EXPECT_EQ(std::memcmp(&heapletsBefore.small[i], &after.small[i], sizeof after.small[i]),
                    0)
              << "small heaplet " << i;
        }
        EXPECT_EQ(std::memcmp(&heapletsBefore.key[i], &after.key[i], sizeof after.key[i]), 0)
            << "key heaplet " << i;
      }
    }
    EXPECT_STREQ(ex::StandardExceptions::lastClassName, c.exception) << c.dims;
    t.clearPending();
  }
}

}  // namespace
