/*
 * Finds the handler for a Java exception by scanning a method's table in order. The raising
 * address becomes an offset from the code start for the comparison, and a matching entry's handler
 * offset is turned back into an absolute address. Catch types are resolved during the scan, so a
 * failed resolution can replace the exception and restart the scan. The result goes into the
 * context that the caller supplies.
 */
#include "runtime/excepts/BaselineExceptionTable.h"

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typedesc/TypesTable.h"

namespace qkrn::excepts {

namespace {

using BaselineTable = BaselineExceptionTable;
using BaselineExceptionTable_Entry = BaselineTable::Entry;
using BaselineExceptionTable_HandlerContext = BaselineTable::HandlerContext;
QVM_DECL_ASSERT_OFFSETS(BaselineExceptionTable)
QVM_DECL_ASSERT_LAYOUT(BaselineExceptionTable_Entry)
QVM_DECL_ASSERT_LAYOUT(BaselineExceptionTable_HandlerContext)

// The entries whose catch type failed to resolve during one search. Beyond
// the capacity a further failing entry is treated as not matching without
// replacing the exception, which still ends every search.
struct FailedEntries {
  static constexpr uint32_t CAPACITY = 64;
  uint32_t indices[CAPACITY];
  uint32_t count = 0;

  bool contains(uint32_t i) const noexcept {
    for (uint32_t k = 0; k < count; ++k) {
      if (indices[k] == i) return true;
    }
    return false;
  }
  bool add(uint32_t i) noexcept {
    if (count == CAPACITY) return false;
    indices[count++] = i;
    return true;
  }
};

const typedesc::TypeDesc* classOf(uint64_t reference) noexcept {
  return reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(reference)->typeDesc);
}

}  // namespace

typedesc::TypeDesc* BaselineExceptionTable::catchType(int32_t index) const noexcept {
  const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(codeSegment->type);
  return typedesc::TypesTable::resolveCatchType(
      reinterpret_cast<bincomps::ComponentDescriptor*>(td->compDesc), static_cast<uint32_t>(index));
}

bool BaselineExceptionTable::matches(const typedesc::TypeDesc* exceptionClass,
                                     const typedesc::TypeDesc* catchClass) noexcept {
  // An exception without a class (the by-name placeholder) matches nothing.
  if (exceptionClass == nullptr || catchClass == nullptr ||
      catchClass->tag != typedesc::TAG_CLASS || exceptionClass->tag != typedesc::TAG_CLASS) {
    return false;
  }
  // These casts hold only because both tags were checked to be TAG_CLASS above.
  const auto* e = reinterpret_cast<const typedesc::ClassTypeDesc*>(exceptionClass);
  const auto* c = reinterpret_cast<const typedesc::ClassTypeDesc*>(catchClass);
  return e->hasSuperclass(c);
}

BaselineExceptionTable::HandlerContext* BaselineExceptionTable::findHandler(
    thread::ExecEnv* ee, HandlerContext* context, const BaselineExceptionTable* table,
    uint64_t exception, uint64_t site) noexcept {
  const uint64_t start = table->codeSegment->start;
  auto offset = static_cast<int32_t>(site - start);
  FailedEntries failed;
  uint32_t i = 0;
  while (i < table->length) {
    const Entry& e = table->entries[i];
    // The end offset is exclusive: an entry from 16 to 32 covers offsets 16 through 31.
    if (offset < e.startOffset || offset >= e.endOffset) {
      ++i;
      continue;
    }
    // This test must come before catchType(), because CATCH_TYPE_ANY is a marker and not an index
    // to resolve.
    if (e.catchType == CATCH_TYPE_ANY) {
      *context = {exception, start + static_cast<int64_t>(e.handlerOffset)};
      return context;
    }
    if (failed.contains(i)) {
      ++i;
      continue;
    }
    const typedesc::TypeDesc* c = table->catchType(e.catchType);
    if (c == nullptr) {
      // The resolution's error replaces the exception, as if raised at the
      // start of this entry's handler.
      const uint64_t error = StandardExceptions::pending(ee);
      if (error == 0 || !failed.add(i)) {
        ++i;
        continue;
      }
      // From here the error travels as the exception value, so it must not stay pending on the
      // thread as well.
      StandardExceptions::clearPending(ee);
      exception = error;
      offset = e.handlerOffset;
      // Suppose entry 0 covers offsets 0 to 40 and its handler is at 20. When its type fails to
      // resolve, the offset becomes 20 and the scan starts over; entry 0 covers 20 too, but
      // contains() now skips it. Each restart has added one new index to the failed list, which
      // holds 64, so the restarts are bounded.
      i = 0;
      continue;
    }
    if (matches(classOf(exception), c)) {
      *context = {exception, start + static_cast<int64_t>(e.handlerOffset)};
      return context;
    }
    ++i;
  }
  *context = {exception, 0};
  // Handler 0 tells the caller that no entry matched. The exception beside it may be a resolution
  // error and not the one passed in.
  return context;
}

}  // namespace qkrn::excepts

extern "C" qkrn::excepts::BaselineExceptionTable::HandlerContext*
BaselineExceptionTable_findHandler(qkrn::thread::ExecEnv* ee,
                                   qkrn::excepts::BaselineExceptionTable::HandlerContext* context,
                                   const qkrn::excepts::BaselineExceptionTable* table,
                                   uint64_t exception, uint64_t site) noexcept {
  return qkrn::excepts::BaselineExceptionTable::findHandler(ee, context, table, exception, site);
}
