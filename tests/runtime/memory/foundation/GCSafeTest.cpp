// The GC-safe wrapper that every _gc_aware twin is written with: one region
// around the plain operation, the plain result unchanged, errno as the plain
// operation left it.
#include "runtime/memory/gc/sections/GCSafe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>

#include "runtime/memory/gc/sections/GCSafetyValidator.h"
#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSThread.h"
#include "tests/testing/ChildProcess.h"

extern "C" void VR_EnterGCSafetyChecksFreeSection() noexcept;
extern "C" void VR_LeaveGCSafetyChecksFreeSection() noexcept;

namespace {

using qkrn::memory::gc::sections::GCSafe;
using qkrn::memory::gc::sections::GCSafetyValidator;
using qkrn::memory::gc::sections::runGCSafe;
using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::OSConsole;
using qkrn::os::OSThread;

TEST(GCSafe, WrapperRunsTheBodyInsideOneBalancedRegion) {
  GCSafeCounter counter;
  int depthInside = -1;
  int value = runGCSafe([&] {
    depthInside = GCSafeCounter::depth();
    errno = ENOSPC;
    return 41 + 1;
  });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(counter.enters(), 1);
  EXPECT_EQ(counter.leaves(), 1);
  EXPECT_TRUE(counter.balanced());

  // Nested twins nest their regions.
  runGCSafe([&] { runGCSafe([&] { depthInside = GCSafeCounter::depth(); }); });
  EXPECT_EQ(depthInside, 2);
  EXPECT_EQ(counter.enters(), 3);
  EXPECT_TRUE(counter.balanced());
}

TEST(GCSafe, TwinsEqualThePlainOperation) {
  GCSafeCounter counter;
  EXPECT_EQ(OSThread::currentTid_gc_aware(), OSThread::currentTid());
  EXPECT_EQ(counter.enters(), 1);
  auto result = qvm::testing::runInChild([] {
    GCSafeCounter inChild;
    OSConsole::errorLine_gc_aware("twin line", 1);
    OSConsole::errorLine("plain line", 2);
    if (inChild.enters() != 1 || !inChild.balanced()) _exit(3);
  });
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.err, "twin line\nplain line\n");
  EXPECT_TRUE(counter.balanced());
}

TEST(GCSafe, ThreadsWithoutARecordAreNeverInAChecksFreeSection) {
  EXPECT_EQ(GCSafe::currentExecEnv(), nullptr);
  VR_EnterGCSafetyChecksFreeSection();
  errno = EXDEV;
  EXPECT_FALSE(GCSafetyValidator::isInChecksFreeSection());
  EXPECT_EQ(errno, EXDEV);
  VR_LeaveGCSafetyChecksFreeSection();
}

}  // namespace

// The OS layer and the ground floor reach the regions through the hooks that
// the thread layer's start-up step installs: without them a twin runs its
// plain operation and enters nothing, with them it enters one region.
TEST(GCSafeHooks, TheLayersBelowEnterRegionsOnlyOnceTheMemoryManagerInstalledThem) {
  GCSafeCounter counter;
  qkrn::util::GCSafeHooks::install(nullptr);
  EXPECT_EQ(OSThread::currentTid_gc_aware(), OSThread::currentTid());
  EXPECT_EQ(qkrn::util::runGCSafe([] { return 7; }), 7);
  EXPECT_FALSE(qkrn::util::GCSafeHooks::current().inChecksFreeSection());
  EXPECT_EQ(counter.enters(), 0);

  GCSafe::installHooks();
  EXPECT_EQ(OSThread::currentTid_gc_aware(), OSThread::currentTid());
  EXPECT_EQ(counter.enters(), 1);
  EXPECT_TRUE(counter.balanced());
}
