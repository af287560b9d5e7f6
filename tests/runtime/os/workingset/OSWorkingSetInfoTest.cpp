/*
 * Collects the resident pages of a module into a WorkingSetMap and compares the bits with the
 * residency the system reports. The module is either a temporary file mapped by the test or the
 * running program, whose mappings are read from /proc/self/maps. Residency can change while a
 * collection runs, so two tests sample it before and after and compare just the pages where both
 * samples agree. The others cover a null handle and a module larger than the map.
 */
#include "runtime/os/OSWorkingSetInfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/os/DynamicLibs.h"
#include "runtime/os/ModuleMappings.h"
#include "runtime/os/WorkingSetMap.h"
#include "tests/testing/AddressSpace.h"

namespace {

using qkrn::features::startup::accelerator::WorkingSetMap;
using qkrn::os::ModuleMappings;
using qkrn::os::OSWorkingSetInfo;

uint64_t page() {
  return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::vector<bool> resident(const void* address, uint64_t size) {
  return qvm::testing::residentPages(address, size);
}

// A temporary file of the given size that is removed at the end.
class TempFile {
 public:
  // Extending the file with ftruncate writes no data, so even a file of gigabytes takes up hardly
  // any disk space.
  explicit TempFile(uint64_t size) {
    char name[] = "/tmp/workingset-XXXXXX";
    fd_ = mkstemp(name);
    // Copied after mkstemp, which replaces the X characters in the array with the name it chose.
    path_ = name;
    EXPECT_EQ(ftruncate(fd_, static_cast<off_t>(size)), 0);
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Clearing also writes the magic words, without which isValid would reject the map.
std::unique_ptr<WorkingSetMap> newMap() {
  auto map = std::make_unique<WorkingSetMap>();
  WorkingSetMap::clear(map.get());
  return map;
}

TEST(OSWorkingSetInfo, NullHandleClearsTheMap) {
  auto map = std::make_unique<WorkingSetMap>();
  // Starts from all ones, so any byte the collection fails to clear shows up below.
  std::memset(map.get(), 0xFF, sizeof *map);
  OSWorkingSetInfo::collect(map.get(), nullptr);
  EXPECT_TRUE(WorkingSetMap::isValid(map.get()));
  EXPECT_EQ(map->pageCount, 0u);
  for (uint32_t i = 0; i < WorkingSetMap::MAX_MAP_SIZE; ++i) ASSERT_EQ(map->bitmap[i], 0);
}

// A module with two mappings separated by a gap: the count covers from the
// first start to the second end, the gap stays clear, and every page that
// mincore reports the same before and after the collection has that bit.
TEST(OSWorkingSetInfo, TwoMappingsWithAGapAgreeWithMincore) {
  const uint64_t p = page();
  TempFile file(8 * p);
  std::vector<char> data(8 * p, 'x');
  ASSERT_EQ(pwrite(file.fd(), data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
  // Reserves all eight pages first, then replaces 0 to 1 and 5 to 7 with file mappings. Pages 2 to
  // 4 stay reserved, so no other mapping can slip into the gap while the test runs.
  auto* range = static_cast<char*>(
      mmap(nullptr, 8 * p, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  ASSERT_NE(range, MAP_FAILED);
  ASSERT_NE(mmap(range, 2 * p, PROT_READ, MAP_PRIVATE | MAP_FIXED, file.fd(), 0), MAP_FAILED);
  // The file offset equals the distance from the start of the range, as with the segments of one
  // loaded module.
  ASSERT_NE(mmap(range + 5 * p, 3 * p, PROT_READ, MAP_PRIVATE | MAP_FIXED, file.fd(), 5 * p),
            MAP_FAILED);
  // Reading a byte faults its page in, so pages 0 and 6 are resident; volatile keeps the compiler
  // from dropping the reads.
  volatile char touch = range[0];
  touch = range[6 * p];
  (void)touch;

  std::vector<bool> before = resident(range, 8 * p);
  auto map = newMap();
  OSWorkingSetInfo::collectFile(map.get(), file.path().c_str());
  std::vector<bool> after = resident(range, 8 * p);

  // The gap counts as well: 2 mapped, 3 unmapped and 3 mapped pages make 8.
  EXPECT_EQ(map->pageCount, 8u);
  EXPECT_TRUE(WorkingSetMap::testPage(map.get(), 0));
  EXPECT_TRUE(WorkingSetMap::testPage(map.get(), 6));
  for (uint64_t i = 2; i < 5; ++i) EXPECT_FALSE(WorkingSetMap::testPage(map.get(), i)) << i;
  for (uint64_t i : {0, 1, 5, 6, 7}) {
    // A page whose residency changed between the samples may have been seen either way by the
    // collection, so it is left out.
    if (before[i] == after[i]) {
      EXPECT_EQ(WorkingSetMap::testPage(map.get(), i), after[i]) << i;
    }
  }
  munmap(range, 8 * p);
}

// A mapping of more pages than the map holds: the count is capped, pages
// inside the map are recorded, and nothing is written past the bitmap.
TEST(OSWorkingSetInfo, PagesBeyondTheMapAreIgnored) {
  const uint64_t p = page();
  const uint64_t pages = WorkingSetMap::MAX_PAGES + 100'000;
  TempFile file(pages * p);  // sparse
  auto* mapping =
      static_cast<char*>(mmap(nullptr, pages * p, PROT_READ, MAP_PRIVATE, file.fd(), 0));
  ASSERT_NE(mapping, MAP_FAILED);
  volatile char touch = mapping[10 * p];
  // Makes a page beyond the capacity resident, so the collection meets a page it has to skip.
  touch = mapping[(WorkingSetMap::MAX_PAGES + 50'000) * p];
  (void)touch;
  // Places known bytes directly behind the map, where a write past the end of the bitmap would
  // change them.
  struct Guarded {
    WorkingSetMap map;
    unsigned char after[256];
  };
  auto guarded = std::make_unique<Guarded>();
  WorkingSetMap::clear(&guarded->map);
  std::memset(guarded->after, 0x3C, sizeof guarded->after);
  OSWorkingSetInfo::collectFile(&guarded->map, file.path().c_str());
  EXPECT_EQ(guarded->map.pageCount, WorkingSetMap::MAX_PAGES);
  // Compared with the current residency and not with true, because the system may have dropped the
  // page since it was touched.
  EXPECT_EQ(WorkingSetMap::testPage(&guarded->map, 10), resident(mapping + 10 * p, p)[0]);
  for (unsigned char byte : guarded->after) ASSERT_EQ(byte, 0x3C);
  munmap(mapping, pages * p);
}

struct MapsLine {
  uint64_t start, end;
  std::string path;
};

// Compares the text from the first slash to the end of the line with the whole path. The system
// lists mappings by ascending address, so the first result is the lowest and the last one the
// highest.
std::vector<MapsLine> mappingsOf(const std::string& path) {
  std::ifstream file("/proc/self/maps");
  std::vector<MapsLine> result;
  std::string line;
  while (std::getline(file, line)) {
    size_t slash = line.find('/');
    if (slash == std::string::npos || line.substr(slash) != path) continue;
    size_t dash = line.find('-');
    // The second conversion stops at the space after the end address: "00400000-00452000 r-xp"
    // gives 0x400000 and 0x452000.
    result.push_back({std::stoull(line.substr(0, dash), nullptr, 16),
                      std::stoull(line.substr(dash + 1), nullptr, 16), path});
  }
  return result;
}

std::string executablePath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminator, so one byte was kept free for it. A failed call returns -1 and
  // yields an empty path.
  path[n > 0 ? n : 0] = '\0';
  return path;
}

TEST(OSWorkingSetInfo, MainProgramBaseIsItsFirstMapping) {
  std::vector<MapsLine> lines = mappingsOf(executablePath());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(ModuleMappings::mainProgramBase(), lines.front().start);
}

TEST(OSWorkingSetInfo, MainProgramWorkingSetAgreesWithMincore) {
  std::vector<MapsLine> lines = mappingsOf(executablePath());
  ASSERT_FALSE(lines.empty());
  uint64_t base = lines.front().start;
  std::vector<std::vector<bool>> before;
  for (const MapsLine& l : lines)
    before.push_back(resident(reinterpret_cast<void*>(l.start), l.end - l.start));
  auto map = newMap();
  OSWorkingSetInfo::collect(map.get(), qkrn::os::DynamicLibs::mainHandle());
  // Spans from the first mapping to the end of the last, gaps included, rounded up to whole pages.
  EXPECT_EQ(map->pageCount, (lines.back().end - base + page() - 1) / page());
  int compared = 0;
  for (size_t m = 0; m < lines.size(); ++m) {
    std::vector<bool> after =
        resident(reinterpret_cast<void*>(lines[m].start), lines[m].end - lines[m].start);
    for (size_t i = 0; i < after.size(); ++i) {
      if (before[m][i] != after[i]) continue;
      // Turns a page of one mapping into its number within the module: with 4096-byte pages, page
      // 2 of a mapping that starts at base + 0x3000 has index 3 + 2 = 5.
      uint64_t index = (lines[m].start - base) / page() + i;
      EXPECT_EQ(WorkingSetMap::testPage(map.get(), index), after[i]) << index;
      ++compared;
    }
  }
  // Guards against passing without a single comparison, should every page have changed between the
  // samples.
  EXPECT_GT(compared, 0);
}

}  // namespace
