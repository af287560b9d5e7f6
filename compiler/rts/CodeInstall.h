// Installation of the machine code and data that the kernel's assembler
// produced into the compiler core's code definitions: a new segment record
// with the segment's bytes and the fixups it cannot resolve itself,
// translated to the code definitions' kind codes.
//
// `CodeDefSink` is where the installation writes: segment records, fixups,
// exception sites and the data objects' lengths. The built-in tier's
// installation (`compiler/baseline/JavaBaselineTier.cpp`) writes them into
// the request's code definitions (`be::CodeDef`) and the object model; tests
// record what it receives.
#pragma once

#include <cstdint>
#include <span>

namespace qkrn::assembler {
class Symbol;
namespace bytes {
class Segment;
class FixupKind;
}  // namespace bytes
}  // namespace qkrn::assembler

namespace qjit::rts {

// The code definitions as the installation sees them.
class CodeDefSink {
 public:
  virtual ~CodeDefSink() = default;
  // Segment records: a new one becomes current.
  virtual int32_t newSegmentRecord() = 0;
  virtual int32_t currentSegment() const = 0;
  virtual void setCurrentSegment(int32_t record) = 0;
  virtual void reserveFixups(int32_t count) = 0;
  virtual void addFixup(const void* target, int64_t addend, int32_t offset, int32_t code) = 0;
  virtual void appendCode(std::span<const uint8_t> bytes) = 0;
  virtual void setSegmentFlag(int8_t flag) = 0;
  virtual void setSegmentAlignment(int32_t alignment) = 0;
  virtual void markCodeRange(int32_t length) = 0;
  // The exception-site tables of the current segment.
  virtual void buildExceptionSites() = 0;
  // The procedure being compiled, null outside one.
  virtual const void* currentProc() const = 0;
  // Attaches the current record as the code of the object.
  virtual void attachCode(const void* owner) = 0;
  // The object the code definitions relocate a symbol against.
  virtual const void* fixupTarget(qkrn::assembler::Symbol* symbol) = 0;
  // The object a data segment's symbol stands for, and its length update.
  virtual const void* dataObjectOf(qkrn::assembler::Symbol* symbol) = 0;
  virtual void setDataLength(const void* dataObject, int32_t length) = 0;
};

struct CodeInstall {
  // The code definitions' code of a fixup kind: ADDR32 0, ADDR64 3, OFFS32
  // 6, CODE_OFFS32 7, TDINDEX32 10, STRINGREF32 14; CODE_OFFS8 (a short
  // jump left over) fails.
  static int32_t kindCode(const qkrn::assembler::bytes::FixupKind& kind);
  // Records every fixup of a bound segment that it does not resolve itself,
  // each checked to lie inside the segment.
  static void importFixups(qkrn::assembler::bytes::Segment& segment, CodeDefSink& codeDef);
  // A new current record holding the method's code; a negative length
  // skips the code range. The record stays current.
  static void installCode(qkrn::assembler::bytes::Segment& segment, int8_t flag, int32_t length,
                          CodeDefSink& codeDef);
  // A new record for a bound data segment, attached to the data object of
  // its symbol; the record that was current before is current again.
  static void installDataObject(qkrn::assembler::bytes::Segment& segment, CodeDefSink& codeDef);
};

}  // namespace qjit::rts
