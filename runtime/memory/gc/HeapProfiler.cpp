/*
 * Attributes live bytes to roots by measuring how much each closure adds to the marked total. In a
 * profiled collection decide resets the state, then for each root measure gives the growth and
 * recordRoot logs it if it is large enough, and finishCollection stores the usage on which the
 * next decide depends. The graph output borrows a header bit as its visited mark and has to take
 * it back before the collection goes on.
 */
#include "runtime/memory/gc/HeapProfiler.h"

#include <new>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCLog.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/RootDescription.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/OSConsole.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/rtalloc/OSMalloc.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gc {

namespace {

namespace tags = jobject::tags;
namespace decl = jobject::ExportedDeclarations;
using jalloc::LargeChunk;
using rtalloc::PageTable;

constexpr int32_t END_OF_OFFSETS = decl::RefFieldOffset::END_OF_OFFSETS_MARKER_VAL;

constinit GCLog profileLog{nullptr, -1};
constinit bool profiled = false;
constinit bool written = false;
constinit uint64_t lastSum = 0;

uint32_t& tsWord(uint64_t header) noexcept {
  return *reinterpret_cast<uint32_t*>(header);
}

// Bit 0 tells two slot forms apart. A value with the bit clear is first shifted right by 16, so
// 0x10080000 becomes 0x1008; one with the bit set is used as it is. Null gives 0, which callers
// take as no referent.
uint64_t headerOfSlot(uint64_t value) noexcept {
  if (value == 0) return 0;
  if ((value & 1) == 0) value >>= 16;
  return jobject::Ref(value).headerAddress();
}

// A block's counter starts at 0x80 and holds four units per live byte above its five low bits,
// which are masked off. A value of 0x180 thus adds (0x180 - 0x80) / 4 = 64 bytes, and one still at
// 0x80 adds nothing.
void addBlock(uint64_t page, void* sum) noexcept {
  const uint32_t units = PageTable::low(page) & 0xffe0u;
  if (units > 0x80) *static_cast<uint64_t*>(sum) += (units - 0x80) / 4;
}

// Live bytes now: the counters of the gathered blocks and the marked LARGE
// objects.
uint64_t liveSum() noexcept {
  uint64_t sum = 0;
  GC::forEachActiveBlock(&addBlock, &sum);
  for (size_t i = 0; i < GC::heapRangeCount(); ++i) {
    const HeapRange& r = GC::heapRanges()[i];
    if (!r.isLarge()) continue;
    const auto* c = reinterpret_cast<const LargeChunk*>(r.start());
    if ((tsWord(c->objectHeader()) & tags::MARKED) != 0) sum += c->sizeOrPrev;
  }
  return sum;
}

// Calls fn(header) for each non-null referent of the object at `header`.
template <typename Fn>
void forEachReferent(uint64_t header, Fn&& fn) noexcept {
  const uint32_t ts = tsWord(header);
  // Leaf objects hold no references, so this test comes first and spares reading their elements or
  // descriptor.
  if ((ts & tags::LEAF) != 0) return;
  if ((ts & tags::ARRAY) != 0) {
    const auto* array = reinterpret_cast<const jobject::JavaArray*>(header + 16);
    // Offsets here count from the header: the array object starts at 16 and its elements at 48.
    const auto* elements = reinterpret_cast<const uint64_t*>(header + 48);
    for (uint32_t i = 0; i < array->length; ++i) {
      if (const uint64_t h = headerOfSlot(elements[i]); h != 0) fn(h);
    }
    return;
  }
  const auto* td = *reinterpret_cast<const typedesc::ClassTypeDesc* const*>(header + 8);
  if (td == nullptr || td->refFieldOffs == 0) return;
  // The offset list has no length; it runs until the end marker. The offsets are added to the
  // header address, not to the object address 16 bytes above it.
  for (const auto* off = reinterpret_cast<const int32_t*>(td->refFieldOffs); *off != END_OF_OFFSETS;
       ++off) {
    if (const uint64_t h = headerOfSlot(*reinterpret_cast<const uint64_t*>(header + *off)); h != 0)
      fn(h);
  }
}

}  // namespace

void HeapProfiler::init() noexcept {
  if (!GCSettings::current.profile) return;
  // Init can run again from decide for each profiled collection; the null test keeps the existing
  // log.
  if (profileLog.file == nullptr) GCLog::create(&profileLog, "vex.gc.profile.log");
  policies::MemoryPolicySettings::current.disableThreshingCheck = true;
}

bool HeapProfiler::decide() noexcept {
  // The decision uses the usage left by the previous collection. Before one has finished that is
  // 0, so the first collection is profiled just when the threshold is 0.
  profiled =
      GCSettings::current.profile && usageAfterLastGC >= GCSettings::current.profileThreshold;
  if (profiled) init();
  lastSum = 0;
  written = false;
  return profiled;
}

// Needs the root to be marked already, since the closure follows what is marked. If the total was
// 3,200 after the previous root and is 5,000 now, this root gets 1,800. An object reachable from
// several roots is therefore charged to the first of them.
uint64_t HeapProfiler::measure() noexcept {
  GCMarker::closure();
  const uint64_t sum = liveSum();
  const uint64_t bytes = sum > lastSum ? sum - lastSum : 0;
  lastSum = sum;
  return bytes;
}

void HeapProfiler::recordRoot(uint64_t object, uint64_t bytes) noexcept {
  if (bytes < GCSettings::current.profileRootThreshold || profileLog.file == nullptr) return;
  const int32_t fd = GCLog::fileDescriptor(&profileLog);
  if (fd < 0) return;
  written = true;
  // Prints the root being enumerated at this moment, so recordRoot must be called before the
  // enumeration moves on. The returned indent places the graph below the root's path.
  const uint32_t indent = RootDescription::printCurrent(fd);
  os::OSConsole::fprintf(fd, " -> %zu bytes\n", bytes);
  if (GCSettings::current.profileGraphvis < 1 || object == 0) return;
  const uint64_t header = jobject::headerAddressOfEither(object) & ~uint64_t{7};
  writeGraph(header, 0, fd, indent);
  // The clearing pass must start from the same header with the same depth as the writing pass.
  // Bits left set would hide objects from later graphs and make the heap checker fail. It prints
  // nothing, hence the descriptor of -1.
  writeGraph(header, 1, -1, indent);
}

void HeapProfiler::finishCollection() noexcept {
  // Stored before the early return, because the next decision needs it even when this collection
  // was not profiled.
  usageAfterLastGC = MemoryManager::usedTotal();
  if (!profiled || !written) return;
  const int32_t fd = GCLog::fileDescriptor(&profileLog);
  if (fd >= 0) os::OSConsole::fprintf(fd, "\n===============================================\n\n");
}

void HeapProfiler::writeGraph(uint64_t header, uint32_t mode, int fd, uint32_t indent) noexcept {
  struct Visit {
    uint64_t header;
    uint32_t depth;
    uint32_t indent;
  };
  const auto depth = static_cast<uint32_t>(GCSettings::current.profileGraphvis);
  if (depth < 1) return;
  // The collector's threads take no checked memory: the plain allocator.
  size_t capacity = 256;
  size_t count = 0;
  auto* stack = static_cast<Visit*>(os::OSMalloc::malloc(capacity * sizeof(Visit)));
  if (stack == nullptr) return;
  stack[count++] = {header, depth, indent};
  while (count != 0) {
    // A copy, not a reference: the pushes below reuse this slot and may move the whole stack.
    const Visit v = stack[--count];
    uint32_t& ts = tsWord(v.header);
    if (mode == 0) {
      // An object already marked has been printed, so shared objects appear once and cycles end.
      // The clearing pass mirrors this by stopping at objects whose bit is already clear.
      if ((ts & tags::GRAPHVIS) != 0) continue;
      ts |= tags::GRAPHVIS;
      printTypeLabel(fd, v.indent, v.header + 16);
    } else {
      if ((ts & tags::GRAPHVIS) == 0) continue;
      ts &= ~tags::GRAPHVIS;
    }
    // The depth counts levels including the root: with a setting of 2 the root and its direct
    // referents are printed, and nothing below them.
    if (v.depth <= 1) continue;
    // Referents in order: pushed in reverse so the first is visited first.
    const size_t first = count;
    forEachReferent(v.header, [&](uint64_t h) noexcept {
      if (count == capacity) {
        void* grown = os::OSMalloc::realloc(stack, 2 * capacity * sizeof(Visit));
        // If the stack cannot grow, the old one is still valid; this referent is left out and the
        // walk continues.
        if (grown == nullptr) return;
        stack = static_cast<Visit*>(grown);
        capacity *= 2;
      }
      stack[count++] = {h, v.depth - 1, v.indent + 2};
    });
    // Reverses just the entries pushed for this object: A, B, C become C, B, A, so A is popped
    // first.
    for (size_t i = first, j = count; i + 1 < j; ++i, --j) {
      const Visit t = stack[i];
      stack[i] = stack[j - 1];
      stack[j - 1] = t;
    }
  }
  os::OSMalloc::free(stack);
}

// Takes the object address, 16 bytes above the header. For an array with two dimensions and length
// 5 the element type's name is followed by "]]5".
void HeapProfiler::printTypeLabel(int fd, uint32_t indent, uint64_t object) noexcept {
  os::OSConsole::writeSpaces(fd, indent);
  const uint64_t header = object - 16;
  if ((tsWord(header) & tags::ARRAY) == 0) {
    const auto* td = *reinterpret_cast<const typedesc::ElemTypeDesc* const*>(header + 8);
    os::OSConsole::fprintf(fd, "%s\n", td == nullptr ? "" : td->nameText());
    return;
  }
  const auto* array = reinterpret_cast<const jobject::JavaArray*>(object);
  const auto* elem = reinterpret_cast<const typedesc::ElemTypeDesc*>(array->elemType);
  os::OSConsole::fprintf(fd, "%s", elem == nullptr ? "" : elem->nameText());
  for (uint32_t d = 0; d < array->dimensions; ++d) os::OSConsole::fprintf(fd, "]");
  os::OSConsole::fprintf(fd, "%u\n", array->length);
}

}  // namespace qkrn::memory::gc
