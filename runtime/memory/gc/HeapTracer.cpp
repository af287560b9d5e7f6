/*
 * Decides whether an address used as a reference denotes a real object, and prints what can be
 * learned about a bad one. validate looks the address up in the page table, then uses cell
 * arithmetic, an object walk, the LARGE layout or kernel probes to find the header, and for heap
 * objects finally tests the header flags. The report methods write to the descriptor from fd() and
 * probe a type descriptor before following it, since the memory they describe may be damaged.
 */
#include "runtime/memory/gc/HeapTracer.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCLog.h"
#include "runtime/memory/gc/RootDescription.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/OSConsole.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gc {

namespace {

using jalloc::HeapBlock;
using jalloc::LargeChunk;
using rtalloc::PageTable;
namespace tags = jobject::tags;

constinit GCLog traceLog{nullptr, -1};

// The header is 16 bytes long: flags and size in the word at 0, the descriptor address at 8.
// References point behind it, so the code below converts with object - 16 and header + 16.
uint32_t tsWord(uint64_t header) noexcept {
  return *reinterpret_cast<const uint32_t*>(header);
}

uint64_t tdWord(uint64_t header) noexcept {
  return *reinterpret_cast<const uint64_t*>(header + 8);
}

// Whether `size` bytes (at most 256) at `address` can be read, asked of the
// kernel so that a wild address never faults; where reading one's own
// memory that way is refused, whether the pages are mapped.
bool isReadable(uint64_t address, size_t size) noexcept {
  if (address == 0) return false;
  char probe[256];
  iovec local{probe, size < sizeof probe ? size : sizeof probe};
  iovec remote{reinterpret_cast<void*>(address), local.iov_len};
  const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (n == static_cast<ssize_t>(local.iov_len)) return true;
  // A short count means that the range runs into unreadable memory, and other errors count as
  // unreadable too; only a refused or unavailable system call goes on to mincore.
  if (n >= 0 || (errno != EPERM && errno != ENOSYS)) return false;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // mincore needs a page-aligned start. With 4096-byte pages, 256 bytes at 0x1FF0 give first
  // 0x1000 and end 0x20F0: two pages, the most such a range can touch, hence the two entries in
  // resident.
  const uint64_t first = address & ~(page - 1);
  const uint64_t end = address + local.iov_len;
  unsigned char resident[2];
  return mincore(reinterpret_cast<void*>(first), end - first, resident) == 0;
}

// An object outside the heap region: a class object, or a permanent object
// whose header and descriptor can be read and look like one.
bool isValidNonHeapObject(uint64_t object, bool insideRegion) noexcept {
  if (typedesc::classobj::ClassObjectRegistry::contains(reinterpret_cast<const void*>(object))) {
    return true;
  }
  // Inside the region only class objects pass. The header bytes are probed before tsWord and
  // tdWord read them, and the descriptor before its magic is read.
  if (insideRegion || !isReadable(object - 16, 16)) return false;
  const uint64_t header = object - 16;
  const uint64_t td = tdWord(header);
  if ((tsWord(header) & tags::SIZE_MASK) == 0 || !isReadable(td, sizeof(typedesc::TypeDesc))) {
    return false;
  }
  // Arrays share one descriptor, so its address is enough to recognize them.
  if ((tsWord(header) & tags::ARRAY) != 0) {
    return td == reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  }
  return reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->magic == typedesc::TD_MAGIC;
}

// The header of the object at `object` in its block, or 0.
uint64_t objectInBlock(uint64_t object) noexcept {
  const auto* b = reinterpret_cast<const HeapBlock*>(object & ~(HeapBlock::PAGE - 1));
  const uint64_t header = object - 16;
  if (header < b->cellArea() || header >= b->cellAreaEnd()) return 0;
  // SMALL cells have equal size, so a header must lie a whole number of cells into the area: with
  // sizeClass 4 a cell is 32 bytes, offset 64 is accepted and offset 72 refused.
  if (b->kind == HeapBlock::SMALL) {
    const uint64_t cell = b->sizeClass * 8;
    if (cell == 0 || header >= b->freshStart) return 0;
    return (header - b->cellArea()) % cell == 0 ? header : 0;
  }
  uint64_t end = 0;
  if (b->kind == HeapBlock::KEY) {
    end = b->freshStart < b->cellAreaEnd() ? b->freshStart : b->cellAreaEnd();
  } else if (b->kind == HeapBlock::NORMAL) {
    end = b->cellAreaEnd();
  } else {
    return 0;
  }
  // Objects lie end to end, each size leading to the next header. With sizes 24 and 40 the headers
  // are at offsets 0, 24 and 64, so a candidate at 40 is refused once the walk stands at 64. A
  // zero size ends the walk, which could not advance otherwise.
  for (uint64_t at = b->cellArea(); at < end;) {
    if (at == header) return header;
    if (at > header) return 0;
    const uint64_t size = tsWord(at) & tags::SIZE_MASK;
    if (size == 0) return 0;
    at += size;
  }
  return 0;
}

}  // namespace

void HeapTracer::init() noexcept {
  if (GCSettings::current.trace && traceLog.file == nullptr) {
    GCLog::create(&traceLog, "vex.gc.trace.log");
  }
}

int HeapTracer::fd() noexcept {
  if (traceLog.file == nullptr) return 2;
  const int32_t f = GCLog::fileDescriptor(&traceLog);
  return f < 0 ? 2 : f;
}

uint64_t HeapTracer::validate(uint64_t object) noexcept {
  uint64_t header = 0;
  if ((object & 7) == 0) {
    const int64_t index = PageTable::pageIndexOf(object);
    const bool inside = index >= 0 && static_cast<uint64_t>(index) < PageTable::entryCount;
    const uint16_t low = PageTable::entryLow(index);
    if (low == 0) {
      // Objects outside the heap are answered here, before the flag test below. Zero is reported
      // like any other bad value.
      if (object != 0 && isValidNonHeapObject(object, inside)) return object;
    } else if (low == 0x41 || low == 0x61) {
      const HeapRange* r = GC::findHeapRange(object);
      // A LARGE range has only one valid address: the body of the object that follows the chunk
      // headers.
      if (r != nullptr && r->isLarge() && r->start() + LargeChunk::HEADERS + 16 == object) {
        header = object - 16;
      }
    } else {
      header = objectInBlock(object);
    }
  }
  if (header != 0) {
    const uint32_t t = tsWord(header);
    // MARKED excuses a missing descriptor; nothing excuses FREE, MOVED or DEAD.
    const bool valid = (t & (tags::FREE | tags::MOVED | tags::DEAD)) == 0 &&
                       ((t & tags::MARKED) != 0 || (t & tags::NO_TYPE_DESC) == 0);
    if (valid) return object;
  }
  reportInvalidPointer(object);
  return 0;
}

void HeapTracer::reportInvalidPointer(uint64_t value) noexcept {
  os::OSConsole::fprintf(fd(), "Invalid pointer found: %zX\n\n", value);
}

void HeapTracer::writeObjectDump(int out, uint64_t header) noexcept {
  const uint64_t td = tdWord(header);
  // A damaged descriptor word could make the full dump fault in the middle of the report, so it is
  // probed first.
  if (isReadable(td, 256)) {
    jobject::HeapObj::dump(reinterpret_cast<jobject::HeapObj*>(header), out);
  } else {
    const uint32_t t = tsWord(header);
    os::OSConsole::fprintf(out, "%zX tsword=%8X [sz=%4d] td=%zX invalid td", header, t,
                           static_cast<int>(t & tags::SIZE_MASK), td);
  }
  os::OSConsole::fprintf(out, "\n");
  if (!BlockDumpLog::isInBlock(header)) return;
  os::OSConsole::fprintf(out, "\n at block\n\n");
  HeapBlock::dump(reinterpret_cast<HeapBlock*>(header & ~(HeapBlock::PAGE - 1)), out);
  os::OSConsole::fprintf(out, "\n\n");
}

void HeapTracer::reportObject(uint64_t header) noexcept {
  const int out = fd();
  os::OSConsole::fprintf(out, "at object\n\n");
  writeObjectDump(out, header);
}

void HeapTracer::reportArrayElement(uint64_t header, uint32_t index) noexcept {
  const auto* array = reinterpret_cast<const jobject::JavaArray*>(header + 16);
  const char* type = "?";
  if (array->elemType != 0 && isReadable(array->elemType, sizeof(typedesc::TypeDesc))) {
    type = reinterpret_cast<const typedesc::ElemTypeDesc*>(array->elemType)->nameText();
  }
  os::OSConsole::fprintf(fd(), "at index=%d of %d-dimensional array of type %s\n\n",
                         static_cast<int>(index), static_cast<int>(array->dimensions), type);
}

void HeapTracer::reportField(uint64_t header, int32_t offset) noexcept {
  const int out = fd();
  const uint64_t td = tdWord(header);
  const char* typeName = "?";
  char name[typedesc::Members::kFieldNameBufferSize];
  bool named = false;
  if (isReadable(td, sizeof(typedesc::TypeDesc))) {
    const auto* cls = reinterpret_cast<const typedesc::ClassTypeDesc*>(td);
    typeName = reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText();
    // The sentinel is tested before the subtraction below, as it is no real offset. Otherwise a
    // header offset of 24 is looked up as 8.
    if (offset == REFERENT) {
      std::snprintf(name, sizeof name, "referent");
      named = true;
    } else if (cls->metaInfo != 0) {
      // Field offsets are counted from the lock word.
      named = typedesc::Members::instanceFieldNameAt(cls, offset - 16, name);
    }
  }
  if (named) {
    os::OSConsole::fprintf(out, "at field %s of heap object of type %s\n\n", name, typeName);
  } else {
    os::OSConsole::fprintf(out, "at field of heap object of type %s\n\n", typeName);
  }
  os::OSConsole::fprintf(out, "\n");
}

void HeapTracer::reportRootPath() noexcept {
  const int out = fd();
  os::OSConsole::fprintf(out, "reachable through root\n");
  // This prints the whole chain whatever the printed marks say, so a later report is complete too.
  RootDescription::printCurrentLine(out);
  os::OSConsole::fprintf(out, "\n\n");
}

void HeapTracer::reportRootSubgraph(uint64_t header) noexcept {
  const int out = fd();
  os::OSConsole::fprintf(out, "at subgraph of root object\n\n");
  writeObjectDump(out, header);
}

}  // namespace qkrn::memory::gc
