// Threads allocate SMALL instances of every class, KEY strings of every
// class, SMALL and NORMAL arrays up to 8,120 bytes, clones, expanded and
// grown arrays, two-dimensional arrays, finalizable instances, LARGE arrays
// and LARGE-template instances, record-pool cells and forever memory; some
// threads end mid-run and new ones take their place. After each round the
// threads park and a real collection runs with every survivor as a root
// (the threads' records are listed without stacks, so nothing else of
// theirs is scanned; collections are allowed only between rounds), the
// heap walker checks the heap, and every survivor, pool cell and forever
// cell must still hold the pattern its thread wrote. Half of the instances,
// strings and primitive arrays come from the assembly entries compiled code
// calls (the fixed-size and generic VR_NEW entries, the string and array
// dispatchers), so cells they carve on swept blocks are walked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::memory;
using jalloc::Allocator;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;
namespace tags = qkrn::jobject::tags;

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kDefaultObjectsPerThread = 60000;
#else
constexpr uint64_t kDefaultObjectsPerThread = 150000;
#endif
constexpr uint32_t kMinRounds = 6;
constexpr uint64_t kMaxObjectsPerRound = 20000;  // per thread
constexpr size_t kSurvivorSlots = 3000;
constexpr size_t kLargeSlots = 3;

const TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const TypeDesc*>(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

// Instance descriptors made for the test: every size from 24 to 8,120 bytes
// in steps of 8, plain and finalizable, and LARGE-template ones.
struct Types {
  std::vector<std::unique_ptr<uint8_t[]>> memory;
  std::vector<ClassTypeDesc*> plain;  // index: granules
  std::vector<ClassTypeDesc*> finalizable;
  std::vector<ClassTypeDesc*> large;
  std::unordered_set<uint64_t> all;

  ClassTypeDesc* make(uint32_t bytes, uint32_t extraTags, uint32_t fieldBytes) {
    memory.emplace_back(new uint8_t[sizeof(ClassTypeDesc) + 64]());
    auto* td = reinterpret_cast<ClassTypeDesc*>(memory.back().get());
    td->tag = qkrn::typedesc::TAG_CLASS;
    td->objTypeInfo = (bytes & tags::SIZE_MASK) | 1 | extraTags;
    td->initialized = 1;
    td->size = fieldBytes;
    all.insert(reinterpret_cast<uint64_t>(td));
    return td;
  }
  Types() {
    plain.resize(1016);
    finalizable.resize(33);
    for (uint32_t g = 3; g <= 1015; ++g) plain[g] = make(g * 8, 0, g * 8 - 16);
    for (uint32_t g = 4; g <= 32; ++g) finalizable[g] = make(g * 8, tags::FINALIZABLE, g * 8 - 24);
    for (uint32_t bytes : {9000u, 40000u, 700000u}) large.push_back(make(0, tags::LARGE, bytes));
  }
};

Types& types() {
  static Types t;
  return t;
}

// A survivor: where its pattern lies and the seed that made it.
struct Survivor {
  uint64_t header = 0;
  uint64_t from = 0, to = 0;  // patterned bytes
  uint32_t seed = 0;
  std::vector<uint64_t> parts;  // further live headers (the rows of a 2-D array)
};

uint8_t patternByte(uint32_t thread, uint32_t seed, uint64_t i) {
  return static_cast<uint8_t>((seed * 131u + i * 7u) ^ (thread * 29u));
}

void fill(uint32_t thread, uint32_t seed, uint64_t from, uint64_t to) {
  auto* p = reinterpret_cast<uint8_t*>(from);
  for (uint64_t i = 0; i < to - from; ++i) p[i] = patternByte(thread, seed, i);
}

bool holds(uint32_t thread, uint32_t seed, uint64_t from, uint64_t to) {
  const auto* p = reinterpret_cast<const uint8_t*>(from);
  for (uint64_t i = 0; i < to - from; ++i)
    if (p[i] != patternByte(thread, seed, i)) return false;
  return true;
}

uint64_t firstBad(uint32_t thread, uint32_t seed, uint64_t from, uint64_t to) {
  const auto* p = reinterpret_cast<const uint8_t*>(from);
  for (uint64_t i = 0; i < to - from; ++i)
    if (p[i] != patternByte(thread, seed, i)) return i;
  return to - from;
}

uint64_t headerOf(uint64_t ref) {
  return ref - 0x11;
}

uint64_t objectSize(uint64_t header) {
  return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(header));
}

// The round gate: workers park after each round; the driver runs between.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  uint32_t running = 0;  // workers that have not parked in this round
  uint64_t generation = 0;
};

struct Worker;

struct Stress {
  uint32_t threadCount;
  uint64_t objectsPerRound;
  bool largeSwept = true;
  Gate gate;
  std::vector<std::unique_ptr<Worker>> slots;
  std::vector<FixedPool*> pools;
  std::atomic<uint64_t> allocated{0};
  std::atomic<uint64_t> grownInPlace{0};
  std::atomic<uint64_t> viaEntries{0};
  std::atomic<uint32_t> failures{0};
  std::atomic<int> firstFailureLine{0};
};

struct Worker {
  Stress* stress;
  uint32_t slot;
  uint32_t id;  // pattern identity
  std::atomic<uint32_t> lifetime;
  std::mt19937_64 rng;
  qvm::testing::ThreadRecord record;
  std::vector<Survivor> survivors;
  std::vector<Survivor> large;
  std::vector<std::pair<uint64_t, uint32_t>> cells;    // pool cells and seeds
  std::vector<std::pair<uint64_t, uint32_t>> forever;  // forever memory and seeds
  uint32_t serial = 0;
  uint64_t grownInPlace = 0;
  uint64_t viaEntries = 0;
  bool exited = false;
  std::thread thread;

  Worker(Stress* s, uint32_t slotIndex, uint32_t identity, uint32_t rounds)
      : stress(s), slot(slotIndex), id(identity), lifetime(rounds), rng(identity * 7919u + 13) {
    survivors.resize(kSurvivorSlots);
    large.resize(kLargeSlots);
    // Collections retire and restart the record's heaplets and pools.
    qvm::testing::listRecord(record.bytes);
  }
  ~Worker() { qvm::testing::unlistRecord(record.bytes); }

  void fail(int line = __builtin_LINE()) {
    if (stress->failures.fetch_add(1) == 0) stress->firstFailureLine = line;
  }

  void keep(Survivor s, bool isLarge = false) {
    auto& table = isLarge ? large : survivors;
    table[rng() % table.size()] = std::move(s);
  }

  // Patterns the object's payload and keeps it with probability 1/16.
  void maybeKeep(uint64_t header, uint64_t from, uint64_t to, bool isLarge = false) {
    if (!isLarge && (rng() & 15) != 0) return;
    Survivor s;
    s.header = header;
    s.from = from;
    s.to = to;
    s.seed = ++serial;
    fill(id, s.seed, from, to);
    keep(std::move(s), isLarge);
  }

  // Calls an allocation entry as compiled code does; a register the
  // convention keeps that changed is a failure.
  uint64_t callEntry(const void* entry, uint64_t a1, uint64_t a2 = 0, uint64_t a3 = 0) {
    uint64_t clobbered = 0;
    const uint64_t ref = qvm::testing::callEntry(entry, record.ee(), a1, a2, a3, 0, &clobbered);
    if (clobbered != 0) fail();
    ++viaEntries;
    return ref;
  }

  // The entry compiled code calls for an instance of the class: the
  // fixed-size one of its cell (VR_NEW16 or VR_NEW24 for 24 bytes), else
  // the generic VR_NEW.
  const void* instanceEntry(const ClassTypeDesc* td) {
    static const void* const fixed[] = {
        reinterpret_cast<const void*>(VR_NEW24), reinterpret_cast<const void*>(VR_NEW32),
        reinterpret_cast<const void*>(VR_NEW40), reinterpret_cast<const void*>(VR_NEW48),
        reinterpret_cast<const void*>(VR_NEW56), reinterpret_cast<const void*>(VR_NEW64),
        reinterpret_cast<const void*>(VR_NEW72), reinterpret_cast<const void*>(VR_NEW80),
        reinterpret_cast<const void*>(VR_NEW88), reinterpret_cast<const void*>(VR_NEW96)};
    const uint32_t bytes = td->objTypeInfo & tags::SIZE_MASK;
    if ((td->objTypeInfo & tags::LARGE) != 0 || bytes > 96) {
      return reinterpret_cast<const void*>(VR_NEW);
    }
    if (bytes == 24 && (rng() & 1) != 0) return reinterpret_cast<const void*>(VR_NEW16);
    return fixed[bytes / 8 - 3];
  }

  void instance(ClassTypeDesc* td) {
    const uint64_t ref = (rng() & 1) != 0
                             ? callEntry(instanceEntry(td), reinterpret_cast<uint64_t>(td))
                             : Allocator::newInstance(record.ee(), td);
    if (ref == 0) return fail();
    const uint64_t h = headerOf(ref);
    uint64_t end = h + objectSize(h);
    if (td->objTypeInfo & tags::FINALIZABLE) end -= 8;
    if (td->objTypeInfo & tags::LARGE) end = h + 16 + 8 + (td->size & ~7u);
    maybeKeep(h, h + 0x18, end, (td->objTypeInfo & tags::LARGE) != 0);
  }

  void array(uint32_t code, int32_t length, bool isLarge = false) {
    const uint64_t shift = code == qkrn::typedesc::ETC_INT    ? 2
                           : code == qkrn::typedesc::ETC_CHAR ? 1
                                                              : 0;
    const uint64_t ref =
        (rng() & 1) != 0
            ? callEntry(reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), shift,
                        reinterpret_cast<uint64_t>(prim(code)), static_cast<uint32_t>(length))
            : Allocator::newArray(record.ee(), prim(code), length);
    if (ref == 0) {
      if (stress->failures.load() == 0)
        std::fprintf(stderr, "array code %u length %d failed, used %lu busy %lu\n", code, length,
                     static_cast<unsigned long>(MemoryManager::used()),
                     static_cast<unsigned long>(MemoryManager::busyBytes));
      return fail();
    }
    const uint64_t h = headerOf(ref);
    const uint64_t bytes = static_cast<uint64_t>(length)
                           << (code == qkrn::typedesc::ETC_INT    ? 2
                               : code == qkrn::typedesc::ETC_CHAR ? 1
                                                                  : 0);
    maybeKeep(h, h + 48, h + 48 + bytes, isLarge);
  }

  void string(int32_t n) {
    const uint64_t ref = (rng() & 1) != 0 ? callEntry(reinterpret_cast<const void*>(VR_NEW_STRING),
                                                      0, static_cast<uint32_t>(n))
                                          : Allocator::newStringWithChars(record.ee(), n);
    if (ref == 0) return fail();
    const uint64_t h = headerOf(ref);
    const uint64_t chars = headerOf(*reinterpret_cast<uint64_t*>(h + 0x18));
    if ((rng() & 15) != 0) return;
    Survivor s;
    s.header = h;
    s.parts.push_back(chars);
    s.from = chars + 48;
    s.to = chars + 48 + 2 * static_cast<uint64_t>(n);
    s.seed = ++serial;
    fill(id, s.seed, s.from, s.to);
    keep(std::move(s));
  }

  // A copy of a survivor, by one of the copying routines: the copy holds
  // the same pattern.
  void cloneOne() {
    const Survivor& src = survivors[rng() % survivors.size()];
    if (src.header == 0 || !src.parts.empty()) return;
    const uint64_t ref = src.header + 0x11;
    const bool isArray = (*reinterpret_cast<uint32_t*>(src.header) & tags::ARRAY) != 0;
    const uint32_t how = static_cast<uint32_t>(rng() % 3);
    uint64_t copy;
    if (isArray) {
      auto* a = reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
      copy = how == 0 ? Allocator::newArrayFrom(
                            record.ee(), reinterpret_cast<const TypeDesc*>(a->elemType),
                            static_cast<int32_t>(a->length), a->dimensions,
                            Allocator::MODE_CLONE_ARRAY, reinterpret_cast<uint64_t>(a->elements), 0)
                      : Allocator::cloneArray(record.ee(), ref);
    } else {
      auto* td = reinterpret_cast<ClassTypeDesc*>(*reinterpret_cast<uint64_t*>(src.header + 8));
      copy = how == 0   ? Allocator::newInstanceOrCopy(record.ee(), td, Allocator::MODE_CLONE, ref)
             : how == 1 ? Allocator::newObjectCopy(record.ee(), td, Allocator::MODE_CLONE, ref, 0)
                        : Allocator::cloneObject(record.ee(), ref);
    }
    if (copy == 0) return fail();
    const uint64_t h = headerOf(copy);
    Survivor s;
    s.header = h;
    s.from = h + (src.from - src.header);
    // A NORMAL clone may be smaller than its source: the source's chunk may
    // have been taken whole, the clone's split exactly.
    uint64_t cloneEnd = h + objectSize(h);
    if (*reinterpret_cast<uint32_t*>(h) & tags::FINALIZABLE) cloneEnd -= 8;
    s.to = std::min(h + (src.to - src.header), cloneEnd);
    s.seed = src.seed;
    if (!holds(id, s.seed, s.from, s.to)) fail();
    keep(std::move(s));
  }

  // An int[] expanded through the entry's routine: in place in the thread's
  // pool when it can (its current chunk follows a fresh NORMAL array) and
  // the flag allows, else by copying; the kept elements hold their pattern
  // and the rest is zero.
  void expandOne() {
    const int32_t length = 60 + static_cast<int32_t>(rng() % 900);
    const uint64_t ref = Allocator::newArray(record.ee(), prim(qkrn::typedesc::ETC_INT), length);
    if (ref == 0) return fail();
    const uint32_t seed = ++serial;
    fill(id, seed, ref - 0x11 + 48, ref - 0x11 + 48 + 4 * static_cast<uint64_t>(length));
    const int32_t newLength = length + static_cast<int32_t>(rng() % (2 * length));
    const int32_t keep = length - static_cast<int32_t>(rng() % 4);
    const int32_t noInPlace = (rng() & 3) == 0 ? 1 : 0;
    const uint64_t bigger = Allocator::expandArray(record.ee(), ref, newLength, keep, noInPlace);
    if (bigger == 0) return fail();
    if (bigger == ref) ++grownInPlace;
    const uint64_t h = headerOf(bigger);
    const uint64_t kept = h + 48 + 4 * static_cast<uint64_t>(keep);
    if (!holds(id, seed, h + 48, kept)) fail();
    for (uint64_t at = kept; at < h + 48 + 4 * static_cast<uint64_t>(newLength); at += 4)
      if (*reinterpret_cast<uint32_t*>(at) != 0) return fail();
    maybeKeep(h, h + 48, h + 48 + 4 * static_cast<uint64_t>(newLength));
  }

  // A two-dimensional int array from a lengths record, outermost length
  // first or last.
  void twoDimensional() {
    const int32_t outer = 2 + static_cast<int32_t>(rng() % 4);
    const int32_t inner = 3 + static_cast<int32_t>(rng() % 60);
    jalloc::MultiArrayLengths record2D;
    const int32_t innermostFirst[2] = {inner, outer};
    const jalloc::MultiArrayLengths reversed{innermostFirst, 2, 0, {}, {}};
    const uint64_t ref = Allocator::newMultiArray(
        record.ee(), prim(qkrn::typedesc::ETC_INT), 2,
        (rng() & 1) != 0 ? Allocator::lengths2D(&record2D, outer, inner) : &reversed);
    if (ref == 0) return fail();
    const uint64_t h = headerOf(ref);
    Survivor s;
    s.header = h;
    for (int32_t i = 0; i < outer; ++i)
      s.parts.push_back(headerOf(*reinterpret_cast<uint64_t*>(h + 48 + 8 * i)));
    // The pattern goes into the last row.
    s.from = s.parts.back() + 48;
    s.to = s.from + 4 * static_cast<uint64_t>(inner);
    s.seed = ++serial;
    fill(id, s.seed, s.from, s.to);
    keep(std::move(s));
  }

  void poolCell() {
    FixedPool* pool = stress->pools[slot];
    if (cells.size() >= 40) {
      const auto [cell, seed] = cells.front();
      if (!holds(id, seed, cell, cell + FixedPool::cellSize(pool))) fail();
      FixedPool::free(pool, reinterpret_cast<void*>(cell));
      cells.erase(cells.begin());
    }
    auto* cell = static_cast<uint8_t*>(FixedPool::alloc(pool));
    if (cell == nullptr) return fail();
    const uint32_t seed = ++serial;
    fill(id, seed, reinterpret_cast<uint64_t>(cell),
         reinterpret_cast<uint64_t>(cell) + FixedPool::cellSize(pool));
    cells.emplace_back(reinterpret_cast<uint64_t>(cell), seed);
  }

  void foreverMemory() {
    const uint64_t size = 8 + rng() % 200;
    void* p = HCA::allocate(size);
    if (p == nullptr) return fail();
    const uint32_t seed = ++serial;
    fill(id, seed, reinterpret_cast<uint64_t>(p), reinterpret_cast<uint64_t>(p) + size);
    forever.emplace_back(reinterpret_cast<uint64_t>(p), seed | static_cast<uint32_t>(size << 20));
  }

  void one(uint64_t i) {
    Types& t = types();
    const uint32_t r = static_cast<uint32_t>(rng() % 1000);
    if (r < 360) {
      instance(t.plain[3 + rng() % 30]);  // every SMALL class
    } else if (r < 520) {
      string(static_cast<int32_t>(rng() % 85));  // every KEY class
    } else if (r < 640) {
      array(qkrn::typedesc::ETC_BYTE, static_cast<int32_t>(rng() % 209));  // SMALL arrays
    } else if (r < 820) {
      // NORMAL arrays, mostly small, up to 8,120 bytes.
      const uint32_t span = (rng() & 7) == 0 ? 1966 : 250;
      array(qkrn::typedesc::ETC_INT, 53 + static_cast<int32_t>(rng() % span));
    } else if (r < 880) {
      instance(t.plain[33 + rng() % ((rng() & 7) == 0 ? 983 : 100)]);  // NORMAL instances
    } else if (r < 920) {
      cloneOne();
    } else if (r < 950) {
      expandOne();
    } else if (r < 965) {
      twoDimensional();
    } else if (r < 975) {
      string(85 + static_cast<int32_t>(rng() % 4000));  // separate String and char[]
    } else if (r < 985 && (i % 7) == 0) {
      instance(t.finalizable[4 + rng() % 29]);
    } else if (r < 990) {
      poolCell();
    } else if (r < 995 && (i % 50) == 0) {
      // LARGE: arrays just above the NORMAL bound and above 512 KB, and
      // LARGE-template instances; rare while the LARGE engine has no sweep.
      const uint32_t which = static_cast<uint32_t>(rng() % (stress->largeSwept ? 10 : 40));
      if (which < 6) {
        array(qkrn::typedesc::ETC_INT, 2019 + static_cast<int32_t>(rng() % 4000), true);
      } else if (which == 6) {
        array(qkrn::typedesc::ETC_BYTE, 600000 + static_cast<int32_t>(rng() % 100000), true);
      } else if (which < 9) {
        instance(t.large[rng() % 2]);
      }
    } else if (r == 999 && (i % 20) == 0) {
      foreverMemory();
    } else {
      array(qkrn::typedesc::ETC_CHAR, static_cast<int32_t>(rng() % 105));
    }
  }

  void run(uint64_t firstGeneration) {
    uint64_t generation = firstGeneration;
    for (uint32_t round = 0;; ++round) {
      for (uint64_t i = 0; i < stress->objectsPerRound; ++i) one(i);
      stress->allocated.fetch_add(stress->objectsPerRound);
      stress->grownInPlace.fetch_add(grownInPlace);
      grownInPlace = 0;
      stress->viaEntries.fetch_add(viaEntries);
      viaEntries = 0;
      const bool leaving = round + 1 >= lifetime;
      if (leaving) {
        // Thread exit: the record's heaplets, pool and lists go back.
        for (const auto& [cell, seed] : cells)
          FixedPool::free(stress->pools[slot], reinterpret_cast<void*>(cell));
        cells.clear();
        MemoryManager::lockHeap();
        record.mm()->release();
        MemoryManager::unlockHeap();
        qvm::testing::unlistRecord(record.bytes);
      }
      std::unique_lock<std::mutex> lock(stress->gate.m);
      if (leaving) exited = true;
      if (--stress->gate.running == 0) stress->gate.cv.notify_all();
      if (leaving) return;
      stress->gate.cv.wait(lock, [&] { return stress->gate.generation > generation; });
      generation = stress->gate.generation;
    }
  }
};

void runStress(uint32_t threadCount) {
  uint64_t total = kDefaultObjectsPerThread * threadCount;
  if (const char* env = std::getenv("QVM_HEAP_STRESS_OBJECTS"))
    total = std::strtoull(env, nullptr, 10);
  qvm::testing::ensureHeap(uint64_t{512} << 20);
  fixture::CoreKernel::get();
  // String is initialised here, on one thread: the workers' records are
  // allocation records only, not threads that class initialisation's monitor
  // can tell apart, so their first strings must not race to initialise it.
  {
    qvm::testing::ThreadRecord record;
    Allocator::ensureClassInitialized(record.ee(), fixture::CoreKernel::get().string);
    ASSERT_EQ(record.pending(), 0u);
    ASSERT_NE(fixture::CoreKernel::get().string->objTypeInfo & 1, 0u);
  }
  // The collector runs only when the driver asks, between rounds.
  qvm::testing::startCollector(false);
  Types& t = types();
  Stress stress;
  stress.threadCount = threadCount;
  stress.objectsPerRound = std::min(kMaxObjectsPerRound, total / threadCount / kMinRounds + 1);
  const uint32_t kRounds = static_cast<uint32_t>(
      (total / threadCount + stress.objectsPerRound - 1) / stress.objectsPerRound);
  for (uint32_t i = 0; i < threadCount; ++i) stress.pools.push_back(FixedPool::create(24 + 8 * i));
  uint32_t nextId = 1;
  std::mt19937 lifetimes(42);
  const auto spawn = [&](uint32_t slot) {
    auto w = std::make_unique<Worker>(&stress, slot, nextId++, 1 + lifetimes() % 12);
    stress.slots[slot] = std::move(w);
  };
  stress.slots.resize(threadCount);
  for (uint32_t i = 0; i < threadCount; ++i) spawn(i);
  {
    std::lock_guard<std::mutex> lock(stress.gate.m);
    stress.gate.running = threadCount;
  }
  for (auto& w : stress.slots) w->thread = std::thread([p = w.get()] { p->run(0); });
  // When a check below fails and ends the test early, the parked threads run
  // one last round and leave, so that the failure is reported rather than
  // the process aborted by threads still running.
  struct StopWorkers {
    Stress& stress;
    ~StopWorkers() {
      {
        std::lock_guard<std::mutex> lock(stress.gate.m);
        stress.gate.running = 0;
        for (auto& w : stress.slots) {
          w->lifetime = 0;
          if (w->thread.joinable() && !w->exited) ++stress.gate.running;
        }
        ++stress.gate.generation;
      }
      stress.gate.cv.notify_all();
      for (auto& w : stress.slots)
        if (w->thread.joinable()) w->thread.join();
    }
  } stopWorkers{stress};

  for (uint32_t round = 0; round < kRounds; ++round) {
    {
      std::unique_lock<std::mutex> lock(stress.gate.m);
      stress.gate.cv.wait(lock, [&] { return stress.gate.running == 0; });
    }
    // Every thread is parked or gone. Replace the ones that left.
    std::vector<void*> threads;
    std::vector<uint64_t> live;
    for (uint32_t i = 0; i < threadCount; ++i) {
      Worker* w = stress.slots[i].get();
      if (w->exited) {
        w->thread.join();
        spawn(i);
        continue;  // the new thread starts after the sweep
      }
      threads.push_back(w->record.mm());
      for (const auto* table : {&w->survivors, &w->large})
        for (const Survivor& s : *table) {
          if (s.header == 0) continue;
          live.push_back(s.header);
          live.insert(live.end(), s.parts.begin(), s.parts.end());
        }
    }
    for (uint32_t i = 0; i < threadCount; ++i)
      if (stress.slots[i]->thread.get_id() == std::thread::id())
        threads.push_back(stress.slots[i]->record.mm());

    const uint64_t before = qkrn::memory::gc::GC::collectionCount();
    qvm::testing::collectWith(live);
    EXPECT_EQ(qkrn::memory::gc::GC::collectionCount(), before + 1);
    EXPECT_GT(MemoryManager::used(), 0u);
    // Free pages go back to the system now and then, not after every round.
    if (round % 8 == 7) {
      MemoryManager::lockHeap();
      qkrn::memory::rtalloc::RuntimeAllocator::shrinkHeap(
          qkrn::memory::rtalloc::RuntimeAllocator::committedHeapBytes());
      qkrn::memory::jalloc::LargeEngine::releaseMemory(~uint64_t{0} >> 20);
      MemoryManager::unlockHeap();
    }

    qvm::testing::HeapWalkOptions walk;
    walk.threads = threads;
    walk.isKnownType = [&t](uint64_t td) {
      return t.all.count(td) != 0 ||
             td == reinterpret_cast<uint64_t>(fixture::CoreKernel::get().string);
    };
    const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
    ASSERT_TRUE(report.ok()) << "round " << round << ":\n" << report.summary();
    EXPECT_GT(report.stats.objects, 0u);

    for (uint32_t i = 0; i < threadCount; ++i) {
      Worker* w = stress.slots[i].get();
      for (const auto* table : {&w->survivors, &w->large})
        for (const Survivor& s : *table)
          if (s.header != 0) {
            ASSERT_TRUE(holds(w->id, s.seed, s.from, s.to))
                << "round " << round << " object " << std::hex << s.header << " tsword "
                << *reinterpret_cast<uint32_t*>(s.header) << " pattern +" << s.from - s.header
                << " to +" << s.to - s.header << " parts " << s.parts.size() << " first bad +"
                << firstBad(w->id, s.seed, s.from, s.to);
          }
      for (const auto& [cell, seed] : w->cells)
        ASSERT_TRUE(holds(w->id, seed, cell, cell + FixedPool::cellSize(stress.pools[i])));
      for (const auto& [p, packed] : w->forever)
        ASSERT_TRUE(holds(w->id, packed & 0xfffff, p, p + (packed >> 20)));
    }
    ASSERT_EQ(stress.failures.load(), 0u) << "first at line " << stress.firstFailureLine.load();

    // Next round: parked threads go on, new threads start.
    const bool last = round + 1 == kRounds;
    std::lock_guard<std::mutex> lock(stress.gate.m);
    stress.gate.running = 0;
    for (auto& w : stress.slots)
      if (!w->exited) ++stress.gate.running;
    if (last) {
      // Every thread leaves after its next round: lifetimes end here.
      for (auto& w : stress.slots) w->lifetime = 0;
    }
    ++stress.gate.generation;
    for (auto& w : stress.slots)
      if (w->thread.get_id() == std::thread::id()) {
        w->thread = std::thread([p = w.get(), g = stress.gate.generation] { p->run(g); });
      }
    stress.gate.cv.notify_all();
  }
  for (auto& w : stress.slots)
    if (w->thread.joinable()) w->thread.join();
  EXPECT_GE(stress.allocated.load(), total);
  // Some expansions grew in place in the threads' pools.
  EXPECT_GT(stress.grownInPlace.load(), 0u);
  // About half of the instances, strings and arrays came through the entries.
  EXPECT_GT(stress.viaEntries.load(), stress.allocated.load() / 5);
}

TEST(HeapStress, EightThreads) {
  runStress(8);
}

TEST(HeapStress, TwoThreads) {
  runStress(2);
}

}  // namespace
