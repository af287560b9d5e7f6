/*
 * Runs VirtualMemory against the live system and judges it from outside, by page residency and by
 * whether a byte can be read, as well as by return values. Ranges go from reserve through commit
 * and use to decommit or protect and then release; the free-standing forwarders and the GC-aware
 * twins are checked the same way. Residency is looked at before committed pages are read, since an
 * access can bring a page in. The first test needs a process where VirtualMemory is not yet
 * initialized, and failures that end the process run in child processes.
 */
#include "runtime/os/VirtualMemory.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "tests/testing/AddressSpace.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::VirtualMemory;

uint64_t page() {
  return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Residency of each page of a range, as the system reports it.
std::vector<bool> resident(const void* address, uint64_t size) {
  return qvm::testing::residentPages(address, size);
}

// Not the negation of noneResident: a range with some pages resident and some not fails both, and
// the tests rely on that to judge whole ranges.
bool allResident(void* address, uint64_t size) {
  for (bool r : resident(address, size)) {
    if (!r) return false;
  }
  return true;
}

bool noneResident(void* address, uint64_t size) {
  for (bool r : resident(address, size)) {
    if (r) return false;
  }
  return true;
}

// Whether the process may read the byte: write() from an inaccessible
// address fails with EFAULT instead of faulting.
bool readable(const void* address) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // A single byte fits into the empty pipe, so the write cannot block. The kernel reads the byte
  // on behalf of the process and reports a bad address as an error, with no signal.
  ssize_t n = write(fds[1], address, 1);
  // Saved at once, because the close calls below may overwrite errno.
  int error = errno;
  close(fds[0]);
  close(fds[1]);
  if (n < 0) {
    // Any other error would mean that the probe itself failed, so it is reported and not silently
    // taken for an unreadable page.
    EXPECT_EQ(error, EFAULT);
  }
  return n == 1;
}

bool executeOnlyIsReadable() {
  // Mapped with mmap directly, so the expected value does not come from the code under test.
  void* probe = mmap(nullptr, page(), PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(probe, MAP_FAILED);
  if (probe == MAP_FAILED) return false;
  bool result = readable(probe);
  munmap(probe, page());
  return result;
}

// Reads every byte, so the whole range must be readable, and the reading itself may make untouched
// pages resident.
bool allZero(const void* address, uint64_t size) {
  auto* bytes = static_cast<const unsigned char*>(address);
  for (uint64_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Holds as long as nothing in this process has called init, which is why it stands first. gtest
// runs suites named DeathTest earlier still, but their statements execute in child processes and
// leave the state here alone.
TEST(VirtualMemory, PageSizeIsZeroUntilInitThenTheSystemPageSize) {
  EXPECT_EQ(VirtualMemory::pageSize(), 0u);
  VirtualMemory::init();
  EXPECT_EQ(VirtualMemory::pageSize(), page());
  EXPECT_GE(VirtualMemory::pageSize(), VirtualMemory::MIN_PAGE_SIZE);
  VirtualMemory::init();  // idempotent
  EXPECT_EQ(VirtualMemory::pageSize(), page());
  EXPECT_EQ(VirtualMemory_getPageSize(), page());
}

TEST(VirtualMemory, ImpossibleReservationAnswersNull) {
  EXPECT_EQ(VirtualMemory::reserve(1ull << 62), nullptr);
  // With 4096-byte pages this is the last page multiple below 2^64; adding one more page would
  // wrap to 0.
  EXPECT_EQ(VirtualMemory::reserve(~0ull - 4095), nullptr);
  EXPECT_EQ(VirtualMemory::allocate(1ull << 62, PROT_READ | PROT_WRITE), nullptr);
}

// Follows eight pages: 2 to 5 are committed and filled, then 3 and 4 are decommitted and committed
// again. Pages 2 and 5 stay committed throughout, and 0, 1, 6 and 7 are never opened.
TEST(VirtualMemory, ReservedRangeIsInaccessibleUntilCommitted) {
  const uint64_t size = 8 * page();
  auto* range = static_cast<char*>(VirtualMemory::reserve(size));
  ASSERT_NE(range, nullptr);
  EXPECT_FALSE(readable(range));
  EXPECT_TRUE(noneResident(range, size));

  // Commit the middle: readable zero pages, not yet resident.
  ASSERT_TRUE(VirtualMemory::commit(range + 2 * page(), 4 * page()));
  // Has to precede the readable check on the same pages, which may fault one of them in.
  EXPECT_TRUE(noneResident(range + 2 * page(), 4 * page()));
  // Page 1 borders on the committed part, so this shows that the commit did not spread downwards.
  EXPECT_FALSE(readable(range + page()));
  EXPECT_TRUE(readable(range + 2 * page()));
  std::memset(range + 2 * page(), 0x5A, 4 * page());
  EXPECT_TRUE(allResident(range + 2 * page(), 4 * page()));

  // Decommit two of them: contents dropped, pages returned, range inaccessible.
  EXPECT_TRUE(VirtualMemory::decommit(range + 3 * page(), 2 * page()));
  EXPECT_TRUE(noneResident(range + 3 * page(), 2 * page()));
  EXPECT_FALSE(readable(range + 3 * page()));
  EXPECT_TRUE(readable(range + 2 * page()));
  // The neighbour below the decommitted pages keeps its contents as well as its access.
  EXPECT_EQ(range[2 * page()], 0x5A);

  // Committed again they are zero-filled.
  ASSERT_TRUE(VirtualMemory::commit(range + 3 * page(), 2 * page()));
  // These pages held 0x5A before the decommit, so zeros prove that the old contents were dropped
  // and not merely hidden.
  EXPECT_TRUE(allZero(range + 3 * page(), 2 * page()));
  EXPECT_TRUE(VirtualMemory::release(range, size));
}

// Both kinds of commit yield zeros, so contents cannot tell them apart; residency can. Stores
// bring pages 2 and 3 in, while pages 0 and 1 stay untouched until allZero reads them at the end.
TEST(VirtualMemory, CommitZeroedClearsWithStoresPlainCommitDoesNot) {
  const uint64_t size = 4 * page();
  auto* range = static_cast<char*>(VirtualMemory::reserve(size));
  ASSERT_NE(range, nullptr);
  ASSERT_TRUE(VirtualMemory::commit(range, 2 * page()));
  EXPECT_TRUE(noneResident(range, 2 * page()));
  ASSERT_TRUE(VirtualMemory::commitZeroed(range + 2 * page(), 2 * page()));
  EXPECT_TRUE(allResident(range + 2 * page(), 2 * page()));
  EXPECT_TRUE(allZero(range, size));
  VirtualMemory::release(range, size);
}

TEST(VirtualMemory, CommitOutsideTheAddressSpaceAnswersFalse) {
  // The address is not a multiple of the page size. Both commits report the failure to their
  // caller, whereas decommit, protect and release end the process on such an address.
  EXPECT_FALSE(VirtualMemory::commit(reinterpret_cast<void*>(0x1001), page()));
  EXPECT_FALSE(VirtualMemory::commitZeroed(reinterpret_cast<void*>(0x1001), page()));
}

// Only writable blocks are cleared by stores; others stay untouched zero
// pages (stores into them would fault).
TEST(VirtualMemory, AllocateClearsOnlyWritableBlocks) {
  // The field cleared also states the expected residency: a block cleared by stores is fully
  // resident, any other has no resident page. PROT_WRITE alone is expected to be readable too,
  // since common processors have no write-only pages.
  struct Case {
    int protection;
    bool cleared;
    bool readable;
  };
  // Execute-only pages are readable or not depending on the processor
  // (protection keys make them unreadable): a plain mapping tells.
  const Case cases[] = {
      {PROT_NONE, false, false},
      {PROT_READ, false, true},
      {PROT_EXEC, false, executeOnlyIsReadable()},
      {PROT_READ | PROT_EXEC, false, true},
      {PROT_WRITE, true, true},
      {PROT_READ | PROT_WRITE, true, true},
      {PROT_READ | PROT_WRITE | PROT_EXEC, true, true},
  };
  const uint64_t size = 3 * page();
  for (const Case& c : cases) {
    void* block = VirtualMemory::allocate(size, c.protection);
    ASSERT_NE(block, nullptr) << c.protection;
    // Comes first among the checks, because both readable and allZero access the block and could
    // change its residency.
    EXPECT_EQ(c.cleared ? allResident(block, size) : noneResident(block, size), true)
        << c.protection;
    EXPECT_EQ(readable(block), c.readable) << c.protection;
    // Reading the bytes of an unreadable block would crash the test.
    if (c.readable) {
      EXPECT_TRUE(allZero(block, size)) << c.protection;
    }
    VirtualMemory::release(block, size);
  }
}

// Protects the first of two pages and checks the second as a control. The 7 stored beforehand must
// survive the time without access, which separates protect from decommit.
TEST(VirtualMemory, ProtectChangesAccess) {
  const uint64_t size = 2 * page();
  auto* block = static_cast<char*>(VirtualMemory::allocate(size, PROT_READ | PROT_WRITE));
  ASSERT_NE(block, nullptr);
  block[0] = 7;
  VirtualMemory::protect(block, page(), PROT_NONE);
  EXPECT_FALSE(readable(block));
  EXPECT_TRUE(readable(block + page()));
  VirtualMemory::protect(block, page(), PROT_READ);
  EXPECT_TRUE(readable(block));
  EXPECT_EQ(block[0], 7);
  VirtualMemory_release(block, size);
  // After the release nothing is mapped at the address, so the probe gets EFAULT again.
  EXPECT_FALSE(readable(block));
}

TEST(VirtualMemory, ForwardersCallTheirOperations) {
  VirtualMemory_ensureInit();
  EXPECT_EQ(VirtualMemory_getPageSize(), page());
  auto* range = static_cast<char*>(VirtualMemory_reserve(2 * page()));
  ASSERT_NE(range, nullptr);
  EXPECT_FALSE(readable(range));
  ASSERT_TRUE(VirtualMemory::commit(range, 2 * page()));
  std::memset(range, 0xFF, 2 * page());
  // The length ends 8 bytes into the second page, so the clearing must be exact to the byte: the
  // first byte after it still holds 0xFF.
  VirtualMemory_clear(range, page() + 8);
  EXPECT_TRUE(allZero(range, page() + 8));
  // Where char is signed, 0xFF reads as -1 and would not equal 255 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(range[page() + 8]), 0xFF);
  EXPECT_TRUE(VirtualMemory_decommit(range, page()));
  EXPECT_FALSE(readable(range));
  // Frees both pages in one call although the first is decommitted and the second still committed.
  EXPECT_TRUE(VirtualMemory_free(range, 2 * page()));
}

TEST(VirtualMemory, RestoreGuardPageHasNoEffect) {
  auto* block = static_cast<char*>(VirtualMemory::allocate(2 * page(), PROT_READ | PROT_WRITE));
  ASSERT_NE(block, nullptr);
  VirtualMemory::protect(block, page(), PROT_NONE);
  VirtualMemory_restoreGuardPage();
  // The first page stands in for a guard page; if the call restored access or touched protection,
  // it would become readable here.
  EXPECT_FALSE(readable(block));
  EXPECT_TRUE(readable(block + page()));
  VirtualMemory::release(block, 2 * page());
}

// Seven twins are called before the counts are read: init, reserve, commit, commitZeroed, protect,
// the failing commit and allocate. Adding or removing a twin call changes both numbers. The plain
// releases come after the counts.
TEST(VirtualMemory, GCAwareTwinsRunInsideBalancedRegions) {
  GCSafeCounter counter;
  VirtualMemory::init_gc_aware();
  EXPECT_EQ(VirtualMemory::pageSize(), page());
  auto* range = static_cast<char*>(VirtualMemory::reserve_gc_aware(4 * page()));
  ASSERT_NE(range, nullptr);
  EXPECT_TRUE(VirtualMemory::commit_gc_aware(range, page()));
  EXPECT_TRUE(VirtualMemory::commitZeroed_gc_aware(range + page(), page()));
  EXPECT_TRUE(allResident(range + page(), page()));
  VirtualMemory::protect_gc_aware(range, page(), PROT_READ);
  // A failing operation must enter and leave its region like a successful one, and it is one of
  // the seven.
  EXPECT_FALSE(VirtualMemory::commit_gc_aware(reinterpret_cast<void*>(0x1001), page()));
  void* block = VirtualMemory::allocate_gc_aware(page(), PROT_READ);
  EXPECT_TRUE(noneResident(block, page()));
  EXPECT_EQ(counter.enters(), 7);
  EXPECT_EQ(counter.leaves(), 7);
  EXPECT_TRUE(counter.balanced());
  VirtualMemory::release(block, page());
  VirtualMemory::release(range, 4 * page());
}

// Fatal failures, each in a child process.
using VirtualMemoryDeathTest = testing::Test;

// 0x10001 lies one byte past a 64 KB boundary, so it is unaligned for the usual page sizes and the
// kernel refuses it with EINVAL, 22. The messages also show which system call each operation uses:
// mmap for decommit, mprotect for protect and munmap for release.
TEST(VirtualMemoryDeathTest, FailedDecommitProtectAndReleaseAreFatal) {
  void* unaligned = reinterpret_cast<void*>(0x10001);
  EXPECT_EXIT(VirtualMemory::decommit(unaligned, page()), testing::ExitedWithCode(9),
              "runtime error at runtime/os/VirtualMemory0:[0-9]+\n"
              "Unexpected OS failure: mmap\\(\\) failed: Invalid argument \\(errno 22\\)\n");
  EXPECT_EXIT(VirtualMemory::protect(unaligned, page(), PROT_READ), testing::ExitedWithCode(9),
              "runtime error at runtime/os/VirtualMemory:[0-9]+\n"
              "Unexpected OS failure: mprotect\\(\\) failed: Invalid argument \\(errno 22\\)\n");
  EXPECT_EXIT(VirtualMemory::release(unaligned, page()), testing::ExitedWithCode(9),
              "runtime error at runtime/os/VirtualMemory:[0-9]+\n"
              "Unexpected OS failure: munmap\\(\\) failed: Invalid argument \\(errno 22\\)\n");
}

// ENOMEM gets its own message with advice on the mapping limit, unlike the EINVAL cases above. The
// advice follows from the error code alone: here the range is simply too large, and the hint is
// printed all the same. The suggested 131060 is twice the default of 65530.
TEST(VirtualMemoryDeathTest, DecommitOutOfMappingsPrintsTheLimitHint) {
  // A range that reaches past the end of the address space fails with ENOMEM.
  void* top = reinterpret_cast<void*>(0x7fffffff0000ull);
  EXPECT_EXIT(VirtualMemory::decommit(top, 1ull << 47), testing::ExitedWithCode(9),
              "UNRECOVERABLE ERROR: runtime error\n"
              "mmap\\(\\) failed \\(errno=ENOMEM\\)\\.\nIt may be related to exceeding process's "
              "maximum number of memory mappings\nPlease try to increase the limit by running the "
              "following command in terminal as root:\n\n  sysctl -w vm.max_map_count=131060\n\n"
              "\\(default value is most likely around 65530\\)\\.\nPlease note that this setting "
              "is not persistent and will be reseted to default after reboot\nIf it helps, you can "
              "make it persistent by adding 'vm.max_map_count=131060' line to /etc/sysctl.conf\n");
}

}  // namespace
