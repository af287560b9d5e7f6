/*
 * Walks the heap and stops the process at the first broken invariant. Before marking,
 * checkBeforeMarking sends each active block to the NORMAL or the cell walk and then goes through
 * the LARGE entries of the heap-range table; after the sweep just the LARGE objects are looked at
 * again. Every failed check ends in fail, which does not return, so the code after a check may
 * rely on it having held.
 */
#include "runtime/memory/gc/HeapChecker.h"

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCLog.h"
#include "runtime/memory/gc/HeapTracer.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSConsole.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gc {

namespace {

using jalloc::HeapBlock;
using jalloc::LargeChunk;
using rtalloc::PageTable;
namespace tags = jobject::tags;

// Entered in fail and not left again, because the process ends there. A second thread that fails
// waits here, so the two reports cannot mix.
constinit os::CriticalSection failLock{};

// A macro, so that __LINE__ is the line of the failed check and not one inside a shared helper.
#define CHECK_FAIL(message, header) HeapChecker::fail(QKRN_MODULE_PATH, __LINE__, message, header)

uint32_t tsWord(uint64_t header) noexcept {
  return *reinterpret_cast<const uint32_t*>(header);
}

// GRAPHVIS is the bit HeapProfiler::writeGraph sets while it prints a graph and clears in its
// second pass, so finding it here means that a clearing pass missed the object.
void checkFlags(uint64_t header) noexcept {
  const uint32_t t = tsWord(header);
  if ((t & tags::MARKED) != 0) CHECK_FAIL("unswept block", header);
  if ((t & tags::GRAPHVIS) != 0) CHECK_FAIL("obj with GRAPHVIS_BIT", header);
}

void checkNormal(const HeapBlock* b) noexcept {
  const uint64_t end = b->cellAreaEnd();
  for (uint64_t at = b->cellArea(); at < end;) {
    const uint64_t size = tsWord(at) & tags::SIZE_MASK;
    // Must come before the step at the end of the loop: a size of 0 would leave the walk at the
    // same object forever.
    if (size == 0) CHECK_FAIL("zero-size object", at);
    checkFlags(at);
    at += size;
  }
}

void checkCells(const HeapBlock* b) noexcept {
  const uint32_t cell = b->sizeClass * 8;
  const bool key = b->kind == HeapBlock::KEY;
  // Cells from freshStart on are not examined; the walk ends there or at the end of the cell area,
  // whichever comes first.
  const uint64_t end = b->freshStart < b->cellAreaEnd() ? b->freshStart : b->cellAreaEnd();
  // The cell size is sizeClass times 8, so class 3 gives 24 bytes. A size of 0 skips the loop,
  // which could not advance, and a remainder shorter than a cell is left out.
  for (uint64_t at = b->cellArea(); cell != 0 && at + cell <= end; at += cell) {
    if (key) {
      // A string and its character array share the cell.
      checkFlags(at);
      // The second object of a key cell has its header 40 bytes after the first one's.
      checkFlags(at + 40);
      continue;
    }
    // A dead or free cell holds no object (the wash of the listed blocks
    // has just dead-marked the unswept cells).
    if ((tsWord(at) & (tags::DEAD | tags::FREE)) != 0) continue;
    const uint32_t size = tsWord(at) & tags::SIZE_MASK;
    if (size != cell && !(size == 16 && cell == 24)) CHECK_FAIL("wrong-sized small object", at);
    checkFlags(at);
  }
}

void checkBlock(uint64_t page, void*) noexcept {
  const auto* b = reinterpret_cast<const HeapBlock*>(page);
  const uint16_t low = PageTable::low(page);
  // The low five bits are masked off, so 0x93 passes as 0x80 while 0x180 fails. The block has no
  // single object at fault, so its first cell is reported.
  if ((low & 0xffe0u) != 0x80u) CHECK_FAIL("bsum not reset", b->cellArea());
  if (b->kind == HeapBlock::NORMAL) {
    checkNormal(b);
  } else {
    checkCells(b);
  }
}

// The allocated LARGE chunk of a heap-range entry, or null.
const LargeChunk* largeChunkOf(const HeapRange& r) noexcept {
  if (!r.isLarge()) return nullptr;
  const auto* c = reinterpret_cast<const LargeChunk*>(r.start());
  // Tested before the state is read: an entry without the magic number is skipped, not reported.
  if (c->magic != LargeChunk::MAGIC) return nullptr;
  return c->state == LargeChunk::YOUNG || c->state == LargeChunk::SURVIVOR ? c : nullptr;
}

}  // namespace

void HeapChecker::init() noexcept {
  // The failure lock is a constant-initialised critical section: nothing to
  // make at start-up.
}

void HeapChecker::checkBeforeMarking() noexcept {
  GC::forEachActiveBlock(&checkBlock, nullptr);
  for (size_t i = 0; i < GC::heapRangeCount(); ++i) {
    const LargeChunk* c = largeChunkOf(GC::heapRanges()[i]);
    if (c == nullptr) continue;
    const uint64_t header = c->objectHeader();
    const uint32_t t = tsWord(header);
    if ((t & tags::MARKED) != 0) CHECK_FAIL("unswept LARGE", header);
    if ((t & tags::GRAPHVIS) != 0) CHECK_FAIL("LARGE obj with GRAPHVIS_BIT", header);
  }
}

void HeapChecker::checkAfterSweep() noexcept {
  for (size_t i = 0; i < GC::heapRangeCount(); ++i) {
    const LargeChunk* c = largeChunkOf(GC::heapRanges()[i]);
    if (c == nullptr) continue;
    const uint64_t header = c->objectHeader();
    if (!jobject::HeapObj::checkTypeDesc(reinterpret_cast<jobject::HeapObj*>(header))) {
      CHECK_FAIL("corrupted LARGE", header);
    }
  }
}

void HeapChecker::fail(const char* file, int line, const char* message, uint64_t header) noexcept {
  failLock.enter();
  GCLog* log = BlockDumpLog::log();
  int32_t fd = log == nullptr ? -1 : GCLog::fileDescriptor(log);
  // Falls back to standard error when the dump log is absent or cannot give a descriptor.
  if (fd < 0) fd = 2;
  // Written before the object dump, so the message is already out if reading a damaged object
  // fails.
  os::OSConsole::fprintf(fd, "%s\n", message);
  HeapTracer::writeObjectDump(fd, header);
  errorhandling::report::FatalErrors::runtimeError(file, line, "%s", message);
}

}  // namespace qkrn::memory::gc
