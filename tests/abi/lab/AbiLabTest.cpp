// The ABI lab end to end: the kernel's compiled-code layer started in the
// core initialisation's order; eight kernel threads run AbiLabFixtures.S's
// loop of 200,000 iterations three calls deep, with hardware faults (null
// reads, divisions by zero, MIN / -1), a baseline-table catch of a level-8
// exception and a native round trip through a meta-call, caught by type at
// depths 0 and 1, while the main thread arms and disarms the trap page every
// millisecond. Each thread's counts and checksum must equal what AbiLab.java
// prints under java 17, byte for byte.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "runtime/bootstrap/Init.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/MetaCall.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/ThreadList.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

using qkrn::jobject::CodeSegment;

extern "C" {
extern CodeSegment lab_seg0, lab_seg1, lab_seg2, lab_seg3, lab_segB, lab_segN, lab_segJ;
extern uint64_t lab_level8, lab_baselineTable, lab_thrownByJ;
void lab_M0() noexcept;
void lab_M1() noexcept;
void lab_M2() noexcept;
void lab_M3() noexcept;
void lab_B() noexcept;
void lab_N() noexcept;
void lab_J() noexcept;
extern const char lab_M0_pad[], lab_M0_end[], lab_M1_pad[], lab_M1_end[], lab_M2_pad[],
    lab_M2_end[], lab_M3_pad[], lab_M3_end[], lab_B_pad[], lab_B_handler[], lab_B_end[],
    lab_N_pad[], lab_N_end[], lab_J_pad[], lab_J_end[];
}

namespace {

using qkrn::excepts::ExceptionClasses;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassTypeDesc;

constexpr int kThreads = 8;
constexpr int64_t kIterations = 200'000;

// What one thread counts, as AbiLab.java's Counts.
struct Counts {
  uint64_t checksum = 0;
  int caught[3][2] = {};  // null read, division, round trip; by depth
  int level8 = 0;
  int plain = 0;
  int anomalies = 0;  // an exception of an unexpected class, a call gone wrong
};

thread_local Counts* counts = nullptr;
const ClassTypeDesc* level8Class = nullptr;

const ClassTypeDesc* classOf(uint64_t reference) {
  return reinterpret_cast<const ClassTypeDesc*>(
      qkrn::jobject::JavaObj::headerOfReference(reference)->typeDesc);
}

uint64_t& pendingOf(qkrn::thread::ExecEnv* ee) {
  return ee->exceptionObj;
}

}  // namespace

// ---- The C functions the fixtures call ----

extern "C" void lab_add(void*, int64_t value) noexcept {
  counts->checksum = counts->checksum * 31 + static_cast<uint64_t>(value);
}

extern "C" void lab_plain(void*) noexcept {
  ++counts->plain;
}

// A landing pad's type test: the null read's, the division's and the round
// trip's exceptions; depth 0 takes them only in even blocks of seven.
extern "C" int64_t lab_catch(qkrn::thread::ExecEnv* ee, int64_t i, int32_t depth) noexcept {
  if (depth == 0 && ((i / 7) & 1) != 0) return 0;
  const ClassTypeDesc* c = classOf(pendingOf(ee));
  static const struct {
    int32_t code;
    int64_t value;
  } kinds[3] = {{2, 11}, {1, 13}, {41, 19}};  // NullPointer, Arithmetic, IllegalState
  for (int k = 0; k < 3; ++k) {
    if (c == ExceptionClasses::lookup(kinds[k].code)->td) {
      pendingOf(ee) = 0;
      ++counts->caught[k][depth];
      return kinds[k].value + 100 * depth;
    }
  }
  ++counts->anomalies;
  return 0;
}

extern "C" int64_t lab_level8Caught(void*, uint64_t exception) noexcept {
  if (classOf(exception) != level8Class) ++counts->anomalies;
  ++counts->level8;
  return 17;
}

// The native method: calls lab_J back through a meta-call, which captures
// its exception, and raises that exception again.
extern "C" void lab_native(qkrn::thread::ExecEnv* ee) noexcept {
  qkrn::util::MetaCall call;
  qkrn::util::MetaCall::init(
      &call, [](qkrn::util::MetaCall*, qkrn::util::MetaCallArgsBuffer*) noexcept {},
      reinterpret_cast<uint64_t>(&lab_J), 0, 0);
  const int32_t result = qkrn::util::MetaCall::invoke(ee, &call);
  if (result != qkrn::util::MetaCall::EXCEPTION || pendingOf(ee) != 0) ++counts->anomalies;
  pendingOf(ee) = call.invocationException;
}

namespace {

void describe(CodeSegment* s, void (*start)() noexcept, const char* end, const char* pad) {
  qvm::testing::describeFixture(s, reinterpret_cast<const void*>(start), end, pad);
  qkrn::excepts::CodeSegmentIndex::insert(s);
}

// The level-8 class below java.lang.Throwable, the baseline method's class
// and its table, whose one entry covers the throw and catches level 5.
void buildBaseline() {
  static fixture::ComponentImage image(0, 1u << 20);
  std::vector<ClassTypeDesc*> chain;
  const char* names[] = {"java.lang.Object",
                         "java.lang.Throwable",
                         "lab.E2",
                         "lab.E3",
                         "lab.L4",
                         "lab.L5",
                         "lab.L6",
                         "lab.L7",
                         "lab.L8"};
  for (uint32_t level = 0; level < 9; ++level) {
    ClassTypeDesc* td = image.newClass(names[level]);
    td->level = level;
    if (level > ClassTypeDesc::BASE_INLINE) {
      td->base0 = reinterpret_cast<uint64_t>(image.raw(8 * 16, 8));
    }
    for (uint32_t a = 1; a < level; ++a) td->setAncestorAt(a, chain[a]);
    if (level > 0) td->setAncestorAt(level, td);
    chain.push_back(td);
  }
  ClassTypeDesc* method = image.newClass("lab.Baseline");
  method->level = 0;
  fixture::ComponentImage::TableSpec spec;
  spec.exported = {chain.begin(), chain.end()};
  spec.exported.push_back(method);
  static auto table = image.build(spec);
  image.chain(table);
  method->metaInfo = qvm::testing::describeFixture(&lab_segB, reinterpret_cast<const void*>(lab_B),
                                                   lab_B_end, lab_B_pad)
                         ->metaInfo;
  lab_segB.type = reinterpret_cast<uint64_t>(method);
  qkrn::excepts::CodeSegmentIndex::insert(&lab_segB);

  const auto offset = [](const void* p) {
    return static_cast<int32_t>(reinterpret_cast<uint64_t>(p) - reinterpret_cast<uint64_t>(&lab_B));
  };
  static struct {
    uint64_t segment;
    uint32_t length;
    int32_t entry[4];
  } __attribute__((packed, aligned(8)))
  bytes{reinterpret_cast<uint64_t>(&lab_segB),
        1,
        {0, offset(lab_B_pad), offset(lab_B_handler), table.indexOf(chain[5])}};
  lab_baselineTable = reinterpret_cast<uint64_t>(&bytes);
  level8Class = chain[8];
  alignas(16) static uint64_t thrown[4] = {24, reinterpret_cast<uint64_t>(chain[8]), 0, 0};
  lab_level8 = reinterpret_cast<uint64_t>(&thrown[2]) + 1;
}

// The output of a command, "" when it cannot run.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct LabThread {
  alignas(64) unsigned char record[std::max<size_t>(sizeof(ExecEnv), 0x800)] = {};
  ExecEnv* ee() { return reinterpret_cast<ExecEnv*>(record); }
  Counts counts;
  int id = 0;
  std::atomic<bool> done{false};
  qkrn::os::OSThread thread;
};

TEST(AbiLab, EightThreadsCountAndSumAsJavaDoes) {
  using qkrn::bootstrap::Init;
  // The layer's start-up, in the core initialisation's order: the core
  // steps (floating-point state, trap scheme, roots, heap, code-segment
  // index), the core classes, the threads and fault handlers, then the
  // first Java-level step with stack traces off (the null reads raise the
  // shared NullPointerException).
  ASSERT_TRUE(Init::initCore());
  fixture::CoreKernel::get().string->objTypeInfo |= 1;
  ASSERT_TRUE(qkrn::os::OSThread::initThreading());
  ASSERT_TRUE(qkrn::os::ThreadLocalStorage::init());
  qkrn::os::OSExceptionHandler::installAll();
  qkrn::excepts::ExceptionSettings::stackTraceOption = false;
  auto main = std::make_unique<LabThread>();
  qkrn::memory::jalloc::ThreadLocalMMData::of(
      reinterpret_cast<qkrn::thread::ExecEnv*>(main->record))
      ->init();
  main->ee()->rtCallList = {-3, 0, 0};
  ASSERT_TRUE(Init::initJava0(main->ee()));
  ASSERT_NE(qkrn::excepts::PreallocatedExceptions::nullPointerException(), 0u);

  describe(&lab_seg0, lab_M0, lab_M0_end, lab_M0_pad);
  describe(&lab_seg1, lab_M1, lab_M1_end, lab_M1_pad);
  describe(&lab_seg2, lab_M2, lab_M2_end, lab_M2_pad);
  describe(&lab_seg3, lab_M3, lab_M3_end, lab_M3_pad);
  describe(&lab_segN, lab_N, lab_N_end, lab_N_pad);
  describe(&lab_segJ, lab_J, lab_J_end, lab_J_pad);
  buildBaseline();
  lab_thrownByJ = qkrn::excepts::StandardExceptions::create(
      main->ee(), qkrn::excepts::ExceptionCode::IllegalStateException);
  ASSERT_NE(lab_thrownByJ, 0u);

  std::array<std::unique_ptr<LabThread>, kThreads> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads[t] = std::make_unique<LabThread>();
    LabThread& lab = *threads[t];
    lab.id = t;
    qkrn::memory::jalloc::ThreadLocalMMData::of(
        reinterpret_cast<qkrn::thread::ExecEnv*>(lab.record))
        ->init();
    lab.ee()->rtCallList = {-3, 0, 0};
    {
      qkrn::os::CriticalSectionGuard guard(qkrn::thread::ThreadList::lock());
      qkrn::thread::ThreadList::add(lab.ee());
    }
    qkrn::os::OSThread::init(&lab.thread);
    ASSERT_EQ(qkrn::os::OSThread::create(
                  &lab.thread,
                  [](void* argument) noexcept {
                    auto* self = static_cast<LabThread*>(argument);
                    ExecEnv::setCurrent(self->ee());
                    self->ee()->stackBase = qkrn::os::OSThread::stackLimit();
                    counts = &self->counts;
                    qkrn::thread::JavaCall::invoke(self->ee(), lab_M0,
                                                   static_cast<uint64_t>(kIterations),
                                                   static_cast<uint64_t>(self->id));
                    if (self->ee()->exceptionObj != 0) ++self->counts.anomalies;
                    self->done = true;
                  },
                  &lab, 256 * 1024, nullptr),
              0);
  }
  for (auto& lab : threads) qkrn::os::OSThread::resume(&lab->thread.suspendData);

  // The world stopped and restarted every millisecond until all are done.
  const uint64_t pointsBefore = qkrn::memory::gc::StopTheWorld::gcPointCount();
  int cycles = 0;
  auto allDone = [&] {
    return std::all_of(threads.begin(), threads.end(), [](auto& l) { return l->done.load(); });
  };
  while (!allDone()) {
    qkrn::memory::gc::StopTheWorld::stopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qkrn::memory::gc::StopTheWorld::restartAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++cycles;
  }
  for (auto& lab : threads) {
    while (qkrn::os::OSThread::isAlive(&lab->thread)) sched_yield();
    qkrn::os::OSThread::detach(&lab->thread);
  }
  const uint64_t points = qkrn::memory::gc::StopTheWorld::gcPointCount() - pointsBefore;

  std::string ours;
  for (auto& lab : threads) {
    const Counts& c = lab->counts;
    EXPECT_EQ(c.anomalies, 0) << "thread " << lab->id;
    char line[256];
    std::snprintf(line, sizeof line,
                  "thread %d: null %d/%d division %d/%d level8 %d native %d/%d plain %d "
                  "checksum %lld\n",
                  lab->id, c.caught[0][0], c.caught[0][1], c.caught[1][0], c.caught[1][1], c.level8,
                  c.caught[2][0], c.caught[2][1], c.plain, static_cast<long long>(c.checksum));
    ours += line;
  }
  {
    qkrn::os::CriticalSectionGuard guard(qkrn::thread::ThreadList::lock());
    for (auto& lab : threads) qkrn::thread::ThreadList::remove(lab->ee());
  }
  const std::string java = run(std::string(QVM_JAVA) + " " + ABI_LAB_JAVA);
  ASSERT_FALSE(java.empty());
  EXPECT_EQ(ours, java);
  // The threads stopped at GC points while they ran.
  EXPECT_GT(cycles, 0);
  EXPECT_GT(points, 0u) << cycles << " arm cycles";
  std::printf("%d arm cycles, %llu GC points reached\n", cycles,
              static_cast<unsigned long long>(points));
}

}  // namespace
