/*
 * Fills the index with the code records of a class and answers what lies at a code address.
 * Registration decodes the records through a reader and inserts them one by one under a single
 * lock, whichever of the two entry points is used. Lookups take no lock: they turn an address into
 * an offset from the segment's start, find the site table through the class's meta info and decode
 * the covering site. Stack walks ask repeatedly for inline heads, so that answer is also kept in
 * one word per segment.
 */
#include "runtime/excepts/CodeSegment.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"

namespace qkrn::excepts {

namespace {

// A leaf lock: nothing else is taken while it is held (index memory comes
// from the heap lock's own short sections).
constinit os::CriticalSection registrationLock;

// The cache word holds the code offset in its low 16 bits and the inline head in its high 16 bits:
// offset 0x24 with head 5 is 0x00050024.
constexpr uint32_t CACHE_OFFSET_MASK = 0xffff;
constexpr uint32_t NO_HEAD =
    static_cast<uint32_t>(jobject::ExportedDeclarations::CodeSegment::NO_INLINE_HEAD_CACHED_VAL);

void registerAll(typedesc::ClassOrInterfTypeDesc* td,
                 void (*insert)(CodeSegment*) noexcept) noexcept {
  typedesc::CodeSegmentsInitInfoReader reader;
  typedesc::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, td);
  while (reader.hasNext()) insert(reader.next());
}

}  // namespace

void CodeSegments::registerClass(typedesc::ClassOrInterfTypeDesc* td) noexcept {
  os::CriticalSectionGuard guard(registrationLock);
  registerAll(td, &CodeSegmentIndex::insert);
}

void CodeSegments::registerClass_gc_aware(typedesc::ClassOrInterfTypeDesc* td) noexcept {
  // Only the wait for the lock runs GC-safe; decoding and inserting happen after the thread has
  // left that section. Both registration paths must use this same lock, since the index relies on
  // its callers for serialisation.
  memory::gc::sections::runGCSafe([] { registrationLock.enter(); });
  registerAll(td, &CodeSegmentIndex::insert_gc_aware);
  registrationLock.leave();
}

CodeSegment* CodeSegments::newSegment() noexcept {
  void* memory = memory::HCA::allocate(sizeof(CodeSegment));
  if (memory == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory to allocated code segment node");
  auto* segment = static_cast<CodeSegment*>(memory);
  // Clearing matters beyond tidiness: a zero inlineListCache is what inlineListHead takes for an
  // empty cache.
  segment->clear();
  return segment;
}

const void* CodeSegments::siteTable(const CodeSegment* segment) noexcept {
  const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(segment->type);
  const auto* meta = reinterpret_cast<const char*>(td->metaInfo);
  uint32_t exceptionSites;
  __builtin_memcpy(&exceptionSites, meta, 4);
  // The first four bytes of the meta info give the base of the site tables, to which the segment
  // adds its own offset. The sum is made in 32 bits and then read as signed.
  const auto offset = static_cast<int32_t>(exceptionSites + segment->sitesOffset());
  return meta + offset;
}

SiteInfo* CodeSegments::findExceptionSite(SiteInfo* out, const CodeSegment* segment,
                                          uint64_t address) noexcept {
  const uint32_t kind = segment->siteKind();
  if (!typedesc::PackedExceptionSites::isKnownKind(kind)) {
    errorhandling::report::FatalErrors::runtimeError(
        "excepts/CodeSegment", 292, "Unknown packed exception & call sites kind %d",
        static_cast<int>(kind));
  }
  const auto offset = static_cast<int32_t>(segment->codeOffset(address));
  return typedesc::PackedExceptionSites::find(out, kind, static_cast<int32_t>(segment->siteCount()),
                                              siteTable(segment), offset);
}

uint64_t CodeSegments::handlerAddress(const CodeSegment* segment, uint64_t address) noexcept {
  SiteInfo info;
  if (findExceptionSite(&info, segment, address) == nullptr) return 0;
  return segment->start + static_cast<uint32_t>(info.handlerOffset);
}

int32_t CodeSegments::inlineListHead(CodeSegment* segment, uint64_t callSite) noexcept {
  const uint32_t offset = segment->codeOffset(callSite);
  // Relaxed order is enough because offset and head travel in one word: a racing reader sees a
  // matching pair or a miss, and a miss only costs another decode.
  const uint32_t cached = __atomic_load_n(&segment->inlineListCache, __ATOMIC_RELAXED);
  // Offset 0 is never cached, so a word whose offset is 0 is the empty cache.
  if (cached != 0 && (cached & CACHE_OFFSET_MASK) == offset) {
    const uint32_t head = cached >> 16;
    return head == NO_HEAD ? -1 : static_cast<int32_t>(head);
  }
  SiteInfo info;
  const int32_t head =
      findExceptionSite(&info, segment, callSite) == nullptr ? -1 : info.inlineListHead;
  // Only what the word can hold without ambiguity is cached. A larger offset would spill into the
  // head bits, and a head of NO_HEAD or more would read as "none" or not fit; such answers are
  // decoded anew each time.
  if (offset > 0 && offset < 0x10000 && (head < 0 || static_cast<uint32_t>(head) < NO_HEAD)) {
    const uint32_t word = offset | (head < 0 ? NO_HEAD : static_cast<uint32_t>(head)) << 16;
    __atomic_store_n(&segment->inlineListCache, word, __ATOMIC_RELAXED);
  }
  return head;
}

}  // namespace qkrn::excepts
