// The exception-site tables of a class: the packed site table "$$tcfTable",
// the segment map "$$segMap" from which the kernel builds one `CodeSegment`
// record per compiled method, the uninitialised "$$codeSegmentsArray" that
// receives those records, and the per-method null-check table.
//
// The sites that the code generator recorded in each method's code segment
// are merged (neighbours with equal frame size, handler and inline context
// become one), measured, and packed in the smallest of the kernel's three
// site layouts that fits each segment; the segment map tells the kernel each
// method's code size and which layout and how many sites it has. All layout
// numbers come from the kernel's declared layouts.
//
// After the map's EOS item, at the next multiple of 4 from its start, one
// RVA word links the class's "$$lineInfo" block (0 when no method has a line
// record): the line index in the kernel's StackTraceTable layout, one entry
// per method with a record, then each method's MethodInfo and its sites
// (the method code segment's marks, `lineRecord`, `lineFile`).
//
// The state is module state, rebuilt for each class: one compilation runs at
// a time.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/be_386/CodeDef.h"

namespace qjit::fe {
class IRObject;
}

namespace qjit::be {

// The tables made for one class; each is none when not made.
struct TcfTableSet {
  fe::IRObject* spare = nullptr;
  fe::IRObject* tcfTable = nullptr;
  fe::IRObject* inlineList = nullptr;
  fe::IRObject* segMap = nullptr;
  fe::IRObject* codeSegmentsArray = nullptr;
  fe::IRObject* lineInfo = nullptr;  // the line index and its records
};

// Per-field maxima of a segment (or of the class), and the format limits.
struct TcfLimits {
  int32_t regionStart = 0;
  int32_t handlerOffset = 0;
  int32_t frameSize = 0;  // bytes
  int32_t inlineHead = 0;
  int32_t spare = 0;
};

// One method's code as the collection sees it.
struct TcfMethodCode {
  fe::IRObject* object = nullptr;
  int32_t number = 0;  // -1 for the static initialiser
  CodeSegmentDef* code = nullptr;
};

// One collected code segment.
struct TcfSegmentEntry {
  CodeSegmentDef* code = nullptr;
  int32_t siteCount = 0;
  CodeSite* sites = nullptr;
  int32_t* inlineHeads = nullptr;
  fe::IRObject* object = nullptr;
  int32_t methodNumber = 0;
  int32_t packedCount = 0;
  int32_t tableOffset = 0;
  int32_t codeLength = 0;
  uint8_t format = 2;
  TcfLimits maxima;
};

// The pieces that `tcfTables::buildFrom` makes, before they become objects.
struct TcfSegments {
  CodeSegmentDef* siteTable = nullptr;   // none when no site stayed
  CodeSegmentDef* inlineList = nullptr;  // none without inline contexts
  CodeSegmentDef* segMap = nullptr;      // none without segments
  CodeSegmentDef* lineInfo = nullptr;    // none without line records
  fe::IRObject* lineInfoObject = nullptr;
  int32_t segmentCount = 0;
  uint8_t classFormat = 0;
};

struct tcfTables {
  static constexpr uint8_t kSiteCall = 1;
  static constexpr uint8_t kSiteNullCheck = 2;
  static constexpr uint8_t kSiteDivision = 3;
  static constexpr uint8_t kSiteMerged = 4;
  static constexpr uint8_t kSiteMethodRegion = 5;

  static const TcfLimits kSmallLimit;
  static const TcfLimits kLargeLimit;

  static void init();
  // Builds every table of the current class (its static initialiser and its
  // methods, in method-list order) and fills the set.
  static void build(TcfTableSet& set);
  // Builds the site table and the segment map of the given methods, whose
  // numbers must increase; the map's first word is a kind-15 link to
  // `codeSegmentsArray`.
  static TcfSegments buildFrom(std::span<const TcfMethodCode> methods,
                               fe::IRObject* codeSegmentsArray);
  // Whether the object's code gets site tables.
  static bool needsTables(fe::IRObject* object);
  // The method's null-check table, attached to it; none without null-check
  // sites. With `withHeader` the table begins with the code's offset from the
  // component base (a kind-15 link to `method`) and the code length.
  static CodeSegmentDef* buildNullChecks(fe::IRObject* method, CodeSegmentDef* code,
                                         bool withHeader);

  // 0 when every field fits the small limit, 1 the large one, else 2.
  static uint8_t chooseFormat(const TcfLimits& maxima);
  static bool fitsWithin(const TcfLimits& maxima, const TcfLimits& limit);
  // The bytes of one site of the given format, appended to the current
  // segment; frameSize in bytes, -1 when not given; inlineHead -1 for none.
  static void emitSite(uint8_t format, int32_t regionStart, int32_t frameSize, int32_t inlineHead,
                       int32_t handlerOffset);
  // Bytes per site of a format.
  static int32_t siteSize(uint8_t format);

  // The segments collected by the last build (for listings and tests).
  static std::span<const TcfSegmentEntry> segments();
};

}  // namespace qjit::be
