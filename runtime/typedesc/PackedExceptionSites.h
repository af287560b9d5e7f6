// The packed site tables of compiled code and the reader of a class's
// code-segment description.
//
// A site table is sorted by region start; a site's region runs up to the next
// site's start (the last one to the end of its segment). Three layouts exist
// (4, 6 and 16 bytes a site); all decode to one `SiteInfo`, with the "unknown"
// frame size and the "no inlined methods" head as -1.
//
// A class's `codeSegmentsInitInfo` names a u32 (the offset of its array of
// `CodeSegment` records from the component's base) followed by u16 items, one
// group per compiled method (method-number delta, length, sites item), ended
// by an item 0. Both are produced by the compiler and trusted; only a site
// kind outside 1..3 is refused, because it would index past the size table.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

using jobject::CodeSegment;

struct SiteInfo {
  int32_t additionalFrameSize;  // -1: unknown
  int32_t inlineListHead;       // -1: no inlined methods
  int32_t handlerOffset;
};
QVM_DECL_ASSERT_LAYOUT(SiteInfo)

// The decoders of one layout: each takes the address of one packed site.
struct PackedExceptionSite1 {
  static int32_t regionStart(const void* site) noexcept;
  static int32_t additionalFrameSize(const void* site) noexcept;
  static int32_t inlineListHead(const void* site) noexcept;
  static int32_t handlerOffset(const void* site) noexcept;
  // The site covering `offset` among `count` sites, decoded into `out`; null
  // before the first region and for an empty table.
  static SiteInfo* find(SiteInfo* out, int32_t count, const void* table, int32_t offset) noexcept;
};
struct PackedExceptionSite2 {
  static int32_t regionStart(const void* site) noexcept;
  static int32_t additionalFrameSize(const void* site) noexcept;
  static int32_t inlineListHead(const void* site) noexcept;
  static int32_t handlerOffset(const void* site) noexcept;
  static SiteInfo* find(SiteInfo* out, int32_t count, const void* table, int32_t offset) noexcept;
};
struct PackedExceptionSite3 {
  static int32_t regionStart(const void* site) noexcept;
  static int32_t additionalFrameSize(const void* site) noexcept;
  static int32_t inlineListHead(const void* site) noexcept;
  static int32_t handlerOffset(const void* site) noexcept;
  static SiteInfo* find(SiteInfo* out, int32_t count, const void* table, int32_t offset) noexcept;
};

struct PackedExceptionSites {
  // Bytes per site of kinds 1, 2 and 3.
  static constexpr uint32_t SITE_SIZE[3] = {4, 6, 16};
  static bool isKnownKind(uint32_t kind) noexcept { return kind >= 1 && kind <= 3; }
  // `find` of the layout `kind` (1..3; the caller checks it).
  static SiteInfo* find(SiteInfo* out, uint32_t kind, int32_t count, const void* table,
                        int32_t offset) noexcept;
};

// The reader of a class's code-segment description; owned by its caller.
struct CodeSegmentsInitInfoReader {
  uint64_t data;  // the stream (its u32 array offset); 0: the class has none
  ClassOrInterfTypeDesc* typeDesc;
  uint32_t pos;  // index of the next u16 item (item 0 lies at data + 4)
  uint32_t segIndex;
  int32_t methodNum;
  uint32_t sitesOffset;
  uint32_t siteSize[3];

  // Opens the description of `td` (the component's base + its offset).
  static CodeSegmentsInitInfoReader* openCodeSegmentsInitInfo(CodeSegmentsInitInfoReader* reader,
                                                              ClassOrInterfTypeDesc* td) noexcept;
  // The same over a given stream address.
  CodeSegmentsInitInfoReader* init(ClassOrInterfTypeDesc* td, uint64_t stream) noexcept;

  bool hasNext() const noexcept { return data != 0 && peekItem() != 0; }
  uint32_t peekItem() const noexcept { return item(pos); }
  uint32_t nextItem() noexcept { return item(pos++); }
  // The method-number delta of the next group, consuming only big-delta items.
  int32_t readMethodDelta() noexcept;
  // The code address of method `methodNum` (the static initialiser for -1).
  uint64_t methodStart() const noexcept;
  void readLargeLength(CodeSegment* segment) noexcept;
  void readSites(CodeSegment* segment) noexcept;
  // Element `segIndex` of the class's segment array (null without one).
  CodeSegment* currentSegment() const noexcept;
  // Decodes one group into the class's own current element, sets its type
  // and moves to the next element.
  CodeSegment* next() noexcept;
  // Decodes one group into `segment`; answers the new `sitesOffset`.
  uint32_t decodeInto(CodeSegment* segment) noexcept;
  // Moves past every remaining group without decoding it and answers the
  // address of the u32 word that follows the EOS item, padded to 4 from the
  // stream's start (the RVA of the class's line index, 0 for none); 0
  // without a stream.
  uint64_t lineIndexWord() noexcept;

  // The component base address of `td` (0 without a component).
  static uint64_t componentBase(const ClassOrInterfTypeDesc* td) noexcept;

 private:
  uint32_t item(uint32_t index) const noexcept {
    uint16_t v;
    __builtin_memcpy(&v, reinterpret_cast<const char*>(data) + 4 + 2 * uint64_t{index}, 2);
    return v;
  }
};

}  // namespace qkrn::typedesc
