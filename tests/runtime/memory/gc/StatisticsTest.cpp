// The collector's statistics: the records of each collection on
// "vex.gcstat.log" under the logs' header rule, the per-kind sweep counters
// against the heap walker's count of the blocks that survived, the
// finalization type groups and counts on "vex.finalizer.stat.log", the
// finalizer-time lines, and the allocation totals at exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCStatistics.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/FreshProcess.h"

namespace gctest {
namespace {

using qkrn::memory::MemoryManager;
using qkrn::memory::gc::Finalization;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCSettings;
using qkrn::memory::gc::GCStatistics;
using qkrn::memory::gc::policies::MemoryPolicy;

void startCollectorHere() {
  listMarkerRecord(MarkerEnv::get().ee());
  qvm::testing::startCollector();
}

// A fresh temporary directory, removed with the object.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/qvm-gcstatXXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  // Every file of the directory whose name starts with `base`, concatenated.
  std::string read(const std::string& base) const {
    std::string text;
    FILE* p = popen(("cat " + path + "/" + base + "* 2>/dev/null").c_str(), "r");
    if (p == nullptr) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    pclose(p);
    return text;
  }
};

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two System.gc() collections with "vex.gc.stat" and "vex.gc.usedmem.stat";
// the second with the heap checker on, which makes its start record say
// that it is not authentic. Half of the objects die in the first, so the
// second's heap check meets relisted blocks whose unswept cells the wash
// has just dead-marked: they hold no object and are not "wrong-sized".
TEST(GCStatistics, EachCollectionWritesItsRecordsUnderOneHeader) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    if (chdir(dir.path.c_str()) != 0) std::_Exit(2);
    GCSettings::current.stat = true;
    GCSettings::current.usedMemStat = true;
    startCollectorHere();
    std::vector<uint64_t> live;
    for (int i = 0; i < 300; ++i) {
      const uint64_t ref = Allocator::newInstance(MarkerEnv::get().ee(), refClass(1, 8).td());
      if (ref == 0) std::_Exit(3);
      if (i % 2 == 0) live.push_back(ref - 0x11);
    }
    qvm::testing::collectWith(live);
    GCSettings::current.heapCheck = true;
    qvm::testing::collectWith(live);
  });
  ASSERT_EQ(child.exitCode(), 0) << child.out << child.err << dir.read("block.dump.log");
  const std::string log = dir.read("vex.gcstat.log");
  // One header per collection, each a blank line and the time stamp, and
  // the start record's blank line right after it.
  ASSERT_EQ(countOf(log, "] GC starts\n\n"), 2u) << log;
  EXPECT_EQ(log.find("] GC starts\n\nMM state: "), log.find("] GC starts")) << log;
  ASSERT_EQ(log.rfind("\n[", 0), 0u) << log;
  EXPECT_EQ(log[14], ']') << log;  // "\n[hh:mm:ss.mmm]"
  const size_t second = log.find("GC starts", log.find("GC starts") + 1);
  const std::string first = log.substr(0, second);
  const std::string rest = log.substr(second);
  EXPECT_EQ(countOf(first, "gcstat is NOT AUTHENTIC"), 0u) << log;
  EXPECT_NE(rest.find("GC starts\n\ngcstat is NOT AUTHENTIC (heap checker or a heavy counted stat "
                      "enabled)\nMM state: "),
            std::string::npos)
      << log;
  for (const std::string& record : {first, rest}) {
    EXPECT_NE(record.find("\nGC invoked due to System.gc(), status: normal->normal\n Total Heap "
                          "Exhaustion "),
              std::string::npos)
        << record;
    for (const char* line :
         {"\nBGC in foreground took: ", "\nGC took ", " prep(rng/unsw/igc/activeblks) ", " igc ",
          " mark roots ", " clos ", " wrefs ", " dfrdecsn ", " swp ", "(free time ",
          "Parallel closures: main n | f n | s n | p n\n", "\n small used/busy: ",
          ", normal used/busy: ", ", key used/busy: ", "\n used mem: ", ", committed mem: ",
          ", limit mem: ", "\nIGC: used 0K (key xK), busy 0K, fc thres 0K\n"}) {
      EXPECT_EQ(countOf(record, line), 1u) << line << "\n" << record;
    }
    // The finish record follows the start record.
    EXPECT_LT(record.find("Total Heap Exhaustion"), record.find("BGC in foreground took"));
  }
  // The objects kept live fill SMALL blocks: the per-kind line is not empty.
  EXPECT_EQ(first.find("small used/busy: 0K/0K"), std::string::npos) << first;
}

// The per-kind counters of one collection hold what its sweep kept: the
// busy figures are 16 KB per SMALL, KEY and NORMAL block the walker finds
// afterwards, and the used figures with the LARGE survivors make up the
// used bytes.
TEST(GCStatistics, PerKindCountersCoverExactlyTheBlocksTheSweepKept) {
  startThreadLayer();
  startCollectorHere();
  qkrn::thread::ExecEnv* ee = MarkerEnv::get().ee();
  // Only the collection below runs: the objects are held by this thread,
  // which no collection scans.
  GC::allowCollections(false);
  struct Allow {
    ~Allow() { GC::allowCollections(true); }
  } allowAgain;
  std::vector<uint64_t> live;
  for (int i = 0; i < 3000; ++i) {
    uint64_t ref = 0;
    switch (i % 4) {
      case 0:
        ref = Allocator::newInstance(ee, refClass(2, 16).td());
        break;
      case 1:
        ref = Allocator::newStringWithChars(ee, i % 40);
        break;
      case 2:
        ref = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), 100 + i % 1500);
        break;
      default:
        ref = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_BYTE), i % 150);
        break;
    }
    ASSERT_NE(ref, 0u);
    if (i % 3 == 0) {
      live.push_back(ref - 0x11);
      if (i % 4 == 1) live.push_back(slot(ref - 0x11, 0x18) - 0x11);  // the chars
    }
  }
  live.push_back(Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), 50000) - 0x11);
  GCStatistics::sweep = {};
  qvm::testing::collectWith(live);
  const qkrn::memory::gc::SweepCounters c = GCStatistics::sweep;
  qvm::testing::HeapWalkOptions walk;
  walk.threads = {qkrn::memory::jalloc::ThreadLocalMMData::of(ee)};
  walk.largeAreas = false;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
  ASSERT_TRUE(report.ok()) << report.summary();
  EXPECT_EQ(c.smallBusy, report.stats.smallBlocks * 16384);
  EXPECT_EQ(c.keyBusy, report.stats.keyBlocks * 16384);
  EXPECT_EQ(c.normalBusy, report.stats.normalBlocks * 16384);
  EXPECT_GT(c.smallUsed, 0u);
  EXPECT_GT(c.keyUsed, 0u);
  EXPECT_GT(c.normalUsed, 0u);
  EXPECT_EQ(
      c.smallUsed + c.keyUsed + c.normalUsed + qkrn::memory::jalloc::LargeEngine::counters().used,
      MemoryManager::used());
  // Printing the line clears them.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  GCStatistics::printUsedMemoryByKind(pipeFds[1]);
  close(pipeFds[1]);
  char text[512] = {};
  ASSERT_GT(read(pipeFds[0], text, sizeof text - 1), 0);
  close(pipeFds[0]);
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "\n small used/busy: %dK/%dK, normal used/busy: %dK/%dK, key used/busy: %dK/%dK",
                static_cast<int>(c.smallUsed / 1024), static_cast<int>(c.smallBusy / 1024),
                static_cast<int>(c.normalUsed / 1024), static_cast<int>(c.normalBusy / 1024),
                static_cast<int>(c.keyUsed / 1024), static_cast<int>(c.keyBusy / 1024));
  EXPECT_STREQ(text, expected);
  EXPECT_EQ(GCStatistics::sweep.smallBusy + GCStatistics::sweep.keyUsed, 0u);
}

// Type groups of three slots, newest first: a type no slot holds prints the
// oldest slot; a count of 1 is indented by seven blanks, a larger count
// printed as "%6d ", a count of 0 prints nothing.
TEST(GCStatistics, FinalizationListsPrintTheirTypeGroups) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    if (chdir(dir.path.c_str()) != 0) std::_Exit(2);
    GCSettings::current.finalizerStat = true;
    startThreadLayer();
    MarkerEnv::get();
    GC::init();
    using qkrn::typedesc::CoreTypeDescs;
    // Wrapper instances of 24 bytes: the value field is the link word.
    // Each class with its class object, so that the dump names it.
    const auto make = [](uint32_t code) {
      qkrn::typedesc::ClassTypeDesc* td = CoreTypeDescs::wrapperOf(code);
      if (td->classObject == 0) {
        td->classObject = qkrn::jobject::JavaObj::toReference(
            qkrn::typedesc::classobj::ClassObject::create(td->asTypeDesc()));
      }
      td->initialized = 1;
      return Allocator::newInstance(MarkerEnv::get().ee(), CoreTypeDescs::wrapperOf(code)) - 1;
    };
    const uint32_t codes[] = {qkrn::typedesc::ETC_INT,   qkrn::typedesc::ETC_INT,
                              qkrn::typedesc::ETC_LONG,  qkrn::typedesc::ETC_DOUBLE,
                              qkrn::typedesc::ETC_SHORT, qkrn::typedesc::ETC_INT};
    uint64_t objects[6];
    for (int i = 0; i < 6; ++i) objects[i] = make(codes[i]);
    for (int i = 0; i < 6; ++i) *Finalization::linkOf(objects[i]) = i < 5 ? objects[i + 1] : 0;
    Finalization::allocated = objects[0];
    Finalization::fReachables = 0;
    Finalization::printStatistics();
    GCStatistics::printFinalizerCount(objects[0], 0);
  });
  ASSERT_EQ(child.exitCode(), 0) << child.out << child.err;
  const std::string log = dir.read("vex.finalizer.stat.log");
  const size_t start = log.find("GC starts\n");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_EQ(log.substr(start + 10),
            "Allocated finalizables:\n"
            "     2 java.lang.Integer\n"
            "       java.lang.Long\n"
            "       java.lang.Integer\n"
            "       java.lang.Short\n"
            "       java.lang.Double\n"
            "Discovered F-reachables:\n"
            "------------------------\n");
}

// "vex.gc.stat": a finalizer batch writes its time and the global-reference
// counters, then a rule.
TEST(GCStatistics, AFinalizerBatchWritesItsTimeAndTheReferenceCounters) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    if (chdir(dir.path.c_str()) != 0) std::_Exit(2);
    GCSettings::current.stat = true;
    startThreadLayer();
    MarkerEnv::get();
    GC::init();
    GCStatistics::recordFinalizerTime(12);
    GCSettings::current.stat = false;
    GCStatistics::recordFinalizerTime(13);
  });
  ASSERT_EQ(child.exitCode(), 0) << child.out << child.err;
  const std::string log = dir.read("vex.gcstat.log");
  const size_t at = log.find("invoking finalizers 12 ms\n GRefs total ");
  ASSERT_NE(at, std::string::npos) << log << child.err;
  const size_t weak = log.find("\n WeakGRefs total ", at);
  ASSERT_NE(weak, std::string::npos) << log;
  EXPECT_NE(log.find(" | del misuses notweak/dbl ", weak), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 41), "----------------------------------------\n");
  EXPECT_EQ(log.find("13 ms"), std::string::npos) << log;
}

// "vex.show.total.alloc.size": the policy's totals in whole megabytes,
// rounded toward zero (1.9 MB is 1 Mb), and the compiler heap's zeros.
TEST(GCStatistics, TotalsAtExitAreWholeMegabytes) {
  const qvm::testing::ChildResult child = qvm::testing::runInChild([] {
    MemoryPolicy::totalAllocated = 1992294;  // 1.9 MB
    MemoryPolicy::totalFreed = 3 * 1048576 + 1048575;
    GCStatistics::printTotals();  // off: nothing
    GCSettings::current.showTotalAllocSize = true;
    GCStatistics::printTotals();
  });
  ASSERT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out,
            "Total Java heap allocation statistics: allocated 1 Mb, reclaimed 3 Mb\n"
            "Total JIT O2 heap allocation statistics: allocated 0 Mb, reclaimed 0 Mb\n");
}

}  // namespace
}  // namespace gctest
