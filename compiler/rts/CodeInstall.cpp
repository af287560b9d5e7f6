/*
 * Hands a bound assembler segment to the sink, either as the current procedure's code or as a data
 * object. Both paths open a new segment record, import the fixups that the segment cannot resolve
 * itself, append the bytes and attach the result to its owner. The sink's current segment is
 * shared state, so the order of calls matters.
 */
#include "compiler/rts/CodeInstall.h"

#include <string>

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::rts {

namespace {

using qkrn::assembler::bytes::Fixup;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::bytes::Segment;

void requireBound(Segment& segment) {
  if (!segment.isBound()) u::ErrorUtil::shouldNotReachHereInfo("installing an unbound segment");
}

// Reserve, import and append: the steps both installations share.
void fill(Segment& segment, CodeDefSink& codeDef) {
  // An upper bound, counted before any fixup is resolved: with five fixups of which two resolve,
  // room for five is reserved and three are added.
  codeDef.reserveFixups(static_cast<int32_t>(segment.getFixups().size()));
  CodeInstall::importFixups(segment, codeDef);
  codeDef.appendCode(segment.bytes());
}

}  // namespace

int32_t CodeInstall::kindCode(const FixupKind& kind) {
  if (kind == FixupKind::ADDR32) return 0;
  if (kind == FixupKind::ADDR64) return 3;
  if (kind == FixupKind::OFFS32) return 6;
  if (kind == FixupKind::CODE_OFFS32) return 7;
  if (kind == FixupKind::TDINDEX32) return 10;
  if (kind == FixupKind::STRINGREF32) return 14;
  u::ErrorUtil::shouldNotReachHereInfo("fixup kind " + std::string(kind.name()));
}

void CodeInstall::importFixups(Segment& segment, CodeDefSink& codeDef) {
  requireBound(segment);
  for (Fixup* f : segment.getFixups()) {
    if (segment.tryResolveFixup(f, true)) continue;
    int32_t code = kindCode(f->kind());
    int32_t offset = f->sourceOffset();
    // Summed in 64 bits so that a large offset cannot overflow. In a 10-byte segment a 4-byte
    // fixup fits at offset 6 (end 10) but fails at 7.
    int64_t end = static_cast<int64_t>(offset) + f->kind().width().nbytes();
    if (offset < 0 || end > segment.length()) {
      u::ErrorUtil::shouldNotReachHereInfo("fixup at " + std::to_string(offset) +
                                           " outside a segment of " +
                                           std::to_string(segment.length()) + " bytes");
    }
    codeDef.addFixup(codeDef.fixupTarget(f->target()), 0, offset, code);
  }
}

void CodeInstall::installCode(Segment& segment, int8_t flag, int32_t length, CodeDefSink& codeDef) {
  codeDef.newSegmentRecord();
  fill(segment, codeDef);
  codeDef.setSegmentFlag(flag);
  // A negative length means no code range is marked; zero still marks one.
  if (length >= 0) codeDef.markCodeRange(length);
  codeDef.buildExceptionSites();
  const void* proc = codeDef.currentProc();
  if (proc == nullptr) u::ErrorUtil::shouldNotReachHereInfo("installing code outside a procedure");
  codeDef.attachCode(proc);
}

void CodeInstall::installDataObject(Segment& segment, CodeDefSink& codeDef) {
  requireBound(segment);
  qkrn::assembler::Symbol* symbol = segment.getSymbol();
  int32_t previous = codeDef.currentSegment();
  codeDef.newSegmentRecord();
  codeDef.setSegmentAlignment(segment.getAlignment());
  fill(segment, codeDef);
  int32_t record = codeDef.currentSegment();
  // The data object is looked up and given its length with the caller's segment current; the new
  // record is selected again just for attachCode.
  codeDef.setCurrentSegment(previous);
  const void* data = codeDef.dataObjectOf(symbol);
  codeDef.setDataLength(data, segment.length());
  codeDef.setCurrentSegment(record);
  codeDef.attachCode(data);
  codeDef.setCurrentSegment(previous);
}

}  // namespace qjit::rts
