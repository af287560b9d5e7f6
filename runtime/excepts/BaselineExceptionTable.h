// The Java exception table that a baseline-compiled method keeps instead of
// compiled landing pads: its one landing pad searches the table with Java's
// rules (the first covering entry whose catch type matches) and enters the
// handler or forwards the exception to the caller.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts {

using jobject::CodeSegment;

struct BaselineExceptionTable {
  struct Entry {
    int32_t startOffset;  // first covered code offset
    int32_t endOffset;    // first offset no longer covered
    int32_t handlerOffset;
    int32_t catchType;  // index in the method's class's types table, or CATCH_TYPE_ANY
  };
  struct HandlerContext {
    uint64_t exception;  // reference
    uint64_t handler;    // absolute code address; 0: no handler
  };
  static constexpr int32_t CATCH_TYPE_ANY =
      jobject::ExportedDeclarations::BaselineExceptionTable_Entry::CATCH_TYPE_ANY_VAL;

  CodeSegment* codeSegment;
  uint32_t length;
  Entry entries[];

  // Searches the table for `exception` raised at code address `site` of the
  // method on thread `ee`. A catch type that fails to resolve replaces the
  // exception by the resolution's pending error, and the search starts again
  // at the failed entry's handler offset; within one search an entry whose
  // resolution failed is not resolved again (it no longer matches), so an
  // entry that covers its own handler cannot loop. Answers `context`, with
  // the exception that is to travel on and the handler (0 when none).
  static HandlerContext* findHandler(thread::ExecEnv* ee, HandlerContext* context,
                                     const BaselineExceptionTable* table, uint64_t exception,
                                     uint64_t site) noexcept;

  // The start of the method's code plus `offset`.
  uint64_t handlerAddress(int32_t offset) const noexcept {
    return codeSegment->start + static_cast<int64_t>(offset);
  }
  // Resolves a catch-type index through the types tables of the method's
  // component; null when resolution failed (its error is then pending).
  typedesc::TypeDesc* catchType(int32_t index) const noexcept;
  // Whether an exception of class `exceptionClass` is caught by `catchClass`.
  static bool matches(const typedesc::TypeDesc* exceptionClass,
                      const typedesc::TypeDesc* catchClass) noexcept;
};

}  // namespace qkrn::excepts

// The catalogue's entry of the search (a MANAGED thunk adapts it): `context`,
// `table`, the exception and the code address, as findHandler takes them.
extern "C" qkrn::excepts::BaselineExceptionTable::HandlerContext*
BaselineExceptionTable_findHandler(qkrn::thread::ExecEnv* ee,
                                   qkrn::excepts::BaselineExceptionTable::HandlerContext* context,
                                   const qkrn::excepts::BaselineExceptionTable* table,
                                   uint64_t exception, uint64_t site) noexcept;
