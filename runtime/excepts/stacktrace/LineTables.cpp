#include "runtime/excepts/stacktrace/LineTables.h"

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::excepts::stacktrace {

namespace {
using StackTraceTable_Entry = StackTraceTable::Entry;
using ExceptionSite = MethodInfo::Site;
}  // namespace

QVM_DECL_ASSERT_LAYOUT(StackTraceTable)
QVM_DECL_ASSERT_LAYOUT(StackTraceTable_Entry)
QVM_DECL_ASSERT_LAYOUT(MethodInfo)
QVM_DECL_ASSERT_LAYOUT(ExceptionSite)

const StackTraceTable::Entry* StackTraceTable::findEntry(uint32_t rva) const noexcept {
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(methodsNum) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const Entry* e = entryAt(mid);
    if (rva < e->codeRVA) {
      hi = mid - 1;
    } else if (rva - e->codeRVA < e->codeLength) {
      return e;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

const MethodInfo::Site* CodeOffsetTable::find(const MethodInfo* info, int32_t offset) noexcept {
  const int32_t n = static_cast<int32_t>(info->sitesNum);
  if (n <= 0 || offset < static_cast<int32_t>(info->siteAt(0)->codeOffs)) return nullptr;
  int32_t lo = 0;
  int32_t hi = n - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (offset < static_cast<int32_t>(info->siteAt(mid)->codeOffs)) {
      hi = mid - 1;
    } else if (mid == n - 1 || offset < static_cast<int32_t>(info->siteAt(mid + 1)->codeOffs)) {
      return info->siteAt(mid);
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

LineLookup lookUpLine(const bincomps::ComponentDescriptor* cd, uint64_t address) noexcept {
  if (cd == nullptr || cd->stackTraceInfo == 0) return {nullptr, nullptr};
  const auto* table = reinterpret_cast<const StackTraceTable*>(cd->stackTraceInfo);
  if (table->isEmpty()) return {nullptr, nullptr};
  const uint32_t rva = address == 0 ? 0 : static_cast<uint32_t>(address - cd->baseAddress);
  const StackTraceTable::Entry* entry = table->findEntry(rva);
  if (entry == nullptr) return {nullptr, nullptr};
  const auto* info = reinterpret_cast<const MethodInfo*>(cd->baseAddress + entry->methodInfoRVA);
  return {info, CodeOffsetTable::find(info, static_cast<int32_t>(rva - entry->codeRVA))};
}

}  // namespace qkrn::excepts::stacktrace
