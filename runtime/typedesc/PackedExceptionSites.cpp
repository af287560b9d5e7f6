/*
 * Looks up the packed site that covers a code offset, and turns a class's segment description into
 * CodeSegment records. A lookup goes from the switch on the kind to one layout's find and then to
 * a shared binary search, which leaves the decoded fields in the caller's SiteInfo. The reader is
 * a forward-only cursor whose method number, segment index and sites offset carry over from one
 * group to the next, so groups have to be decoded in stream order. Open it first, then call next
 * while hasNext holds; lineIndexWord runs the cursor to the end marker instead.
 */
#include "runtime/typedesc/PackedExceptionSites.h"

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"

namespace qkrn::typedesc {

namespace {

namespace d = jobject::ExportedDeclarations;

// Copies the bytes because a site need not be aligned for T: sites of kind 2, for instance, lie 6
// bytes apart.
template <typename T>
T load(const void* site, int offset) noexcept {
  T v;
  __builtin_memcpy(&v, static_cast<const char*>(site) + offset, sizeof(T));
  return v;
}

uint32_t word1(const void* site) noexcept {
  return load<uint32_t>(site, 0);
}

// The binary search every layout shares: the last site whose region start is
// at or below `offset`, compared as signed 32-bit numbers.
template <typename Site>
SiteInfo* findIn(SiteInfo* out, int32_t count, const void* table, int32_t offset) noexcept {
  const auto* bytes = static_cast<const char*>(table);
  constexpr int size = Site::SIZE;
  int32_t lo = 0;
  int32_t hi = count - 1;
  // With region starts 0, 16 and 40 and offset 20, mid is 1; 20 is not below 16, so lo becomes 2,
  // and 20 is below 40, so site 1 is the answer. A count of 0 makes hi -1 and skips the loop.
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    if (offset < Site::Decoders::regionStart(bytes + int64_t{mid} * size)) {
      hi = mid - 1;
      continue;
    }
    lo = mid + 1;
    // The test against count must come first, since the last site has no successor whose start
    // could be read.
    if (lo == count || offset < Site::Decoders::regionStart(bytes + int64_t{lo} * size)) {
      const char* site = bytes + int64_t{mid} * size;
      out->additionalFrameSize = Site::Decoders::additionalFrameSize(site);
      out->inlineListHead = Site::Decoders::inlineListHead(site);
      out->handlerOffset = Site::Decoders::handlerOffset(site);
      return out;
    }
  }
  // The offset precedes the first region or the table is empty; out has not been written.
  return nullptr;
}

// Pairs a layout's decoders with its stride, the two things findIn needs to walk a table.
struct Layout1 {
  using Decoders = PackedExceptionSite1;
  static constexpr int SIZE = d::PackedExceptionSite1::SIZE;
};
struct Layout2 {
  using Decoders = PackedExceptionSite2;
  static constexpr int SIZE = d::PackedExceptionSite2::SIZE;
};
struct Layout3 {
  using Decoders = PackedExceptionSite3;
  static constexpr int SIZE = d::PackedExceptionSite3::SIZE;
};

using P1 = d::PackedExceptionSite1;
using P2 = d::PackedExceptionSite2;
using P3 = d::PackedExceptionSite3;

}  // namespace

// Kind 1 packs its four fields into one word; the region start sits in the lowest bits and needs
// no shift.
int32_t PackedExceptionSite1::regionStart(const void* site) noexcept {
  return static_cast<int32_t>(word1(site) & P1::REGION_START_MASK_VAL);
}
int32_t PackedExceptionSite1::additionalFrameSize(const void* site) noexcept {
  // The marker for an unknown size is compared with the field still in place, so the test has to
  // precede the shift.
  const uint32_t v = word1(site) & P1::FRAME_SIZE_MASK_VAL;
  return v == P1::UNKNOWN_FRAME_SIZE_VAL ? -1 : static_cast<int32_t>(v >> P1::FRAME_SIZE_SHIFT_VAL);
}
int32_t PackedExceptionSite1::inlineListHead(const void* site) noexcept {
  const uint32_t v = word1(site) & P1::INLINE_LIST_HEAD_MASK_VAL;
  return v == P1::NO_INLINE_METHODS_VAL ? -1
                                        : static_cast<int32_t>(v >> P1::INLINE_LIST_HEAD_SHIFT_VAL);
}
// The handler offset fills the top bits; the shift is unsigned, so no mask is needed and no sign
// bits are drawn in.
int32_t PackedExceptionSite1::handlerOffset(const void* site) noexcept {
  return static_cast<int32_t>(word1(site) >> P1::HANDLER_OFFSET_SHIFT_VAL);
}
SiteInfo* PackedExceptionSite1::find(SiteInfo* out, int32_t count, const void* table,
                                     int32_t offset) noexcept {
  return findIn<Layout1>(out, count, table, offset);
}

int32_t PackedExceptionSite2::regionStart(const void* site) noexcept {
  return load<uint16_t>(site, P2::regionStart_OFFS);
}
int32_t PackedExceptionSite2::additionalFrameSize(const void* site) noexcept {
  const uint8_t v = load<uint8_t>(site, P2::additionalFrameSize_OFFS);
  return v == P2::UNKNOWN_FRAME_SIZE_VAL ? -1 : v;
}
int32_t PackedExceptionSite2::inlineListHead(const void* site) noexcept {
  const uint8_t v = load<uint8_t>(site, P2::inlineListHead_OFFS);
  return v == P2::NO_INLINE_METHODS_VAL ? -1 : v;
}
int32_t PackedExceptionSite2::handlerOffset(const void* site) noexcept {
  return load<uint16_t>(site, P2::handlerOffset_OFFS);
}
SiteInfo* PackedExceptionSite2::find(SiteInfo* out, int32_t count, const void* table,
                                     int32_t offset) noexcept {
  return findIn<Layout2>(out, count, table, offset);
}

int32_t PackedExceptionSite3::regionStart(const void* site) noexcept {
  return load<int32_t>(site, P3::regionStart_OFFS);
}
// Kind 3 stores full 32-bit values and has no marker to translate, so a -1 comes straight from the
// table.
int32_t PackedExceptionSite3::additionalFrameSize(const void* site) noexcept {
  return load<int32_t>(site, P3::additionalFrameSize_OFFS);
}
int32_t PackedExceptionSite3::inlineListHead(const void* site) noexcept {
  return load<int32_t>(site, P3::inlineListHead_OFFS);
}
int32_t PackedExceptionSite3::handlerOffset(const void* site) noexcept {
  return load<int32_t>(site, P3::handlerOffset_OFFS);
}
SiteInfo* PackedExceptionSite3::find(SiteInfo* out, int32_t count, const void* table,
                                     int32_t offset) noexcept {
  return findIn<Layout3>(out, count, table, offset);
}

SiteInfo* PackedExceptionSites::find(SiteInfo* out, uint32_t kind, int32_t count, const void* table,
                                     int32_t offset) noexcept {
  switch (kind) {
    case 1:
      return PackedExceptionSite1::find(out, count, table, offset);
    case 2:
      return PackedExceptionSite2::find(out, count, table, offset);
    case 3:
      return PackedExceptionSite3::find(out, count, table, offset);
    default:
      return nullptr;
  }
}

// ---- The description reader ----------------------------------------------

namespace {
using Info = d::CodeSegmentsInitInfo;
}  // namespace

uint64_t CodeSegmentsInitInfoReader::componentBase(const ClassOrInterfTypeDesc* td) noexcept {
  if (td->compDesc == 0) return 0;
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc)->baseAddress;
}

CodeSegmentsInitInfoReader* CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(
    CodeSegmentsInitInfoReader* reader, ClassOrInterfTypeDesc* td) noexcept {
  // A zero offset must stay zero rather than become the component's base, because hasNext takes
  // data == 0 to mean no description.
  const uint64_t stream =
      td->codeSegmentsInitInfo == 0 ? 0 : componentBase(td) + td->codeSegmentsInitInfo;
  return reader->init(td, stream);
}

CodeSegmentsInitInfoReader* CodeSegmentsInitInfoReader::init(ClassOrInterfTypeDesc* td,
                                                             uint64_t stream) noexcept {
  data = stream;
  typeDesc = td;
  pos = 0;
  segIndex = 0;
  // The first group's delta is added to this starting number.
  methodNum = Info::METHOD_NUM_START_VAL;
  sitesOffset = 0;
  for (int k = 0; k < 3; ++k) siteSize[k] = PackedExceptionSites::SITE_SIZE[k];
  return this;
}

int32_t CodeSegmentsInitInfoReader::readMethodDelta() noexcept {
  int32_t sum = 0;
  for (;;) {
    const uint32_t v = peekItem();
    const uint32_t low = v & Info::DELTA_MASK_VAL;
    // A large segment's mark takes the place of the delta, which is then 1. The item is left
    // unread because the caller still needs it to find the length.
    if (low == static_cast<uint32_t>(Info::LARGE_SEGMENT_MARK_VAL)) return sum + 1;
    if (low != static_cast<uint32_t>(Info::BIG_DELTA_MARK_VAL)) {
      return sum + static_cast<int32_t>(low);
    }
    // A big-delta item only adds to the sum: size bits of 0x20 give 2, and a following item with
    // an ordinary delta of 3 makes 5.
    sum += static_cast<int32_t>((v & Info::SIZE_MASK_VAL) >> 4);
    ++pos;
  }
}

uint64_t CodeSegmentsInitInfoReader::methodStart() const noexcept {
  uint64_t address;
  // The static initialiser's address is kept apart from the code addresses of numbered methods.
  if (methodNum == Info::CLINIT_METHOD_NUM_VAL) {
    address = typeDesc->initAndErrorData.clinit;
  } else {
    address = typeDesc->methodCodeAddress(static_cast<uint32_t>(methodNum));
  }
  if (bincomps::ImportJumps::isImportJump(address)) {
    address = bincomps::ImportJumps::slotAddress(address);
  }
  return address;
}

void CodeSegmentsInitInfoReader::readLargeLength(CodeSegment* segment) noexcept {
  // The second item supplies the upper 16 bits: a low part of 0x2340 and a high item of 1 give
  // 0x12340.
  const uint32_t low = item(pos) & Info::SIZE_MASK_VAL;
  const uint32_t high = item(pos + 1);
  segment->length = low | high << 16;
  pos += 2;
}

void CodeSegmentsInitInfoReader::readSites(CodeSegment* segment) noexcept {
  const uint32_t v = nextItem();
  const uint32_t kind = (v & Info::XSITES_KIND_MASK_VAL) >> Info::XSITES_KIND_SHIFT_VAL;
  // Must precede the use of siteSize below, where kind - 1 is the index and kind 0 would wrap
  // around.
  if (!PackedExceptionSites::isKnownKind(kind)) {
    errorhandling::report::FatalErrors::runtimeError(
        "excepts/CodeSegment", 292, "Unknown packed exception & call sites kind %d",
        static_cast<int>(kind));
  }
  // Stored before the advance, so it marks where this segment's own sites begin; the raw item
  // beside it keeps their kind and count.
  segment->xSitesInfoAndFlags[0] = sitesOffset;
  segment->xSitesInfoAndFlags[1] = v;
  // Five sites of kind 2 move the offset by 30 bytes.
  sitesOffset += (v & Info::XSITES_COUNT_MASK_VAL) * siteSize[kind - 1];
}

CodeSegment* CodeSegmentsInitInfoReader::currentSegment() const noexcept {
  uint32_t arrayOffset;
  __builtin_memcpy(&arrayOffset, reinterpret_cast<const void*>(data), 4);
  if (arrayOffset == 0) return nullptr;
  return reinterpret_cast<CodeSegment*>(componentBase(typeDesc) + arrayOffset) + segIndex;
}

uint32_t CodeSegmentsInitInfoReader::decodeInto(CodeSegment* segment) noexcept {
  // The number has to be updated before methodStart, which reads it.
  methodNum += readMethodDelta();
  segment->start = methodStart();
  const uint32_t v = peekItem();
  if ((v & Info::DELTA_MASK_VAL) == static_cast<uint32_t>(Info::LARGE_SEGMENT_MARK_VAL)) {
    readLargeLength(segment);
  } else {
    // The item that ended the delta also holds the length, used in place without a shift.
    segment->length = v & Info::SIZE_MASK_VAL;
    ++pos;
  }
  readSites(segment);
  return sitesOffset;
}

uint64_t CodeSegmentsInitInfoReader::lineIndexWord() noexcept {
  if (data == 0) return 0;
  while (hasNext()) {
    // Called only to step over big-delta items. The method number and sites offset are not kept
    // up, so no group can be decoded after this.
    readMethodDelta();
    const uint32_t v = peekItem();
    pos +=
        (v & Info::DELTA_MASK_VAL) == static_cast<uint32_t>(Info::LARGE_SEGMENT_MARK_VAL) ? 2 : 1;
    ++pos;  // the sites item
  }
  // The extra 1 counts the end item itself. With pos at 6 this is 4 + 2 * 7 = 18, which rounds up
  // to 20.
  const uint64_t afterEos = 4 + 2 * (uint64_t{pos} + 1);
  return data + ((afterEos + 3) & ~uint64_t{3});
}

// Requires that hasNext holds, since the end item would otherwise be decoded as a group.
CodeSegment* CodeSegmentsInitInfoReader::next() noexcept {
  CodeSegment* segment = currentSegment();
  QKRN_ASSERT(segment != nullptr);
  segment->type = reinterpret_cast<uint64_t>(typeDesc);
  decodeInto(segment);
  ++segIndex;
  return segment;
}

}  // namespace qkrn::typedesc
