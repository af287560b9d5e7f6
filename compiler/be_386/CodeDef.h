// The store in which the compiler builds every piece of code and data before
// it is handed to the kernel: segments under construction (`CodeSegmentDef`),
// a stack of open segments with one current segment, the little-endian
// emitters, the fixup, exception-site and source-mark tables of a segment,
// and the attachments of finished segments to IR objects.
//
// Everything lives in the request arena; nothing is freed before the request
// ends. Multi-byte values are little-endian two's complement; no filler or
// alignment bytes are ever inserted.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "compiler/base/TextPos.h"
#include "compiler/fe/IRItem.h"
#include "compiler/u/NamedObject.h"

namespace qjit::fe {
class IRObject;
class NumValue;
class ObjList;
}  // namespace qjit::fe

namespace qjit::be {

struct FixupRecord {
  int32_t addend = 0;  // kind 13: the string literal's number
  fe::IRObject* symbol = nullptr;
  int32_t offset = 0;  // of the placeholder in the segment's bytes
  uint8_t kind = 0;    // 0 to 16
};

struct CodeSite {
  static constexpr int32_t kNoHandlerNode = 0x7FFFFFFF;
  static constexpr uint8_t kBoundary = 5;

  int32_t offs = 0;
  // The chain of methods inlined at the site (IR objects), or none.
  const fe::ObjList* inline_ctx = nullptr;
  u::SourcePos pos;
  const void* auxRef = nullptr;
  int32_t frame_sz = 0;
  int32_t handlerNode = 0;
  int32_t handler_offs = 0;
  int32_t auxValue = 0;
  uint8_t kind = 0;

  // Copies every field of src into dst; answers dst.
  static CodeSite& assign(CodeSite& dst, const CodeSite& src);
};

struct SrcMark {
  int32_t offset = 0;
  u::SourcePos pos;
};

class CodeSegmentDef final : public fe::IRExtCell {
 public:
  const char* recordKind() const override { return "CodeSegmentDef"; }

  uint8_t* data = nullptr;  // none until the first byte
  int32_t capacity = 0;     // of data
  FixupRecord** fixups = nullptr;
  int32_t fixupSlots = 0;
  CodeSite* sites = nullptr;
  int32_t siteSlots = 0;
  SrcMark* marks = nullptr;
  int32_t markSlots = 0;
  int32_t length = 0;
  int32_t fixupCount = 0;
  int32_t siteCount = 0;
  int32_t markCount = 0;
  int32_t alignment = 0;
  uint8_t handlerFlag = 0;
  // The method's line record: made when set, its sites the segment's marks
  // (their positions' lines), its source file `lineFile` (none without a
  // SourceFile attribute).
  bool lineRecord = false;
  fe::Name lineFile;

  std::span<const uint8_t> bytes() const {
    return {data, static_cast<size_t>(data == nullptr ? 0 : length)};
  }
};

// The attachment that names the object whose segment an object shares.
class ObjectLinkExt final : public fe::IRExtCell {
 public:
  const char* recordKind() const override { return "ObjectLinkExt"; }
  fe::IRObject* target = nullptr;
};

// An object format: the writer that the option "OBJFMT" selects by name
// among those registered under "objFormat".
class ObjectFormat : public u::NamedObject {
 public:
  // Writes the current module's output; every format overrides it.
  virtual void write();
  // Work before writing; answers 0 unless a format says otherwise.
  virtual int32_t prepare() { return 0; }
};

struct CodeDef {
  // Attachment tags and object flags of the module.
  static constexpr int8_t kTagSites = 86;
  static constexpr int8_t kTagData = 87;
  static constexpr int8_t kTagCode = 88;
  static constexpr int8_t kTagLink = 89;
  static constexpr int kFlagOwnSegment = 16;
  static constexpr int kFlagWritten = 17;
  static constexpr int kFlagSharesSegment = 21;
  static constexpr int kFlagSegmentShared = 22;

  static void init();
  static void clearState();
  static void reset();

  // Segments and the current segment.
  static CodeSegmentDef* newSegmentRecord();
  static void newSegment();
  static void newSegmentAlign8();
  static void pushSegment(CodeSegmentDef* segment);
  static void popSegment();
  static CodeSegmentDef* closeSegment();
  static void setCurrent(CodeSegmentDef* segment);
  static CodeSegmentDef* current();
  static int32_t currentPos();
  static int32_t stackDepth();
  static void setAlignment(CodeSegmentDef* segment, int32_t alignment);
  static void setHandlerFlag(CodeSegmentDef* segment, uint8_t flag);
  // The current, empty segment takes a copy of the first n bytes.
  static void adoptData(std::span<const uint8_t> bytes, int32_t n);
  // A closed segment holding the text and its terminator: 8-bit characters
  // and one 0, or 16-bit units and a 16-bit 0.
  static CodeSegmentDef* stringSegment(std::u16string_view text, bool wide);

  // Emission into the current segment.
  static void genByte(int32_t v);
  // The bytes at once: what genByte of each would write (nothing for none).
  static void genBytes(std::span<const uint8_t> bytes);
  static void genShort(int32_t v);
  static void genLong(int32_t v);
  static void genChar(char16_t c);
  static void genFloatBits(float x);
  static void genDoubleBits(double x);
  static void genIntConst(const fe::NumValue& value, int32_t valueClass, int32_t size);
  static void genReal(const fe::NumValue& value, int32_t size);
  static void genFixup(fe::IRObject* symbol, int32_t addend, uint8_t kind);

  // Byte arrays.
  static void put16(int32_t v, std::span<uint8_t> bytes, int32_t pos);
  static void put32(int32_t v, std::span<uint8_t> bytes, int32_t pos);
  static void put64(int64_t v, std::span<uint8_t> bytes, int32_t pos);
  static int32_t get16(std::span<const uint8_t> bytes, int32_t pos);
  static int32_t get32(std::span<const uint8_t> bytes, int32_t pos);
  static void add32At(CodeSegmentDef* segment, int32_t pos, int32_t delta);
  static void add64At(CodeSegmentDef* segment, int32_t pos, int64_t delta);
  // The value added to the little-endian word at the offset of the
  // contents (bounds checked).
  static void addToInt32(CodeSegmentDef* contents, int32_t pos, int32_t value) {
    add32At(contents, pos, value);
  }
  static void addToInt64(CodeSegmentDef* contents, int32_t pos, int64_t value) {
    add64At(contents, pos, value);
  }

  // Attachments.
  static void attachCode(fe::IRObject* object, CodeSegmentDef* segment);
  static void attachSegment86(fe::IRObject* object, CodeSegmentDef* segment);
  static CodeSegmentDef* codeSegmentOf(fe::IRObject* object);
  static CodeSegmentDef* segment86Of(fe::IRObject* object);
  static CodeSegmentDef* dataSegmentOf(fe::IRObject* object);
  static void linkCode(fe::IRObject* object, fe::IRObject* target);
  static fe::IRObject* linkedObject(fe::IRObject* object);
  // The companion of an object with flag 21 (its attribute-89 link), else
  // none.
  static fe::IRObject* partnerOf(fe::IRObject* object) { return linkedObject(object); }
  static bool objFlag21(fe::IRObject* object);
  static bool objFlag22(fe::IRObject* object);
  static void detachCode(fe::IRObject* object);

  // Fixups.
  static void addFixupRecord(fe::IRObject* symbol, int32_t addend, int32_t offset, uint8_t kind);
  static void reserveFixups(int32_t n);
  static void removeFixup(int32_t i);
  static int32_t fixupSize(int32_t kind);
  static bool isAddressFixup(int32_t kind);
  // The kernel's fixup kind for a compiler kind written to memory; kinds the
  // kernel cannot take fail as internal errors.
  static int32_t kernelFixupKind(int32_t kind);

  // Exception sites and source marks.
  static void addSite(int32_t offs, int32_t frameSize, int32_t handlerNode, int32_t auxValue,
                      int32_t handlerOffs, const void* auxRef, uint8_t kind,
                      const u::SourcePos& pos, const fe::ObjList* inlineContext);
  static void addBoundarySites(int32_t n);
  static void addMark(int32_t offset, const u::SourcePos& pos);

  // Whole segments.
  static void appendSegment(const CodeSegmentDef* source);
  static bool segmentsEqual(const CodeSegmentDef* a, const CodeSegmentDef* b);

  // Output of the module.
  // Clears the written mark of every object of the current module.
  static void clearWrittenMarks();
  // Runs the object format that "OBJFMT" names (the code-generation
  // options' default when unset or unknown); error 501 when none exists.
  static void writeObjectFile();
};

}  // namespace qjit::be
