// The object model's and the allocator's start-up steps in the core
// initialisation's order, over hand-built core descriptors; then four
// managed threads allocate as compiled code does, through every entry of the
// VR_NEW family (a trampoline checks every register the convention keeps),
// and make strings, interned strings, literals, array classes and class
// objects. No two objects overlap and every thread's pattern survives. Then,
// under a 16 MB heap limit, each thread exhausts one engine: SMALL, KEY,
// NORMAL and LARGE each raise OutOfMemoryError with the heap lock free, the
// out-of-memory log holds exactly one entry per engine, and the heap walker
// finds the heap sound.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bootstrap/Init.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/jobject/strings/LiteralData.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::memory;
using qkrn::jobject::JavaString;
using qkrn::typedesc::ArrayTypeRegistry;
using qkrn::typedesc::TypeDesc;
using qkrn::typedesc::builtin::PrimTypeCode;
using qvm::testing::callEntry;
using qvm::testing::TestClass;

constexpr uint64_t kHeapLimit = uint64_t{16} << 20;
constexpr uint32_t kThreads = 4;
constexpr uint32_t kPrimTags = qkrn::jobject::tags::PRIM_ARRAY_TAGS;

// Failures of the child, reported on standard error at its end.
std::mutex failureLock;
std::vector<std::string> failures;

void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(failureLock);
  if (failures.size() < 40) failures.push_back(text);
}
#define EXPECT_IN_CHILD(cond, ...)  \
  do {                              \
    if (!(cond)) fail(__VA_ARGS__); \
  } while (0)

const TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const TypeDesc*>(PrimTypeCode::typeDescOf(code));
}
uint64_t headerOf(uint64_t ref) {
  return ref - 0x11;
}
uint64_t sizeOf(uint64_t ref) {
  return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(headerOf(ref)));
}
uint32_t tsWord(uint64_t ref) {
  return *reinterpret_cast<uint32_t*>(headerOf(ref));
}
uint64_t pointer(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// Everything the threads share: the kernel's core descriptors, classes of
// each fixed size, two components with literals.
struct World {
  fixture::CoreKernel* kernel = nullptr;
  std::vector<TestClass*> fixed;  // 16, 24, ... 96 bytes
  TestClass* generic[4] = {};     // 40, 256, 4000 and a LARGE template
  fixture::ComponentImage* componentA = nullptr;
  fixture::ComponentImage* componentB = nullptr;
  fixture::LiteralData* literalsA = nullptr;
  fixture::LiteralData* literalsB = nullptr;
};
World world;

// What one thread made, for the checks after all threads are done.
struct Made {
  struct Object {
    uint64_t header, size;
    uint64_t patternFrom, patternTo;  // bytes the thread filled with its pattern
  };
  std::vector<Object> objects;
  std::vector<uint64_t> interned;  // by text number
  std::vector<uint64_t> literals;  // of both components, in order
  std::vector<uint64_t> arrayClasses;
  std::vector<uint64_t> classObjects;
};

uint8_t patternByte(uint32_t thread, uint64_t at) {
  return static_cast<uint8_t>(0x40 + thread * 37 + (at >> 3) * 11);
}

struct Worker {
  uint32_t id;
  threadtest::ThreadRecord record;
  Made made;

  explicit Worker(uint32_t i) : id(i) {}
  qkrn::thread::ExecEnv* ee() { return record.get(); }

  // Calls an entry as compiled code does and checks the registers it keeps
  // and the pending exception.
  uint64_t call(void (*e)() noexcept, const char* what, uint64_t a1 = 0, uint64_t a2 = 0,
                uint64_t a3 = 0, uint64_t a4 = 0, bool allButRax = false) {
    uint64_t clobbered = 0;
    const uint64_t ref =
        callEntry(reinterpret_cast<const void*>(e), ee(), a1, a2, a3, a4, &clobbered, allButRax);
    EXPECT_IN_CHILD(clobbered == 0, "%s: registers 0x%lx not kept", what, clobbered);
    EXPECT_IN_CHILD(ref != 0 && (ref & 7) == 1, "%s: answered 0x%lx", what, ref);
    EXPECT_IN_CHILD(record->exceptionObj == 0, "%s: exception pending", what);
    return ref;
  }
  // Records an object; fills [from, to) of it (offsets) with the pattern.
  void keep(uint64_t ref, uint64_t from = 0, uint64_t to = 0) {
    if (ref == 0) return;
    const uint64_t h = headerOf(ref);
    for (uint64_t at = h + from; at < h + to; ++at)
      *reinterpret_cast<uint8_t*>(at) = patternByte(id, at);
    made.objects.push_back({h, sizeOf(ref), h + from, h + to});
  }
  void keepArray(uint64_t ref) { keep(ref, 0x30, ref == 0 ? 0 : sizeOf(ref)); }

  void instances() {
    const uint32_t sizes[] = {16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96};
    void (*const entries[])() noexcept = {VR_NEW16, VR_NEW24, VR_NEW32, VR_NEW40,
                                          VR_NEW48, VR_NEW56, VR_NEW64, VR_NEW72,
                                          VR_NEW80, VR_NEW88, VR_NEW96};
    for (uint32_t i = 0; i < 11; ++i) {
      const uint64_t ref = call(entries[i], "VR_NEWn", pointer(world.fixed[i]->td()));
      EXPECT_IN_CHILD(tsWord(ref) == (0x80000000u | sizes[i]), "VR_NEW%u: tags 0x%x", sizes[i],
                      tsWord(ref));
      keep(ref, 0x14, sizes[i] == 16 ? 16 : sizes[i]);
    }
    for (TestClass* k : world.generic) {
      const uint64_t ref = call(VR_NEW, "VR_NEW", pointer(k->td()));
      keep(ref, 0x14, sizeOf(ref) - 8);
    }
  }

  void arrays() {
    const TypeDesc* bytes = prim(qkrn::typedesc::ETC_BYTE);
    const TypeDesc* ints = prim(qkrn::typedesc::ETC_INT);
    const TypeDesc* object = reinterpret_cast<const TypeDesc*>(world.kernel->object);
    // Sized entries: byte arrays of 0 to 64 elements fill cells of 48 to
    // 112 bytes; the three smallest names forward to the generic routine.
    void (*const sized[])() noexcept = {VR_NEW_ARRAY24, VR_NEW_ARRAY32,  VR_NEW_ARRAY40,
                                        VR_NEW_ARRAY48, VR_NEW_ARRAY56,  VR_NEW_ARRAY64,
                                        VR_NEW_ARRAY72, VR_NEW_ARRAY80,  VR_NEW_ARRAY88,
                                        VR_NEW_ARRAY96, VR_NEW_ARRAY104, VR_NEW_ARRAY112};
    for (uint32_t i = 0; i < 12; ++i) {
      const uint32_t cell = 24 + 8 * i;
      const uint32_t length = cell < 48 ? 5 : cell - 48;
      const uint32_t bytesOfCell = cell < 48 ? 56 : cell;
      const uint64_t ref =
          call(sized[i], "VR_NEW_ARRAYn", kPrimTags | bytesOfCell, pointer(bytes), length);
      EXPECT_IN_CHILD(sizeOf(ref) == bytesOfCell, "VR_NEW_ARRAY%u: %lu bytes", cell, sizeOf(ref));
      keepArray(ref);
    }
    // The dispatchers, up to LARGE arrays.
    for (int32_t length : {0, 7, 64, 2018, 2019, 30000}) {
      const uint64_t ref = call(VR_NEW_PRIMARRAY, "VR_NEW_PRIMARRAY", 2, pointer(ints),
                                static_cast<uint32_t>(length));
      EXPECT_IN_CHILD(reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1)->length ==
                          static_cast<uint32_t>(length),
                      "int[%d]: wrong length", length);
      keepArray(ref);
    }
    for (int32_t length : {1, 100, 1010}) {
      keep(call(VR_NEW_REFARRAY, "VR_NEW_REFARRAY", 0, pointer(object),
                static_cast<uint32_t>(length)));
      keep(call(VR_NEW_OBJECT_ARRAY, "VR_NEW_OBJECT_ARRAY", static_cast<uint32_t>(length)));
      keepArray(call(VR_NEW_CHAR_ARRAY, "VR_NEW_CHAR_ARRAY", static_cast<uint32_t>(length)));
    }
    // Multi-dimensional arrays and expansion.
    int32_t lengths[3] = {2, 3, 4};
    int64_t slots[3] = {4, 3, 2};
    keep(call(VR_NEW_ARRAY_2D, "VR_NEW_ARRAY_2D", pointer(ints), 2, 3));
    keep(call(VR_NEW_ARRAY_MD, "VR_NEW_ARRAY_MD", pointer(ints), 3, 3, pointer(lengths), true));
    keep(call(VR_NEW_ARRAY_MD_REVERSE, "VR_NEW_ARRAY_MD_REVERSE", pointer(ints), 3, 3,
              pointer(slots), true));
    keep(call(VR_NEW_ARRAY_MD_1SPEC, "VR_NEW_ARRAY_MD_1SPEC", pointer(ints), 3, 5));
    const uint64_t small = call(VR_NEW_PRIMARRAY, "int[10]", 2, pointer(ints), 10);
    auto* elements = reinterpret_cast<int32_t*>(headerOf(small) + 0x30);
    for (int32_t i = 0; i < 10; ++i) elements[i] = static_cast<int32_t>(id * 1000 + i);
    for (uint32_t newLength : {20u, 5000u}) {
      const uint64_t grown = call(VR_EXPAND_ARRAY, "VR_EXPAND_ARRAY", small, newLength, 10);
      auto* now = reinterpret_cast<int32_t*>(headerOf(grown) + 0x30);
      for (int32_t i = 0; i < 10; ++i)
        EXPECT_IN_CHILD(now[i] == static_cast<int32_t>(id * 1000 + i), "expanded to %u: [%d]",
                        newLength, i);
      keep(grown);
    }
    keep(small);
  }

  void strings() {
    // Sized string pairs: 0 to 28 characters in cells of 88 to 144 bytes;
    // the four smallest names forward to the generic routine.
    void (*const sized[])() noexcept = {VR_NEW_STRING56,  VR_NEW_STRING64,  VR_NEW_STRING72,
                                        VR_NEW_STRING80,  VR_NEW_STRING88,  VR_NEW_STRING96,
                                        VR_NEW_STRING104, VR_NEW_STRING112, VR_NEW_STRING120,
                                        VR_NEW_STRING128, VR_NEW_STRING136, VR_NEW_STRING144};
    for (uint32_t i = 0; i < 12; ++i) {
      const uint32_t cell = 56 + 8 * i;
      const uint32_t count = cell < 88 ? 3 : (cell - 88) / 2;
      const uint32_t arrayBytes = 48 + ((2 * count + 7) & ~7u);
      const uint64_t ref = call(sized[i], "VR_NEW_STRINGn", kPrimTags | arrayBytes, count);
      EXPECT_IN_CHILD(JavaString::count(ref) == static_cast<int32_t>(count),
                      "VR_NEW_STRING%u: count %d", cell, JavaString::count(ref));
      keep(ref);
    }
    for (uint32_t count : {0u, 84u, 85u, 3000u}) {
      const uint64_t ref = call(VR_NEW_STRING, "VR_NEW_STRING", 0, count);
      keep(ref);
      keepArray(JavaString::value(ref));
    }
    // Kernel-made Strings, interned Strings and literals.
    const char* text = "thread text \xc3\xa9";
    const uint64_t s = JavaString::newStringUTF(ee(), text);
    EXPECT_IN_CHILD(s != 0 && JavaString::count(s) == 13, "newStringUTF");
    keep(s);
    for (uint32_t k = 0; k < 16; ++k) {
      const std::string t = "interned " + std::to_string(k);
      const uint64_t fresh = JavaString::newStringUTF(ee(), t.c_str());
      keep(fresh);
      made.interned.push_back(qkrn::jobject::strings::StringPool::intern(ee(), fresh));
    }
    for (fixture::LiteralData* l : {world.literalsA, world.literalsB}) {
      for (uint32_t i = 0; i < 3; ++i) {
        made.literals.push_back(
            qkrn::jobject::strings::ConstantStrings::getLiteral(ee(), l->pool, i));
      }
    }
    // A heap String equal to a literal interns to the literal.
    const uint64_t likeLiteral = JavaString::newStringUTF(ee(), "shared literal");
    keep(likeLiteral);
    made.interned.push_back(qkrn::jobject::strings::StringPool::intern(ee(), likeLiteral));
  }

  void classes() {
    TypeDesc* elems[] = {const_cast<TypeDesc*>(prim(qkrn::typedesc::ETC_INT)),
                         reinterpret_cast<TypeDesc*>(world.kernel->object),
                         reinterpret_cast<TypeDesc*>(world.kernel->string)};
    for (TypeDesc* elem : elems) {
      for (uint32_t dims = 1; dims <= 3; ++dims) {
        qkrn::typedesc::ArrayTypeDesc* td =
            ArrayTypeRegistry::getArrayTypeDesc_gc_aware(elem, dims);
        made.arrayClasses.push_back(pointer(td));
        const uint64_t cls = VR_GetClassObject(elem, dims);
        EXPECT_IN_CHILD(td != nullptr && cls != 0 && cls == td->classObject,
                        "array class of %u dimensions", dims);
      }
      made.classObjects.push_back(VR_GetClassObject(elem, 0));
    }
  }

  void run() {
    instances();
    arrays();
    strings();
    classes();
  }
};

// Thread `which` allocates from one engine until it raises; answers the
// number of objects made.
uint64_t exhaust(Worker& w, uint32_t which) {
  const TypeDesc* ints = prim(qkrn::typedesc::ETC_INT);
  const TypeDesc* bytes = prim(qkrn::typedesc::ETC_BYTE);
  for (uint64_t n = 0;; ++n) {
    uint64_t ref = 0;
    switch (which) {
      case 0:  // SMALL: 48-byte instances
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW48), w.ee(),
                        pointer(world.fixed[4]->td()));
        break;
      case 1:  // KEY: String pairs of 20 characters
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_STRING), w.ee(), 0, 20);
        break;
      case 2:  // NORMAL: int[1000]
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), w.ee(), 2, pointer(ints),
                        1000);
        break;
      default:  // LARGE: byte[100000]
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), w.ee(), 0, pointer(bytes),
                        100000);
        break;
    }
    if (ref == 0) return n;
    if (n > 10'000'000) {
      fail("engine %u never ran out", which);
      return n;
    }
  }
}

// One out-of-memory entry at `at`: "[hh:mm:ss.mmm] <line>\n  used/busy: <n>K/<n>K\n";
// answers the line and moves `at` past the entry, or answers "".
std::string entryAt(const std::string& log, size_t& at) {
  const char* stamp = "[00:00:00.000] ";
  for (size_t i = 0; i < 15; ++i) {
    if (at + i >= log.size()) return "";
    const char c = log[at + i];
    if (stamp[i] == '0' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stamp[i]) return "";
  }
  const size_t end = log.find('\n', at + 15);
  if (end == std::string::npos) return "";
  std::string line = log.substr(at + 15, end - at - 15);
  size_t p = end + 1;
  const std::string usage = "  used/busy: ";
  if (log.compare(p, usage.size(), usage) != 0) return "";
  p += usage.size();
  for (const char* tail : {"K/", "K\n"}) {
    const size_t digits = p;
    while (p < log.size() && std::isdigit(static_cast<unsigned char>(log[p]))) ++p;
    if (p == digits || log.compare(p, 2, tail) != 0) return "";
    p += 2;
  }
  at = p;
  return line;
}

std::string readLogs(const std::string& dir) {
  std::string log;
  FILE* p = popen(("cat " + dir + "/vex.gc.oom.log.* 2>/dev/null").c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) log.append(buffer, n);
  pclose(p);
  return log;
}

void childBody() {
  using qkrn::bootstrap::Init;
  static OomLogSettings verbose{true};
  OomLogSettings::current = &verbose;
  rtalloc::MemorySettings::setHeapLimit(kHeapLimit, 1);
  if (!Init::initCore()) fail("the core start-up steps failed");
  if (!Init::initCore()) fail("the core start-up steps answer differently the second time");
  // The class road registers the core descriptors once it has compiled them.
  world.kernel = new fixture::CoreKernel(false);
  if (!Init::initCoreClasses()) fail("the core class steps failed");
  world.kernel->object->objTypeInfo |= 1;
  world.kernel->string->objTypeInfo |= 1;
  if (!qkrn::jobject::strings::StringPool::isInitialized()) fail("no string pool");
  if (world.kernel->object->classObject == 0) fail("no class object for java.lang.Object");
  static uint64_t outOfMemoryError[4] = {};
  qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError =
      pointer(outOfMemoryError) + 0x11;
  for (uint32_t size : {16u, 24u, 32u, 40u, 48u, 56u, 64u, 72u, 80u, 88u, 96u})
    world.fixed.push_back(new TestClass(0x80000000u | 0x10000u | 0x5 | size));
  world.generic[0] = new TestClass(0x80000001u | 40);
  world.generic[1] = new TestClass(0x80000001u | 256);
  world.generic[2] = new TestClass(0x80000001u | 4000);
  world.generic[3] = new TestClass(0x1 | qkrn::jobject::tags::LARGE | 64);
  world.generic[3]->td()->size = 20000;
  world.componentA = new fixture::ComponentImage(0x00);
  world.componentB = new fixture::ComponentImage(0x5a);
  world.literalsA =
      new fixture::LiteralData(*world.componentA, {u"only in a", u"shared literal", u""});
  world.literalsB =
      new fixture::LiteralData(*world.componentB, {u"shared literal", u"only in b", u"x"}, 5);

  // Four threads through every entry, at once.
  std::vector<Worker*> workers;
  std::atomic<uint32_t> ready{0};
  std::vector<std::thread> threads;
  std::vector<uint64_t> exhausted(kThreads, 0);
  std::vector<uint64_t> raised(kThreads, 0);
  std::atomic<uint32_t> phase{0};
  std::mutex workersLock;
  for (uint32_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto* w = new Worker(i);
      {
        std::lock_guard<std::mutex> guard(workersLock);
        workers.push_back(w);
      }
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      w->run();
      // Everyone has made their objects before anyone exhausts the heap.
      ++phase;
      while (phase.load() < kThreads) std::this_thread::yield();
      exhausted[i] = exhaust(*w, i);
      raised[i] = w->record->exceptionObj;
      // The thread ends: its allocation data goes back to the engines.
      MemoryManager::lockHeap();
      jalloc::ThreadLocalMMData::of(w->ee())->release();
      MemoryManager::unlockHeap();
    });
  }
  for (auto& t : threads) t.join();

  // Each engine ran out and raised OutOfMemoryError; the lock is free.
  for (uint32_t i = 0; i < kThreads; ++i) {
    EXPECT_IN_CHILD(raised[i] == qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError,
                    "engine %u: pending 0x%lx", i, raised[i]);
  }
  EXPECT_IN_CHILD(HeapLock::count == 0, "heap lock count %u", HeapLock::count);
  // Past the limit by no more than what the threads' LARGE caches held.
  EXPECT_IN_CHILD(MemoryManager::busy() <= kHeapLimit + kThreads * 512 * 1024,
                  "busy %lu bytes past the limit", MemoryManager::busy() - kHeapLimit);

  // Shared results agree across threads: one String per interned text and
  // per literal, one descriptor and class object per array class.
  for (Worker* w : workers) {
    const Made& m = w->made;
    const Made& first = workers[0]->made;
    EXPECT_IN_CHILD(m.interned == first.interned, "thread %u interned other Strings", w->id);
    EXPECT_IN_CHILD(m.literals == first.literals, "thread %u got other literals", w->id);
    EXPECT_IN_CHILD(m.arrayClasses == first.arrayClasses, "thread %u: other array classes", w->id);
    EXPECT_IN_CHILD(m.classObjects == first.classObjects, "thread %u: other class objects", w->id);
  }
  const Made& m = workers[0]->made;
  // "shared literal" is one String for both components and for String.intern.
  EXPECT_IN_CHILD(m.literals[1] == m.literals[3], "the shared literal differs by component");
  EXPECT_IN_CHILD(m.interned.back() == m.literals[1], "intern of the literal's text");
  for (size_t k = 0; k + 1 < m.interned.size(); ++k) {
    const std::string t = "interned " + std::to_string(k);
    EXPECT_IN_CHILD(JavaString::count(m.interned[k]) == static_cast<int32_t>(t.size()),
                    "interned %zu", k);
  }

  // No two objects overlap, and every pattern survived the other threads.
  std::vector<Made::Object> all;
  for (Worker* w : workers) {
    for (const Made::Object& o : w->made.objects) {
      for (uint64_t at = o.patternFrom; at < o.patternTo; ++at) {
        if (*reinterpret_cast<uint8_t*>(at) != patternByte(w->id, at)) {
          fail("thread %u: pattern broken at 0x%lx", w->id, at);
          break;
        }
      }
      all.push_back(o);
    }
  }
  std::sort(all.begin(), all.end(),
            [](const Made::Object& a, const Made::Object& b) { return a.header < b.header; });
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_IN_CHILD(all[i - 1].header + all[i - 1].size <= all[i].header,
                    "objects at 0x%lx (%lu bytes) and 0x%lx overlap", all[i - 1].header,
                    all[i - 1].size, all[i].header);
  }

  // The heap is sound with every thread gone.
  qvm::testing::HeapWalkOptions walk;
  walk.orphanChunksAllowed = true;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
  if (!report.ok()) fail("heap walker:\n%s", report.summary().c_str());
  EXPECT_IN_CHILD(report.stats.objects > 0, "the walker saw no objects");
}

TEST(AllocationEndToEnd, FourThreadsThroughEveryEntryUntilEachEngineRunsOut) {
  char dir[] = "/tmp/qvm-endtoendXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto r = qvm::testing::runInChild([&] {
    if (chdir(dir) != 0) _exit(2);
    childBody();
    for (const std::string& f : failures) fprintf(stderr, "%s\n", f.c_str());
    fflush(stderr);
    _exit(failures.empty() ? 0 : 1);
  });
  EXPECT_EQ(r.exitCode(), 0) << r.err;

  // Exactly one entry per engine, in the order the threads ran out.
  const std::string log = readLogs(dir);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < log.size()) {
    const std::string line = entryAt(log, at);
    ASSERT_FALSE(line.empty()) << "malformed log from " << at << ":\n" << log;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {
      "Exception OutOfMemoryError: unable to allocate key object: 128 bytes",
      "Exception OutOfMemoryError: unable to allocate large object: 100056 bytes",
      "Exception OutOfMemoryError: unable to allocate normal object: 4056 bytes",
      "Exception OutOfMemoryError: unable to allocate small object: 48 bytes",
  };
  EXPECT_EQ(lines, expected) << log;
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
