// Safepoints on real trap pages: the shared and per-thread pages as
// /proc/self/maps shows them, polling loops that fault, block in the
// stop-the-world double and resume with every register, the flags and errno
// intact, GC-safe regions that save the registers before they mark the
// thread safe, and the fatal texts of the inline-only operations.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/GCParallel.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gc/sections/GCSafetyValidator.h"
#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/testing/ChildProcess.h"

// Drives safepoint polls, GC-safe regions, the table of static roots and the parallel GC workers
// with real threads and page faults, then checks what they leave behind. A safepoint test builds a
// zeroed thread record, makes it current, arms the trap pages and lets pollLoop or a region entry
// fault. The polling thread then blocks, or runs a hook that disarms the pages, and the test reads
// the record. Cases that end in a fatal error run in a child process, judged by exit code and
// stderr. Trap mode, hooks, root table and worker pool are static state shared between tests, so
// fixtures and tests put them back.
extern "C" std::uint64_t pollLoop(qkrn::thread::ExecEnv* ee, std::uint64_t* iterations,
                                  const std::uint8_t* stop, std::uint64_t fast);

namespace {

using qkrn::memory::gc::GCPoints;
using qkrn::memory::gc::StopTheWorld;
using qkrn::memory::gc::sections::GCSafe;
using qkrn::memory::gc::sections::GCSafeEvent;
using qkrn::memory::gc::sections::GCSafetyValidator;
using qkrn::memory::gc::sections::runGCSafe;
using qkrn::thread::ExecEnv;
using qkrn::thread::ThreadList;
namespace decl = qkrn::jobject::ExportedDeclarations;
using TLD = decl::GCPoints_ThreadLocalData;

// The dump checks expect register n of the loop to hold this base plus n, so slot 3 reads
// 0x51000003 and slot 12 reads 0x5100000c. A value saved into the wrong slot therefore shows up.
constexpr std::uint64_t kValue = 0x51000000;
// The byte 0x5a repeated eight times, so a dump filled by memset with 0x5a reads as this value in
// each 64-bit slot.
constexpr std::uint64_t kPattern = 0x5a5a5a5a5a5a5a5aull;
// Indices into regDump, which follow the amd64 register encoding: rbx is 3, rsp is 4, r12 is 12.
constexpr int kRbx = 3, kRsp = 4, kR12 = 12;

// A thread record with the GC-point data built as a thread's would be.
struct Record {
  // Raw zeroed storage that ee() views as an ExecEnv. No ExecEnv constructor runs, so fields are
  // zero apart from what initThreadLocalData writes.
  alignas(64) unsigned char bytes[sizeof(ExecEnv)] = {};
  Record() { GCPoints::initThreadLocalData(data()); }
  ~Record() { GCPoints::destroyThreadLocalData(data()); }
  // A copy would hold the same trap address, and both destructors would then destroy the same
  // page.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ExecEnv* ee() { return reinterpret_cast<ExecEnv*>(bytes); }
  std::uint8_t* data() { return ee()->memoryManagerData; }
  // Returns a reference into the raw data, so a test can force a state by assigning to it, without
  // going through a region entry.
  std::uint8_t& state() { return data()[TLD::gcSafetyState_OFFS]; }
  std::uint64_t trap() { return GCPoints::trapAddress(data()); }
};

// The permissions /proc/self/maps gives the page at `address` ("r--p"), or
// "" when nothing is mapped there.
std::string permissions(std::uint64_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms;
    in >> range >> perms;
    // A range such as 1000-3000 splits at the dash into 0x1000 and 0x3000, both read as hex. The
    // end is exclusive: 0x2fff belongs to the mapping and 0x3000 does not.
    const auto dash = range.find('-');
    const std::uint64_t low = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t high = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address >= low && address < high) return perms;
  }
  return "";
}

// Arms or disarms as the stop-the-world protocol does: under the thread-list
// lock.
void protect(bool arm) {
  // Callers must not already hold a guard on this lock in the same scope, which is why the tests
  // close their own guard before calling this.
  qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
  if (arm) {
    GCPoints::arm();
  } else {
    GCPoints::disarm();
  }
}

// Polls the condition up to 20000 times with sleeps of at least 250 microseconds, so it gives up
// after about five seconds or more. The final call catches a condition that became true during the
// last sleep.
template <typename Predicate>
bool waitFor(Predicate done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return done();
}

class GCPointsTest : public ::testing::Test {
 protected:
  // Runs once for the suite, because these set-ups are process-wide. The fault handler has to be
  // installed before a test arms a page, or the first poll would kill the process.
  static void SetUpTestSuite() {
    qkrn::os::OSThread::initThreading();
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::OSExceptionHandler::installAll();
    GCPoints::initTrapScheme();
  }
  // Also runs after a failed assertion, so neither the per-thread page mode nor a hook leaks into
  // the next test.
  void TearDown() override {
    GCPoints::setSingleTrapPage(true);
    StopTheWorld::setAtGCPointHook(nullptr);
  }
};

TEST_F(GCPointsTest, SharedAndPerThreadPagesArmDisarmAndUnmap) {
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "one shared page" : "a page per thread");
    GCPoints::setSingleTrapPage(single);
    const std::uint64_t shared = GCPoints::trapPage();
    // Kept outside the scope of the records, so the addresses can still be looked up once the
    // records are destroyed.
    std::vector<std::uint64_t> pages;
    {
      // The constructor sets up the trap address, so the mode has to be chosen before the records
      // are built.
      Record records[3];
      {
        qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
        for (Record& r : records) ThreadList::add(r.ee());
      }
      for (Record& r : records) {
        EXPECT_EQ(r.state(), GC_SAFETY_UNSAFE);
        // The fast address is eight bytes into the same page, so one protection change covers both
        // kinds of poll while the fault address still tells them apart.
        EXPECT_EQ(GCPoints::fastTrapAddress(r.data()), r.trap() + 8);
        std::uint32_t suspension;
        std::memcpy(&suspension, r.data(), sizeof suspension);
        EXPECT_EQ(suspension, 2u);
        EXPECT_EQ(r.trap() % 4096, 0u);
        if (single) {
          EXPECT_EQ(r.trap(), shared);
        } else {
          EXPECT_NE(r.trap(), shared);
          // Comparing each page with those collected before it covers each pair of records, so the
          // three pages are proved distinct.
          for (std::uint64_t p : pages) EXPECT_NE(r.trap(), p);
        }
        pages.push_back(r.trap());
      }
      for (std::uint64_t p : pages) EXPECT_EQ(permissions(p), "r--p");
      protect(true);
      for (std::uint64_t p : pages) EXPECT_EQ(permissions(p), "---p");
      // Checked in both modes: the shared page is armed even when threads have their own pages,
      // which matters because a destroyed record falls back to polling it.
      EXPECT_EQ(permissions(shared), "---p");
      protect(false);
      for (std::uint64_t p : pages) EXPECT_EQ(permissions(p), "r--p");
      EXPECT_EQ(permissions(shared), "r--p");
      // Taken after the last protect() call, which locks for itself. Being declared after the
      // records, the guard is released first, so the records are off the list before their
      // destructors run.
      qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
      for (Record& r : records) ThreadList::remove(r.ee());
    }
    // A thread's own page is gone with its record; the shared one stays.
    EXPECT_EQ(permissions(shared), "r--p");
    if (!single) {
      for (std::uint64_t p : pages) EXPECT_EQ(permissions(p), "") << std::hex << p;
    }
  }
}

TEST_F(GCPointsTest, DestroyedRecordsPollTheSharedPage) {
  GCPoints::setSingleTrapPage(false);
  Record r;
  GCPoints::destroyThreadLocalData(r.data());
  EXPECT_EQ(r.trap(), GCPoints::trapPage());
  EXPECT_EQ(GCPoints::fastTrapAddress(r.data()), GCPoints::trapPage() + 8);
  // Must return without a fault: the shared page is mapped readable here, whereas an address left
  // pointing at the unmapped page would crash.
  GCPoints::fastPoll(r.data());
  // Builds the data again, so that the destructor of the record destroys a live set-up and not one
  // that is already gone.
  GCPoints::initThreadLocalData(r.data());
}

// Threads poll in loops while the main thread arms, waits until all are
// stopped, inspects their records, disarms and restarts them, 20 times.
TEST_F(GCPointsTest, PollingLoopsTrapBlockAndResumeWithEverythingIntact) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 20;
  struct Case {
    const char* name;
    bool single;
    bool fast;
  } cases[] = {
      {"slow polls, shared page", true, false},
      {"slow polls, own pages", false, false},
      {"self-branch on the fast address, shared page", true, true},
      {"self-branch on the fast address, own pages", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GCPoints::setSingleTrapPage(c.single);
    Record records[kThreads];
    std::uint64_t iterations[kThreads] = {};
    std::uint64_t masks[kThreads] = {};
    int errnos[kThreads] = {};
    // Shared by the polling threads, which read it while they run, hence the atomic store that
    // sets it at the end.
    std::uint8_t stop = 0;
    {
      qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
      for (Record& r : records) ThreadList::add(r.ee());
    }
    for (Record& r : records) {
      // Filled before the threads start, so an untouched dump can be told from one written by the
      // fault path: untouched slots still read kPattern.
      std::memset(r.ee()->regDump, 0x5a, sizeof r.ee()->regDump);
      r.ee()->stackEnd = kPattern;
    }
    // The counter runs on across cases and tests, so only the difference from this value is
    // meaningful.
    const std::uint64_t reachedBefore = StopTheWorld::gcPointCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The index is captured by value because the loop variable changes while the threads start;
      // the arrays are captured by reference and outlive the threads through the join below.
      threads.emplace_back([&, t] {
        ExecEnv::setCurrent(records[t].ee());
        // A different value for each thread, set just before the loop and read straight after it.
        // A handler that lets its own calls change errno, or mixes up threads, would be noticed.
        errno = EXDEV + t;
        masks[t] = pollLoop(records[t].ee(), &iterations[t], &stop, c.fast ? 1 : 0);
        errnos[t] = errno;
        ExecEnv::setCurrent(nullptr);
      });
    }
    for (int round = 0; round < kRounds; ++round) {
      StopTheWorld::stopAll();
      // In the first round this also waits for threads that have not yet reached their first poll.
      // The records may be read only after it succeeds, since until then their owners can still
      // write to them.
      ASSERT_TRUE(waitFor([] { return StopTheWorld::stoppedCount() == kThreads; }))
          << "round " << round << ": " << StopTheWorld::stoppedCount() << " stopped";
      for (Record& r : records) {
        ExecEnv* ee = r.ee();
        const auto ip = ee->exceptionIP;
        // The recorded address has to lie past the entry of pollLoop and less than 0x400 bytes
        // from it, which shows that it is the interrupted poll and not a place inside the handler.
        EXPECT_GT(ip, reinterpret_cast<std::uint64_t>(&pollLoop));
        EXPECT_LT(ip, reinterpret_cast<std::uint64_t>(&pollLoop) + 0x400);
        if (c.fast) {
          // Runtime code saved its registers before a fast poll: the fault
          // path leaves the dump alone.
          EXPECT_EQ(ee->regDump[kRbx], kPattern);
          EXPECT_EQ(ee->stackEnd, kPattern);
        } else {
          // On a slow poll the fault path copies the interrupted registers into the dump. Slot 15
          // holds the record because the loop keeps its ExecEnv pointer in r15, and the stack end
          // has to equal the interrupted rsp.
          EXPECT_EQ(ee->regDump[kRbx], kValue + 3);
          EXPECT_EQ(ee->regDump[kR12], kValue + 12);
          EXPECT_EQ(ee->regDump[15], reinterpret_cast<std::uint64_t>(ee));
          EXPECT_EQ(ee->stackEnd, ee->regDump[kRsp]);
        }
      }
      StopTheWorld::restartAll();
      // The count has to fall back to zero before the next stop. Otherwise threads still counted
      // from this round could satisfy the next wait at once, and the checks would read records of
      // threads that are running.
      ASSERT_TRUE(waitFor([] { return StopTheWorld::stoppedCount() == 0; }));
    }
    // Stored only after the last restart: threads still blocked at a poll would never see it and
    // the joins would hang.
    __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    for (std::thread& th : threads) th.join();
    // Three threads stopping once in each of 20 rounds give at least 60 new GC points.
    EXPECT_GE(StopTheWorld::gcPointCount() - reachedBefore, std::uint64_t{kThreads} * kRounds);
    for (int t = 0; t < kThreads; ++t) {
      // pollLoop returns zero when it found nothing disturbed; the mask is printed in hex to show
      // which bits were set.
      EXPECT_EQ(masks[t], 0u) << "thread " << t << std::hex << " mask " << masks[t];
      EXPECT_EQ(errnos[t], EXDEV + t);
      EXPECT_GT(iterations[t], 0u);
    }
    qkrn::os::CriticalSectionGuard guard(ThreadList::lock());
    for (Record& r : records) ThreadList::remove(r.ee());
  }
}

TEST_F(GCPointsTest, APollInTheProhibitedStateIsFatal) {
  auto result = qvm::testing::runInChild([] {
    Record r;
    ExecEnv::setCurrent(r.ee());
    // Written directly, since the test needs the forbidden state at the moment of the poll,
    // however it came about.
    r.state() = GC_SAFETY_PROHIBITED;
    // The fatal report's own region polls reach a GC point too: the world
    // restarts for them, as it would once the collector stops waiting.
    StopTheWorld::setAtGCPointHook([](ExecEnv*, std::uint64_t) noexcept { GCPoints::disarm(); });
    std::uint64_t iterations = 0;
    std::uint8_t stop = 1;
    protect(true);
    pollLoop(r.ee(), &iterations, &stop, 0);
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("GC-point in prohibited state"), std::string::npos) << result.err;
}

TEST_F(GCPointsTest, TheSafePointLogFramesEveryTripThroughTheHandler) {
  for (bool logging : {true, false}) {
    SCOPED_TRACE(logging);
    auto result = qvm::testing::runInChild([logging] {
      GCPoints::setLogSafePoints(logging);
      Record r;
      ExecEnv::setCurrent(r.ee());
      StopTheWorld::setAtGCPointHook([](ExecEnv*, std::uint64_t) noexcept {
        std::fputs("stopped\n", stdout);
        // Flushed at once so that the line keeps its place between the entering and leaving
        // messages even when stdout is buffered.
        std::fflush(stdout);
        // Disarming from the hook lets the interrupted poll succeed when it is retried. There is
        // no second thread here to restart the world.
        GCPoints::disarm();
      });
      std::uint64_t iterations = 0;
      // The loop still reaches a poll although stop is already set, and the expected output holds
      // exactly one stop.
      std::uint8_t stop = 1;
      protect(true);
      pollLoop(r.ee(), &iterations, &stop, 0);
      ExecEnv::setCurrent(nullptr);
    });
    EXPECT_EQ(result.exitCode(), 0) << result.err;
    EXPECT_EQ(result.out, logging ? "Entering gc-point handler\nstopped\nLeaving gc-point handler\n"
                                  : "stopped\n");
  }
}

TEST_F(GCPointsTest, TheLoggingLevelSwitchesTheLogsOrWarns) {
  struct Case {
    const char* value;
    bool log, detailed;
    const char* err;
  } cases[] = {
      {"none", false, false, ""},
      {"normal", true, false, ""},
      {"detailed", true, true, ""},
      {"loud", false, false,
       "Warning: Property setting -Dvex.gc.safe.points.logging.level=loud is ignored: incorrect "
       "property value specified\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A child for each value keeps the process-wide log flags of this process unchanged and
    // captures the warning on stderr.
    auto result = qvm::testing::runInChild([&] {
      GCPoints::setLoggingLevel(c.value);
      if (GCPoints::logSafePoints() != c.log || GCPoints::logSafePointsDetailed() != c.detailed) {
        // Reports a mismatch through the exit code, which the parent expects to be 0; _exit skips
        // exit handlers and stdio flushing.
        _exit(4);
      }
    });
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.err, c.err);
  }
}

// What a region entry leaves in the record at the moment the thread is safe.
struct EntrySnapshot {
  std::uint32_t regDumpSize;
  std::uint64_t stackEnd;
  std::uint64_t dumpedRsp;
  std::uint8_t state;
  // The frame of the hook itself, used as the lower reference point when the saved stack end is
  // checked.
  std::uint64_t hookFrame;
};
// One copy per thread, so a region entered by another thread cannot overwrite the values under
// test.
thread_local EntrySnapshot snapshot;

// Runs on the thread that enters the region. Leave events are ignored, so the snapshot still
// describes the entry once the region has been left.
void snapshotHook(GCSafeEvent event, ExecEnv* ee) noexcept {
  if (event != GCSafeEvent::kEnter || ee == nullptr) return;
  snapshot = {ee->regDumpSize, ee->stackEnd, ee->regDump[kRsp], ee->gcSafetyState(),
              reinterpret_cast<std::uint64_t>(__builtin_frame_address(0))};
}

TEST_F(GCPointsTest, EveryRegionEntrySavesRegistersAndStackEndBeforeItIsSafe) {
  Record r;
  ExecEnv* ee = r.ee();
  // runGCSafe takes no record argument, so it depends on the current one; the two explicit entries
  // are handed the pointer.
  ExecEnv::setCurrent(ee);
  GCSafe::setTestHook(&snapshotHook);
  struct Case {
    const char* name;
    void (*enter)(ExecEnv*);
  } cases[] = {
      {"enterGCSafeRegion", [](ExecEnv* e) { GCSafe::enterGCSafeRegion(e); }},
      {"enterGCSafeRegionWithContext", [](ExecEnv* e) { GCSafe::enterGCSafeRegionWithContext(e); }},
      {"runGCSafe", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, since values left by the previous entry would otherwise satisfy the
    // checks.
    ee->regDumpSize = 0;
    ee->stackEnd = 0;
    snapshot = {};
    const auto here = reinterpret_cast<std::uint64_t>(__builtin_frame_address(0));
    bool inside = false;
    if (c.enter != nullptr) {
      c.enter(ee);
      inside = GCSafe::isInGCSafeRegion(ee);
      GCSafe::leaveGCSafeRegion(ee);
    } else {
      runGCSafe([&] { inside = GCSafe::isInGCSafeRegion(ee); });
    }
    EXPECT_TRUE(inside);
    EXPECT_TRUE(GCSafe::isOutsideGCSafeRegion(ee));
    EXPECT_EQ(snapshot.state, GC_SAFETY_SAFE);
    EXPECT_EQ(snapshot.regDumpSize, 128u);
    // The stack end lies on the stack between the entry and this frame.
    EXPECT_EQ(snapshot.stackEnd, snapshot.dumpedRsp);
    // The stack grows downwards, so the saved end must be below this frame. The lower bound leaves
    // 256 bytes for a save made slightly deeper than the frame of the hook.
    EXPECT_GE(snapshot.stackEnd, snapshot.hookFrame - 256);
    EXPECT_LT(snapshot.stackEnd, here);
  }
  GCSafe::setTestHook(nullptr);
  ExecEnv::setCurrent(nullptr);
}

TEST_F(GCPointsTest, AThreadEnteringARegionWhileArmedStopsAtTheEntryPoll) {
  Record r;
  std::atomic<bool> ran{false};
  std::atomic<bool> armed{false};
  std::thread thread([&] {
    ExecEnv::setCurrent(r.ee());
    // Entering only once the world is being stopped: a thread that ran its
    // whole region first would never stop, and the test would wait in vain.
    while (!armed) std::this_thread::yield();
    runGCSafe([&] { ran = true; });
    ExecEnv::setCurrent(nullptr);
  });
  StopTheWorld::stopAll();
  // Set after stopAll() has returned, so a thread that sees it true also finds the page armed.
  armed = true;
  // Armed before the thread got there: it stops at the entry poll (fast
  // address), already safe and with its registers saved.
  ASSERT_TRUE(waitFor([] { return StopTheWorld::stoppedCount() == 1; }));
  // The entry poll comes before the body, so a thread held there has not run it. Being marked safe
  // already, it can be inspected while it waits.
  EXPECT_FALSE(ran);
  EXPECT_EQ(r.state(), GC_SAFETY_SAFE);
  EXPECT_EQ(r.ee()->regDumpSize, 128u);
  EXPECT_EQ(r.ee()->stackEnd, r.ee()->regDump[kRsp]);
  EXPECT_NE(r.ee()->stackEnd, 0u);
  StopTheWorld::restartAll();
  thread.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.state(), GC_SAFETY_UNSAFE);
}

TEST_F(GCPointsTest, ChecksFreeSectionFlagIsReadWithErrnoKept) {
  Record r;
  // Set once and compared after the three calls below, so it covers the lookup without a current
  // record as well as the two with one.
  errno = ENOTTY;
  EXPECT_FALSE(GCSafetyValidator::isInChecksFreeSection());  // no record
  ExecEnv::setCurrent(r.ee());
  EXPECT_FALSE(GCSafetyValidator::isInChecksFreeSection());
  r.data()[TLD::inGCSafetyChecksFreeSection_OFFS] = 1;
  EXPECT_TRUE(GCSafetyValidator::isInChecksFreeSection());
  EXPECT_EQ(errno, ENOTTY);
  ExecEnv::setCurrent(nullptr);
}

TEST_F(GCPointsTest, InlineOnlyOperationsAreFatalWhenCalled) {
  struct Case {
    void (*call)();
    const char* text;
  } cases[] = {
      {[] { GCSafe::enter(); },
       "QX fatal error: qx intrinsic com/corvantis/vex/runtime/memory/gc/sections/GCSafe.enter()V "
       "called"},
      {[] { GCSafe::leave(); },
       "QX fatal error: qx intrinsic com/corvantis/vex/runtime/memory/gc/sections/GCSafe.leave()V "
       "called"},
      {[] { GCPoints::genTrapCheckOnAddress(0); },
       "QX fatal error: qx intrinsic genTrapCheckOnAddress called"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each call ends its process, so each gets its own child. Exit code 9 together with the text
    // tells the intended fatal error from a plain crash.
    auto result = qvm::testing::runInChild([&] { c.call(); });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
  }
}

namespace roots {

using qkrn::memory::gc::GCMarker;
using qkrn::memory::gc::GCRoots;
using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::typedesc::ClassOrInterfTypeDesc;

// Zeroed descriptors with the given static slot counts.
struct Descriptors {
  explicit Descriptors(std::size_t n) : storage(n) {}
  struct alignas(16) Raw {
    unsigned char bytes[sizeof(ClassOrInterfTypeDesc)] = {};
  };
  // Sized once by the constructor and not resized afterwards, so pointers from at() stay valid for
  // as long as this object lives.
  std::vector<Raw> storage;
  // Writes both counts on each call and leaves sfBundle alone. Repeating a call with the same
  // counts is therefore a way to get the same pointer again, but a call with other counts changes
  // a descriptor that may already be registered.
  ClassOrInterfTypeDesc* at(std::size_t i, uint16_t objects, uint16_t interfaces = 0) {
    auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(storage[i].bytes);
    td->sfObjects = objects;
    td->sfIObjects = interfaces;
    return td;
  }
};

class GCRootsTest : public ::testing::Test {
 protected:
  // The table is static and keeps raw pointers to descriptors owned by a test, so it is emptied on
  // both sides of each test.
  void SetUp() override { GCRoots::releaseForTests(); }
  void TearDown() override {
    GCRoots::releaseForTests();
    GCMarker::setRootHook(nullptr);
  }
};

TEST_F(GCRootsTest, TypesWithoutStaticReferencesAreNeverAdded) {
  Descriptors d(3);
  GCRoots::registerRuntimeTypes(d.at(0, 0, 0));
  EXPECT_EQ(GCRoots::runtimeTypeCount(), 0);
  GCRoots::registerRuntimeTypes(d.at(1, 2));
  // A type that has only interface slots still counts as having static references and is kept.
  GCRoots::registerRuntimeTypes(d.at(2, 0, 1));
  ASSERT_EQ(GCRoots::runtimeTypeCount(), 2);
  EXPECT_EQ(GCRoots::runtimeTypes()[0], d.at(1, 2));
  EXPECT_EQ(GCRoots::runtimeTypes()[1], d.at(2, 0, 1));
}

TEST_F(GCRootsTest, The4097thRegistrationDoublesTheTableAndKeepsTheOrder) {
  for (bool gcAware : {false, true}) {
    SCOPED_TRACE(gcAware ? "gc-aware" : "plain");
    // SetUp runs once for the whole test, so the second pass has to empty the table itself to
    // start from the initial capacity again.
    GCRoots::releaseForTests();
    ASSERT_TRUE(GCRoots::init());
    // One more than twice the initial 4096, enough to force two doublings: the 4097th entry gives
    // 8192 and the 8193rd gives 16384.
    Descriptors d(8193);
    GCSafeCounter counter;
    auto add = [&](std::size_t i) {
      if (gcAware) {
        GCRoots::registerRuntimeTypes_gc_aware(d.at(i, 1));
      } else {
        GCRoots::registerRuntimeTypes(d.at(i, 1));
      }
    };
    for (std::size_t i = 0; i < 4096; ++i) add(i);
    EXPECT_EQ(GCRoots::runtimeTypeCapacity(), 4096);
    EXPECT_EQ(counter.enters(), 0);
    add(4096);
    EXPECT_EQ(GCRoots::runtimeTypeCapacity(), 8192);
    // The allocation and the release of the old table, each in a region.
    EXPECT_EQ(counter.enters(), gcAware ? 2 : 0);
    EXPECT_TRUE(counter.balanced());
    for (std::size_t i = 4097; i < 8193; ++i) add(i);
    EXPECT_EQ(GCRoots::runtimeTypeCapacity(), 16384);
    ASSERT_EQ(GCRoots::runtimeTypeCount(), 8193);
    std::size_t i = 0;
    // Walks the table after both moves. Comparing by position proves the order, and the final
    // index proves that the iterator stops at the count.
    for (GCRoots::RuntimeTypeIterator it; it.hasNext(); ++i) {
      ASSERT_EQ(it.next(), d.at(i, 1)) << i;
    }
    EXPECT_EQ(i, 8193u);
  }
}

// At namespace scope because the root hook is a lambda without captures and can reach only static
// data.
std::vector<std::uint64_t> marked;

TEST_F(GCRootsTest, MarkingDecodesPlainAndInterfaceValuesAndSkipsNulls) {
  Descriptors d(2);
  // The third slot is an interface value: the reference 0x9003 shifted left by 16 with 0x28 in the
  // low bits gives 0x90030028, and marking has to report 0x9003. None of these are real objects,
  // so marking must hand them on without reading them.
  std::uint64_t first[3] = {0x7001, 0, (std::uint64_t{0x9003} << 16) | 0x28};
  std::uint64_t second[1] = {0xa5a1};
  d.at(0, 3)->sfBundle = reinterpret_cast<std::uint64_t>(first);
  d.at(1, 1)->sfBundle = reinterpret_cast<std::uint64_t>(second);
  GCRoots::registerRuntimeTypes(d.at(0, 3));
  GCRoots::registerRuntimeTypes(d.at(1, 1));
  marked.clear();
  GCMarker::setRootHook([](std::uint64_t ref) noexcept { marked.push_back(ref); });
  GCRoots::markRuntimeTypes();
  EXPECT_EQ(marked, (std::vector<std::uint64_t>{0x7001, 0x9003, 0xa5a1}));
}

TEST_F(GCRootsTest, InterfaceStaticSlotsAreFatalWhenMarked) {
  auto result = qvm::testing::runInChild([] {
    Descriptors d(1);
    // Both words are zero, so it is the interface slot count in the descriptor that makes marking
    // fatal, not a value found in the slot.
    std::uint64_t slots[2] = {};
    d.at(0, 0, 1)->sfBundle = reinterpret_cast<std::uint64_t>(slots);
    GCRoots::registerRuntimeTypes(d.at(0, 0, 1));
    GCRoots::markRuntimeTypes();
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("LongInterface should not be used on amd64"), std::string::npos)
      << result.err;
}

// A recording collection learns, for every root of the static slots, the
// group, the type and the slot it came from; nulls give no record.
TEST_F(GCRootsTest, RecordingMarkingDescribesEveryRootByGroupTypeAndSlot) {
  Descriptors d(3);
  std::uint64_t first[3] = {0x7001, 0, (std::uint64_t{0x9003} << 16) | 0x28};
  std::uint64_t second[1] = {0xa5a1};
  d.at(0, 3)->sfBundle = reinterpret_cast<std::uint64_t>(first);
  d.at(1, 1)->sfBundle = reinterpret_cast<std::uint64_t>(second);
  GCRoots::registerRuntimeTypes(d.at(0, 3));
  GCRoots::registerRuntimeTypes(d.at(1, 1));
  struct Log final : GCRoots::Recorder {
    std::vector<std::string> events;
    const void* firstType = nullptr;
    // Serves formats with one value or two: printf evaluates a surplus argument and ignores it, so
    // the root format simply leaves b unused. The longest text, two 16-digit numbers after the
    // word slot, fits easily in 96 bytes.
    void add(const char* format, std::uint64_t a, std::uint64_t b = 0) {
      char text[96];
      std::snprintf(text, sizeof text, format, a, b);
      events.emplace_back(text);
    }
    void pushGroup(const char* name) noexcept override {
      events.push_back(std::string("group ") + name);
    }
    void pushType(const ClassOrInterfTypeDesc* td) noexcept override {
      // Only the first descriptor is known by address; any other type is logged as type 1, which
      // is enough for the two registered here.
      events.push_back(td == firstType ? "type 0" : "type 1");
    }
    void pushSlot(const std::uint64_t* slot, std::uint64_t object) noexcept override {
      add("slot %zx %zx", reinterpret_cast<std::uint64_t>(slot), object);
    }
    void pop() noexcept override { events.emplace_back("pop"); }
    void recordRoot(std::uint64_t object) noexcept override { add("root %zx", object); }
  } log;
  log.firstType = d.at(0, 3);
  marked.clear();
  GCMarker::setRootHook([](std::uint64_t ref) noexcept { marked.push_back(ref); });
  GCRoots::markRuntimeTypesRecording(log);
  auto at = [](const std::uint64_t* p) { return reinterpret_cast<std::uint64_t>(p); };
  char a[64], b[64], c[64];
  std::snprintf(a, sizeof a, "slot %zx 7001", at(&first[0]));
  std::snprintf(b, sizeof b, "slot %zx 9003", at(&first[2]));
  std::snprintf(c, sizeof c, "slot %zx a5a1", at(&second[0]));
  // The pops mirror the nesting: one closes each slot, one each type and the last the group. The
  // null second slot of the first type leaves no push and no pop.
  EXPECT_EQ(log.events, (std::vector<std::string>{"group g-roots", "type 0", a, "root 7001", "pop",
                                                  b, "root 9003", "pop", "pop", "type 1", c,
                                                  "root a5a1", "pop", "pop", "pop"}));
  // Recorded roots do not also go through the plain marker.
  EXPECT_TRUE(marked.empty());
}

// After defragmentation only the slots whose object moved out of an
// evacuated block change, by the distance stored in the object's type word
// (shifted for an interface value); a page outside the table counts as no
// block.
TEST_F(GCRootsTest, AdjustingAddsTheForwardingDistanceOfMovedObjectsInEvacuatedPages) {
  using qkrn::memory::rtalloc::PageTable;
  constexpr std::uint64_t kPage = PageTable::PAGE_SIZE;
  // Aligned to its page size so that page numbers counted from its start are exact. Page 0 holds
  // the entry array itself, and pages 1 and 2 hold the objects.
  struct alignas(16384) Region {
    unsigned char bytes[4 * 16384];
  };
  static Region region;
  static unsigned char outside[256] alignas(16);
  std::memset(&region, 0, sizeof region);
  // The real table is swapped for one over the static region and put back before the expectations
  // and the child run, so nothing else works with the small table.
  const std::uint64_t savedBase = PageTable::base, savedCount = PageTable::entryCount;
  PageTable::base = reinterpret_cast<std::uint64_t>(&region);
  PageTable::entryCount = 4;
  auto* entries = reinterpret_cast<std::uint32_t*>(&region);
  // Of the four entries, only page 1 is tagged as evacuated; page 2 is markable but not evacuated.
  entries[1] = PageTable::TAG_EVACUATED | PageTable::TAG_MARKABLE | (12u << 5);
  entries[2] = PageTable::TAG_MARKABLE;
  // An object header at `at`: its TSWord and its type word; answers the
  // reference.
  auto object = [](unsigned char* at, std::uint32_t tsWord, std::int64_t typeWord) {
    // The two header words sit at offsets 0 and 8, and the reference is the header address plus
    // 0x11. Adjusting has to take that offset off again to find them.
    std::memcpy(at, &tsWord, 4);
    std::memcpy(at + 8, &typeWord, 8);
    return reinterpret_cast<std::uint64_t>(at) + 0x11;
  };
  const std::uint32_t moved = qkrn::jobject::tags::MOVED | 32;
  unsigned char* page1 = region.bytes + kPage;
  unsigned char* page2 = region.bytes + 2 * kPage;
  // The distance in the type word is signed, so this object moves up by 0x3000 and the next one
  // down by 0x1800.
  const std::uint64_t movedUp = object(page1 + 64, moved, 0x3000);
  const std::uint64_t movedDown = object(page1 + 128, moved, -0x1800);
  // Lies in the evacuated page without the MOVED flag, so its type word 0x7777 is not a distance
  // and must not be added.
  const std::uint64_t stayed = object(page1 + 192, 32, 0x7777);
  // This object and the next carry the MOVED flag but lie outside evacuated pages, so the flag
  // alone must not lead to an adjustment.
  const std::uint64_t plainPage = object(page2 + 64, moved, 0x5000);
  const std::uint64_t elsewhere = object(outside + 16, moved, 0x6000);
  // The reference sits above the low 16 bits, so the distance 0x3000 has to be added as
  // 0x30000000, which leaves the low 0x28 unchanged.
  const std::uint64_t iface = (movedUp << 16) | 0x28;
  std::uint64_t slots[7] = {movedUp, 0, movedDown, stayed, plainPage, elsewhere, iface};
  const std::uint64_t expected[7] = {movedUp + 0x3000,
                                     0,
                                     movedDown - 0x1800,
                                     stayed,
                                     plainPage,
                                     elsewhere,
                                     iface + (std::uint64_t{0x3000} << 16)};
  Descriptors d(1);
  d.at(0, 7)->sfBundle = reinterpret_cast<std::uint64_t>(slots);
  GCRoots::registerRuntimeTypes(d.at(0, 7));
  GCRoots::adjustRuntimeTypes();
  PageTable::base = savedBase;
  PageTable::entryCount = savedCount;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(slots[i], expected[i]) << "slot " << i;

  auto result = qvm::testing::runInChild([] {
    Descriptors one(1);
    std::uint64_t none[2] = {};
    one.at(0, 0, 1)->sfBundle = reinterpret_cast<std::uint64_t>(none);
    GCRoots::registerRuntimeTypes(one.at(0, 0, 1));
    GCRoots::adjustRuntimeTypes();
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("LongInterface should not be used on amd64"), std::string::npos)
      << result.err;
}

}  // namespace roots

namespace pool {

using qkrn::memory::gc::AuxiliaryGCThread;
using qkrn::memory::gc::GCParallel;
using qkrn::memory::gc::GCThreadRecord;

struct Run {
  GCThreadRecord* runner;
  std::uint32_t tid;
};
std::atomic<int> runCount{0};
// Room for the largest pool plus the calling thread, which runs the task too.
Run runs[GCParallel::MAX_TEST_CAPACITY + 1];

TEST(GCParallelPool, CapacitiesThreeAndZeroRunEachTaskOncePerThread) {
  ASSERT_TRUE(qkrn::os::OSThread::initThreading());
  // With capacity 0 there are no workers, and the calling thread has to run the task alone.
  for (int capacity : {3, 0}) {
    SCOPED_TRACE(capacity);
    GCParallel::resetForTests();
    EXPECT_EQ(GCParallel::findAuxiliaryThread(qkrn::os::OSThread::currentTid()), nullptr);
    GCParallel::setCapacityForTests(capacity);
    ASSERT_TRUE(GCParallel::initParallel());
    EXPECT_EQ(GCParallel::auxiliaryThreadCount(), capacity);
    EXPECT_EQ(GCParallel::poolState(), GCParallel::READY);
    // Only its address matters: it marks the run made by the calling thread.
    GCThreadRecord mainRecord{};
    for (int round = 0; round < 5; ++round) {
      runCount = 0;
      GCParallel::runParallel(
          [](GCThreadRecord* runner) noexcept {
            // fetch_add hands each thread its own index, so concurrent writes never share an
            // entry.
            runs[runCount.fetch_add(1)] = {runner, qkrn::os::OSThread::currentTid()};
          },
          &mainRecord);
      // Read as soon as runParallel returns, so that call has to wait until the workers have
      // finished the task.
      ASSERT_EQ(runCount.load(), capacity + 1);
      EXPECT_EQ(GCParallel::poolState(), GCParallel::READY);
      int onMain = 0;
      std::vector<bool> seen(static_cast<std::size_t>(capacity), false);
      for (int i = 0; i <= capacity; ++i) {
        if (runs[i].runner == &mainRecord) {
          ++onMain;
          EXPECT_EQ(runs[i].tid, qkrn::os::OSThread::currentTid());
          continue;
        }
        // The cast relies on the task receiving either the record passed in or a worker of the
        // pool. The assertion that follows keeps the index within the seen vector.
        auto* worker = static_cast<AuxiliaryGCThread*>(runs[i].runner);
        ASSERT_LT(worker->index, static_cast<std::uint32_t>(capacity));
        EXPECT_FALSE(seen[worker->index]) << "worker " << worker->index << " ran twice";
        seen[worker->index] = true;
        EXPECT_EQ(GCParallel::findAuxiliaryThread(runs[i].tid), worker);
        EXPECT_EQ(worker, GCParallel::auxiliaryThread(static_cast<int32_t>(worker->index)));
        EXPECT_NE(runs[i].tid, qkrn::os::OSThread::currentTid());
      }
      EXPECT_EQ(onMain, 1);
      for (int i = 0; i < capacity; ++i) {
        // The state is shared with the worker threads, which are still alive between rounds, hence
        // the atomic load.
        EXPECT_EQ(__atomic_load_n(&GCParallel::auxiliaryThread(i)->state, __ATOMIC_ACQUIRE),
                  AuxiliaryGCThread::IDLE);
      }
    }
    EXPECT_EQ(GCParallel::findAuxiliaryThread(qkrn::os::OSThread::currentTid()), nullptr);
    EXPECT_EQ(GCParallel::findAuxiliaryThread(0), nullptr);
    // Collected before termination and read after it, so the worker records must stay readable
    // until the pool is reset.
    std::vector<AuxiliaryGCThread*> workers;
    for (int i = 0; i < capacity; ++i) workers.push_back(GCParallel::auxiliaryThread(i));
    GCParallel::terminateAuxiliaryThreads();
    EXPECT_EQ(GCParallel::poolState(), GCParallel::POOL_TERMINATED);
    // A plain read without waiting, which requires terminateAuxiliaryThreads to return only once
    // the workers have reached their final state.
    for (AuxiliaryGCThread* w : workers) EXPECT_EQ(w->state, AuxiliaryGCThread::TERMINATED);
  }
  GCParallel::resetForTests();
}

}  // namespace pool

}  // namespace
